#pragma once

#include <QSslConfiguration>
#include <QString>

// Everything one request takes from outside its parameters, gathered once
// when the request is made and handed down to the wire.
struct KMRequestContext
{
    QString url;
    // The session; empty before sign-in (then nothing is signed).
    QString sid;
    QString skey;
    QString devid;
    QString regid;
    // Empty: Qt's own agent.
    QString userAgent;
    QSslConfiguration tls;
    // A read may go to the host a second time when its connection closes
    // before any answer; a change (a POST unless said otherwise) never does.
    bool read = false;

    // An ERP call to `url`: session, push id and agent of the signed-in
    // account, the device id, the configured TLS with the client certificate.
    static KMRequestContext erp(const QString &url);
    // A plain GET of a full URL (the map look-ups): the configured TLS
    // without the client certificate, nothing else.
    static KMRequestContext plain(const QString &url);
};
