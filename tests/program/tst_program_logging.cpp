/*
 * Works the log and sound entries of the File menu in a running program and checks the log file,
 * the message boxes and the cues that follow. Each test starts its own Fixture with a virtual
 * reader on port 7, triggers a menu entry, presses commands and compares what the fixture
 * recorded. Log text passes through maskTimestamps first, so that it can be compared with fixed
 * lines.
 */
#include "core/logbook.h"
#include "program/programtexts.h"
#include "tests/console/consoletestkit.h"
#include "tests/program/operator.h"
#include "tests/program/programfixture.h"
#include "transponder/continuousread.h"

#include <QAction>
#include <QTimer>

using namespace app;

// The log file and the sound switch, from the File menu of the running program.
class TestLogging : public QObject {
    Q_OBJECT

    QAction *entry(Fixture &f, const QString &name) { return f.window().action(name); }

    // The header's date-and-time line is the one line a fixture cannot know.
    static void maskTimestamps(QStringList &lines)
    {
        // A line counts as a timestamp only if it begins with today's date and a space and holds
        // at least two colons, as a time with seconds does.
        const QString stamp = tavo::core::shortDate() + QLatin1Char(' ');
        for (QString &line : lines) {
            if (line.startsWith(stamp) && line.count(QLatin1Char(':')) >= 2)
                line = QStringLiteral("<date> <time>");
        }
    }

private slots:
    void init() { failOnWarnings(); }

    void shouldLogASessionAsTheExpectedFile()
    {
        Fixture f;
        VirtualReader &reader = f.startWithReader(7);
        // The earlier log has to exist before logging is switched on, so that the session starts
        // with a file already in place.
        QVERIFY(f.writeEarlierLog("a line from an earlier session\r\n"));
        entry(f, ctl::mnuLog)->trigger();
        QVERIFY(entry(f, ctl::mnuLog)->isChecked());
        kit::pick(f.window(), ctl::cmbComms, QStringLiteral("7")); // the version query
        setUp(f, QStringLiteral("cmd=read; page=08"));
        press(f, QStringLiteral("cmd=read"));
        setUp(f, QStringLiteral("cmd=write; page=08; data=0123"));
        press(f, QStringLiteral("cmd=write")); // refused: too little data, nothing logged
        // The lock meets a reader that does not answer, so the session also covers a command
        // without a reply.
        reader.setFault(tavo::sim::Fault::Silent);
        setUp(f, QStringLiteral("pwd=FF; cmd=lock; page=08"));
        press(f, QStringLiteral("cmd=lock"));
        reader.setFault(tavo::sim::Fault::None);
        setUp(f, QStringLiteral("cmd=cont"));
        // Dropping the requests sent so far makes the 2 below mean the second request of the
        // continuous read.
        reader.clearRequests();
        atRequest(reader, 2, this,
                  [&] { QTimer::singleShot(20, this, [&] { press(f, QStringLiteral("cmd=cont")); }); });
        press(f, QStringLiteral("cmd=cont"));
        // The second press comes from a timer, so the stop is waited for with the event loop
        // running. Switching the log off earlier could cut the session short.
        QTRY_VERIFY_WITH_TIMEOUT(f.continuousReadStopped(), 5000);
        entry(f, ctl::mnuLog)->trigger();
        QVERIFY(!entry(f, ctl::mnuLog)->isChecked());

        QFile expectedFile(QStringLiteral(TEST_DATA "/session.log"));
        QVERIFY(expectedFile.open(QIODevice::ReadOnly));
        QStringList actual = logLines(f.log());
        maskTimestamps(actual);
        QCOMPARE(actual, logLines(QString::fromLocal8Bit(expectedFile.readAll())));
    }

