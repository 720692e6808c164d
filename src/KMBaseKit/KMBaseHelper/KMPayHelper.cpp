#include "KMPayHelper.h"

#include "PaymentClient.h"

KMPayHelper *KMPayHelper::sharedInstance()
{
    // Created once, also when first asked from two threads at the same time.
    static KMPayHelper shared;
    return &shared;
}

void KMPayHelper::payHelperRequestWithOrder_sign(const QString &orderSign)
{
    if (orderSign.isEmpty())
        return;
    // The result comes back through the "safepay" return URL, which the app
    // delegate hands on as payHelperBlock().
    platform::PaymentClient::instance().pay(orderSign, kAppScheme);
}
