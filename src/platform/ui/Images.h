#pragma once

#include <QImage>
#include <QString>
#include <QStringList>

namespace ui {

// Images by name, as a phone app names the pictures of its package. A name is
// looked up among images registered in code, then as <name>.png (or @2x/@3x,
// then .jpg) in the search folders, first the Qt resource folder ":/images".
// A missing image is a null QImage; views keep the name all the same, so a
// test can read which picture a view was told to show.
class Images
{
public:
    static QImage named(const QString &name);
    static void registerImage(const QString &name, const QImage &image);
    static void addSearchPath(const QString &folder);
    // Forgets registered images and added folders (tests).
    static void reset();
};

} // namespace ui
