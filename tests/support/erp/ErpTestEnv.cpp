/*
 * Installs a test environment for ERP code: JSON settings at a test path, an in-memory secure
 * store, a fake delegate and a fake network manager, with ERP state reset on entry and on exit.
 * The fake delegate counts switches to the sign-in screen and ends the ERP session instead of
 * building one.
 */
#include "ErpTestEnv.h"

#include "IDNetWorking.h"
#include "KMErpState.h"
#include "KMUser.h"

void FakeAppDelegate::setupLoginViewController()
{
    // A test can read loginSwitches to see how often the code sent the user back to sign in.
    ++loginSwitches;
    endErpSession();
}

ErpTestEnv::ErpTestEnv() : m_settings(std::make_unique<platform::JsonSettingsStore>(settingsPath()))
{
    platform::SettingsStore::setInstance(m_settings.get());
    platform::SecureStore::setInstance(&secure);
    setKemoDelegate(&delegate);
    // ERP state is reset after the stores and the delegate are installed, so the reset works
    // against the test's own instances.
    resetErpState();
    IDNetWorking::setNetworkAccessManager(&m_network);
}

ErpTestEnv::~ErpTestEnv()
{
    resetErpState();
    setKemoDelegate(nullptr);
    platform::SecureStore::setInstance(nullptr);
    platform::SettingsStore::setInstance(nullptr);
}

// A fresh KMAppConfig replaces the current one, so any field other than the host and the CA path
// is back to its default.
void ErpTestEnv::useServer(const QString &hostAndPort, const QString &caPath)
{
    KMAppConfig config;
    config.erpHost = hostAndPort;
    config.caBundlePath = caPath;
    KMAppConfig::setCurrent(config);
}
