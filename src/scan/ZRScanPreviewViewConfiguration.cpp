/*
 * Default look: each configuration gets its own scanning-line animation, and the mask colour's
 * alpha is then set to 0.6.
 */
#include "ZRScanPreviewViewConfiguration.h"

#include "ZRScanningLineAnimation.h"

#include "View.h"

ZRScanPreviewViewConfiguration::ZRScanPreviewViewConfiguration()
    : scanningAnimationItem(ZRScanningLineAnimation::defaultScanningLineAnimation())
{
    maskFillColor.setAlphaF(0.6f);
}

std::shared_ptr<ZRScanPreviewViewConfiguration>
ZRScanPreviewViewConfiguration::defaultConfiguration()
{
    return std::make_shared<ZRScanPreviewViewConfiguration>();
}
