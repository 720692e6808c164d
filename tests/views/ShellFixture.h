/*
 * Declares test doubles for a signed-in app shell. FakeLocationService counts start and stop calls
 * and lets the test push fixes or failures into the service. ShellFixture holds an AppTestWorld
 * and gives typed access to whichever screen is on top. The static last pointer lets a test reach
 * the fake that the app itself constructed.
 */
#pragma once

#include "AppTestWorld.h"

#include "KMMainVC.h"

#include "LocationService.h"
#include "NavigationController.h"

#include <QJsonObject>

// A location service whose fixes and failures the test hands over.
class FakeLocationService : public platform::LocationService
{
public:
    // Points at the newest fake still alive, and made counts every construction.
    static inline FakeLocationService *last = nullptr;
    static inline int made = 0;

    FakeLocationService()
    {
        last = this;
        ++made;
    }
    ~FakeLocationService() override
    {
        // Clears last only when it is this instance, so destroying an older fake leaves a newer
        // one reachable.
        if (last == this)
            last = nullptr;
    }
    void startUserLocationService() override
    {
        m_running = true;
        ++starts;
    }
    void stopUserLocationService() override
    {
        m_running = false;
        ++stops;
    }
    bool isRunning() const override { return m_running; }
    void fix(double latitude, double longitude) { deliverFix(latitude, longitude); }
    void fail() { deliverFailure(QStringLiteral("定位失败")); }

    int starts = 0;
    int stops = 0;

private:
    bool m_running = false;
};

// A signed-in app on its main screen, over the in-process ERP.
class ShellFixture
{
public:
    explicit ShellFixture(const QJsonValue &isOpen = 0,
                          const QString &serverVersion = QStringLiteral("0.9.0"));
    ~ShellFixture();

    void launch();
    KMMainVC *mainScreen() const;
    QString topClass() const;
    // Yields null when the top screen is not a T, because qobject_cast returns null on a type
    // mismatch.
    template <class T> T *top() const { return qobject_cast<T *>(world.topScreen()); }
    void versionAnswer(const QString &version, const QString &download,
                       const QString &remark = QStringLiteral("修复已知问题"));

    AppTestWorld world;
};
