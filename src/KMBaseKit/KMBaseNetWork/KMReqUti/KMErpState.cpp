/*
 * Cancels running requests and puts the transport, app configuration, user account, request helper
 * and ended-session memory back to their start values. The last step lets a later session end be
 * reported again.
 */
#include "KMErpState.h"

#include "IDNetWorking.h"
#include "KMAppConfig.h"
#include "KMBaseReqSupport.h"
#include "KMRequestHelper.h"
#include "KMUser.h"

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
