#include "KMLocalPathHelper.h"

#include <QStandardPaths>

QString KMLocalPathHelper::documentsPath()
{
    // The app's own documents folder inside its data folder, as a phone app
    // has one of its own; never the user's ~/Documents.
    static const QString path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                                QStringLiteral("/Documents");
    return path;
}

QString KMLocalPathHelper::cachesPath()
{
    static const QString path = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    return path;
}
