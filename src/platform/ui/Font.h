#pragma once

#include <QFont>

namespace ui {

// The system font at a size in points (1 point = 1 logical pixel here).
QFont systemFont(qreal size, QFont::Weight weight = QFont::Normal);
inline QFont boldSystemFont(qreal size)
{
    return systemFont(size, QFont::Bold);
}

} // namespace ui
