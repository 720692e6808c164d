/*
 * Holds the logical screen size and bottom inset in file-level variables shared by all callers. A
 * positive inset gives the taller top bar, and the status bar is the top bar minus 44, so 44 or
 * 20.
 */
#include "Screen.h"

namespace ui {

namespace {
QSizeF g_size(375, 667);
qreal g_bottomInset = 0;
} // namespace

QSizeF Screen::size()
{
    return g_size;
}

void Screen::setSize(const QSizeF &size)
{
    g_size = size;
}

qreal Screen::bottomSafeAreaInset()
{
    return g_bottomInset;
}

void Screen::setBottomSafeAreaInset(qreal inset)
{
    g_bottomInset = inset;
}

qreal Screen::topBarHeight()
{
    return hasBottomSafeArea() ? 88 : 64;
}

qreal Screen::statusBarHeight()
{
    return topBarHeight() - 44;
}

void Screen::reset()
{
    g_size = QSizeF(375, 667);
    g_bottomInset = 0;
}

} // namespace ui
