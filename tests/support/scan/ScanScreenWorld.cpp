/*
 * Builds a scan-screen test world. The app starts on its main screen with fixed session values,
 * open pushes a configured scan screen and clears recorded ERP calls, and scan shows a code
 * through the rig, then advances the world twice so its answer lands.
 */
#include "ScanScreenWorld.h"

#include "NavigationController.h"

using namespace Qt::StringLiterals;

namespace testsupport {

ScanScreenWorld::ScanScreenWorld()
{
    world.launchOnMainScreen(u"SID-SCAN"_s, u"SKEY-SCAN"_s);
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
    // Cleared after the push, so tests see only the calls the scan causes.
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
