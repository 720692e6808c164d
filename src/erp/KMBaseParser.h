#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <functional>

enum KMParserState : uint {
    KMParserStateSuccess = 0,
    KMParserStateRefused = 1,
    // The server ended the session.
    KMParserStateSessionEnded = 2,
};

using KMFinishParserBlock =
    std::function<void(uint state, qint64 code, const QJsonObject &json, const QString &msg)>;

// Judges one ERP answer body, and does nothing else: what a session end
// means for the app is the request layer's to report.
class KMBaseParser
{
public:
    // Calls `finish` exactly once, before returning.
    static void parserUtilityWithData(const QByteArray &data, const KMFinishParserBlock &finish);

    static bool isSessionEndCode(qint64 code);
};
