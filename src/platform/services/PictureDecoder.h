#pragma once

#include "ImageHeaders.h"
#include "ImageLoader.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QSize>
#include <QString>

namespace platform {

// A decode begun: the header read, so that what it will make and what it
// will hold at the most are known before anything is decoded. It never holds
// more than the limits of its kind. Safe on any thread, one at a time.
class PictureDecoder
{
public:
    PictureDecoder(const QByteArray &bytes, ImageLoader::Kind kind);
    PictureDecoder(const PictureDecoder &) = delete;
    PictureDecoder &operator=(const PictureDecoder &) = delete;

    // Empty unless the picture is refused.
    const QString &refusal() const { return m_refusal; }
    // The memory the decode holds at its height, by what the header says.
    qint64 cost() const;
    NetworkImageLoader::Decoded finish(const QSize &shownSize);

    // Whether a picture at `size`, the whole one or not, will do where
    // `shown` is asked for (empty: the whole picture).
    static bool serves(const QSize &size, bool whole, const QSize &shown);

private:
    QBuffer m_buffer;
    QImageReader m_reader;
    ImageHeaders m_headers;
    ImageLoader::Kind m_kind;
    bool m_jpeg = false;
    // As the header says; what its decoder may lay out besides; at most
    // kMaxPictureSide a side.
    QSize m_size;
    QSize m_extent;
    QSize m_kept;
    QImage::Format m_format = QImage::Format_Invalid;
    QString m_refusal;
};

} // namespace platform
