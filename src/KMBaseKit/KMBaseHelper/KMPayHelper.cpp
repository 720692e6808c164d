#include "KMPayHelper.h"

KMPayHelper *KMPayHelper::sharedInstance()
{
    // Created once, also when first asked from two threads at the same time.
    static KMPayHelper shared;
    return &shared;
}
