#include "Screen.h"

namespace ui {

namespace {
QSizeF s_size(375, 667);
qreal s_bottomInset = 0;
} // namespace

QSizeF Screen::size()
{
    return s_size;
}

void Screen::setSize(const QSizeF &size)
{
    s_size = size;
}

qreal Screen::bottomSafeAreaInset()
{
    return s_bottomInset;
}

void Screen::setBottomSafeAreaInset(qreal inset)
{
    s_bottomInset = inset;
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
    s_size = QSizeF(375, 667);
    s_bottomInset = 0;
}

} // namespace ui
