/*
 * Routes each HTTP request of the sandbox to the first service whose handles() accepts its path,
 * in the order ERP methods, map, gift pictures, ticket icons. Each service demands one HTTP
 * method, ERP calls also a form body, and anything else gets a JSON refusal.
 */
#include "SandboxRouter.h"

#include "TicketIcons.h"

namespace {

// Builds an error reply whose body repeats the status as code and its reason phrase as msg, e.g.
// 404 gives {"code":404,"msg":phrase,"data":{}}; the third field is the log line, label plus
// status.
HttpReply refusal(int status, const QString &label)
{
    const QByteArray body = R"({"code":)" + QByteArray::number(status) + R"(,"msg":")" +
                            httpReasonPhrase(status) + R"(","data":{}})";
    return HttpReply{status, body, QStringLiteral("%1 -> HTTP %2").arg(label).arg(status)};
}

} // namespace

HttpReply routeRequest(ErpService &erp, const MapService &map, const GiftPictures &pictures,
                       const HttpRequest &request)
{
    if (ErpService::handles(request.path)) {
        if (request.method != "POST")
            return refusal(405, QStringLiteral("(not POST)"));
        // The header is lower-cased and compared by prefix, so "application/x-www-form-urlencoded;
        // charset=UTF-8" passes, and a request with no content type is taken as a form.
        const QByteArray type = request.headers.value("content-type").toLower();
        if (!type.isEmpty() && !type.startsWith("application/x-www-form-urlencoded"))
            return refusal(415, QStringLiteral("(not a form)"));
        return erp.post(request.path, request.body);
    }
    if (MapService::handles(request.path)) {
        if (request.method != "GET")
            return refusal(405, QStringLiteral("(not GET)"));
        return map.get(request.path, request.query);
    }
    if (GiftPictures::handles(request.path)) {
        if (request.method != "GET")
            return refusal(405, QStringLiteral("(not GET)"));
        return pictures.get(request.path);
    }
    if (TicketIcons::handles(request.path)) {
        if (request.method != "GET")
            return refusal(405, QStringLiteral("(not GET)"));
        return TicketIcons::get(request.path);
    }
    return refusal(404, QStringLiteral("(unknown path)"));
}
