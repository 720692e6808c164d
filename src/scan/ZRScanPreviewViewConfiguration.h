#pragma once

#include "ZRScanningAnimationProtocol.h"

#include <QColor>
#include <QString>

#include <memory>

// The look of a scan overlay. Shared: the overlay keeps the object, so a
// change to its fields shows at the overlay's next layout.
struct ZRScanPreviewViewConfiguration
{
    ZRScanPreviewViewConfiguration();
    static std::shared_ptr<ZRScanPreviewViewConfiguration> defaultConfiguration();

    bool showScanCropBorder = true;
    // Inset of the crop from the view's edges, on all four sides.
    double scanCropXMargin = 60;
    // Crop width / height; 0 keeps the inset height.
    double scanCropAspectRatio = 1.0;
    // Moves the crop down (negative: up).
    double scanCropCenterYOffset = 0;
    QColor scanCropBorderColor = Qt::white;
    double scanCropBorderWidth = 0.5;
    // Where the corner marks sit against the crop edge: 0 outside the border,
    // 1 just outside the crop, 2 across the edge, any other value on it.
    int angleAttachment = 1;
    std::shared_ptr<ZRScanningAnimationProtocol> scanningAnimationItem;
    QColor angleLineColor = Qt::green;
    double angleLineWidth = 2;
    double angleLineHeight = 20;
    QColor maskFillColor = QColor(0, 0, 0, 153);
    QString tipText = QStringLiteral("将二维码/条形码放入取景框即可自动扫描");
};
