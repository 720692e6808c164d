/*
 * Builds request bodies the way the ERP wire expects. paramText signs the canonical text, and body
 * encrypts that text into the "param" field. bodyWithParam wraps any param with the device,
 * session and registration fields into a URL-encoded form.
 */
#include "WireTestClient.h"

#include "ErpWire.h"
#include "KMCipher.h"
#include "KMSecurityHelper.h"

namespace testsupport {

QString WireTestClient::paramText(const WireParams &params) const
{
    const QString text = erpwire::canonicalText(params);
    if (skey.isEmpty())
        return text;
    // The signature is the MD5 of the canonical text joined to the key by '&'. With an empty key
    // the text goes out unsigned.
    return text + QStringLiteral("&sign=") + MD5Hash(text + QLatin1Char('&') + skey);
}

QByteArray WireTestClient::body(const WireParams &params) const
{
    return bodyWithParam(kmcipher::encryptParamText(paramText(params).toUtf8()));
}

QByteArray WireTestClient::bodyWithParam(const QString &param) const
{
    WireParams fields{{QStringLiteral("param"), param}, {QStringLiteral("devid"), devid}};
    if (!sid.isEmpty())
        fields.append({QStringLiteral("sid"), sid});
    if (!regid.isEmpty())
        fields.append({QStringLiteral("regid"), regid});
    return erpwire::encodeForm(fields);
}

} // namespace testsupport
