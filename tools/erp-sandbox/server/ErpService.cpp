/*
 * Answers the ERP paths under /kmapi/, decoding every body with erpwire first. Sign-in code
 * requests and sign-ins check the account's password hash. Everything else, sign-out included,
 * goes through common, which resolves the session from sid, checks the signature with that
 * session's skey and records a new regid. It then either closes the session or dispatches to the
 * handler from methodTable, refusing most methods while the account must change its password.
 * Every reply has HTTP status 200 and carries the ERP code in its JSON body, plus a short summary
 * line for the request log.
 */
#include "ErpService.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>

namespace {

// Paths are compared exactly; every method call goes to kBase, with the method named inside the
// body.
const QString kBase = QStringLiteral("/kmapi/");
const QString kSendCode = QStringLiteral("/kmapi/send_login_smscode");
const QString kSignIn = QStringLiteral("/kmapi/login");
const QString kSignOut = QStringLiteral("/kmapi/login_out");

// Copied from the account row into the sign-in answer's user_info.
const char *const kUserInfoKeys[] = {
    "employee_name",   "city_name", "adcodes",    "company_id",  "company_name", "department_id",
    "department_name", "job",       "must_chpwd", "start_order", "chkey"};

// The summary reads "label -> code", or "-> code" when there is no label.
HttpReply reply(const QString &label, int code, const QString &msg, const QJsonValue &data = {})
{
    return HttpReply{200, erpwire::answerJson(code, msg, data),
                     label.isEmpty() ? QStringLiteral("-> %1").arg(code)
                                     : QStringLiteral("%1 -> %2").arg(label).arg(code)};
}

HttpReply reply(const QString &label, const MethodAnswer &answer)
{
    return reply(label, answer.code, answer.msg, answer.data);
}

QJsonValue withOrigin(const QJsonValue &value, const QString &origin)
{
    static const QString local = QStringLiteral("https://127.0.0.1/");
    if (value.isString()) {
        const QString text = value.toString();
        return text.startsWith(local) ? QJsonValue(origin + text.mid(local.size() - 1)) : value;
    }
    if (value.isArray()) {
        QJsonArray array;
        for (const QJsonValue &item : value.toArray())
            array.append(withOrigin(item, origin));
        return array;
    }
    if (value.isObject()) {
        QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it)
            it.value() = withOrigin(it.value(), origin);
        return object;
    }
    return value;
}

// The client sees only code 1001; the decode error's name goes into the log summary.
HttpReply undecodable(const QString &label, erpwire::WireError error)
{
    HttpReply r = reply(label, erpcode::kBadRequest, QStringLiteral("请求参数错误"));
    r.summary += QStringLiteral(" (%1)").arg(erpwire::wireErrorName(error));
    return r;
}

} // namespace

MethodAnswer MethodAnswer::ok(const QJsonValue &data, const QString &msg)
{
    return MethodAnswer{erpcode::kOk, msg, data};
}

MethodAnswer MethodAnswer::refused(const QString &msg, int code)
{
    return MethodAnswer{code, msg, {}};
}

// A session account with no row gives an empty object, whose must_chpwd is then not "1".
QJsonObject MethodCall::account() const
{
    return store.find(QStringLiteral("accounts"), QStringLiteral("account"), session.account)
        .value_or(QJsonObject());
}

// The log callback is a no-op until setLog is called, and the method hash is filled once, here.
ErpService::ErpService(DemoStore &store, SessionBook &sessions)
    : m_store(store), m_sessions(sessions), m_log([](const QString &) {}), m_payments(store)
{
    for (const MethodEntry &entry : methodTable())
        m_methods.insert(QString::fromLatin1(entry.name), entry);
}

bool ErpService::handles(const QString &path)
{
    return path == kBase || path == kSendCode || path == kSignIn || path == kSignOut;
}

HttpReply ErpService::post(const QString &path, const QByteArray &body)
{
    // Decoding comes before the path choice, so an undecodable body gets 1001 on every path,
    // before any password or session check.
    const erpwire::DecodeResult decoded = erpwire::decodeCall(body);
    if (!decoded.ok())
        return undecodable({}, decoded.error);
    if (path == kSendCode)
        return sendCode(decoded.call);
    if (path == kSignIn)
        return signIn(decoded.call);
    if (path == kSignOut)
        return common({}, decoded.call, true);
    const QString method = decoded.call.method();
    // The method name is cut to 80 characters only for the log label; the call itself keeps it
    // whole.
    return common(method.isEmpty() ? QStringLiteral("(no method)") : method.left(80), decoded.call,
                  false);
}

bool ErpService::passwordMatches(const QString &account, const QString &md5) const
{
    // An empty account or password never matches. The sent hash is lower-cased before comparison,
    // so the stored password_md5 must be lower case.
    if (account.isEmpty() || md5.isEmpty())
        return false;
    const auto row = m_store.find(QStringLiteral("accounts"), QStringLiteral("account"), account);
    return row && row->value(QStringLiteral("password_md5")).toString() == md5.toLower();
}

HttpReply ErpService::sendCode(const erpwire::DecodedCall &call)
{
    const QString account = call.params.value(QStringLiteral("account"));
    if (!passwordMatches(account, call.params.value(QStringLiteral("password"))))
        return reply({}, erpcode::kBadAccount, QStringLiteral("账号或密码错误"));
    const QString code = m_sessions.issueCode(account);
    // The sandbox's stand-in for the SMS gateway: the one secret it prints.
    m_log(QStringLiteral("SMS to %1: code %2").arg(account, code));
    // Converted to whole seconds; the default 300000 ms gives 300.
    const qint64 life = m_sessions.limits().codeLifeMs / 1000;
    return reply({}, erpcode::kOk, QStringLiteral("验证码已发送"),
                 QJsonObject{{QStringLiteral("life"), life}});
}

