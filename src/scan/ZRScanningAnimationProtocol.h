#pragma once

#include <QRectF>

namespace ui {
class View;
}

// What runs inside the crop of a scan overlay while the camera reads.
class ZRScanningAnimationProtocol
{
public:
    virtual ~ZRScanningAnimationProtocol() = default;
    // Starting again while running restarts: one animation at a time.
    virtual void startAnimationInView(ui::View *view, const QRectF &limitRect) = 0;
    virtual void stopAnimation() = 0;
};
