/*
 * Starts the sandbox process with its state in the temporary folder, then signs in a demo staff
 * member in two posts: one asks for a sign-in code, the other logs in with the code the sandbox
 * logged. The session id and signing key from the login answer are kept, and callBody signs every
 * later call with them. start has to succeed before callBody is used, since until then both values
 * are empty. Every failure leaves its reason in `error` and returns false.
 */
#include "SandboxSession.h"

#include "ErpCall.h"
#include "KMSecurityHelper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

namespace {

const QString kAccount = QStringLiteral("13800000002");
const QString kPassword = QStringLiteral("Kemo2024b");

} // namespace

bool SandboxSession::start(QNetworkAccessManager &network, QString *error)
{
    // The temporary folder could not be made, so the sandbox has no place for its state and is not
    // started.
    if (!m_state.isValid()) {
        *error = QStringLiteral("no temporary folder");
        return false;
    }
    // The sandbox is told to turn its deposit delay off.
    if (!m_sandbox.start(m_state.path(), {QStringLiteral("--pay-delay"), QStringLiteral("off")})) {
        *error = m_sandbox.error();
        return false;
    }
    const QString base = QStringLiteral("https://%1/kmapi/").arg(m_sandbox.host());
    // The password goes out hashed in both posts, so it is hashed once here.
    const QString password = MD5Hash(kPassword);
    // Taken before the code is asked for and passed to smsCode with the account, so the lookup can
    // be limited to what the sandbox logs after this point.
    const qsizetype mark = m_sandbox.logMark();
    QByteArray answer;
    const QVariantMap asked{{QStringLiteral("account"), kAccount},
                            {QStringLiteral("password"), password}};
    // No session exists yet, so the body is built with an empty session id and key.
    if (!postAndWait(network,
                     erpCallRequest(QUrl(base + QStringLiteral("send_login_smscode")), tls()),
                     erpCallBody(asked, {}, {}), &answer, error))
        return false;
    // A code other than 0 is a refusal, and the raw answer is kept in the error to show why.
    if (erpAnswerCode(answer) != 0) {
        *error = QStringLiteral("no sign-in code: ") + QString::fromUtf8(answer);
        return false;
    }
    const QVariantMap signIn{{QStringLiteral("account"), kAccount},
                             {QStringLiteral("password"), password},
                             {QStringLiteral("smscode"), m_sandbox.smsCode(kAccount, mark)},
                             {QStringLiteral("ip"), QStringLiteral("127.0.0.1")}};
    if (!postAndWait(network, erpCallRequest(QUrl(base + QStringLiteral("login")), tls()),
                     erpCallBody(signIn, {}, {}), &answer, error))
        return false;
    // A body that is not JSON or has no "data" object gives an empty object here, so both values
    // below come out empty and the check after them fails.
    const QJsonObject data =
        QJsonDocument::fromJson(answer).object().value(QStringLiteral("data")).toObject();
    m_sid = data.value(QStringLiteral("sid")).toString();
    m_skey =
        data.value(QStringLiteral("user_info")).toObject().value(QStringLiteral("skey")).toString();
    // The code is tested only after reading, so a zero code that still lacks either value counts
    // as a refusal too.
    if (erpAnswerCode(answer) != 0 || m_sid.isEmpty() || m_skey.isEmpty()) {
        *error = QStringLiteral("sign-in refused: ") + QString::fromUtf8(answer);
        return false;
    }
    return true;
}

QByteArray SandboxSession::callBody(const QVariantMap &params) const
{
    // Signs with the values kept by start; called before a successful start, it signs with empty
    // strings.
    return erpCallBody(params, m_sid, m_skey);
}
