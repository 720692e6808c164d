#pragma once

#include <QString>
#include <QtGlobal>

class DemoStore;
class SessionBook;

// Keeps what users changed (tables and sessions) in one file, so a restarted
// sandbox still knows a signed-in app and a checked ticket.
class SandboxState
{
public:
    SandboxState(DemoStore &store, SessionBook &sessions, const QString &filePath);

    // Lays the kept changes over the demo data read before. No file is a fresh
    // start; an unreadable one is false with the reason, and nothing is taken.
    bool restore(QString *error);
    // Writes the file when something changed since the last write, or always
    // with `force` (idle times move without counting as a change).
    bool save(bool force, QString *error);

private:
    DemoStore &m_store;
    SessionBook &m_sessions;
    QString m_filePath;
    quint64 m_savedStore = 0;
    quint64 m_savedSessions = 0;
};
