#pragma once

#include <QString>

// The ERP endpoints, under the base URL the configuration owns.
class KMInterface
{
public:
    static KMInterface &sharedInterface();

    // The configuration's `erpBaseUrl()`.
    QString domain() const;

    QString commonDomain() const;
    QString send_login_smscode() const;
    QString login() const;
    QString login_out() const;

private:
    KMInterface() = default;
};
