#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace testsupport {

using WireParams = QList<QPair<QString, QString>>;

// A client that knows only the wire: sorted "k=v" text, "&sign=" + MD5 when
// a signing key is given, Blowfish-CBC under a fresh key, Base64, and the
// form fields. Tests use it to speak to the ERP stand-ins without the app's
// request layer.
struct WireTestClient
{
    QString devid = QStringLiteral("0f6a4c1e-test-device");
    QString sid;
    QString skey;
    QString regid;

    // The parameter text as sent, signature included.
    QString paramText(const WireParams &params) const;
    QByteArray body(const WireParams &params) const;
    // A body with `param` replaced by the caller's raw text.
    QByteArray bodyWithParam(const QString &param) const;
};

} // namespace testsupport
