#pragma once

#include "View.h"

// What a view looks like on screen, read back from the pixels its window
// draws, for checks of a look (a margin, a colour) that no property tells.
namespace testsupport {

// Where the view's text begins as drawn, in pixels from the view's left
// edge: the first column past its border (two pixels) with a pixel darker
// than a light grey border in the middle half of the view's height; -1 when
// none.
int drawnTextLeft(ui::View *view);
// The darkest grey (0 black, 255 white) drawn inside the view's frame, its
// one-pixel edge left out.
int darkestGrey(ui::View *view);

} // namespace testsupport
