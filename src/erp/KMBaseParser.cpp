#include "KMBaseParser.h"

#include "IDConstStrings.h"
#include "KMJsonText.h"

#include <QJsonDocument>

bool KMBaseParser::isSessionEndCode(qint64 code)
{
    return code == 1005 || code == 1007 || code == 1011 || code == 1012;
}

void KMBaseParser::parserUtilityWithData(const QByteArray &data, const KMFinishParserBlock &finish)
{
    if (data.isEmpty()) {
        finish(KMParserStateRefused, -1, {}, IDConstStringRequestFailed);
        return;
    }
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    const QJsonObject json = doc.object();
    const QJsonValue codeValue = json.value(QStringLiteral("code"));
    // Only a number or a text is a code. Anything else is a broken answer:
    // a refusal, never a success (at the gates that would pass a ticket).
    if (!doc.isObject() ||
        (codeValue.type() != QJsonValue::Double && codeValue.type() != QJsonValue::String)) {
        finish(KMParserStateRefused, -1, json, IDConstStringRequestFailed);
        return;
    }
    const QString codeText = kmRawText(codeValue);
    const QString msg = kmRawText(json.value(QStringLiteral("msg")));
    const qint64 code = kmIntegerValue(codeText);
    uint state = KMParserStateRefused;
    if (codeText == QLatin1String("0")) {
        state = KMParserStateSuccess;
    } else if (isSessionEndCode(code)) {
        state = KMParserStateSessionEnded;
    }
    finish(state, code, json, msg);
}
