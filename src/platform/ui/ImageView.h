#pragma once

#include "View.h"

#include "ImageLoader.h"
#include "Scheduler.h"

#include <QImage>
#include <QStringList>
#include <QUrl>

namespace ui {

// Shows a picture by name (see Images), a picture made in code or one from a
// web address, and can play a list of named frames.
class ImageView : public View
{
    Q_OBJECT
public:
    enum class ContentMode { ScaleToFill, AspectFit, AspectFill, Center };

    explicit ImageView(const QString &imageName = {}, View *superview = nullptr);
    ~ImageView() override;

    QString imageName() const { return m_name; }
    void setImageName(const QString &name);
    QImage image() const { return m_image; }
    // A picture made in code (a QR code...); the name becomes empty.
    void setImage(const QImage &image);
    // Shows the named placeholder at once and the picture at `url` once it
    // has come; an address that cannot be loaded keeps the placeholder. A
    // new image of any kind drops the request for the previous address, so a
    // reused view never shows a late picture meant for its earlier content.
    // The picture is asked for at the size the view takes on screen, in
    // device pixels: once the view has a size, and again when it grows.
    void setImageWithURL(const QUrl &url, const QString &placeholderName);
    // The address last given to setImageWithURL; empty once another image is set.
    QUrl imageURL() const { return m_url; }
    ContentMode contentMode() const { return m_mode; }
    void setContentMode(ContentMode mode);

    // Frame animation: the frames are shown in turn, the whole list once per
    // duration (default 1/30 s per frame), repeated repeatCount times (0: forever).
    void setAnimationImageNames(const QStringList &names);
    QStringList animationImageNames() const { return m_frames; }
    void setAnimationDuration(qint64 ms) { m_durationMs = ms; }
    void setAnimationRepeatCount(int count) { m_repeat = count; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return m_task != 0; }
    // The frame on screen while animating, else imageName().
    QString displayedImageName() const;

    QSizeF sizeThatFits(const QSizeF &size) const override;

protected:
    void draw(QPainter &painter) override;
    void layoutSubviews() override;

private:
    void nextFrame();
    void askForImage();
    void dropImageRequest();

    QString m_name;
    QImage m_image;
    QUrl m_url;
    QSize m_askedSize;
    platform::ImageLoader::Ticket m_imageTicket = 0;
    ContentMode m_mode = ContentMode::ScaleToFill;
    QStringList m_frames;
    qint64 m_durationMs = 0;
    int m_repeat = 0;
    int m_frameIndex = 0;
    int m_shown = 0;
    platform::Scheduler::TaskId m_task = 0;
};

} // namespace ui
