/*
 * Shows one of three sources: a named image, an image made in code, or one loaded from a URL. For
 * a URL, a placeholder shows first, and askForImage() requests the picture through ImageLoader at
 * the view's size in device pixels. It asks again from layoutSubviews() whenever that size
 * outgrows the last request, and each new source cancels the pending ticket. Frame animation
 * chains Scheduler tasks through nextFrame(), and a non-zero m_task is what makes the view count
 * as animating. draw() paints the current frame or the held image, placed by the content mode.
 */
#include "ImageView.h"

#include "Images.h"

#include <QPainter>
#include <QtMath>

#include <utility>

namespace ui {

ImageView::ImageView(const QString &imageName, View *superview) : View({}, superview)
{
    setUserInteractionEnabled(false);
    setImageName(imageName);
}

ImageView::~ImageView()
{
    // The loader drops the request itself when this view goes.
    stopAnimating();
}

void ImageView::setImageName(const QString &name)
{
    dropImageRequest();
    m_name = name;
    m_image = Images::named(name);
    update();
}

void ImageView::setImage(const QImage &image)
{
    dropImageRequest();
    m_name.clear();
    m_image = image;
    update();
}

void ImageView::setImageWithURL(const QUrl &url, const QString &placeholderName)
{
    setImageName(placeholderName);
    m_url = url;
    askForImage();
}

void ImageView::layoutSubviews()
{
    askForImage();
}

void ImageView::askForImage()
{
    const qreal scale = devicePixelRatioF();
    const QSize shown(qCeil(frame().width() * scale), qCeil(frame().height() * scale));
    // Asks again only when the shown size exceeds the last request in some direction. For example,
    // asked 200x100 and now 150x120: expandedTo gives 200x120, not the asked size, so it asks at
    // 150x120.
    if (m_url.isEmpty() || shown.isEmpty() || m_askedSize.expandedTo(shown) == m_askedSize)
        return;
    m_askedSize = shown;
    // The request it replaces goes after this one is made: a download they
    // share goes on.
    const platform::ImageLoader::Ticket previous = std::exchange(m_imageTicket, 0);
    // A picture at hand arrives inside load(), which then returns 0.
    m_imageTicket = platform::ImageLoader::instance().load(
        m_url, this,
        [this](const QImage &image) {
            // Cleared first, since a finished request must not be cancelled later.
            m_imageTicket = 0;
            // A failed load keeps the placeholder that is already shown.
            if (image.isNull())
                return;
            m_name.clear();
            m_image = image;
            update();
        },
        platform::ImageLoader::Kind::Picture, shown);
    // The old request is cancelled only now, after the new load() call.
    if (previous)
        platform::ImageLoader::instance().cancel(previous);
}

void ImageView::dropImageRequest()
{
    m_url.clear();
    // Cleared so the next address is asked for afresh, whatever size the earlier one reached.
    m_askedSize = QSize();
    if (m_imageTicket)
        platform::ImageLoader::instance().cancel(std::exchange(m_imageTicket, 0));
}

void ImageView::setContentMode(ContentMode mode)
{
    m_mode = mode;
    update();
}

void ImageView::setAnimationImageNames(const QStringList &names)
{
    m_frames = names;
    m_frameIndex = 0;
    if (names.isEmpty())
        stopAnimating();
}

void ImageView::startAnimating()
{
    if (m_frames.isEmpty() || isAnimating())
        return;
    // Each start replays from the first frame, with the repeat count reset.
    m_frameIndex = 0;
    m_shown = 0;
    nextFrame();
}

void ImageView::stopAnimating()
{
    if (m_task)
        platform::Scheduler::instance().cancel(m_task);
    // Zero marks the view as not animating, so the repaint shows m_image again.
    m_task = 0;
    update();
}

void ImageView::nextFrame()
{
    // The task that called this has just run, so its id no longer refers to a pending task.
    m_task = 0;
    // With 3 frames and a repeat count of 2, this stops after 6 frames; m_task stays 0, which ends
    // the animation.
    if (m_repeat > 0 && m_shown >= m_repeat * m_frames.size()) {
        update();
        return;
    }
    m_frameIndex = m_shown % m_frames.size();
    ++m_shown;
    update();
    // For example, 900 ms over 3 frames gives 300 ms each. No duration gives 1000/30 = 33 ms, and
    // any split below 1 ms is raised to 1.
    const qint64 perFrame =
        m_durationMs > 0 ? qMax<qint64>(1, m_durationMs / m_frames.size()) : 1000 / 30;
    m_task = platform::Scheduler::instance().schedule(perFrame, this, [this] { nextFrame(); });
}

QString ImageView::displayedImageName() const
{
    return isAnimating() ? m_frames.value(m_frameIndex) : m_name;
}

QSizeF ImageView::sizeThatFits(const QSizeF &) const
{
    // The offered size is ignored: the natural size in points, or empty with no image.
    return m_image.isNull() ? QSizeF() : m_image.deviceIndependentSize();
}

void ImageView::draw(QPainter &painter)
{
    const QImage image = isAnimating() ? Images::named(m_frames.value(m_frameIndex)) : m_image;
    if (image.isNull())
        return;
    const QRectF bounds(0, 0, width(), height());
    const QSizeF natural = image.deviceIndependentSize();
    QRectF target = bounds;
    switch (m_mode) {
    case ContentMode::ScaleToFill:
        break;
    case ContentMode::AspectFit:
    case ContentMode::AspectFill: {
        // For a 100x50 image in 200x200 bounds, AspectFit gives 200x100 centred at y 50.
        // AspectFill gives 400x200, which reaches 100 past each side.
        const QSizeF scaled = natural.scaled(bounds.size(), m_mode == ContentMode::AspectFit
                                                                ? Qt::KeepAspectRatio
                                                                : Qt::KeepAspectRatioByExpanding);
        target = QRectF(QPointF(), scaled);
        target.moveCenter(bounds.center());
        break;
    }
    case ContentMode::Center:
        // Drawn unscaled at its natural size, centred.
        target = QRectF(QPointF(), natural);
        target.moveCenter(bounds.center());
        break;
    }
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, image);
}

} // namespace ui
