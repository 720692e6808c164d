/*
 * Builds the scan overlay's geometry from its bounds and shared configuration, and paints it
 * through a cached image. layoutSubviews() copies the configuration into m_laidOut, derives the
 * crop, corner marks and tip from that copy, and empties the cache. draw() repaints the cache
 * through paintOverlay() only when the cache is null or its pixel size or ratio no longer matches,
 * and otherwise just draws it.
 */
#include "ZRScanPreviewView.h"

#include "Font.h"
#include "TextBlock.h"

#include <QEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

constexpr qreal kTipFontSize = 13;
constexpr qreal kTipMaxWidth = 280;

// Measuring passes 0 lines and painting passes 1, so the two blocks differ only in maxLines.
ui::TextBlock tipBlock(const QString &text, int lines)
{
    ui::TextBlock block;
    block.text = text;
    block.font = ui::systemFont(kTipFontSize);
    block.color = Qt::white;
    block.alignment = Qt::AlignHCenter;
    block.maxLines = lines;
    return block;
}

} // namespace

// A null configuration is replaced by a fresh default, so m_configuration is never null and later
// dereferences skip the check.
ZRScanPreviewView::ZRScanPreviewView(const QRectF &frame,
                                     std::shared_ptr<ZRScanPreviewViewConfiguration> configuration)
    : ui::View(frame),
      m_configuration(configuration ? std::move(configuration)
                                    : ZRScanPreviewViewConfiguration::defaultConfiguration())
{
    layoutSubviews();
}

ZRScanPreviewView *ZRScanPreviewView::defaultPreview()
{
    return new ZRScanPreviewView;
}

void ZRScanPreviewView::setConfiguration(
    std::shared_ptr<ZRScanPreviewViewConfiguration> configuration)
{
    // Only a repeat of the kept non-null object is skipped; nullptr always installs a new default
    // and lays out again.
    if (configuration && configuration == m_configuration)
        return;
    m_configuration = configuration ? std::move(configuration)
                                    : ZRScanPreviewViewConfiguration::defaultConfiguration();
    setNeedsLayout();
}

QRectF ZRScanPreviewView::scanCrop() const
{
    // This uses the live configuration, so after its fields change and before the next layout it
    // can differ from m_crop, which is what gets drawn.
    return scanCropRect(bounds().size(), *m_configuration);
}

QRectF ZRScanPreviewView::getRectOfInterest() const
{
    return rectOfInterest(bounds().size(), scanCrop());
}

void ZRScanPreviewView::startScanningAnimation()
{
    if (m_configuration->scanningAnimationItem)
        m_configuration->scanningAnimationItem->startAnimationInView(this, scanCrop());
}

void ZRScanPreviewView::stopScanningAnimation()
{
    if (m_configuration->scanningAnimationItem)
        m_configuration->scanningAnimationItem->stopAnimation();
}

QRectF ZRScanPreviewView::scanCropRect(const QSizeF &bounds,
                                       const ZRScanPreviewViewConfiguration &configuration)
{
    const qreal margin = configuration.scanCropXMargin;
    // Example: bounds 390 x 844 with margin 60 give the inset (60, 60, 270, 724); ratio 1 makes
    // the height 270, and the top becomes 60 + (724 - 270) / 2 = 287.
    const QRectF inset(margin, margin, bounds.width() - 2 * margin, bounds.height() - 2 * margin);
    QRectF crop = inset;
    // A ratio of 0 keeps the inset height rather than dividing by it.
    if (configuration.scanCropAspectRatio != 0) {
        const qreal height = inset.width() / configuration.scanCropAspectRatio;
        crop.setTop(inset.top() + (inset.height() - height) / 2);
        crop.setHeight(height);
    }
    return crop.translated(0, configuration.scanCropCenterYOffset);
}

qreal ZRScanPreviewView::angleOffset(const ZRScanPreviewViewConfiguration &configuration)
{
    const qreal border = configuration.scanCropBorderWidth;
    const qreal line = configuration.angleLineWidth;
    switch (configuration.angleAttachment) {
    case 0:
        return border - line;
    case 1:
        return -border;
    case 2:
        return (border - line) / 2;
    default:
        return 0;
    }
}

std::array<ZRScanCornerMark, 4>
ZRScanPreviewView::cornerMarks(const QRectF &crop,
                               const ZRScanPreviewViewConfiguration &configuration)
{
    const qreal d = angleOffset(configuration);
    const qreal w = configuration.angleLineWidth;
    const qreal h = configuration.angleLineHeight;
    // The top-left L turned by quarter turns; each arm runs inward along a crop edge.
    auto mark = [](QPointF vertex, QRectF a, QRectF b) {
        return ZRScanCornerMark{vertex, a.translated(vertex), b.translated(vertex)};
    };
    // Each arm is given relative to its vertex and then shifted onto it; the signed origins make
    // every arm extend away from the vertex, so the top-right's (-h, 0, h, w) runs left.
    return {
        mark({crop.left() + d, crop.top() + d}, QRectF(0, 0, w, h), QRectF(0, 0, h, w)),
        mark({crop.right() - d, crop.top() + d}, QRectF(-h, 0, h, w), QRectF(-w, 0, w, h)),
        mark({crop.left() + d, crop.bottom() - d}, QRectF(0, -w, h, w), QRectF(0, -h, w, h)),
        mark({crop.right() - d, crop.bottom() - d}, QRectF(-w, -h, w, h), QRectF(-h, -w, h, w)),
    };
}

