#include "ZRCameraPreviewView.h"

#include <QPainter>

ZRCameraPreviewView::ZRCameraPreviewView(const QRectF &frame) : ui::View(frame)
{
    setBackgroundColor(Qt::black);
    // The picture never takes a tap from the controls above it.
    setUserInteractionEnabled(false);
}

void ZRCameraPreviewView::presentFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    m_frame = frame;
    ++m_frameNumber;
    // Qt folds the requests of several arrivals before a paint into one paint.
    update();
}

QRectF ZRCameraPreviewView::aspectFillSourceRect(const QSizeF &imageSize, const QSizeF &target)
{
    if (imageSize.isEmpty() || target.isEmpty())
        return {};
    const qreal scale =
        qMax(target.width() / imageSize.width(), target.height() / imageSize.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    return QRectF(
        QPointF((imageSize.width() - shown.width()) / 2, (imageSize.height() - shown.height()) / 2),
        shown);
}

void ZRCameraPreviewView::draw(QPainter &painter)
{
    if (m_imageFrameNumber != m_frameNumber) {
        m_imageFrameNumber = m_frameNumber;
        m_image = m_frame.toImage();
        ++m_conversions;
    }
    if (m_image.isNull())
        return;
    const QRectF target(QPointF(), bounds().size());
    painter.drawImage(target, m_image, aspectFillSourceRect(m_image.size(), target.size()));
}
