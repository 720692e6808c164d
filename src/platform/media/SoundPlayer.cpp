#include "SoundPlayer.h"

#include <QHash>
#include <QSoundEffect>
#include <QUrl>

namespace platform {

namespace {

class EffectSoundPlayer : public SoundPlayer
{
public:
    void play(const QString &name) override
    {
        QSoundEffect *&effect = m_effects[name];
        if (!effect) {
            effect = new QSoundEffect;
            effect->setSource(QUrl(QStringLiteral("qrc:/sounds/%1.wav").arg(name)));
        }
        effect->play();
    }

private:
    // Kept for the life of the process: loading a WAV on every scan would
    // delay the sound behind the decode.
    QHash<QString, QSoundEffect *> m_effects;
};

} // namespace

SoundPlayer &SoundPlayer::defaultInstance()
{
    static EffectSoundPlayer player;
    return player;
}

} // namespace platform
