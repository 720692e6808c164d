#pragma once

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <QString>

#include <optional>

// The demo data set: one JSON file per table under the data folder, read at
// start and changed in memory as users act (a checked ticket stays checked).
class DemoStore
{
public:
    // False with a reason when a file is missing or no JSON.
    bool load(const QString &dataDir, QString *error);

    QJsonValue table(const QString &name) const { return m_tables.value(name); }
    QJsonArray array(const QString &name) const { return m_tables.value(name).toArray(); }
    QJsonObject object(const QString &name) const { return m_tables.value(name).toObject(); }
    void setTable(const QString &name, const QJsonValue &value);

    // The first element of an array table whose `key` has the text `value`.
    std::optional<QJsonObject> find(const QString &name, const QString &key,
                                    const QString &value) const;
    // Replaces that element; false when there is none.
    bool update(const QString &name, const QString &key, const QJsonObject &row);

    // A new identifier for an array table: one above the highest "id" in it.
    QString nextId(const QString &name, const QString &key = QStringLiteral("id")) const;

    // The tables changed since the demo data was read, for keeping them
    // across restarts; `revision` grows with every change.
    QJsonObject changedTables() const;
    quint64 revision() const { return m_revision; }

private:
    QHash<QString, QJsonValue> m_tables;
    QSet<QString> m_changed;
    quint64 m_revision = 0;
};

// Text form of a JSON value, as the ERP compares parameters: numbers in decimal.
QString jsonText(const QJsonValue &value);
