#include "DrawnPixels.h"

#include <QImage>
#include <QWidget>

namespace testsupport {

namespace {

// The window's pixels over the view: its own background, what lies under it
// where it is clear, and what lies over it.
// Lighter than any text the app draws (a placeholder is 199), darker than
// the fields' borders (204, lighter still where they blend in).
constexpr int kTextGrey = 203;

QImage drawnImage(ui::View *view)
{
    if (!view || !view->window())
        return {};
    view->layoutIfNeeded();
    QWidget *window = view->window();
    const QRect area(view->mapTo(window, QPoint(0, 0)), view->size());
    return window->grab(area).toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

int drawnTextLeft(ui::View *view)
{
    const QImage image = drawnImage(view);
    // Past the border's own pixels.
    for (int x = 2; x < image.width(); ++x) {
        for (int y = image.height() / 4; y < image.height() * 3 / 4; ++y) {
            if (qGray(image.pixel(x, y)) < kTextGrey)
                return x;
        }
    }
    return -1;
}

QRect drawnTextArea(ui::View *view)
{
    const QImage image = drawnImage(view);
    QRect area;
    for (int y = 2; y + 2 < image.height(); ++y) {
        for (int x = 2; x + 2 < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < kTextGrey)
                area |= QRect(x, y, 1, 1);
        }
    }
    return area;
}

int darkestGrey(ui::View *view)
{
    const QImage image = drawnImage(view);
    int darkest = 255;
    for (int y = 1; y + 1 < image.height(); ++y) {
        for (int x = 1; x + 1 < image.width(); ++x)
            darkest = qMin(darkest, qGray(image.pixel(x, y)));
    }
    return darkest;
}

} // namespace testsupport
