#pragma once

#include "DemoStore.h"
#include "ErpMethods.h"
#include "SessionBook.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>

struct HttpReply
{
    int status = 200;
    QByteArray body;
    // What the request log says about it: endpoint or method and the code.
    QString summary;
    QByteArray contentType = "application/json";
};

// The four ERP endpoints: decoding, sign-in codes, sessions, signature, and
// the method table of the common endpoint.
class ErpService
{
public:
    ErpService(DemoStore &store, SessionBook &sessions);

    void setLog(std::function<void(const QString &)> log)
    {
        m_log = std::move(log);
        m_payments.setLog(m_log);
    }
    // The demo data names the sandbox's own pages (gift pictures...) as
    // "https://127.0.0.1/..."; with an origin such as "https://127.0.0.1:8443"
    // set, the answers name them there instead.
    void setOrigin(const QString &origin) { m_origin = origin; }
    PaymentDesk &payments() { return m_payments; }

    static bool handles(const QString &path);
    // `path` is the request target without query, e.g. "/kmapi/login".
    HttpReply post(const QString &path, const QByteArray &body);

private:
    HttpReply sendCode(const erpwire::DecodedCall &call);
    HttpReply signIn(const erpwire::DecodedCall &call);
    HttpReply common(const QString &label, const erpwire::DecodedCall &call, bool signOut);
    bool passwordMatches(const QString &account, const QString &md5) const;

    DemoStore &m_store;
    SessionBook &m_sessions;
    std::function<void(const QString &)> m_log;
    QString m_origin;
    PaymentDesk m_payments;
    QHash<QString, MethodEntry> m_methods;
    QHash<QString, QString> m_lastSignIn;
};
