#pragma once

#include "CoreFakes.h"
#include "KMAppConfig.h"
#include "KMAppDelegate.h"
#include "NetworkAccess.h"
#include "SettingsStore.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// Records what the ERP client asks of the app shell, and does what the shell
// does on a session end (cancel, forget the session).
class FakeAppDelegate : public KMAppDelegate
{
public:
    void showSessionEndAlert(const QString &title) override { alerts << title; }
    void setupLoginViewController() override;
    // "+message" for a success, "-message" for an error.
    void showChangeOutcome(const QString &message, bool succeeded) override
    {
        outcomes << (succeeded ? QLatin1Char('+') : QLatin1Char('-')) + message;
    }

    QStringList alerts;
    int loginSwitches = 0;
    QStringList outcomes;
};

// One clean world per test case: settings in a temporary folder, an
// in-memory secure store, the ERP client as at a first start, the fake
// delegate installed.
class ErpTestEnv
{
public:
    ErpTestEnv();
    ~ErpTestEnv();

    QString settingsPath() const { return m_dir.filePath(QStringLiteral("defaults.json")); }
    platform::JsonSettingsStore &settings() { return *m_settings; }
    // Points the client at `hostAndPort`, trusting `caPath`.
    void useServer(const QString &hostAndPort, const QString &caPath);

    FakeAppDelegate delegate;
    testsupport::MemorySecureStore secure;

private:
    QTemporaryDir m_dir;
    std::unique_ptr<platform::JsonSettingsStore> m_settings;
    // A manager of its own, so no connection outlives the case that made it.
    platform::NetworkAccess m_network;
};
