/*
 * Checks which sound a CuePlayer starts for a cue, and when it starts none. The tests listen to
 * cueStarted, which carries the cue and the source of its sound and comes even without a sound
 * device, so the choice of sound can be checked on a silent machine. Where the playing itself
 * matters, they look at the QSoundEffect children of the player instead.
 */
#include "console/cueplayer.h"

#include <QSignalSpy>
#include <QSoundEffect>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace tavo;
using namespace tavo::console;

class TestCuePlayer : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    const QString m_ok = QStringLiteral(SOUNDS_DIR "/success.wav");
    const QString m_bad = QStringLiteral(SOUNDS_DIR "/badreply.wav");

    QString makeFile(const char *name, const QByteArray &content)
    {
        // The destructor of f closes the file, so the content is written out by the time a test
        // uses the returned path.
        QFile f(m_dir.filePath(QLatin1String(name)));
        if (f.open(QIODevice::WriteOnly))
            f.write(content);
        return f.fileName();
    }

private slots:
    void shouldPlayTheFileOrTheDefault_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("usesFile");
        QTest::newRow("readable wav") << m_ok << true;
        QTest::newRow("missing key") << QStringLiteral("?") << false;
        QTest::newRow("empty") << QString() << false;
        QTest::newRow("no such file") << m_dir.filePath(QStringLiteral("none.wav")) << false;
        // The name ends in .wav, so only a look at the content can tell the player to fall back to
        // the default.
        QTest::newRow("not a wav") << makeFile("text.wav", "hello, this is text") << false;
        QTest::newRow("directory") << m_dir.path() << false;
    }
    void shouldPlayTheFileOrTheDefault()
    {
        QFETCH(QString, path);
        QFETCH(bool, usesFile);
        CuePlayer player;
        // One path serves all three cues, so a row tests the file and not which cue got which
        // file.
        player.setFiles(path, path, path);
        QSignalSpy started(&player, &CuePlayer::cueStarted);
        player.PlayCue(Cue::BadReply);
        // Checked with no wait in between, so the signal has to come during PlayCue() itself.
        QCOMPARE(started.size(), 1);
        QCOMPARE(started[0][0].value<Cue>(), Cue::BadReply);
        const QString expected = usesFile ? QUrl::fromLocalFile(path).toString() : CuePlayer::DefaultSound;
        QCOMPARE(started[0][1].toString(), expected);
    }

    void shouldStaySilentWhenSoundIsOffExceptForTheExitCue()
    {
        CuePlayer player;
        player.setFiles(m_ok, m_ok, m_ok);
        QSignalSpy started(&player, &CuePlayer::cueStarted);
        player.setSoundOff(QStringLiteral("1"));
        player.PlayCue(Cue::Success);
        player.PlayCue(Cue::NoReply);
        QCOMPARE(started.size(), 0);
        player.playAlways(Cue::Success);
        QCOMPARE(started.size(), 1);
        player.setSoundOff(QStringLiteral("0"));
        player.PlayCue(Cue::NoReply);
        QCOMPARE(started.size(), 2);
    }

    void shouldStopACueStillPlayingWhenANewOneStarts()
    {
        CuePlayer player;
        player.setDeviceCheck([] { return true; }); // without a device an effect still plays on until stopped
        player.setFiles(m_ok, m_bad, m_bad);
        player.PlayCue(Cue::Success);
        auto effects = player.findChildren<QSoundEffect *>();
        QCOMPARE(effects.size(), 1);
        QSoundEffect *first = effects.first();
        QTRY_COMPARE(first->status(), QSoundEffect::Ready); // a good WAV loads even without a device
        QVERIFY(first->isPlaying());
        player.PlayCue(Cue::NoReply);
        // No event loop runs since the second PlayCue(), so the old effect must have been stopped
        // within that call.
        QVERIFY(!first->isPlaying());
    }

    void shouldMakeNoEffectWithoutASoundDevice()
    {
        CuePlayer player;
        player.setDeviceCheck([] { return false; });
        QSignalSpy started(&player, &CuePlayer::cueStarted);
        player.PlayCue(Cue::Success);
        QCOMPARE(started.size(), 1);
        QVERIFY(player.findChildren<QSoundEffect *>().isEmpty());
    }

    void shouldNotBlockTheCaller()
    {
        CuePlayer player;
        player.setFiles(m_ok, m_ok, m_ok);
        QElapsedTimer t;
        t.start();
        for (int i = 0; i < 20; ++i)
            player.PlayCue(Cue::Success);
        // The limit is the length of one cue, so waiting for even a single one would fail; waiting
        // for all twenty would take 20 * 200 ms = 4 s.
        QVERIFY(t.elapsed() < 200); // the cue lasts 200 ms; twenty of them in a row must not wait for any
    }
};

QTEST_GUILESS_MAIN(TestCuePlayer)
#include "tst_console_cueplayer.moc"
