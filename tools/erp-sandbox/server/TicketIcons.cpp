/*
 * Draws the ticket-type icons on request and serves them as PNG. A fixed table maps each known
 * path to a colour and a mark. draw paints a 23 by 18 notched ticket with a perforation and that
 * mark, iconPng looks up the exact path and encodes the drawing, and get turns the result into a
 * 200 image reply or a JSON 404.
 */
#include "TicketIcons.h"

#include "HttpRequestParser.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace {

const QString kTicketIconPrefix = QStringLiteral("/icons/");

enum class Mark { Dot, Ring, Star, Check };

struct Icon
{
    const char *path;
    QRgb color;
    Mark mark;
};

// Each entry pairs an exact request path with the ticket colour and the white mark drawn on it.
constexpr Icon kIcons[] = {
    {"/icons/ticket-spring.png", qRgb(0x2e, 0x9e, 0x6b), Mark::Dot},
    {"/icons/ticket-summer.png", qRgb(0xd9, 0x7a, 0x1e), Mark::Ring},
    {"/icons/ticket-vip.png", qRgb(0xc9, 0x9a, 0x1c), Mark::Star},
    {"/icons/ticket-free.png", qRgb(0x3d, 0x8b, 0xd9), Mark::Check},
};

// A ticket with a round notch on either side and a perforation before its
// stub; the type's mark sits on the larger part. No text: the sandbox runs
// without a GUI application, so there are no fonts to draw with.
QImage draw(const Icon &icon)
{
    QImage image(TicketIcons::kWidth, TicketIcons::kHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    // Inset by half a pixel so the antialiased outline lands on pixel centres; the 23 by 18 image
    // gives a 22 by 15 body.
    const QRectF body(0.5, 1.5, TicketIcons::kWidth - 1.0, TicketIcons::kHeight - 3.0);
    QPainterPath ticket;
    ticket.addRoundedRect(body, 2.5, 2.5);
    QPainterPath notches;
    // Circles of radius 2.5 centred on the left and right edges are subtracted from the ticket,
    // leaving transparent half-round notches.
    notches.addEllipse(QPointF(body.left(), body.center().y()), 2.5, 2.5);
    notches.addEllipse(QPointF(body.right(), body.center().y()), 2.5, 2.5);
    painter.fillPath(ticket.subtracted(notches), QColor::fromRgb(icon.color));

    const QColor white(Qt::white);
    painter.setPen(QPen(white, 1, Qt::DotLine));
    // The dotted perforation at x 16.5 splits the ticket into the left part, whose mark is centred
    // at x 9, and a stub about six pixels wide.
    painter.drawLine(QPointF(16.5, body.top() + 2), QPointF(16.5, body.bottom() - 2));
    painter.setPen(Qt::NoPen);
    painter.setBrush(white);
    const QPointF centre(9, body.center().y());
    switch (icon.mark) {
    case Mark::Dot:
        painter.drawEllipse(centre, 3, 3);
        break;
    case Mark::Ring:
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(white, 1.5));
        painter.drawEllipse(centre, 3.5, 3.5);
        break;
    case Mark::Star: {
        QPolygonF star;
        // Ten points 36 degrees apart, starting straight up, alternate between radius 4.5 and 1.8
        // to form a five-pointed star.
        for (int i = 0; i < 10; ++i) {
            const qreal radius = i % 2 ? 1.8 : 4.5;
            const qreal angle = qDegreesToRadians(-90.0 + 36.0 * i);
            star << centre + QPointF(radius * qCos(angle), radius * qSin(angle));
        }
        painter.drawPolygon(star);
        break;
    }
    case Mark::Check:
        painter.setPen(QPen(white, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF{centre + QPointF(-3.5, 0), centre + QPointF(-1, 2.5),
                                       centre + QPointF(3.5, -2.5)});
        break;
    }
    // The painter is ended before the image is returned, so all drawing is finished on it.
    painter.end();
    return image;
}

} // namespace

bool TicketIcons::handles(const QString &path)
{
    return path.startsWith(kTicketIconPrefix);
}

QByteArray TicketIcons::iconPng(const QString &path)
{
    // Paths must match an entry exactly; the icon is drawn and encoded anew on every call.
    for (const Icon &icon : kIcons) {
        if (path != QLatin1String(icon.path))
            continue;
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        draw(icon).save(&buffer, "PNG");
        return png;
    }
    return {};
}

HttpReply TicketIcons::get(const QString &path)
{
    const QByteArray png = iconPng(path);
    // An empty PNG means the path names no known icon, which gets a JSON 404 in the API's
    // code/msg/data shape.
    if (png.isEmpty()) {
        const QByteArray body =
            R"({"code":404,"msg":")" + httpReasonPhrase(404) + R"(","data":{}})";
        return HttpReply{404, body, QStringLiteral("-> HTTP 404")};
    }
    return HttpReply{200, png, QStringLiteral("-> HTTP 200"), "image/png"};
}
