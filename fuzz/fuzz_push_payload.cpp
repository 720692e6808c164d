// A push message as the local push client finds it in its inbox, delivered
// to the payment call-back holder as the app delegate hands it on, with an
// account signed in and the deposit screen waiting for a payment state.

#include "FuzzSupport.h"

#include "KMPayHelper.h"
#include "KMUser.h"
#include "PushClient.h"

#include <QDir>

namespace {

platform::LocalPushClient &pushClient()
{
    static platform::LocalPushClient *client = [] {
        const QString inbox = fuzzsupport::scratchPath(QStringLiteral("push-inbox"));
        QDir().mkpath(inbox);
        auto *made = new platform::LocalPushClient(inbox);
        QObject::connect(made, &platform::PushClient::messageReceived,
                         KMPayHelper::sharedInstance(), &KMPayHelper::pushMessageReceived);
        made->registerApp();
        kemoUser()->setAccount(QStringLiteral("13800000001"));
        QObject::connect(KMPayHelper::sharedInstance(), &KMPayHelper::codePayHelperBlock,
                         [](const QString &orderId, const QString &payState, const QString &party) {
                             volatile qsizetype seen =
                                 orderId.size() + payState.size() + party.size();
                             (void)seen;
                         });
        return made;
    }();
    return *client;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::init();
    platform::LocalPushClient &client = pushClient();
    fuzzsupport::writeFile(client.inboxFolder() + QStringLiteral("/1.json"),
                           fuzzsupport::bytes(data, size));
    client.checkInbox();
    return 0;
}
