#pragma once

#include "console/display.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

class QSoundEffect;

namespace tavo::console {

// Plays the sound cues asynchronously. A new cue stops the one still playing;
// a path that names no readable WAV file, or anything but a regular file,
// plays the built-in default sound.
// Without a sound device the cues are silent and nothing waits for them.
class CuePlayer : public QObject {
    Q_OBJECT
public:
    static inline const QString DefaultSound = QStringLiteral("qrc:/sounds/default.wav");

    explicit CuePlayer(QObject *parent = nullptr);

    void setFiles(const QString &sound1, const QString &sound3, const QString &sound4);
    QString file(Cue cue) const;

    // The sound switch, kept as text as the menu sets it: "1" is off; "0" and
    // the empty text it starts with are on.
    void setSoundOff(const QString &value) { m_soundOff = value; }
    bool isSoundOn() const { return m_soundOff != QLatin1String("1"); }

    // Plays the cue when sound is on.
    void PlayCue(Cue cue);
    // Plays the cue whatever the switch says (the exit cue).
    void playAlways(Cue cue);

    // Whether a sound device is there to play on; tests stand in their own.
    void setDeviceCheck(std::function<bool()> check) { m_hasDevice = std::move(check); }

    // The source a cue's file is played from: a local file URL, or the
    // default sound when the path names no readable WAV file.
    static QString sourceFor(const QString &path);

signals:
    void cueStarted(tavo::console::Cue cue, const QString &source);

private:
    QSoundEffect *effectFor(const QString &source);

    QString m_files[3];
    QString m_soundOff;
    QHash<QString, QSoundEffect *> m_effects;
    QSoundEffect *m_current = nullptr;
    std::function<bool()> m_hasDevice;
};

} // namespace tavo::console
