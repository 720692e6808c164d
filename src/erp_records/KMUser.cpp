/*
 * Keeps the one signed-in account as a process-wide object and moves its session between memory
 * and the settings store. kemoAccountSave writes the session map without the password,
 * kemoAccountRead loads it back through setValuesForKeys, and kemoAccountRemove clears the object
 * but keeps the account, network type and push id. km_userDefaluts keys the stored session by the
 * current account, so the account must be set before a save or read. The User-Agent is a
 * process-wide registered agent plus a version and account suffix: getUserAgent replaces the
 * suffix and deleteUserAgent strips it.
 */
#include "KMUser.h"

#include "KMJsonText.h"
#include "KMUserdefalutKeys.h"
#include "SettingsStore.h"

#include <QMutex>
#include <QSysInfo>

namespace {

// This is not owned. Only setKemoDelegate changes it.
KMAppDelegate *g_delegate = nullptr;
// Lost when the process ends, like a registered default.
QString g_registeredAgent;

QString systemUserAgent()
{
    return QStringLiteral("Mozilla/5.0 (X11; Linux %1)").arg(QSysInfo::currentCpuArchitecture());
}

QString appVersion()
{
    return QStringLiteral(KEMO_VERSION);
}

// Save, read and remove all call this, so a password stored under this key is dropped at the next
// of these calls.
void forgetStoredPassword(platform::SettingsStore &store)
{
    if (store.contains(KMUserDefaultsKeyOfUserPassword))
        store.remove(KMUserDefaultsKeyOfUserPassword);
}

} // namespace

KMUser *KMUser::currentKemoUser()
{
    // A function-local static is created exactly once, also under contention.
    static KMUser user;
    return &user;
}

void KMUser::setValuesForKeys(const QVariantMap &values)
{
    // The table is built once and maps each settable key to its member. "password" is listed but
    // skipped below. netType is handled separately, and regid cannot be set through this method.
    static const QHash<QString, QString KMUser::*> fields = {
        {QStringLiteral("account"), &KMUser::m_account},
        {QStringLiteral("password"), &KMUser::m_password},
        {QStringLiteral("sid"), &KMUser::m_sid},
        {QStringLiteral("employee_name"), &KMUser::m_employee_name},
        {QStringLiteral("city_name"), &KMUser::m_city_name},
        {QStringLiteral("adcodes"), &KMUser::m_adcodes},
        {QStringLiteral("company_id"), &KMUser::m_company_id},
        {QStringLiteral("company_name"), &KMUser::m_company_name},
        {QStringLiteral("department_id"), &KMUser::m_department_id},
        {QStringLiteral("department_name"), &KMUser::m_department_name},
        {QStringLiteral("last_login_time"), &KMUser::m_last_login_time},
        {QStringLiteral("skey"), &KMUser::m_skey},
        {QStringLiteral("job"), &KMUser::m_job},
        {QStringLiteral("must_chpwd"), &KMUser::m_must_chpwd},
        {QStringLiteral("start_order"), &KMUser::m_start_order},
        {QStringLiteral("chkey"), &KMUser::m_chkey},
        {QStringLiteral("device"), &KMUser::m_device},
        {QStringLiteral("client_version"), &KMUser::m_client_version},
        {QStringLiteral("client_download"), &KMUser::m_client_download},
        {QStringLiteral("client_upremark"), &KMUser::m_client_upremark},
        {QStringLiteral("currentAgent"), &KMUser::m_currentAgent},
        {QStringLiteral("poiSearchCity"), &KMUser::m_poiSearchCity},
    };
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        if (it.key() == QLatin1String("password"))
            continue; // never restored from anything stored
        if (it.key() == QLatin1String("netType")) {
            // toUInt gives 0 for a value that is not a number.
            m_netType = uint(it.value().toUInt());
            continue;
        }
        if (const auto field = fields.value(it.key()))
            this->*field = kmRawText(it.value());
    }
}

void KMUser::kemoAccountSave(const QVariantMap &info, bool mustChange)
{
    platform::SettingsStore &store = platform::SettingsStore::instance();
    forgetStoredPassword(store);
    // With mustChange, only the account id is written. Any session map stored earlier under this
    // account is left as it is.
    if (mustChange) {
        store.setValue(KMUserDefaultsKeyOfUserAccount, m_account);
        return;
    }
    // The map is copied and its "password" entry removed, so the password never reaches the store.
    QVariantMap stored = info;
    stored.remove(QStringLiteral("password"));
    // The key is specific to the account: with account "1001" it becomes the info key followed by
    // "_1001".
    store.setValue(km_userDefaluts(KMUserDefaultsKeyOfUserInfo), stored);
    store.setValue(KMUserDefaultsKeyOfUserAccount, m_account);
}

