#include "FuzzSupport.h"

#include "Logger.h"
#include "SettingsStore.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace fuzzsupport {

namespace {

class SilentLogger : public platform::Logger
{
public:
    void write(const QString &) override {}
};

QTemporaryDir *g_home = nullptr;

} // namespace

void init()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Made before the environment changes, so it lands in the system's
    // temporary folder. libFuzzer ends a run with exit(), so the folder goes
    // then; a crash leaves it behind.
    g_home = new QTemporaryDir;
    std::atexit([] { g_home->remove(); });
    const QByteArray home = g_home->path().toUtf8();
    qputenv("HOME", home);
    qputenv("XDG_CONFIG_HOME", home + "/.config");
    qputenv("XDG_DATA_HOME", home + "/.local/share");
    qputenv("XDG_CACHE_HOME", home + "/.cache");
    static int argc = 1;
    static char name[] = "fuzz";
    static char *argv[] = {name, nullptr};
    new QCoreApplication(argc, argv);
    static SilentLogger logger;
    platform::Logger::setSink(&logger);
    static platform::MemorySettingsStore settings;
    platform::SettingsStore::setInstance(&settings);
}

QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(size));
}

QString scratchPath(const QString &name)
{
    return g_home->filePath(name);
}

void writeFile(const QString &path, const QByteArray &content)
{
    // A new file each time: ext4 flushes a file truncated and rewritten on
    // close, which would slow a run to a few hundred inputs a second.
    QFile::remove(path);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(content);
}

} // namespace fuzzsupport
