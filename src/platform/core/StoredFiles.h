#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

// What reading a file from disk came to.
struct FileContent
{
    enum class Outcome { Read, Missing, Refused };

    Outcome outcome = Outcome::Missing;
    QByteArray bytes;
    // Why the file was refused, for the log; it names no path, as a folder
    // of the app's may be named after the account.
    QString why;

    bool isRead() const { return outcome == Outcome::Read; }
};

enum class FileAccess {
    AsFound,
    // A file of the app's own: one found open to others is made 0600 first.
    OwnerOnly,
};

// Reads a file the app keeps or is handed (its stores, a push message, its
// configuration): a regular file of at most maxBytes, or nothing. Whatever
// stands under the name (a FIFO, a device, a link to one, a folder, a file
// that grew) is refused without waiting, so this never blocks the thread
// that reads, and never takes more memory than the bound.
FileContent readRegularFile(const QString &path, qint64 maxBytes,
                            FileAccess access = FileAccess::AsFound);

// The name a new copy of a file of the app's replaces: the name itself, or,
// when it is a link to a regular file, that file, written through as editors
// do. A link to anything else (a device, a FIFO, a folder, nothing) is
// itself replaced, and what it names is left as it is.
QString replacedName(const QString &path);

// Writes a file of the app's own whole or not at all, owner-only (0600): a
// new file beside the one it replaces (replacedName()), renamed over it once
// written. False when it could not be written; nothing is left behind then.
bool writeOwnerOnlyFile(const QString &path, const QByteArray &bytes);

// Creates the folder, and those missing above it, owner-only (0700). The
// folder and those above it up to the app's data folder, when found open to
// others, are narrowed to 0700. False when it could not be created.
bool makeOwnerOnlyFolder(const QString &path);
// Narrows as makeOwnerOnlyFolder() does, creating nothing.
void narrowOwnerOnlyFolder(const QString &path);

} // namespace platform
