/*
 * Serves the demo gift pictures. A path under "/gifts/" must be a digits-only PNG name, and that
 * file is read whole from the folder given at construction. A path that does not match, or a file
 * that cannot be read, becomes a 404 with a JSON body in the ERP's code/msg/data shape.
 */
#include "GiftPictures.h"

#include "HttpRequestParser.h"

#include <QFile>
#include <QRegularExpression>

namespace {

const QString kGiftPicturePrefix = QStringLiteral("/gifts/");

} // namespace

GiftPictures::GiftPictures(QString folder) : m_folder(std::move(folder))
{}

bool GiftPictures::handles(const QString &path)
{
    return path.startsWith(kGiftPicturePrefix);
}

HttpReply GiftPictures::get(const QString &path) const
{
    // A number and nothing else, so no path reaches outside the folder.
    static const QRegularExpression picture(QStringLiteral("^/gifts/([0-9]{1,6})\\.png$"));
    const QRegularExpressionMatch match = picture.match(path);
    QFile file(m_folder + QLatin1Char('/') + match.captured(1) + QStringLiteral(".png"));
    if (!match.hasMatch() || !file.open(QIODevice::ReadOnly)) {
        const QByteArray body =
            R"({"code":404,"msg":")" + httpReasonPhrase(404) + R"(","data":{}})";
        // Only the first 80 characters of a refused path go into the log summary, so a long
        // request target cannot fill the log.
        return HttpReply{404, body, QStringLiteral("GET %1 -> HTTP 404").arg(path.left(80))};
    }
    return HttpReply{200, file.readAll(), QStringLiteral("GET %1 -> HTTP 200").arg(path),
                     "image/png"};
}