QRectF ZRScanPreviewView::rectOfInterest(const QSizeF &bounds, const QRectF &crop)
{
    const qreal width = bounds.width();
    const qreal height = bounds.height();
    if (width <= 0 || height <= 0)
        return {};
    // The camera frame lies sideways, hence x and y swap places.
    if (height / width >= 1.7777777777777777) {
        const qreal shown = height * 1080 / 1920;
        return QRectF(crop.y() / height, ((shown - width) / 2 + crop.x()) / shown,
                      crop.height() / height, crop.width() / shown);
    }
    // Otherwise the 1080 side fills the width and half of the 1920 side's overflow shifts crop y.
    const qreal shown = width * 1920 / 1080;
    return QRectF(((shown - height) / 2 + crop.y()) / shown, crop.x() / width,
                  crop.height() / shown, crop.width() / width);
}

QSizeF ZRScanPreviewView::tipTextSize(const QString &text)
{
    return tipBlock(text, 0).measure(kTipMaxWidth);
}

QRectF ZRScanPreviewView::tipRect(const QRectF &crop, const QSizeF &textSize)
{
    // The width is rounded up and widened by 2. Centring one height below the crop's bottom leaves
    // a gap of half a height: a 16-high tip spans bottom + 8 to bottom + 24.
    const qreal width = std::ceil(float(textSize.width())) + 2;
    const qreal height = textSize.height();
    QRectF rect(0, 0, width, height);
    rect.moveCenter(QPointF(crop.center().x(), crop.bottom() + height));
    return rect;
}

void ZRScanPreviewView::layoutSubviews()
{
    // The copy keeps later edits to the shared object out of drawing until the next layout.
    m_laidOut = *m_configuration;
    m_crop = scanCropRect(bounds().size(), m_laidOut);
    m_marks = cornerMarks(m_crop, m_laidOut);
    // An empty tip keeps whatever tip was laid out before.
    if (!m_laidOut.tipText.isEmpty()) {
        m_tipText = m_laidOut.tipText;
        m_tipRect = tipRect(m_crop, tipTextSize(m_tipText));
    }
    m_drawn = {};
    update();
}

void ZRScanPreviewView::draw(QPainter &painter)
{
    const QSizeF size = bounds().size();
    if (size.isEmpty())
        return;
    // The pixels painted into: a render into a picture of another ratio
    // than the window's gets its own (the painter's device is the widget).
    const qreal ratio = painter.paintEngine()->paintDevice()->devicePixelRatioF();
    const QSize pixels = (size * ratio).toSize();
    if (pixels.isEmpty())
        return;
    if (m_drawn.size() != pixels || m_drawn.devicePixelRatio() != ratio) {
        m_drawn = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_drawn.setDevicePixelRatio(ratio);
        m_drawn.fill(Qt::transparent);
        QPainter overlay(&m_drawn);
        paintOverlay(overlay);
    }
    painter.drawImage(QRectF(QPointF(), size), m_drawn);
}

void ZRScanPreviewView::paintOverlay(QPainter &painter) const
{
    const QSizeF size = bounds().size();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);

    // Odd-even filling of the whole bounds plus the crop leaves the crop as a hole, so only the
    // outside is dimmed.
    QPainterPath mask;
    mask.setFillRule(Qt::OddEvenFill);
    mask.addRect(QRectF(QPointF(), size));
    mask.addRect(m_crop);
    QColor maskColor = m_laidOut.maskFillColor;
    // The colour's alpha moves into painter opacity over an opaque colour; the configuration's
    // constructor sets it to 0.6 by default.
    const qreal maskAlpha = maskColor.alphaF();
    maskColor.setAlphaF(1);
    painter.setOpacity(maskAlpha);
    painter.fillPath(mask, maskColor);
    painter.setOpacity(1);

    if (m_laidOut.showScanCropBorder && m_laidOut.scanCropBorderWidth > 0) {
        painter.setPen(QPen(m_laidOut.scanCropBorderColor, m_laidOut.scanCropBorderWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(m_crop);
        painter.setPen(Qt::NoPen);
    }

    if (!m_tipText.isEmpty())
        tipBlock(m_tipText, 1).draw(painter, m_tipRect);

    for (const ZRScanCornerMark &mark : m_marks) {
        painter.fillRect(mark.firstArm, m_laidOut.angleLineColor);
        painter.fillRect(mark.secondArm, m_laidOut.angleLineColor);
    }
}

bool ZRScanPreviewView::event(QEvent *event)
{
    const bool handled = ui::View::event(event);
    // Moved into a view: cover it.
    if (event->type() == QEvent::ParentChange && superview())
        setFrame(superview()->bounds());
    return handled;
}
