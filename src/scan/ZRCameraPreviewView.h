#pragma once

#include "View.h"

#include <QImage>
#include <QVideoFrame>

// The live camera picture, painted aspect-fill inside the view system so the
// scan overlay can lie over it. Frames may arrive faster than the screen
// paints: only the latest is kept, and once (at the next turn of the event
// loop, or at a paint that comes first) it is turned into a picture of the
// view's own size, straight from the frame's planes, over the picture of
// the one before; the frame itself is then let go. Paints draw that picture
// as it is.
class ZRCameraPreviewView : public ui::View
{
    Q_OBJECT
public:
    explicit ZRCameraPreviewView(const QRectF &frame = {});

    // Keeps `frame` as the one to show and asks for a repaint.
    void presentFrame(const QVideoFrame &frame);
    // How many frames were turned into pictures so far.
    int conversions() const { return m_conversions; }
    // What the view paints: the view's size in device pixels, or null.
    QImage picture() const { return m_picture; }

    // The part of a picture of `imageSize` that fills `target` without bars.
    static QRectF aspectFillSourceRect(const QSizeF &imageSize, const QSizeF &target);

protected:
    void draw(QPainter &painter) override;

private:
    void makePicture(qreal ratio);

    QVideoFrame m_frame; // the latest, until it is turned into the picture
    bool m_pictureQueued = false;
    QImage m_picture;
    int m_conversions = 0;
};
