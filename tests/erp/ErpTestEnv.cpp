/*
 * Installs and removes the global state the ERP tests run against: the settings and secure stores,
 * the app delegate, the account singletons and IDNetWorking's timeout, CA source and network
 * manager.
 */
#include "ErpTestEnv.h"

#include "IDNetWorking.h"
#include "KMRequestHelper.h"
#include "KMUser.h"

// Tests count this as a switch to sign-in. It also cancels every request and removes the account.
void FakeAppDelegate::setupLoginViewController()
{
    ++loginSwitches;
    IDNetWorking::cancelAllRequest();
    kemoUser()->kemoAccountRemove();
}

// Clears the user and request-helper singletons so that one test's account, regid, net type or
// request flag cannot leak into the next.
void resetAccount()
{
    KMUser *user = kemoUser();
    user->kemoAccountRemove();
    user->setAccount(QString());
    user->setNetType(0);
    KMRequestHelper *helper = KMRequestHelper::sharedInstance();
    helper->setRegid(QString());
    helper->setIsRequesting(false);
    helper->setSyncRandomTime(0);
}

ErpTestEnv::ErpTestEnv() : m_settings(std::make_unique<platform::JsonSettingsStore>(settingsPath()))
{
    platform::SettingsStore::setInstance(m_settings.get());
    platform::SecureStore::setInstance(&secure);
    setKemoDelegate(&delegate);
    resetAccount();
    KMAppConfig::setCurrent(KMAppConfig());
    IDNetWorking::setTimeoutMs(30000);
    IDNetWorking::setSystemCaSource({});
    IDNetWorking::setNetworkAccessManager(&m_network);
}

// Undoes the constructor. Requests are cancelled first, so none is still running when the network
// manager is detached.
ErpTestEnv::~ErpTestEnv()
{
    IDNetWorking::cancelAllRequest();
    IDNetWorking::setNetworkAccessManager(nullptr);
    IDNetWorking::setSystemCaSource({});
    resetAccount();
    setKemoDelegate(nullptr);
    platform::SecureStore::setInstance(nullptr);
    platform::SettingsStore::setInstance(nullptr);
}

void ErpTestEnv::useServer(const QString &hostAndPort, const QString &caPath)
{
    KMAppConfig config;
    config.erpHost = hostAndPort;
    config.caBundlePath = caPath;
    KMAppConfig::setCurrent(config);
}
