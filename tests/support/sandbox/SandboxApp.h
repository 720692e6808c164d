#pragma once

#include "AppTestWorld.h"

#include <QNetworkAccessManager>

class SandboxProcess;

// The whole app talking real HTTPS to a sandbox process: the ERP host and the
// sandbox's CA in the configuration, the app's own network manager. Every
// request still out is cancelled when it goes.
struct SandboxApp
{
    explicit SandboxApp(const SandboxProcess &sandbox);
    ~SandboxApp();

    QNetworkAccessManager network;
    AppTestWorld world;
};
