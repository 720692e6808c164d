#include "ScanScreenWorld.h"

#include "NavigationController.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace testsupport {

ScanScreenWorld::ScanScreenWorld()
{
    world.storeSession(AppTestWorld::kAccount, u"SID-SCAN"_s, u"SKEY-SCAN"_s);
    world.erp.answerOk(u"sorvan.erp.scene.is_open"_s, QJsonObject{{u"is_open"_s, 1}});
    world.erp.answerOk(u"sorvan.erp.appticket.lastest_version"_s,
                       QJsonObject{{u"client_version"_s, u"0.9.0"_s}});
    world.launch();
    world.advance(0);
    world.advance(0);
}

KMCodeScanController *ScanScreenWorld::open(KMCodeScanFromType mode,
                                            const std::optional<KMTicketEntrance> &gate)
{
    screen = new KMCodeScanController;
    screen->setCodeScanFromType(mode);
    screen->setTicketEntrance(gate);
    world.navigation()->pushViewController(screen, false);
    world.advance(0);
    world.advance(0);
    world.erp.clearCalls();
    return screen;
}

bool ScanScreenWorld::scan(const QString &code, platform::CodeFormat format, int frames)
{
    const bool taken = rig.showCode(screen, code, format, frames);
    world.advance(0);
    world.advance(0);
    return taken;
}

QString ScanScreenWorld::topClass() const
{
    ui::ViewController *top = world.topScreen();
    return top ? QString::fromLatin1(top->metaObject()->className()) : QString();
}

} // namespace testsupport
