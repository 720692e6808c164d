#include "KMLoginReq.h"

#include "IDConstStrings.h"
#include "KMBaseReqSupport.h"
#include "KMChangeOutcome.h"
#include "KMInterface.h"
#include "KMJsonText.h"
#include "KMSecurityHelper.h"
#include "KMUser.h"

#include <QJsonObject>
#include <QNetworkInterface>

namespace {

const QString KMApiLastestVersion = QStringLiteral("sorvan.erp.appticket.lastest_version");
const QString KMApiSetRegid = QStringLiteral("sorvan.erp.appticket.setregid");

// A password changed after its screen had gone: the session ends, as after a
// change from the settings, and the staff member is told why they are asked
// to sign in again.
void passwordChangedAfterScreen(const kmreq::Answer &answer, const QString &change)
{
    if (answer.state == KMParserStateSuccess)
        kmreq::signInAgainWithNewPassword();
    else
        kmreq::Effect::tellFailure(answer, change);
}

QJsonObject dataOf(const QJsonObject &json)
{
    return json.value(QStringLiteral("data")).toObject();
}

// An id or a key as the answer may give it: a text or a number, not empty.
bool isSessionText(const QJsonValue &value)
{
    return (value.isString() || value.isDouble()) && !kmRawText(value).isEmpty();
}

bool bringsUsableSession(const QJsonObject &json)
{
    const QJsonValue data = json.value(QStringLiteral("data"));
    const QJsonValue userInfo = data.toObject().value(QStringLiteral("user_info"));
    return data.isObject() && isSessionText(data.toObject().value(QStringLiteral("sid"))) &&
           userInfo.isObject() && isSessionText(userInfo.toObject().value(QStringLiteral("skey")));
}

// A sign-in answer that brings a usable session fills the shared account and
// returns what to store.
QVariantMap fillAccount(const QJsonObject &data)
{
    KMUser *user = kemoUser();
    user->setSid(kmRawText(data.value(QStringLiteral("sid"))));
    user->setDevice(kmText(data.value(QStringLiteral("device"))));
    user->setClient_version(kmText(data.value(QStringLiteral("client_version"))));
    user->setClient_download(kmRawText(data.value(QStringLiteral("client_download"))));
    user->setClient_upremark(kmRawText(data.value(QStringLiteral("client_upremark"))));

    QVariantMap info;
    auto keep = [&info](const QString &key, const QString &value) {
        if (!value.isNull())
            info.insert(key, value);
    };
    keep(QStringLiteral("sid"), user->sid());
    keep(QStringLiteral("device"), user->device());
    keep(QStringLiteral("client_version"), user->client_version());
    keep(QStringLiteral("client_download"), user->client_download());
    keep(QStringLiteral("client_upremark"), user->client_upremark());

    const QJsonObject u = data.value(QStringLiteral("user_info")).toObject();
    auto raw = [&u](const char *key) { return kmRawText(u.value(QLatin1String(key))); };
    user->setEmployee_name(raw("employee_name"));
    user->setCity_name(raw("city_name"));
    user->setAdcodes(raw("adcodes"));
    user->setCompany_id(raw("company_id"));
    user->setCompany_name(raw("company_name"));
    user->setDepartment_id(raw("department_id"));
    user->setDepartment_name(raw("department_name"));
    user->setLast_login_time(raw("last_login_time"));
    user->setSkey(raw("skey"));
    user->setJob(raw("job"));
    user->setMust_chpwd(raw("must_chpwd"));
    user->setStart_order(raw("start_order"));
    user->setChkey(kmText(u.value(QStringLiteral("chkey"))));
    for (auto it = u.begin(); it != u.end(); ++it) {
        if (!it.value().isNull() && !it.value().isUndefined())
            info.insert(it.key(), it.value().toVariant());
    }
    return info;
}

} // namespace

using kmreq::Answer;

void KMBaseReq::loginReqForPhoneCodeWithAccount(const QString &account, const QString &password,
                                                QObject *context,
                                                KMFinishMsgResultBlock<QString> finishRequest)
{
    const QVariantMap params{{QStringLiteral("account"), account},
                             {QStringLiteral("password"), MD5Hash(password)}};
    // The ERP makes a new code and sends it: a change.
    kmreq::postTo(
        KMInterface::sharedInterface().send_login_smscode(), params, context,
        kmreq::Effect::changes(),
        [finishRequest](const Answer &a) {
            if (a.state == KMParserStateSuccess)
                finishRequest({true, a.code, QString(),
                               kmText(dataOf(a.json).value(QStringLiteral("life")))});
            else
                finishRequest({false, a.code, a.message, QString()});
        },
        [finishRequest](const QString &msg) {
            finishRequest({false, -1, msg, QString()});
        });
}

