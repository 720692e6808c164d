/*
 * Three account methods, each taking a MethodCall and returning a MethodAnswer. One changes the
 * password after checking the stored MD5, one returns version fields from the store's "app"
 * object, and one stores a push registration id on the caller's session.
 */
#include "ErpMethods.h"

#include <QRegularExpression>

namespace methods {

MethodAnswer resetPassword(MethodCall &call)
{
    static const QRegularExpression md5(QStringLiteral("^[0-9a-f]{32}$"));
    QJsonObject row = call.account();
    // Both hashes are lower-cased first, so upper-case hex from the client still compares equal
    // and the new hash is stored in lower case.
    const QString oldMd5 = call.param(QStringLiteral("oldpwd")).toLower();
    const QString newMd5 = call.param(QStringLiteral("newpwd")).toLower();
    if (row.value(QStringLiteral("password_md5")).toString() != oldMd5)
        return MethodAnswer::refused(QStringLiteral("原密码错误"));
    if (!md5.match(newMd5).hasMatch())
        return MethodAnswer::refused(QStringLiteral("新密码格式错误"));
    if (newMd5 == oldMd5)
        return MethodAnswer::refused(QStringLiteral("新密码不能与原密码相同"));
    row.insert(QStringLiteral("password_md5"), newMd5);
    // Every successful change also sets must_chpwd to "0" in the same row update.
    row.insert(QStringLiteral("must_chpwd"), QStringLiteral("0"));
    call.store.update(QStringLiteral("accounts"), QStringLiteral("account"), row);
    return MethodAnswer::ok({}, QStringLiteral("密码修改成功"));
}

MethodAnswer latestVersion(MethodCall &call)
{
    const QJsonObject app = call.store.object(QStringLiteral("app"));
    QJsonObject data;
    for (const char *key : {"client_version", "client_download", "client_upremark"})
        data.insert(QLatin1String(key), app.value(QLatin1String(key)));
    return MethodAnswer::ok(data);
}

MethodAnswer setRegid(MethodCall &call)
{
    const QString regid = call.param(QStringLiteral("regid"));
    if (regid.isEmpty())
        return MethodAnswer::refused(QStringLiteral("regid不能为空"));
    call.session.regid = regid;
    return MethodAnswer::ok({}, QStringLiteral("设置成功"));
}

} // namespace methods