void KMUser::kemoAccountRead()
{
    platform::SettingsStore &store = platform::SettingsStore::instance();
    forgetStoredPassword(store);
    const QVariant info = store.value(km_userDefaluts(KMUserDefaultsKeyOfUserInfo));
    // A stored value that is missing or not a map is ignored, and the object is left as it is.
    if (info.typeId() == QMetaType::QVariantMap)
        setValuesForKeys(info.toMap());
}

void KMUser::kemoAccountRemove()
{
    platform::SettingsStore &store = platform::SettingsStore::instance();
    // The key is built from the current account, so only that account's stored session is removed.
    store.remove(km_userDefaluts(KMUserDefaultsKeyOfUserInfo));
    forgetStoredPassword(store);
    // These three values are saved before clear() and restored after it, because clear() resets
    // every member.
    const uint netType = m_netType;
    const QString account = m_account;
    const QString regid = m_regid;
    // Reset in place rather than replace the object: nobody may hold a
    // dangling account.
    clear();
    m_netType = netType;
    m_account = account;
    m_regid = regid;
}

// Assigning a fresh default object resets every member, including the password and the search
// city. The object keeps its address.
void KMUser::clear()
{
    *this = KMUser();
}

QString KMUser::registeredUserAgent()
{
    // If no agent has been registered, a system agent built from the CPU architecture is used.
    return g_registeredAgent.isEmpty() ? systemUserAgent() : g_registeredAgent;
}

QString KMUser::getUserAgent()
{
    QString agent = registeredUserAgent();
    const QString marker = QStringLiteral("/%1/KMIOS").arg(appVersion());
    const qsizetype at = agent.indexOf(marker);
    // An earlier suffix is cut off so that suffixes do not pile up. For example,
    // "Base/1.2/KMIOS/1001" becomes "Base" before "/1.2/KMIOS/1002" is appended. An empty account
    // leaves the suffix ending in "/KMIOS/".
    if (at >= 0) {
        agent.truncate(at);
        g_registeredAgent = agent;
    }
    agent += QStringLiteral("/%1/KMIOS/%2").arg(appVersion(), m_account);
    m_currentAgent = agent;
    // The new agent becomes the registered default, so the next call finds its suffix and replaces
    // it.
    g_registeredAgent = agent;
    return agent;
}

void KMUser::deleteUserAgent()
{
    QString agent = registeredUserAgent();
    // This removes the suffix and registers the base agent again. An agent without the suffix is
    // left unchanged, and m_currentAgent is not touched.
    const qsizetype at = agent.indexOf(QStringLiteral("/%1/KMIOS").arg(appVersion()));
    if (at >= 0) {
        agent.truncate(at);
        g_registeredAgent = agent;
    }
}

QString KMUser::poiSearchCity()
{
    // The city is loaded lazily from the current account's stored city. If the stored value is
    // empty, the store is asked again on the next call.
    if (m_poiSearchCity.isEmpty()) {
        m_poiSearchCity = platform::SettingsStore::instance()
                              .value(km_userDefaluts(KMUserDefaultsKeyOfLocationCityS))
                              .toString();
    }
    return m_poiSearchCity;
}

void KMUser::rememberPoiSearchCity(const QString &city)
{
    // An empty city is ignored, so a geocoding that found no city does not erase the remembered
    // one.
    if (city.isEmpty())
        return;
    m_poiSearchCity = city;
    platform::SettingsStore::instance().setValue(km_userDefaluts(KMUserDefaultsKeyOfLocationCityS),
                                                 city);
}

KMUser *kemoUser()
{
    return KMUser::currentKemoUser();
}

KMAppDelegate *kemoDelegate()
{
    return g_delegate;
}

void setKemoDelegate(KMAppDelegate *delegate)
{
    g_delegate = delegate;
}

QString km_userDefaluts(const QString &key)
{
    const QString account = kemoUser()->account();
    // A null account is written as "(null)", matching kmText, so it gives "key_(null)". An empty
    // account that is not null gives "key_".
    return key + QLatin1Char('_') + (account.isNull() ? QStringLiteral("(null)") : account);
}
