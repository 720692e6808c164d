#pragma once

#include "FrameSource.h"
#include "Scheduler.h"

#include <QStringList>

namespace platform {

// Frames from an image file or a folder of images (name order), played in a
// loop at 30 frames a second on the app's scheduler. For machines without a
// camera, demos and tests. Only the picture on show is kept decoded (a
// folder of photographs would otherwise hold every one of them); a single
// picture is decoded once per start.
class FileFrameSource : public FrameSource
{
    Q_OBJECT
public:
    static constexpr int FramesPerSecond = 30;

    explicit FileFrameSource(const QString &path, QObject *parent = nullptr);
    ~FileFrameSource() override;

    bool isAvailable() const override { return !m_files.isEmpty(); }
    void start() override;
    void stop() override;
    bool isActive() const override { return m_active; }
    QString description() const override { return m_path; }

    QStringList files() const { return m_files; }

private:
    void scheduleNext();
    void emitFrame();

    QString m_path;
    QStringList m_files;
    QVideoFrame m_frame; // the one on show
    int m_frameIndex = -1;
    bool m_active = false;
    qint64 m_startMs = 0;
    qint64 m_shown = 0;
    Scheduler::TaskId m_task = 0;
};

} // namespace platform