    void shouldWriteTwoHeadersAndNothingBetweenWhenSwitchedOnOffOn()
    {
        Fixture f;
        f.startWithReader(7);
        entry(f, ctl::mnuLog)->trigger();
        entry(f, ctl::mnuLog)->trigger();
        press(f, QStringLiteral("cmd=read")); // while off
        entry(f, ctl::mnuLog)->trigger();
        QStringList lines = f.log().split(QStringLiteral("\r\n"));
        maskTimestamps(lines);
        // A header is an empty line, the stamp and another empty line, each ended by a line break.
        // Two headers make six lines, and the split adds a seventh, empty one after the last
        // break.
        QCOMPARE(lines, (QStringList{"", "<date> <time>", "", "", "<date> <time>", "", ""}));
    }

    void shouldReportALogFileThatCannotBeOpened()
    {
        Fixture f;
        f.startWithReader(7);
        // A folder that already bears the log's name keeps the program from opening a file there.
        QVERIFY(QDir(f.folder()).mkdir(QStringLiteral("TAVO-Log.txt")));
        entry(f, ctl::mnuLog)->trigger();
        QCOMPARE(f.messages.size(), 1);
        QCOMPARE(f.messages[0].icon, Icon::Critical);
        // Only the text before the first placeholder is compared, because the rest is filled in at
        // run time.
        QVERIFY(f.messages[0].text.startsWith(tavo::program::texts::LogNotOpened.section(QLatin1Char('%'), 0, 0)));
        QVERIFY(f.messages[0].text.contains(QStringLiteral("TAVO-Log.txt")));
        QVERIFY(!entry(f, ctl::mnuLog)->isChecked());
        QVERIFY(!f.program->log().isOn());
        // The program goes on.
        press(f, QStringLiteral("cmd=read"));
        QCOMPARE(f.text(ctl::txtResp).left(4), QStringLiteral(" 01 "));
    }

    // The log removed while it is on: the next lines go to a new log of that
    // name, which starts with its header, and a box says so.
    void shouldGoOnInANewLogWhenTheLogIsRemoved()
    {
        Fixture f;
        f.startWithReader(7);
        entry(f, ctl::mnuLog)->trigger();
        press(f, QStringLiteral("cmd=read"));
        QVERIFY(QFile::remove(f.logPath()));
        f.messages.clear();
        press(f, QStringLiteral("cmd=read"));
        QCOMPARE(f.messages, (QList<Message>{{Icon::Critical, tavo::program::texts::LogReopened.arg(
                                                                  QDir::toNativeSeparators(f.logPath()))}}));
        QVERIFY(entry(f, ctl::mnuLog)->isChecked());
        QVERIFY(f.program->log().isOn());
        press(f, QStringLiteral("cmd=read"));
        QStringList lines = logLines(f.log());
        maskTimestamps(lines);
        QCOMPARE(lines.mid(0, 4), (QStringList{"", "<date> <time>", "", "Read Page 01 Command"}));
        // Three reads were pressed, but the first went with the removed file. The new log holds
        // the one that met the removal and the one after it.
        QCOMPARE(lines.count(QStringLiteral("Read Page 01 Command")), 2);
        QCOMPARE(f.messages.size(), 1); // told once
    }

    void shouldSilenceCuesWhileSoundIsOff()
    {
        Fixture f;
        f.startWithReader(7);
        QVERIFY(entry(f, ctl::mnuSound)->isChecked());
        f.cues.clear();
        entry(f, ctl::mnuSound)->trigger();
        QVERIFY(!entry(f, ctl::mnuSound)->isChecked());
        press(f, QStringLiteral("cmd=read"));
        QCOMPARE(f.cues, QList<Cue>());
        entry(f, ctl::mnuSound)->trigger(); // switching on plays the success cue at once
        QVERIFY(entry(f, ctl::mnuSound)->isChecked());
        QCOMPARE(f.cues, QList{Cue::Success});
        press(f, QStringLiteral("cmd=read"));
        // The list was not cleared after switching on, so the read adds a second Success to the
        // first.
        QCOMPARE(f.cues, (QList{Cue::Success, Cue::Success}));
    }
};

QTEST_MAIN(TestLogging)
#include "tst_program_logging.moc"
