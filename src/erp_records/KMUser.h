#pragma once

#include "KMAppDelegate.h"

#include <QString>
#include <QVariantMap>

#define KM_USER_TEXT(name, setter)                                                                 \
    QString name() const                                                                           \
    {                                                                                              \
        return m_##name;                                                                           \
    }                                                                                              \
    void setter(const QString &value)                                                              \
    {                                                                                              \
        m_##name = value;                                                                          \
    }

// The one signed-in staff account. Its durable part lives in the settings
// store; the password only ever lives in memory.
class KMUser
{
public:
    static KMUser *currentKemoUser();

    KM_USER_TEXT(account, setAccount)
    KM_USER_TEXT(password, setPassword)
    KM_USER_TEXT(sid, setSid)
    KM_USER_TEXT(employee_name, setEmployee_name)
    KM_USER_TEXT(city_name, setCity_name)
    KM_USER_TEXT(adcodes, setAdcodes)
    KM_USER_TEXT(company_id, setCompany_id)
    KM_USER_TEXT(company_name, setCompany_name)
    KM_USER_TEXT(department_id, setDepartment_id)
    KM_USER_TEXT(department_name, setDepartment_name)
    KM_USER_TEXT(last_login_time, setLast_login_time)
    KM_USER_TEXT(skey, setSkey)
    KM_USER_TEXT(job, setJob)
    KM_USER_TEXT(must_chpwd, setMust_chpwd)
    KM_USER_TEXT(start_order, setStart_order)
    KM_USER_TEXT(chkey, setChkey)
    KM_USER_TEXT(device, setDevice)
    KM_USER_TEXT(client_version, setClient_version)
    KM_USER_TEXT(client_download, setClient_download)
    KM_USER_TEXT(client_upremark, setClient_upremark)
    KM_USER_TEXT(currentAgent, setCurrentAgent)
    // The push registration id of this device; it outlives the session.
    KM_USER_TEXT(regid, setRegid)

    // 5 means "no network"; nothing assigns it yet, so it stays 0.
    uint netType() const { return m_netType; }
    void setNetType(uint value) { m_netType = value; }

    // mustChange: only the account id is stored; otherwise the session
    // dictionary and the account id. The password is never stored.
    void kemoAccountSave(const QVariantMap &info, bool mustChange);
    // Restores the stored session of `account`, if any.
    void kemoAccountRead();
    // Ends the session: the stored session goes, the object keeps only
    // `account`, `netType` and the push id.
    void kemoAccountRemove();

    // The app's User-Agent: the system agent + "/VERSION/KMIOS/ACCOUNT".
    QString getUserAgent();
    void deleteUserAgent();
    // The agent web content would use now (the registered default).
    static QString registeredUserAgent();

    QString poiSearchCity();
    void setPoiSearchCity(const QString &city) { m_poiSearchCity = city; }
    // The city a reverse geocoding found, kept for the account's place
    // searches from now on and after a restart. Every screen that geocodes
    // keeps its city through here; an empty city changes nothing.
    void rememberPoiSearchCity(const QString &city);

    // Fields named by the keys; unknown keys are ignored, null means absent.
    void setValuesForKeys(const QVariantMap &values);

private:
    KMUser() = default;
    void clear();

    QString m_account, m_password, m_sid, m_employee_name, m_city_name, m_adcodes, m_company_id,
        m_company_name, m_department_id, m_department_name, m_last_login_time, m_skey, m_job,
        m_must_chpwd, m_start_order, m_chkey, m_device, m_client_version, m_client_download,
        m_client_upremark, m_currentAgent, m_poiSearchCity, m_regid;
    uint m_netType = 0;
};

#undef KM_USER_TEXT

// Reachable from anywhere, as the shared account and app delegate are.
KMUser *kemoUser();
KMAppDelegate *kemoDelegate();
// The shell installs itself at start-up; tests install a fake. Not owned.
void setKemoDelegate(KMAppDelegate *delegate);
// key + "_" + the account ("(null)" when there is none).
QString km_userDefaluts(const QString &key);
