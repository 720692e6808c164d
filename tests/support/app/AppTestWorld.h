#pragma once

#include "AppDelegate.h"
#include "FakeErpTransport.h"
#include "FakeMedia.h"
#include "UiHarness.h"

#include "SecureStore.h"

#include <QHash>

#include <QString>

#include <memory>

namespace ui {
class NavigationController;
class ViewController;
} // namespace ui

// The keychain of a test: nothing reaches the disk. (The core fakes' store
// cannot be used beside the UI harness: both headers declare a logger.)
class KeychainInMemory : public platform::SecureStore
{
public:
    QString read(const QString &service, const QString &account) const override
    {
        return m_items.value(service + QLatin1Char('/') + account);
    }
    bool write(const QString &service, const QString &account, const QString &value) override
    {
        m_items.insert(service + QLatin1Char('/') + account, value);
        return true;
    }
    void remove(const QString &service, const QString &account) override
    {
        m_items.remove(service + QLatin1Char('/') + account);
    }

private:
    QHash<QString, QString> m_items;
};

// One clean app per test case: the harness's fakes and virtual clock, the
// media fakes, an
// in-process ERP, a blank account, and an AppDelegate made the way main()
// makes it, but over those fakes.
class AppTestWorld
{
public:
    static const QString kAccount;
    static const QString kPassword;

    AppTestWorld();
    ~AppTestWorld();

    // What an earlier run left in the settings: the account name and, with a
    // non-empty sid, its stored session.
    void storeSession(const QString &account, const QString &sid, const QString &skey = {});
    AppDelegate &launch();
    // Launched with a stored session onto a settled main screen: the gates
    // open and no newer version, so nothing but the main screen shows.
    AppDelegate &launchOnMainScreen(const QString &sid, const QString &skey);

    // Runs queued answers and due timers, `ms` of virtual time later.
    void advance(qint64 ms = 0) { ui.advance(ms); }

    ui::NavigationController *navigation() const;
    ui::ViewController *topScreen() const;
    // The text of the HUD on `view` (the top screen's view by default), or
    // empty when none shows.
    QString hudText(ui::View *view = nullptr) const;
    QString hudImage(ui::View *view = nullptr) const;

    // The sign-in screen's fields filled and "登录" tapped.
    void submitSignIn(const QString &account, const QString &password);
    // Sign-in answered with a code, then the code typed and "确认登录" tapped,
    // the sign-in answered with `mustChange`.
    void signInToMain(const QString &mustChange = QStringLiteral("0"));
    static QJsonObject signInAnswer(const QString &sid, const QString &mustChange);

    testsupport::UiHarness ui;
    // No app test opens a real camera or plays a sound.
    testsupport::FakeMedia media;
    KeychainInMemory secure;
    testsupport::FakeErpTransport erp;
    std::unique_ptr<AppDelegate> app;
};
