#include "KMErpState.h"

#include "IDNetWorking.h"
#include "KMAppConfig.h"
#include "KMBaseReqSupport.h"
#include "KMRequestHelper.h"
#include "KMUser.h"

#include "AppRequestReceiver.h"

namespace {
quint64 g_erpSession = 0;
} // namespace

void resetErpState()
{
    IDNetWorking::cancelAllRequest();
    IDNetWorking::setNetworkAccessManager(nullptr);
    IDNetWorking::setTimeoutMs(30000);
    IDNetWorking::setSystemCaSource({});
    KMAppConfig::setCurrent(KMAppConfig());

    KMUser *user = kemoUser();
    user->kemoAccountRemove();
    user->setAccount(QString());
    user->setNetType(0);
    user->setCurrentAgent(QString());
    user->setRegid(QString());

    KMRequestHelper *helper = KMRequestHelper::sharedInstance();
    helper->setIsRequesting(false);
    helper->setSyncRandomTime(0);

    kmreq::forgetEndedSession();
}

void endErpSession()
{
    ++g_erpSession;
    // The app's receiver lives as long as a session: whoever sent under it
    // would tell an answer of this session over the next screen. Its changes
    // still end (below), through the catalogue, which says nothing now.
    delete platform::appRequestReceiver();
    IDNetWorking::cancelAllRequest();
    kemoUser()->kemoAccountRemove();
}

quint64 erpSession()
{
    return g_erpSession;
}
