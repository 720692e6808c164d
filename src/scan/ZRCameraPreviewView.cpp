#include "ZRCameraPreviewView.h"

#include "FramePicture.h"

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
    const QSizeF target = bounds().size();
    if (m_frame.isValid()) {
        const qreal ratio = painter.device()->devicePixelRatioF();
        m_picture =
            platform::scaledPicture(m_frame, aspectFillSourceRect(QSizeF(m_frame.size()), target),
                                    (target * ratio).toSize());
        m_picture.setDevicePixelRatio(ratio);
        m_frame = {};
        ++m_conversions;
    }
    if (!m_picture.isNull())
        painter.drawImage(QRectF(QPointF(), target), m_picture);
}
