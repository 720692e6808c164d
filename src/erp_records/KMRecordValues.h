#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <cstddef>

// How the response records read answer values. The server is loose about
// types: a field meant as text may arrive as a number and the other way round.

// Texts and numbers as text (numbers in decimal, true/false as "1"/"0");
// anything else, null included, is absent (a null QString).
QString kmFieldText(const QJsonValue &value);
// A number, or a text holding one (by its leading digits); 0 otherwise.
qint64 kmFieldInteger(const QJsonValue &value);
// A number, or a text holding one (C locale); 0 otherwise.
double kmFieldDouble(const QJsonValue &value);
// The server's flags: true, a non-zero number, or a text whose first
// significant character is one of "YyTt1-9" (leading zeros skipped).
bool kmFieldFlag(const QJsonValue &value);

// One text field filled from the answer key of the same name (or a mapped one).
template <class Record> struct KMTextField
{
    const char *key;
    QString Record::*field;
};

template <class Record, std::size_t N>
void kmFillTexts(Record &record, const QJsonObject &object, const KMTextField<Record> (&fields)[N])
{
    for (const KMTextField<Record> &f : fields)
        record.*(f.field) = kmFieldText(object.value(QLatin1String(f.key)));
}

// The other way, for the parameters a screen sends: each text under its key;
// a null text is left out, an empty one is sent empty.
template <class Record, std::size_t N>
void kmPutTexts(QVariantMap &params, const Record &record, const KMTextField<Record> (&fields)[N])
{
    for (const KMTextField<Record> &f : fields) {
        if (!(record.*(f.field)).isNull())
            params.insert(QLatin1String(f.key), record.*(f.field));
    }
}

// Records of a JSON array; an element that is no object becomes an empty record.
template <class Record> QList<Record> kmRecordList(const QJsonValue &array)
{
    QList<Record> list;
    for (const QJsonValue &entry : array.toArray())
        list.append(Record::fromJson(entry.toObject()));
    return list;
}
