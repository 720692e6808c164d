/*
 * Builds fonts from the application's default font, changing only pixel size and weight.
 */
#include "Font.h"

#include <QGuiApplication>

namespace ui {

QFont systemFont(qreal size, QFont::Weight weight)
{
    QFont font = QGuiApplication::font();
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    return font;
}

} // namespace ui
