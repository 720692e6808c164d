/*
 * Declares the fixture. Construction prepares the session and the standing answers, and launch()
 * starts the app. world is public so tests can queue further answers and drive time through it.
 */
#pragma once

#include "AppTestWorld.h"

#include "KMMainVC.h"

#include "NavigationController.h"

#include <QJsonObject>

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
    template <class T> T *top() const { return qobject_cast<T *>(world.topScreen()); }
    void versionAnswer(const QString &version, const QString &download,
                       const QString &remark = QStringLiteral("修复已知问题"));

    AppTestWorld world;
};
