#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Parameter text, request cipher and device identifier of every ERP call.
class KMSecurityHelper
{
public:
    // key=value pairs joined by "&", keys in the server's order (see
    // compareParamKeys). Values are written as they are, unescaped.
    static QString securityHelperFactoryParamerString(const QVariantMap &params);
    // Base64 of the enciphered UTF-8 bytes of `text`, under a fresh random key.
    static QString securityHelperEncrypt(const QString &text);
    // The device identifier, lower case; made once and kept in the secure store.
    static QString get_uuid();
    // The app's identifier: names its secure-store item and its map requests.
    static QString bundleIdentifier();

    // Adds "&sign=" + MD5(text + "&" + skey) when a signing key is held.
    static QString signParamText(const QString &paramText, const QString &skey);
    // The text form of a parameter value: texts as they are, numbers in decimal.
    static QString paramValueText(const QVariant &value);
    // True when a value holds "&": the peer would read what follows as another
    // parameter, so such a request is refused before it is sent. "=", CR and
    // LF are ordinary text (the peer splits each pair at its first "=").
    static bool hasUnsafeValue(const QVariantMap &params);
    // Case-insensitive, width-insensitive, runs of ASCII digits compared by
    // value, ties broken by exact comparison; < 0, 0, > 0. A strict weak
    // order, shared by the client and the sandbox's signature check.
    static int compareParamKeys(const QString &a, const QString &b);
};

// 32 lower-case hex digits of the MD5 of the text's UTF-8 bytes.
QString MD5Hash(const QString &text);
QString dataMD5(const QByteArray &data);
// Read in chunks; "ERROR GETTING FILE MD5" when the file cannot be opened.
QString fileMD5(const QString &path);
