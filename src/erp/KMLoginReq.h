#pragma once

#include "KMReply.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class QObject;

// The sign-in life cycle. Every operation delivers its reply to `finishRequest`
// only while `context` lives.
// When `context` goes, a read is stopped and a change runs to its end
// (kmreq::Effect).
namespace KMBaseReq {

// `password` as typed; it travels as its MD5 text. Value: the code's
// lifetime (`life`) as text.
void loginReqForPhoneCodeWithAccount(const QString &account, const QString &password,
                                     QObject *context,
                                     KMFinishMsgResultBlock<QString> finishRequest);
// `params`: account, password (MD5 text), smscode, ip. Fills the account
// on success; value: `must_chpwd`.
void loginReqForLoginWithParamer(const QVariantMap &params, QObject *context,
                                 KMFinishMsgResultBlock<QString> finishRequest);
// `params`: method, oldpwd, newpwd (both MD5 texts).
void loginReqForResetPasswordWithParamer(const QVariantMap &params, QObject *context,
                                         KMFinishRequestBlock finishRequest);
void loginReqForExistAcccountFinishRequest(QObject *context, KMFinishRequestBlock finishRequest);
// Value: (client_version, client_download, client_upremark).
void loginReqForCheckNewVersionFinishRequest(QObject *context, KMFinishTripleBlock finishRequest);
// The one request that also reports a session end, as a failure with an
// empty message, so that its retries run.
void loginReqForSetRegid(const QString &regid, QObject *context,
                         KMFinishRequestBlock finishRequest);

// The IPv4 address of the Wi-Fi, mobile or wired interface listed last;
// "" when there is none.
QString getIPAddress();
struct InterfaceAddress
{
    QString name;
    bool eligible; // up, not loopback, of a kind that carries the app's traffic
    QString ipv4;  // empty when the entry is not IPv4
};
QString pickIPAddress(const QList<InterfaceAddress> &interfaces);

} // namespace KMBaseReq
