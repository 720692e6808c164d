#pragma once

#include "View.h"

#include <QImage>
#include <QVideoFrame>

// The live camera picture, painted aspect-fill inside the view system so the
// scan overlay can lie over it. Frames may arrive faster than the screen
// paints: only the latest is kept, and it is turned into a picture once, when
// it is first painted.
class ZRCameraPreviewView : public ui::View
{
    Q_OBJECT
public:
    explicit ZRCameraPreviewView(const QRectF &frame = {});

    // Keeps `frame` as the one to show and asks for a repaint.
    void presentFrame(const QVideoFrame &frame);
    QVideoFrame currentFrame() const { return m_frame; }
    // How many frames were turned into pictures so far.
    int conversions() const { return m_conversions; }

    // The part of a picture of `imageSize` that fills `target` without bars.
    static QRectF aspectFillSourceRect(const QSizeF &imageSize, const QSizeF &target);

protected:
    void draw(QPainter &painter) override;

private:
    QVideoFrame m_frame;
    quint64 m_frameNumber = 0;
    QImage m_image;
    quint64 m_imageFrameNumber = 0;
    int m_conversions = 0;
};
