#pragma once

#include "SandboxProcess.h"

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <QTemporaryDir>
#include <QVariantMap>

class QNetworkAccessManager;

// The built erp-sandbox as a process of its own (its state in a temporary
// folder, no deposit paid by itself, pushes kept in that folder) with a
// demo staff member signed in: the session every call is sent in.
class SandboxSession
{
public:
    // Starts the sandbox and signs in through `network`; false with the
    // reason in `error`.
    bool start(QNetworkAccessManager &network, QString *error);
    quint16 port() const { return m_sandbox.port(); }
    // TLS that trusts the sandbox's own CA alone.
    QSslConfiguration tls() const { return m_sandbox.trustingTls(); }
    // The form body of a call in the session, signed.
    QByteArray callBody(const QVariantMap &params) const;
    // Stops the sandbox; its exit code, or -1.
    int stop() { return m_sandbox.stop(); }

private:
    QTemporaryDir m_state;
    SandboxProcess m_sandbox;
    QString m_sid;
    QString m_skey;
};