void KMBaseReq::loginReqForLoginWithParamer(const QVariantMap &params, QObject *context,
                                            KMFinishMsgResultBlock<QString> finishRequest)
{
    // Opens a session and uses the code up. Its answer is taken only while
    // the code screen is there: signed in after leaving it, the app would
    // hold a session the staff member turned away from.
    kmreq::postTo(
        KMInterface::sharedInterface().login(), params, context, kmreq::Effect::changes(),
        [finishRequest](const Answer &a) {
            if (a.state != KMParserStateSuccess) {
                finishRequest({false, a.code, a.message, QString()});
                return;
            }
            // Without a session id and the key to sign with, nothing after
            // this could be accepted (every later request would end the
            // session): that is a failed sign-in, not a successful one.
            if (!bringsUsableSession(a.json)) {
                finishRequest({false, a.code, IDConstStringRequestFailed, QString()});
                return;
            }
            const QVariantMap info = fillAccount(dataOf(a.json));
            KMUser *user = kemoUser();
            // By its text: the number 1 forces the change as "1" does.
            const bool mustChange = user->must_chpwd() == QLatin1String("1");
            user->kemoAccountSave(info, mustChange);
            finishRequest({true, a.code, QString(), user->must_chpwd()});
        },
        [finishRequest](const QString &msg) {
            finishRequest({false, -1, msg, QString()});
        });
}

namespace {

// Success carries no message; a refusal the server's.
void plainCommand(const QString &url, const QVariantMap &params, QObject *context,
                  const kmreq::Effect &effect, KMFinishRequestBlock finishRequest)
{
    kmreq::postTo(
        url, params, context, effect,
        [finishRequest](const Answer &a) {
            if (a.state == KMParserStateSuccess)
                finishRequest({true, a.code, QString(), {}});
            else
                finishRequest({false, a.code, a.message, {}});
        },
        [finishRequest](const QString &msg) {
            finishRequest({false, -1, msg, {}});
        });
}

} // namespace

void KMBaseReq::loginReqForResetPasswordWithParamer(const QVariantMap &params, QObject *context,
                                                    KMFinishRequestBlock finishRequest)
{
    plainCommand(KMInterface::sharedInterface().commonDomain(), params, context,
                 kmreq::Effect::changes(passwordChangedAfterScreen), std::move(finishRequest));
}

void KMBaseReq::loginReqForExistAcccountFinishRequest(QObject *context,
                                                      KMFinishRequestBlock finishRequest)
{
    plainCommand(KMInterface::sharedInterface().login_out(), {}, context, kmreq::Effect::changes(),
                 std::move(finishRequest));
}

void KMBaseReq::loginReqForCheckNewVersionFinishRequest(QObject *context,
                                                        KMFinishTripleBlock finishRequest)
{
    kmreq::request<KMTextTriple>(
        kmreq::withMethod(KMApiLastestVersion), context, kmreq::Effect::reads(),
        std::move(finishRequest), [](const QJsonObject &json) {
            const QJsonObject data = dataOf(json);
            return KMTextTriple{kmText(data.value(QStringLiteral("client_version"))),
                                kmRawText(data.value(QStringLiteral("client_download"))),
                                kmRawText(data.value(QStringLiteral("client_upremark")))};
        });
}

void KMBaseReq::loginReqForSetRegid(const QString &regid, QObject *context,
                                    KMFinishRequestBlock finishRequest)
{
    const QVariantMap params{{QStringLiteral("method"), KMApiSetRegid},
                             {QStringLiteral("regid"), regid}};
    // The upload is the app's own, with retries of its own: nobody asked for
    // it, so nobody is told how it went.
    kmreq::postTo(
        KMInterface::sharedInterface().commonDomain(), params, context,
        kmreq::Effect::changes(kmreq::Effect::tellNothing),
        [finishRequest](const Answer &a) {
            if (a.state == KMParserStateSessionEnded)
                finishRequest({false, a.code, QStringLiteral(""), {}});
            else
                finishRequest({a.state == KMParserStateSuccess, a.code, a.message, {}});
        },
        [finishRequest](const QString &msg) {
            finishRequest({false, -1, msg, {}});
        },
        /*reportSessionEnd=*/true);
}

QString KMBaseReq::pickIPAddress(const QList<InterfaceAddress> &interfaces)
{
    QString last;
    for (const InterfaceAddress &entry : interfaces) {
        if (entry.eligible && !entry.ipv4.isEmpty())
            last = entry.ipv4;
    }
    return last.isNull() ? QStringLiteral("") : last;
}

QString KMBaseReq::getIPAddress()
{
    QList<InterfaceAddress> entries;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &iface : all) {
        const auto flags = iface.flags();
        const auto type = iface.type();
        const bool eligible =
            flags.testFlag(QNetworkInterface::IsUp) &&
            !flags.testFlag(QNetworkInterface::IsLoopBack) &&
            (type == QNetworkInterface::Wifi || type == QNetworkInterface::Ethernet ||
             type == QNetworkInterface::Phonet || type == QNetworkInterface::Ppp);
        for (const QNetworkAddressEntry &address : iface.addressEntries()) {
            const QHostAddress ip = address.ip();
            entries.append(
                {iface.name(), eligible,
                 ip.protocol() == QAbstractSocket::IPv4Protocol ? ip.toString() : QString()});
        }
    }
    return pickIPAddress(entries);
}
