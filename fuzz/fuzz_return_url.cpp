// A URL on the app's own scheme handed to the app delegate (the payment
// app's return), with the deposit screen waiting for the result.

#include "FuzzSupport.h"

#include "AppDelegate.h"
#include "KMPayHelper.h"
#include "KMUser.h"

namespace {

AppDelegate &delegate()
{
    static AppDelegate *made = [] {
        kemoUser()->setAccount(QStringLiteral("13800000001"));
        QObject::connect(KMPayHelper::sharedInstance(), &KMPayHelper::payHelperBlock,
                         [](const QVariantMap &result) {
                             volatile qsizetype seen = 0;
                             for (const QVariant &value : result)
                                 seen = seen + value.toString().size();
                         });
        return new AppDelegate;
    }();
    return *made;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::init();
    delegate().application(QUrl(QString::fromUtf8(fuzzsupport::bytes(data, size))), {});
    return 0;
}
