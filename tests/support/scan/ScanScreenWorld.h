#pragma once

#include "AppTestWorld.h"
#include "ScanTestRig.h"

#include "KMCodeScanController.h"
#include "ZRScanner.h"

#include <QPointer>
#include <QStringList>

#include <optional>

namespace testsupport {

// A signed-in app on its main screen with a scan screen pushed on top, its
// camera the fake source: codes are shown to it as frames.
struct ScanScreenWorld
{
    ScanScreenWorld();

    // Pushes a new scan screen in that mode and lets its camera start; the
    // calls made so far are forgotten.
    KMCodeScanController *open(KMCodeScanFromType mode,
                               const std::optional<KMTicketEntrance> &gate = std::nullopt);
    // Shows the code to the camera and lets the answer come.
    bool scan(const QString &code, platform::CodeFormat format = platform::CodeFormat::QRCode,
              int frames = 1);

    QStringList sounds() { return world.media.sounds().played(); }
    ZRScannerStatus status() const { return screen->scanner()->status(); }
    bool scanning() const { return status() == ZRScannerStatus::ZRScannerStatusScanning; }
    QString hud() const { return world.hudText(screen->view()); }
    // The class name of the top screen.
    QString topClass() const;

    AppTestWorld world;
    ScanTestRig rig;
    QPointer<KMCodeScanController> screen;
};

} // namespace testsupport
