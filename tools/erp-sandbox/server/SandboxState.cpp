/*
 * Saves the sandbox's user changes to one JSON file and reads them back. The file holds the
 * changed store tables and the SessionBook's codes and sessions. The store and session book
 * revisions are remembered at each restore or save, so save writes only when one of them has
 * moved, unless forced. restore should run before requests arrive, since it overwrites tables and
 * adds sessions.
 */
#include "SandboxState.h"

#include "DemoStore.h"
#include "SessionBook.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace {

constexpr int kFormat = 1;
// Files above 64 MiB are refused before any bytes are read.
constexpr qint64 kMaxStateBytes = 64 * 1024 * 1024;

} // namespace

SandboxState::SandboxState(DemoStore &store, SessionBook &sessions, const QString &filePath)
    : m_store(store), m_sessions(sessions), m_filePath(filePath)
{}

bool SandboxState::restore(QString *error)
{
    // A missing file counts as a fresh start: true, with nothing changed.
    QFile file(m_filePath);
    if (!file.exists())
        return true;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxStateBytes) {
        *error = QStringLiteral("cannot read %1").arg(m_filePath);
        return false;
    }
    QJsonParseError parseError;
    // Broken JSON yields an empty object, so the format check below fails and the parse error
    // becomes the reason.
    const QJsonObject state = QJsonDocument::fromJson(file.readAll(), &parseError).object();
    if (state.value(QStringLiteral("format")).toInteger() != kFormat) {
        *error = QStringLiteral("%1 is no kept state (%2)")
                     .arg(m_filePath, parseError.error == QJsonParseError::NoError
                                          ? QStringLiteral("unknown format")
                                          : parseError.errorString());
        return false;
    }
    const QJsonObject tables = state.value(QStringLiteral("tables")).toObject();
    // Each kept table replaces the store's table of the same name.
    for (auto it = tables.begin(); it != tables.end(); ++it)
        m_store.setTable(it.key(), it.value());
    // The wall-clock time lets SessionBook subtract the time the sandbox was down from code
    // lifetimes and idle times.
    m_sessions.restore(state.value(QStringLiteral("sessions")).toObject(),
                       QDateTime::currentMSecsSinceEpoch());
    // Recording the revisions after restoring means an immediate save without force writes
    // nothing.
    m_savedStore = m_store.revision();
    m_savedSessions = m_sessions.revision();
    return true;
}

bool SandboxState::save(bool force, QString *error)
{
    // Idle times alone do not bump a revision, so an unforced save skips when no code, session or
    // table came or went.
    if (!force && m_store.revision() == m_savedStore && m_sessions.revision() == m_savedSessions)
        return true;
    const QJsonObject state{
        {QStringLiteral("format"), kFormat},
        {QStringLiteral("tables"), m_store.changedTables()},
        {QStringLiteral("sessions"), m_sessions.save(QDateTime::currentMSecsSinceEpoch())}};
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // Session keys are in here: owner-only, and never half written.
    QSaveFile file(m_filePath);
    // Permissions are set before any byte is written, and commit replaces the old file only after
    // every step succeeded.
    if (!file.open(QIODevice::WriteOnly) ||
        !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        file.write(QJsonDocument(state).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        if (error)
            *error = QStringLiteral("cannot write %1: %2").arg(m_filePath, file.errorString());
        return false;
    }
    m_savedStore = m_store.revision();
    m_savedSessions = m_sessions.revision();
    return true;
}
