// A URL on the app's own scheme (the payment app's return), routed as the
// app delegate routes it, with the deposit screen waiting for the result.

#include "FuzzSupport.h"

#include "KMPayHelper.h"
#include "KMUser.h"
#include "PaymentClient.h"

#include <QUrl>

namespace {

KMPayHelper &payHelper()
{
    static KMPayHelper *made = [] {
        kemoUser()->setAccount(QStringLiteral("13800000001"));
        KMPayHelper *helper = KMPayHelper::sharedInstance();
        QObject::connect(&platform::PaymentClient::instance(),
                         &platform::PaymentClient::paymentFinished, helper,
                         &KMPayHelper::paymentFinished);
        QObject::connect(helper, &KMPayHelper::payHelperBlock, [](const QVariantMap &result) {
            volatile qsizetype seen = 0;
            for (const QVariant &value : result)
                seen = seen + value.toString().size();
        });
        return helper;
    }();
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::init();
    payHelper().openUrl(QUrl(QString::fromUtf8(fuzzsupport::bytes(data, size))));
    return 0;
}
