#pragma once

#include "KMBaseParser.h"
#include "KMBaseReqBlocks.h"

#include <QJsonObject>
#include <QString>
#include <QVariantMap>

#include <functional>

class QNetworkReply;

// The request catalogue: one operation per ERP call. Screens reach the
// server only through it.
class KMBaseReq
{
public:
    KMBaseReq() = delete;

    // --- sign-in life cycle ---
    // `password` as typed; it travels as its MD5 text. Result: the code's
    // lifetime (`life`) as text.
    static void loginReqForPhoneCodeWithAccount(const QString &account, const QString &password,
                                                KMFinishMsgResultBlock<QString> finishRequest);
    // `params`: account, password (MD5 text), smscode, ip. Fills the account
    // on success; result: `must_chpwd`.
    static void loginReqForLoginWithParamer(const QVariantMap &params,
                                            KMFinishMsgResultBlock<QString> finishRequest);
    // `params`: method, oldpwd, newpwd (both MD5 texts).
    static void loginReqForResetPasswordWithParamer(const QVariantMap &params,
                                                    KMFinishRequestBlock finishRequest);
    static void loginReqForExistAcccountFinishRequest(KMFinishRequestBlock finishRequest);
    // (ok, client_version, client_download, client_upremark, msg)
    static void loginReqForCheckNewVersionFinishRequest(KMFinishTripleBlock finishRequest);
    // The one request that also reports a session end, as (false, ""), so
    // that its retries run.
    static void loginReqForSetRegid(const QString &regid, KMFinishRequestBlock finishRequest);

    // The IPv4 address of the Wi-Fi, mobile or wired interface listed last;
    // "" when there is none.
    static QString getIPAddress();
    struct InterfaceAddress
    {
        QString name;
        bool eligible; // up, not loopback, of a kind that carries the app's traffic
        QString ipv4;  // empty when the entry is not IPv4
    };
    static QString pickIPAddress(const QList<InterfaceAddress> &interfaces);

    // The shape every ERP call shares: post, judge the answer, report.
    // `answer` gets the judged answer (never for a session end); `failed` gets
    // the message of a transport failure or a local refusal.
    using AnswerHandler = std::function<void(uint state, const QJsonObject &json, const QString &msg,
                                             qint64 code)>;
    using FailureHandler = std::function<void(const QString &msg)>;
    static QNetworkReply *postRequest(const QString &url, const QVariantMap &params,
                                      AnswerHandler answer, FailureHandler failed,
                                      bool reportSessionEnd = false);
};

// API names of the ERP operations.
inline const QString KMApiResetPwd = QStringLiteral("sorvan.erp.appticket.reset_pwd");
inline const QString KMApiLastestVersion = QStringLiteral("sorvan.erp.appticket.lastest_version");
inline const QString KMApiSetRegid = QStringLiteral("sorvan.erp.appticket.setregid");
