#pragma once

#include "UIColor+QLKit.h"

#include <QColor>

// The measures the follow-up screens share.
inline constexpr qreal kVisitMargin = 15;

// The border of the follow-up forms' text boxes.
inline QColor visitBoxBorder()
{
    return colorWithHexString(QStringLiteral("#F8F8F8"));
}
