#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

enum KMParserState : uint {
    KMParserStateSuccess = 0,
    KMParserStateRefused = 1,
    // The server ended the session; the user has already been sent to sign-in.
    KMParserStateSessionEnded = 2,
};

using KMFinishParserBlock =
    std::function<void(uint state, qint64 code, const QJsonObject &json, const QString &msg)>;

// Judges one ERP answer body.
class KMBaseParser
{
public:
    // Calls `finish` exactly once, before returning. `requestSid` is the
    // session the request was sent under (the current one when not given):
    // the answers of one session end it only once.
    static void parserUtilityWithData(const QByteArray &data, const KMFinishParserBlock &finish);
    static void parserUtilityWithData(const QByteArray &data, const KMFinishParserBlock &finish,
                                      const QString &requestSid);

    static bool isSessionEndCode(qint64 code);
};
