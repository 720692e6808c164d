/*
 * Reads and writes the account's expo-list archives at the paths KMAccountArchive gives for the
 * limited flag. request asks for a list through the customer request on the app-wide request
 * receiver.
 */
#include "KMActivityArchive.h"

#include "KMAccountArchive.h"
#include "KMCustomerReq.h"

#include "AppRequestReceiver.h"
#include "WhileAlive.h"

namespace {

QString activityArchivePath(bool limited)
{
    return limited ? KMAccountArchive::kmPath_activityLimitListPath()
                   : KMAccountArchive::kmPath_activityListPath();
}

} // namespace

std::optional<QList<KMActivityListModel>> KMActivityArchive::stored(bool limited)
{
    return KMActivityListModel::unarchiveList(activityArchivePath(limited));
}

void KMActivityArchive::keep(bool limited, const KMReply<QList<KMActivityListModel>> &reply)
{
    if (reply.ok)
        KMActivityListModel::archiveList(reply.value, activityArchivePath(limited));
}

void KMActivityArchive::request(bool limited, QObject *screen,
                                std::function<void(const Answer &)> show)
{
    // The reply is kept before show runs. keep sits outside the whileAlive wrapper, so the archive
    // is updated even when the screen is already gone.
    KMBaseReq::cutomerReqForActivity(
        limited, platform::appRequestReceiver(),
        [limited, show = platform::whileAlive(screen, std::move(show))](const Answer &reply) {
            keep(limited, reply);
            show(reply);
        });
}