HttpReply ErpService::signIn(const erpwire::DecodedCall &call)
{
    const QString account = call.params.value(QStringLiteral("account"));
    if (!passwordMatches(account, call.params.value(QStringLiteral("password"))))
        return reply({}, erpcode::kBadAccount, QStringLiteral("账号或密码错误"));
    // passwordMatches has just found this row, so the optional is filled.
    const QJsonObject row =
        *m_store.find(QStringLiteral("accounts"), QStringLiteral("account"), account);
    // A sign-in that must change its password first leads only to the
    // change, after which the staff member signs in again: within the minute
    // the app asks for no new code, so the one sent before is kept for it.
    const bool mustChange = jsonText(row.value(QStringLiteral("must_chpwd"))) == QLatin1String("1");
    switch (m_sessions.useCode(account, call.params.value(QStringLiteral("smscode")), mustChange)) {
    case SessionBook::CodeCheck::Accepted:
        break;
    case SessionBook::CodeCheck::Expired:
        return reply({}, erpcode::kBadSmsCode, QStringLiteral("验证码已过期，请重新获取"));
    case SessionBook::CodeCheck::NoneSent:
        return reply({}, erpcode::kBadSmsCode, QStringLiteral("请先获取验证码"));
    case SessionBook::CodeCheck::Wrong:
        return reply({}, erpcode::kBadSmsCode, QStringLiteral("验证码错误"));
    }
    // open returns a const reference, so the regid is set through a fresh lookup that yields a
    // writable session.
    const SessionBook::Session &session = m_sessions.open(account, call.devid());
    if (!call.regid().isEmpty()) {
        SessionBook::Session *held = nullptr;
        if (m_sessions.find(session.sid, &held) == SessionBook::Lookup::Active)
            held->regid = call.regid();
    }

    QJsonObject userInfo;
    for (const char *key : kUserInfoKeys)
        userInfo.insert(QLatin1String(key), row.value(QLatin1String(key)));
    userInfo.insert(QStringLiteral("skey"), session.skey);
    const QString now =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // last_login_time reports this account's previous sign-in since the process started; the first
    // sign-in reports the current time.
    userInfo.insert(QStringLiteral("last_login_time"), m_lastSignIn.value(account, now));
    m_lastSignIn.insert(account, now);

    const QJsonObject app = m_store.object(QStringLiteral("app"));
    QJsonObject data{{QStringLiteral("sid"), session.sid},
                     {QStringLiteral("device"), call.devid()},
                     {QStringLiteral("user_info"), userInfo}};
    for (const char *key : {"client_version", "client_download", "client_upremark"})
        data.insert(QLatin1String(key), app.value(QLatin1String(key)));
    return reply({}, erpcode::kOk, QStringLiteral("登录成功"), data);
}

HttpReply ErpService::common(const QString &label, const erpwire::DecodedCall &call, bool signOut)
{
    SessionBook::Session *session = nullptr;
    const QString sid = call.sid();
    // An empty sid counts as Unknown without any lookup.
    switch (sid.isEmpty() ? SessionBook::Lookup::Unknown : m_sessions.find(sid, &session)) {
    case SessionBook::Lookup::Active:
        break;
    case SessionBook::Lookup::Unknown:
        return reply(label, erpcode::kSessionUnknown, QStringLiteral("登录已过期，请重新登录"));
    case SessionBook::Lookup::Replaced:
        return reply(label, erpcode::kSessionReplaced,
                     QStringLiteral("您的账号已在其他设备登录，请重新登录"));
    }
    // The skey checked here is the one returned in user_info at sign-in.
    switch (erpwire::checkSign(call.params, session->skey)) {
    case erpwire::SignCheck::Valid:
        break;
    case erpwire::SignCheck::Missing:
        return reply(label, erpcode::kMissingSign, QStringLiteral("缺少签名"));
    case erpwire::SignCheck::Wrong:
        return reply(label, erpcode::kWrongSign, QStringLiteral("签名错误"));
    }
    // The regid is recorded before the sign-out and method checks, so it is kept even when the
    // method is unknown or refused.
    if (!call.regid().isEmpty())
        session->regid = call.regid();

    if (signOut) {
        m_sessions.close(sid);
        return reply(label, erpcode::kOk, QStringLiteral("退出成功"));
    }
    const QString method = call.method();
    const auto entry = m_methods.constFind(method);
    if (entry == m_methods.cend())
        return reply(label, erpcode::kUnknownMethod, QStringLiteral("接口不存在"));
    // Holds references to this call's objects and lives only for the handler call.
    MethodCall methodCall{m_store, *session, call, m_log, &m_payments};
    // While must_chpwd is "1", only entries marked beforePasswordChange get through.
    if (!entry->beforePasswordChange &&
        jsonText(methodCall.account().value(QStringLiteral("must_chpwd"))) == QLatin1String("1"))
        return reply(label, erpcode::kPasswordChangeFirst, QStringLiteral("请先修改密码"));
    MethodAnswer answer = entry->handler(methodCall);
    // m_origin stays empty until main calls setOrigin after listening; while it is empty, no URL
    // is rewritten.
    if (!m_origin.isEmpty())
        answer.data = withOrigin(answer.data, m_origin);
    return reply(label, answer);
}
