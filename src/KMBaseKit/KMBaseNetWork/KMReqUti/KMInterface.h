#pragma once

#include <QString>

// The ERP web service's base URL and the endpoints derived from it.
class KMInterface
{
public:
    static KMInterface &sharedInterface();

    // "https://" + the configured host + "/kmapi/".
    void initDomain();
    QString domain() const { return m_domain; }
    void setDomain(const QString &domain) { m_domain = domain; }

    QString commonDomain() const;
    QString send_login_smscode() const;
    QString login() const;
    QString login_out() const;

private:
    KMInterface();

    QString m_domain;
};
