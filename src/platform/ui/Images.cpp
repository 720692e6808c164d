#include "Images.h"

#include <QFileInfo>
#include <QHash>

namespace ui {

namespace {
QHash<QString, QImage> &registered()
{
    static QHash<QString, QImage> images;
    return images;
}

QStringList &folders()
{
    static QStringList list{QStringLiteral(":/images")};
    return list;
}

QHash<QString, QImage> &cache()
{
    static QHash<QString, QImage> images;
    return images;
}
} // namespace

QImage Images::named(const QString &name)
{
    if (name.isEmpty())
        return {};
    if (auto it = registered().constFind(name); it != registered().constEnd())
        return *it;
    if (auto it = cache().constFind(name); it != cache().constEnd())
        return *it;
    static const QStringList suffixes{QStringLiteral(".png"), QStringLiteral("@2x.png"),
                                      QStringLiteral("@3x.png"), QStringLiteral(".jpg")};
    QImage found;
    for (const QString &folder : folders()) {
        for (const QString &suffix : suffixes) {
            const QString path = folder + QLatin1Char('/') + name + suffix;
            if (!QFileInfo::exists(path) || !found.load(path))
                continue;
            // A picture drawn for a denser screen keeps its size in points.
            if (suffix.startsWith(QLatin1Char('@')))
                found.setDevicePixelRatio(suffix.at(1).digitValue());
            break;
        }
        if (!found.isNull())
            break;
    }
    // Said once per name: a screen that asks for a picture the app lacks
    // shows an empty place, and the screen tests fail on this warning.
    if (found.isNull())
        qWarning("ui::Images: no picture named \"%s\"", qUtf8Printable(name));
    cache().insert(name, found);
    return found;
}

void Images::registerImage(const QString &name, const QImage &image)
{
    registered().insert(name, image);
}

void Images::addSearchPath(const QString &folder)
{
    if (!folders().contains(folder))
        folders().append(folder);
    cache().clear();
}

void Images::reset()
{
    registered().clear();
    cache().clear();
    folders() = QStringList{QStringLiteral(":/images")};
}

} // namespace ui
