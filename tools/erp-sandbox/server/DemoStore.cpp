/*
 * Holds the demo data in memory. Each *.json file of the data folder becomes a table named after
 * the file without its extension. Every later write goes through setTable, which marks the table
 * as changed and raises the revision. Lookups compare fields by their jsonText form, so a row
 * whose key field is the number 12 is found by the text "12".
 */
#include "DemoStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {

// The tables the method handlers rely on.
const char *const kRequiredTables[] = {"app", "accounts"};
// Files larger than 4 MiB are refused as unreadable.
constexpr qint64 kMaxTableBytes = 4 * 1024 * 1024;

} // namespace

QString jsonText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (value.isDouble()) {
        const double d = value.toDouble();
        if (d == double(qint64(d)))
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    if (value.isBool())
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    return {};
}

bool DemoStore::load(const QString &dataDir, QString *error)
{
    const QDir dir(dataDir);
    if (!dir.exists()) {
        *error = QStringLiteral("no data folder %1").arg(dataDir);
        return false;
    }
    const QStringList files = dir.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
    for (const QString &fileName : files) {
        QFile file(dir.filePath(fileName));
        if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxTableBytes) {
            *error = QStringLiteral("cannot read %1").arg(file.fileName());
            return false;
        }
        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &parseError);
        if (doc.isNull()) {
            *error = QStringLiteral("%1: %2").arg(file.fileName(), parseError.errorString());
            return false;
        }
        // chopped(5) drops ".json", so accounts.json becomes the table "accounts".
        const QString name = fileName.chopped(5);
        m_tables.insert(name, doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()));
    }
    // Required tables are checked only after every file has parsed.
    for (const char *name : kRequiredTables) {
        if (!m_tables.contains(QLatin1String(name))) {
            *error = QStringLiteral("%1.json missing in %2").arg(QLatin1String(name), dataDir);
            return false;
        }
    }
    return true;
}

std::optional<QJsonObject> DemoStore::find(const QString &name, const QString &key,
                                           const QString &value) const
{
    // A missing or non-array table reads as an empty array, which yields nullopt.
    for (const QJsonValue &row : array(name)) {
        if (jsonText(row.toObject().value(key)) == value)
            return row.toObject();
    }
    return std::nullopt;
}

// The row is matched by its own value under key. Only the first match is replaced and marked
// changed; with no match, nothing changes.
bool DemoStore::update(const QString &name, const QString &key, const QJsonObject &row)
{
    QJsonArray rows = array(name);
    const QString value = jsonText(row.value(key));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (jsonText(rows.at(i).toObject().value(key)) == value) {
            rows.replace(i, row);
            setTable(name, rows);
            return true;
        }
    }
    return false;
}

// Non-numeric values count as 0. An empty table gives "1", and ids 3 and "7" give "8".
QString DemoStore::nextId(const QString &name, const QString &key) const
{
    qint64 highest = 0;
    for (const QJsonValue &row : array(name))
        highest = qMax(highest, jsonText(row.toObject().value(key)).toLongLong());
    return QString::number(highest + 1);
}

// Every call counts as a change, even when the value is unchanged.
void DemoStore::setTable(const QString &name, const QJsonValue &value)
{
    m_tables.insert(name, value);
    m_changed.insert(name);
    ++m_revision;
}

// Holds the current content of each changed table, not a difference from the demo data.
QJsonObject DemoStore::changedTables() const
{
    QJsonObject tables;
    for (const QString &name : m_changed)
        tables.insert(name, m_tables.value(name));
    return tables;
}
