/*
 * Builds the shell fixture. The constructor puts test map settings into the current app config,
 * stores a signed-in session, and queues standing answers for the open-state and latest-version
 * ERP methods, so tests need not queue them. launch() then starts the app and steps the world
 * twice with no time passing.
 */
#include "ShellFixture.h"

#include "KMAppConfig.h"

#include <QJsonArray>

ShellFixture::ShellFixture(const QJsonValue &isOpen, const QString &serverVersion)
{
    KMAppConfig config = KMAppConfig::current();
    config.mapBase = QStringLiteral("https://map.test");
    config.mapKey = QStringLiteral("MAPKEY0123456789");
    KMAppConfig::setCurrent(config);
    world.storeSession(AppTestWorld::kAccount, QStringLiteral("SID-MAIN"),
                       QStringLiteral("SKEY-MAIN"));
    world.erp.answerOk(QStringLiteral("sorvan.erp.scene.is_open"),
                       QJsonObject{{QStringLiteral("is_open"), isOpen}});
    versionAnswer(serverVersion, QStringLiteral("https://127.0.0.1/download/sorvan-kemo"));
}

ShellFixture::~ShellFixture() = default;

void ShellFixture::versionAnswer(const QString &version, const QString &download,
                                 const QString &remark)
{
    world.erp.answerOk(QStringLiteral("sorvan.erp.appticket.lastest_version"),
                       QJsonObject{{QStringLiteral("client_version"), version},
                                   {QStringLiteral("client_download"), download},
                                   {QStringLiteral("client_upremark"), remark}});
}

void ShellFixture::launch()
{
    world.launch();
    world.advance(0);
    world.advance(0);
}

KMMainVC *ShellFixture::mainScreen() const
{
    ui::NavigationController *navigation = world.navigation();
    // Null when there is no navigation or its stack is empty. Otherwise it is the bottom screen
    // cast to KMMainVC, which is null if that screen is of another class.
    if (!navigation || navigation->viewControllers().isEmpty())
        return nullptr;
    return qobject_cast<KMMainVC *>(navigation->viewControllers().first());
}

QString ShellFixture::topClass() const
{
    ui::ViewController *screen = world.topScreen();
    // Empty when no screen is on top.
    return screen ? QString::fromLatin1(screen->metaObject()->className()) : QString();
}
