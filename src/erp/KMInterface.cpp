/*
 * Each endpoint is the configured ERP base URL, read again on every call, with the operation's
 * name appended; commonDomain is that base itself.
 */
#include "KMInterface.h"

#include "KMAppConfig.h"

KMInterface &KMInterface::sharedInterface()
{
    static KMInterface shared;
    return shared;
}

QString KMInterface::domain() const
{
    return KMAppConfig::current().erpBaseUrl();
}

QString KMInterface::commonDomain() const
{
    return domain();
}

QString KMInterface::send_login_smscode() const
{
    // The name is appended with no separator, so the base URL has to end in its own slash.
    return domain() + QStringLiteral("send_login_smscode");
}

QString KMInterface::login() const
{
    return domain() + QStringLiteral("login");
}

QString KMInterface::login_out() const
{
    return domain() + QStringLiteral("login_out");
}
