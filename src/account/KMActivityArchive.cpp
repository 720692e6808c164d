/*
 * Maps the limited flag to one of two archive paths and reads the stored list back from it. A
 * reply's list overwrites the archive only when the reply succeeded, an empty list included.
 */
#include "KMActivityArchive.h"

#include "KMLocalPathHelper.h"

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
