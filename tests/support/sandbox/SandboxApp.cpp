#include "SandboxApp.h"

#include "IDNetWorking.h"
#include "KMAppConfig.h"
#include "SandboxProcess.h"

SandboxApp::SandboxApp(const SandboxProcess &sandbox)
{
    IDNetWorking::setNetworkAccessManager(&network);
    KMAppConfig config;
    config.erpHost = sandbox.host();
    config.caBundlePath = sandbox.caPath();
    config.crashAppId = QStringLiteral("0a1b2c3d4e");
    KMAppConfig::setCurrent(config);
}

SandboxApp::~SandboxApp()
{
    IDNetWorking::cancelAllRequest();
    IDNetWorking::setNetworkAccessManager(nullptr);
}
