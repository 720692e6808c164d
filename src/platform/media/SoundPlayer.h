#pragma once

#include "Installable.h"

#include <QString>

namespace platform {

// Short sounds of the app (":/sounds/<name>.wav"). Each is loaded once per
// process, on first use, and kept. Playing never waits; a machine without an
// audio device plays nothing and does not fail.
class SoundPlayer : public Installable<SoundPlayer>
{
public:
    virtual ~SoundPlayer() = default;
    virtual void play(const QString &name) = 0;

    static SoundPlayer &defaultInstance();
};

} // namespace platform
