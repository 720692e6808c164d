/*
 * Keeps the activity list on disk, one archive per limited flag, and fetches a fresh list: each
 * reply is archived when ok, then handed to show through a ContextCall built from the screen and
 * the owner.
 */
#include "KMActivityArchive.h"

#include "KMCustomerReq.h"
#include "KMLocalPathHelper.h"

#include "ContextCall.h"

#include <memory>

namespace {

QString activityArchivePath(bool limited)
{
    return limited ? KMLocalPathHelper::kmPath_activityLimitListPath()
                   : KMLocalPathHelper::kmPath_activityListPath();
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

void KMActivityArchive::request(bool limited, QObject *owner, QObject *screen,
                                std::function<void(const Answer &)> show)
{
    // The call is built before the answer exists, so the reply is copied into this shared slot
    // before run().
    auto answer = std::make_shared<Answer>();
    auto *call = new platform::ContextCall(
        screen, [answer, show = std::move(show)] { show(*answer); }, owner);
    KMBaseReq::cutomerReqForActivity(limited, owner, [limited, answer, call](const Answer &reply) {
        keep(limited, reply);
        *answer = reply;
        call->run();
    });
}
