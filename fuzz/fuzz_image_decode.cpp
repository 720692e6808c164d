// A picture or a map tile as a host sends it, or as it is read back from the
// disk cache, decoded as the picture loader decodes it. The first byte says
// which: its lowest bit set, a tile. Run with a memory limit
// (fuzz_image_decode.options): an allocation past it is a finding.

#include "FuzzSupport.h"

#include "ImageLoader.h"

using platform::NetworkImageLoader;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::init();
    if (size == 0)
        return 0;
    const auto kind =
        (data[0] & 1) != 0 ? NetworkImageLoader::Kind::MapTile : NetworkImageLoader::Kind::Picture;
    const NetworkImageLoader::Decoded decoded =
        NetworkImageLoader::decode(fuzzsupport::bytes(data + 1, size - 1), kind);
    // A picture comes within its bounds, or not at all.
    const QSize shown = decoded.image.size();
    const bool within = kind == NetworkImageLoader::Kind::MapTile
                            ? shown == QSize(256, 256)
                            : shown.width() <= NetworkImageLoader::kMaxPictureSide &&
                                  shown.height() <= NetworkImageLoader::kMaxPictureSide;
    if (!decoded.image.isNull() && !within)
        __builtin_trap();
    return 0;
}
