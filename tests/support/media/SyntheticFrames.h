#pragma once

#include "CodeFormat.h"

#include <QImage>
#include <QSize>
#include <QVideoFrame>

namespace testsupport {

// Camera frames made at run time: codes drawn by the reader library's own
// writer, grey frames, any picture in any pixel format the app reads.
class SyntheticFrames
{
public:
    SyntheticFrames() = delete;

    // White frame with the code in the middle, large and sharp.
    static QVideoFrame
    code(const QString &text, platform::CodeFormat format, QSize size = {1280, 720},
         QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::Format_YUYV);
    // The same picture as a grey image, to degrade before making a frame of it.
    static QImage codeImage(const QString &text, platform::CodeFormat format,
                            QSize size = {1280, 720});
    static QVideoFrame
    blank(int luma, QSize size = {1280, 720},
          QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::Format_YUYV);
    // A soft gradient with sensor noise (`seed`) and no code: the reader
    // keeps looking in it, where a flat frame would end its search at once.
    static QVideoFrame
    scene(QSize size, QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::Format_YUYV,
          quint32 seed = 42);
    static QVideoFrame
    fromImage(const QImage &image,
              QVideoFrameFormat::PixelFormat pixelFormat = QVideoFrameFormat::Format_YUYV);
};

} // namespace testsupport
