#pragma once

#include "ZRScanPreviewViewConfiguration.h"

#include "View.h"

#include <QImage>

#include <array>
#include <memory>

// One corner mark of the crop: an L of two filled arms meeting at the vertex.
struct ZRScanCornerMark
{
    QPointF vertex;
    QRectF firstArm;
    QRectF secondArm;
};

// Lies over the camera picture: dims everything outside the crop rectangle,
// draws the crop's border, its corner marks and a tip below it, and runs the
// configuration's scanning animation inside the crop. The crop only guides
// the eye; recognition reads the whole camera frame.
//
// The picture under it changes with every camera frame, and the line above
// it moves sixty times a second, so the overlay is painted again each time.
// What it draws changes only with its layout: it is drawn once into a
// picture of the view's pixels, which each paint lays over what is below.
class ZRScanPreviewView : public ui::View
{
    Q_OBJECT
public:
    explicit ZRScanPreviewView(
        const QRectF &frame = {},
        std::shared_ptr<ZRScanPreviewViewConfiguration> configuration = nullptr);
    // A zero frame and a default configuration.
    static ZRScanPreviewView *defaultPreview();

    std::shared_ptr<ZRScanPreviewViewConfiguration> configuration() const
    {
        return m_configuration;
    }
    // Another object (nullptr: a new default one) is laid out again; setting
    // the kept object again does nothing.
    void setConfiguration(std::shared_ptr<ZRScanPreviewViewConfiguration> configuration);

    QRectF scanCrop() const;
    QRectF getScanCropRect() const { return scanCrop(); }
    // The crop as a rectangle of a 1920 x 1080 camera frame lying sideways,
    // shown aspect-fill.
    QRectF getRectOfInterest() const;

    void startScanningAnimation();
    void stopScanningAnimation();

    // What the overlay draws, from its bounds size and configuration.
    static QRectF scanCropRect(const QSizeF &bounds,
                               const ZRScanPreviewViewConfiguration &configuration);
    // How far each corner mark's vertex lies inside the crop corner (negative: outside).
    static qreal angleOffset(const ZRScanPreviewViewConfiguration &configuration);
    // Top-left, top-right, bottom-left, bottom-right.
    static std::array<ZRScanCornerMark, 4>
    cornerMarks(const QRectF &crop, const ZRScanPreviewViewConfiguration &configuration);
    static QRectF rectOfInterest(const QSizeF &bounds, const QRectF &crop);
    // The tip's text block as measured (13-pt system font, at most 280 wide).
    static QSizeF tipTextSize(const QString &text);
    static QRectF tipRect(const QRectF &crop, const QSizeF &textSize);

protected:
    void layoutSubviews() override;
    void draw(QPainter &painter) override;
    bool event(QEvent *event) override;

private:
    // The mask, border, tip and marks as laid out, over what lies below.
    void paintOverlay(QPainter &painter) const;

    std::shared_ptr<ZRScanPreviewViewConfiguration> m_configuration;
    // What the last layout took from the configuration.
    ZRScanPreviewViewConfiguration m_laidOut;
    QRectF m_crop;
    std::array<ZRScanCornerMark, 4> m_marks{};
    QString m_tipText;
    QRectF m_tipRect;
    // paintOverlay() over transparent pixels, at the device pixel ratio of
    // the last paint; null when the layout changed since.
    QImage m_drawn;
};
