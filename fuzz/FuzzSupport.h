#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// What every fuzz target needs before its first input.
namespace fuzzsupport {

// Once per process: a QCoreApplication, HOME and the XDG folders in a
// temporary folder of its own, in-memory settings and a silent log (a log
// line per input would swamp the run).
void init();

// A copy, so the bytes end in the terminator Qt expects of a QByteArray.
QByteArray bytes(const uint8_t *data, size_t size);

// A path inside the process's temporary folder.
QString scratchPath(const QString &name);

// Writes `content` to `path` as a new file.
void writeFile(const QString &path, const QByteArray &content);

} // namespace fuzzsupport
