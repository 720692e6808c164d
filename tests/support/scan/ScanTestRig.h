#pragma once

#include "CodeFormat.h"

#include <QString>
#include <QStringList>

class ZRScanController;
class ZRScanner;

namespace testsupport {

class FakeFrameSource;

// Shows things to the camera of a scanner screen, through the fake frame
// source its scanner got (FakeMedia must be installed, the set-up done).
class ScanTestRig
{
public:
    // Pushes `frames` synthetic frames showing the code, each waited for
    // until the scanner's recognizer is idle, then delivers queued events.
    // True when the camera was running to take the first frame.
    bool showCode(ZRScanController *screen, const QString &text,
                  platform::CodeFormat format = platform::CodeFormat::QRCode, int frames = 1);
    bool showCode(ZRScanner *scanner, const QString &text,
                  platform::CodeFormat format = platform::CodeFormat::QRCode, int frames = 1);
    // Holds the code (empty: a scene without one) before the camera, which
    // shows it 30 times a second while it runs, from now on.
    void holdCode(ZRScanController *screen, const QString &text,
                  platform::CodeFormat format = platform::CodeFormat::QRCode);
    void holdCode(ZRScanner *scanner, const QString &text,
                  platform::CodeFormat format = platform::CodeFormat::QRCode);
    // Holds several codes before the camera at once, the camera making out
    // one of them in each frame, in turn (an empty text: a frame in which it
    // makes out none).
    void holdCodes(ZRScanner *scanner, const QStringList &texts,
                   platform::CodeFormat format = platform::CodeFormat::QRCode);
    // Lets `ms` of virtual time pass one task at a time, each frame read
    // before the next comes, and the events it causes delivered.
    void watch(ZRScanner *scanner, qint64 ms);
    void watch(ZRScanController *screen, qint64 ms);
    // One blank frame of that grey level (0 black .. 255 white).
    void showBrightness(ZRScanController *screen, int luma);
    void showBrightness(ZRScanner *scanner, int luma);

    static FakeFrameSource *sourceOf(ZRScanner *scanner);
};

} // namespace testsupport
