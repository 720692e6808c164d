#pragma once

#include <QSizeF>

namespace ui {

// The phone's logical screen in points. One point is one device-independent
// pixel on the desktop. Tests change the size and the bottom inset to cover
// phones with and without a home indicator.
class Screen
{
public:
    static QSizeF size();
    static qreal width() { return size().width(); }
    static qreal height() { return size().height(); }
    static void setSize(const QSizeF &size);

    static qreal bottomSafeAreaInset();
    static void setBottomSafeAreaInset(qreal inset);
    static bool hasBottomSafeArea() { return bottomSafeAreaInset() > 0; }

    // Status bar plus navigation bar: 88 with a bottom safe area, else 64.
    static qreal topBarHeight();
    static qreal statusBarHeight();

    // Back to 375 x 667 without insets.
    static void reset();
};

} // namespace ui
