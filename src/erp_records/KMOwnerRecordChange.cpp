/*
 * Turns a KMOwnerRecordChange into request parameters. The table pairs each record key with its
 * field, and kmPutTexts sends only the fields that are not null, so a change carries just what was
 * set.
 */
#include "KMOwnerRecordChange.h"

#include "KMRecordValues.h"

QVariantMap KMOwnerRecordChange::params() const
{
    using C = KMOwnerRecordChange;
    static const KMTextField<C> keys[] = {
        {"contacts_id", &C::contacts_id},
        {"contacts_name", &C::contacts_name},
        {"sex", &C::sex},
        {"age", &C::age},
        {"marry", &C::marry},
        {"lover", &C::lover},
        {"get_house", &C::get_house},
        {"car", &C::car},
        {"xiaoqu_id", &C::xiaoqu_id},
        {"floor", &C::floor},
        {"stage", &C::stage},
        {"residence", &C::residence},
        {"custom_location", &C::custom_location},
        {"submit_house_time", &C::submit_house_time},
        {"urgent", &C::urgent},
        {"plan_time", &C::plan_time},
        {"zhu_time", &C::zhu_time},
        {"mail_addr", &C::mail_addr},
        {"progress_str", &C::progress_str},
    };
    QVariantMap params;
    // No "method" key is added here. For example, a change with only contacts_id and floor set
    // gives a map with two keys.
    kmPutTexts(params, *this, keys);
    return params;
}
