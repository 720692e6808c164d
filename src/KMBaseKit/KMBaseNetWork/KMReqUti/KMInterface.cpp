/*
 * Keeps the ERP base URL in one shared instance, built from the configured host on the first
 * sharedInterface call, and forms each endpoint by appending a fixed name to it. A host changed
 * later applies only after initDomain or setDomain runs again.
 */
#include "KMInterface.h"

#include "KMAppConfig.h"

KMInterface &KMInterface::sharedInterface()
{
    static KMInterface shared;
    return shared;
}

KMInterface::KMInterface()
{
    initDomain();
}

void KMInterface::initDomain()
{
    m_domain = QStringLiteral("https://%1/kmapi/").arg(KMAppConfig::current().erpHost);
}

QString KMInterface::commonDomain() const
{
    return m_domain;
}

QString KMInterface::send_login_smscode() const
{
    return m_domain + QStringLiteral("send_login_smscode");
}

QString KMInterface::login() const
{
    return m_domain + QStringLiteral("login");
}

QString KMInterface::login_out() const
{
    return m_domain + QStringLiteral("login_out");
}
