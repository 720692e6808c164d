#pragma once

#include <QSizeF>
#include <QString>

class IDBaseStringHelper
{
public:
    IDBaseStringHelper() = delete;

    // The size the text needs in the system font of `fontSize` points (one
    // point is one logical pixel), wrapped at words within maxSize's width.
    // Not rounded.
    static QSizeF calculateTextSize(const QString &text, const QSizeF &maxSize, qreal fontSize);
};
