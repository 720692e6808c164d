#pragma once

#include "View.h"

#include <QImage>
#include <QVideoFrame>

// The live camera picture, painted aspect-fill inside the view system so the
// scan overlay can lie over it. Frames may arrive faster than the screen
// paints: only the latest is kept, and at its first paint it is turned into
// a picture of the view's own size, straight from the frame's planes; the
// frame itself is then let go.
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
    QVideoFrame m_frame; // the latest, until it is painted
    QImage m_picture;
    int m_conversions = 0;
};
