#pragma once

#include "View.h"

#include <QRect>

// What a view looks like on screen, read back from the pixels its window
// draws, for checks of a look (a margin, a colour) that no property tells.
namespace testsupport {

// Where the view's text begins as drawn, in pixels from the view's left
// edge: the first column past its border (two pixels) with a pixel darker
// than a light grey border in the middle half of the view's height; -1 when
// none.
int drawnTextLeft(ui::View *view);
// Where the view's text is drawn, in pixels from the view's top left
// corner: the bounds of every pixel darker than a light grey border, the
// view's two outer pixels on each side left out; empty when none.
QRect drawnTextArea(ui::View *view);
// The darkest grey (0 black, 255 white) drawn inside the view's frame, its
// one-pixel edge left out.
int darkestGrey(ui::View *view);

} // namespace testsupport
