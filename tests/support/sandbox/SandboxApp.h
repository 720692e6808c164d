#pragma once

#include "AppTestWorld.h"
#include "NetworkAccess.h"

#include <QString>

class KMDataVisitController;
class SandboxProcess;

// The whole app talking real HTTPS to a sandbox process: the ERP host and the
// sandbox's CA in the configuration, the app's own network manager. Every
// request still out is cancelled when it goes.
class SandboxApp
{
public:
    explicit SandboxApp(SandboxProcess &sandbox);
    ~SandboxApp();

    // From the sign-in screen of a launched app to the main screen as the
    // demo staff member, with the code the sandbox logs for him. The code
    // screen is rendered under `codeScreenPng` when one is named.
    void signIn(const QString &codeScreenPng = {});
    // Launches the app, signs in and opens the follow-up hub from the main
    // screen, its first expo chosen; `hub` stays null on failure.
    void openVisitHub(KMDataVisitController *&hub);

    platform::NetworkAccess network;
    AppTestWorld world;

private:
    SandboxProcess &m_sandbox;
};
