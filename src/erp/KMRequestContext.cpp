/*
 * erp snapshots the signed-in account's sid, skey, push id and agent plus the device id, with TLS
 * that includes the client certificate. plain carries only the URL and TLS without that
 * certificate.
 */
#include "KMRequestContext.h"

#include "IDNetWorking.h"
#include "KMAppConfig.h"
#include "KMSecurityHelper.h"
#include "KMUser.h"

KMRequestContext KMRequestContext::erp(const QString &url)
{
    const KMUser *user = kemoUser();
    KMRequestContext request;
    request.url = url;
    // These are read when the request is built, so a later sign-in or sign-out leaves an
    // already-built request unchanged.
    request.sid = user->sid();
    request.skey = user->skey();
    request.devid = KMSecurityHelper::get_uuid();
    request.regid = user->regid();
    request.userAgent = user->currentAgent();
    request.tls = IDNetWorking::sslConfiguration(KMAppConfig::current(), true);
    return request;
}

KMRequestContext KMRequestContext::plain(const QString &url)
{
    KMRequestContext request;
    request.url = url;
    request.tls = IDNetWorking::sslConfiguration(KMAppConfig::current(), false);
    return request;
}
