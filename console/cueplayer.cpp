#include "console/cueplayer.h"

#include "core/regularfile.h"

#include <QAudioDevice>
#include <QFile>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QUrl>

namespace tavo::console {

namespace {
int slot(Cue cue)
{
    switch (cue) {
    case Cue::Success: return 0;
    case Cue::NoReply: return 1;
    case Cue::BadReply: return 2;
    }
    return 0;
}

bool isReadableWav(const QString &path)
{
    QFile f;
    if (path.isEmpty() || !core::openRegularFile(f, path, QIODevice::ReadOnly))
        return false;
    const QByteArray head = f.read(12);
    return head.size() == 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WAVE";
}
} // namespace

CuePlayer::CuePlayer(QObject *parent)
    : QObject(parent), m_hasDevice([] { return !QMediaDevices::defaultAudioOutput().isNull(); })
{
}

void CuePlayer::setFiles(const QString &sound1, const QString &sound3, const QString &sound4)
{
    m_files[0] = sound1;
    m_files[1] = sound3;
    m_files[2] = sound4;
}

QString CuePlayer::file(Cue cue) const { return m_files[slot(cue)]; }

QString CuePlayer::sourceFor(const QString &path)
{
    return isReadableWav(path) ? QUrl::fromLocalFile(path).toString() : DefaultSound;
}

void CuePlayer::PlayCue(Cue cue)
{
    if (isSoundOn())
        playAlways(cue);
}

void CuePlayer::playAlways(Cue cue)
{
    const QString source = sourceFor(file(cue));
    emit cueStarted(cue, source);
    // Without a sound device a cue is silence; an effect made now would only
    // complain about the missing device every time.
    if (!m_hasDevice())
        return;
    QSoundEffect *effect = effectFor(source);
    if (m_current && m_current != effect)
        m_current->stop();
    m_current = effect;
    effect->play();
}

QSoundEffect *CuePlayer::effectFor(const QString &source)
{
    // One effect per file, loaded once: a cue then starts without reading
    // the file again.
    if (QSoundEffect *known = m_effects.value(source))
        return known;
    auto *effect = new QSoundEffect(this);
    effect->setSource(QUrl(source));
    // A file that looked like a WAV but does not decode falls back to the default.
    if (source != DefaultSound) {
        connect(effect, &QSoundEffect::statusChanged, this, [this, effect] {
            if (effect->status() == QSoundEffect::Error && m_current == effect) {
                m_current = effectFor(DefaultSound);
                m_current->play();
            }
        });
    }
    m_effects.insert(source, effect);
    return effect;
}

} // namespace tavo::console
