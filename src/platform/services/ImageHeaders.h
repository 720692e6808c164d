#pragma once

#include <QByteArray>
#include <QSize>

namespace platform {

// What a picture file's own structure says about the cost of decoding it,
// read before any decoder sees the bytes: a decoder believes lengths and
// sizes that a file may lie about.
struct ImageHeaders
{
    // A length runs past the end of the bytes: a PNG decoder would allocate
    // what the chunk claims (up to 2 GB) before finding out.
    bool broken = false;
    // What a decoder may lay out beyond the size its header reports: a GIF's
    // screen grown to its first frame, an icon's embedded PNG. Empty when
    // the header's size is all.
    QSize extent;
    // A JPEG that its decoder scales while decoding, holding little more
    // than the scaled picture: sequential, Huffman coded, grey or YCbCr,
    // every colour in its first scan. Any other one keeps every coefficient
    // of the whole picture (a 6300 x 6300 progressive one: 240 MB).
    bool scaledWhileDecoding = false;

    static ImageHeaders read(const QByteArray &bytes);
};

} // namespace platform
