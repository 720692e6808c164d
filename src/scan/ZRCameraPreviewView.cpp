#include "ZRCameraPreviewView.h"

#include "FramePicture.h"

#include <QPainter>

ZRCameraPreviewView::ZRCameraPreviewView(const QRectF &frame) : ui::View(frame)
{
    // Every pixel is painted here, black until the first picture, so at each
    // frame neither a background under the picture nor the screen under the
    // view is painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The picture never takes a tap from the controls above it.
    setUserInteractionEnabled(false);
}

void ZRCameraPreviewView::presentFrame(const QVideoFrame &frame)
{
    if (!frame.isValid())
        return;
    m_frame = frame;
    // Qt holds a paint back a few milliseconds after it is asked for: about
    // as long as the recognizer takes over the same frame, whose code would
    // then wait for the paint. The picture is made at the next turn of the
    // event loop instead, while the recognizer reads; frames that come
    // before it are skipped.
    if (!m_pictureQueued) {
        m_pictureQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_pictureQueued = false;
                if (m_frame.isValid() && isVisible())
                    makePicture(devicePixelRatioF());
            },
            Qt::QueuedConnection);
    }
    // Qt folds the requests of several arrivals before a paint into one paint.
    update();
}

void ZRCameraPreviewView::makePicture(qreal ratio)
{
    const QSize pixels = (bounds().size() * ratio).toSize();
    if (m_picture.size() != pixels)
        m_picture = QImage(pixels, QImage::Format_RGB32);
    if (!platform::paintPicture(
            m_frame, aspectFillSourceRect(QSizeF(m_frame.size()), bounds().size()), m_picture))
        m_picture = {};
    m_picture.setDevicePixelRatio(ratio);
    m_frame = {};
    ++m_conversions;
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
    // A paint that comes before the event loop turned (a render, say).
    if (m_frame.isValid())
        makePicture(painter.device()->devicePixelRatioF());
    const QRectF area(QPointF(), bounds().size());
    if (m_picture.isNull())
        painter.fillRect(area, Qt::black);
    else
        painter.drawImage(area, m_picture);
}
