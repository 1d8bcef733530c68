#include "tests/cli/clirun.h"
#include "tests/program/operator.h"
#include "tests/program/programfixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTimer>

// This process serves both virtual readers, so a reply, or a byte after it,
// goes out on time only while its event loop turns. On a machine so busy
// that the process stood still for a while, a byte can miss the wait of the
// side it was for, which then judges other bytes than the other side did.
// Watched from a timer on that same loop: a pause far beyond a turn of an
// idle loop and well inside the 450 ms a byte after a reply has to spare
// means the line may not have been served in time.
class LineServing {
public:
    LineServing()
    {
        m_beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_beat, &QTimer::timeout, &m_beat, [this] { note(); });
        m_clock.start();
        m_beat.start(BeatMs);
    }
    bool wasHeldUp()
    {
        note();
        return m_longestPauseMs >= HeldUpMs;
    }

private:
    static constexpr int BeatMs = 10;
    static constexpr qint64 HeldUpMs = 100;

    void note()
    {
        const qint64 now = m_clock.elapsed();
        m_longestPauseMs = qMax(m_longestPauseMs, now - m_lastMs);
        m_lastMs = now;
    }

    QTimer m_beat;
    QElapsedTimer m_clock;
    qint64 m_lastMs = 0;
    qint64 m_longestPauseMs = 0;
};

// The console and tavo-cli given the same tag and the same request must show
// the same: the response text and every data field the operation filled.
// The console runs in this process (its real window, offscreen); tavo-cli runs
// as a child process, each against its own virtual reader prepared alike.
class TestSameOutcome : public QObject {
    Q_OBJECT

    static QString controlFor(const QString &field, const QString &page)
    {
        // The first three fields have a control of their own whatever the page. Any other field is
        // page data: page 02 has its own control, and the rest, such as 08 or 11, share txtData10.
        if (field == QLatin1String("password"))
            return app::ctl::txtPWD;
        if (field == QLatin1String("manufacturer"))
            return app::ctl::txtCode;
        if (field == QLatin1String("serial"))
            return app::ctl::txtSerialNo;
        return page == QLatin1String("02") ? app::ctl::txtData2 : app::ctl::txtData10;
    }

private slots:
    void initTestCase() { app::failOnWarnings(); }

    void shouldShowTheSameAsTheConsole_data()
    {
        // The tag string goes to prepareTag and the script to setUp and press. The arguments lack
        // the device, the settings and --json, which compareWithConsole adds; the page must stay
        // second, as it is looked up there to choose a control.
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("args");
        QTest::newRow("read page 01") << ""
                                      << "cmd=read; page=01" << QStringList{"read", "01"};
        QTest::newRow("read page 02") << ""
                                      << "cmd=read; page=02" << QStringList{"read", "02"};
        QTest::newRow("read page 03") << ""
                                      << "cmd=read; page=03" << QStringList{"read", "03"};
        QTest::newRow("read page 08") << ""
                                      << "cmd=read; page=08" << QStringList{"read", "08"};
        QTest::newRow("read page 11") << ""
                                      << "cmd=read; page=11" << QStringList{"read", "11"};
        // The console has the right password in its field but does not select with it, so its
        // counterpart is a command without --password. In the next row select and --password 3C go
        // together.
        QTest::newRow("read a guarded page without SELECT") << "password=3C"
                                                            << "pwd=3C; cmd=read; page=08" << QStringList{"read", "08"};
        QTest::newRow("read with SELECT")
            << "password=3C"
            << "pwd=3C; cmd=read; page=08; select" << QStringList{"read", "08", "--password", "3C"};
        QTest::newRow("read, no tag") << "absent"
                                      << "cmd=read; page=08" << QStringList{"read", "08"};
        QTest::newRow("read, bad tag CRC") << "fault=crc"
                                           << "cmd=read; page=08" << QStringList{"read", "08"};
        QTest::newRow("read, bad block check") << "fault=bcc"
                                               << "cmd=read; page=08" << QStringList{"read", "08"};
        QTest::newRow("write page 08") << ""
                                       << "pwd=FF; cmd=write; page=08; data=0123456789"
                                       << QStringList{"write", "08", "0123456789"};
        QTest::newRow("write page 02") << ""
                                       << "pwd=FF; cmd=write; page=02; data=5B" << QStringList{"write", "02", "5B"};
        QTest::newRow("write page 01") << ""
                                       << "pwd=FF; cmd=write; page=01; data=3C" << QStringList{"write", "01", "3C"};
        QTest::newRow("write with SELECT") << "password=3C"
                                           << "pwd=3C; cmd=write; page=08; select; data=A1B2C3D4E5"
                                           << QStringList{"write", "08", "A1B2C3D4E5", "--password", "3C"};
        // The locked page and the page written must be the same, here 8 and 08, or the row would
        // test a plain write.
        QTest::newRow("write a locked page")
            << "locked=8"
            << "pwd=FF; cmd=write; page=08; data=0123456789" << QStringList{"write", "08", "0123456789"};
        QTest::newRow("write, no tag") << "absent"
                                       << "pwd=FF; cmd=write; page=02; data=5B" << QStringList{"write", "02", "5B"};
        QTest::newRow("lock page 08") << ""
                                      << "pwd=FF; cmd=lock; page=08" << QStringList{"lock", "08", "--yes"};
        QTest::newRow("lock page 11") << ""
                                      << "pwd=FF; cmd=lock; page=11" << QStringList{"lock", "11", "--yes"};
        // The tag holds 3C and both sides select with 77, so each has to show the same failure.
        QTest::newRow("lock with the wrong password")
            << "password=3C"
            << "pwd=77; cmd=lock; page=08; select" << QStringList{"lock", "08", "--yes", "--password", "77"};
    }
    void shouldShowTheSameAsTheConsole()
    {
        QFETCH(QString, tag);
        QFETCH(QString, script);
        QFETCH(QStringList, args);
        // QCOMPARE and QVERIFY2 return only from the function they stand in. A failure inside the
        // helper comes back here as a normal return, so code added after this call would still
        // run.
        compareWithConsole(tag, script, args, false);
    }

    // A byte after the reply, within the wait: the console judges every
    // byte its fixed wait took in, and so does tavo-cli with --full-wait.
    void shouldJudgeBytesAfterTheReplyAsTheConsoleWithFullWait_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("args");
        // These requests also appear in the other table, without --full-wait. Here the option is
        // needed: without it tavo-cli would stop at the complete frame and miss the byte that the
        // console takes in.
        QTest::newRow("read page 08") << ""
                                      << "cmd=read; page=08" << QStringList{"read", "08", "--full-wait"};
        QTest::newRow("write page 08") << ""
                                       << "pwd=FF; cmd=write; page=08; data=0123456789"
                                       << QStringList{"write", "08", "0123456789", "--full-wait"};
    }
    void shouldJudgeBytesAfterTheReplyAsTheConsoleWithFullWait()
    {
        QFETCH(QString, tag);
        QFETCH(QString, script);
        QFETCH(QStringList, args);
        compareWithConsole(tag, script, args, true);
    }

private:
    // From now on each reply the reader sends is followed, a moment later, by one byte more.
    static void addByteAfterEachReply(tavo::sim::VirtualReader &reader)
    {
        // The reader is the context of both the connection and the timer, so neither lambda can
        // run once the reader it refers to is gone. The 30 ms delay puts the byte after the reply
        // but inside the wait.
        connect(&reader, &tavo::sim::VirtualReader::replySent, &reader,
                [&reader] { QTimer::singleShot(30, &reader, [&reader] { reader.sendRaw(QByteArray("\x55")); }); });
    }

    // What one run showed: the console's boxes, tavo-cli's output, and
    // whether this process was held up while it served either of them.
    struct Shown {
        QMap<QString, QString> console; // control: its text
        clitest::Run cli;
        bool heldUp = false;
    };

    static Shown runBoth(const QString &tag, const QString &script, const QStringList &args, bool byteAfterReply)
    {
        Shown shown;
        app::Fixture console;
        tavo::sim::VirtualReader &consoleReader = console.addReader(1);
        app::prepareTag(consoleReader, tag);
        // The port remembered is opened and kept whatever the reader answers;
        // a search would pass over a reader whose replies are all faulty.
        console.writeIni("[General]\nPort=1\n");
        console.start();
        if (byteAfterReply)
            addByteAfterEachReply(consoleReader);
        app::setUp(console, script);
        LineServing consoleServed;
        app::press(console, script);
        shown.heldUp = consoleServed.wasHeldUp();
        for (const QString &control : {app::ctl::txtResp, app::ctl::txtPWD, app::ctl::txtCode, app::ctl::txtSerialNo,
                                       app::ctl::txtData2, app::ctl::txtData10})
            shown.console.insert(control, console.text(control));

        clitest::Rig rig;
        tavo::sim::VirtualReader &reader = rig.addReader();
        app::prepareTag(reader, tag);
        if (byteAfterReply)
            addByteAfterEachReply(reader);
        rig.writeIni();
        LineServing cliServed;
        shown.cli = rig.run(args + QStringList{"--json", "--device", reader.linkPath(), "--settings", rig.iniPath()});
        shown.heldUp = shown.heldUp || cliServed.wasHeldUp();
        return shown;
    }

    static void compareWithConsole(const QString &tag, const QString &script, const QStringList &args,
                                   bool byteAfterReply)
    {
        // A run in which this process stood still proves nothing either way:
        // it is run again, a few times at most.
        constexpr int MostRuns = 3;
        Shown shown = runBoth(tag, script, args, byteAfterReply);
        for (int runs = 1; shown.heldUp && runs < MostRuns; ++runs) {
            qInfo("this process stood still while it served the line: run %d again", runs);
            shown = runBoth(tag, script, args, byteAfterReply);
        }
        const QJsonObject o = QJsonDocument::fromJson(shown.cli.out.toUtf8()).object();
        QVERIFY2(!o.isEmpty(), qPrintable(shown.cli.out + shown.cli.err));

        const QString response = o.value("response").toString();
        QVERIFY2(response == shown.console.value(app::ctl::txtResp),
                 qPrintable(QStringLiteral("tavo-cli: \"%1\", the console: \"%2\"\n%3%4")
                                .arg(response, shown.console.value(app::ctl::txtResp), shown.cli.out, shown.cli.err)));
        const QJsonObject data = o.value("data").toObject();
        for (auto it = data.begin(); it != data.end(); ++it)
            QCOMPARE(it.value().toString(), shown.console.value(controlFor(it.key(), args.value(1))));
    }
};

// The console's real window needs a GUI application, so the guiless main of the other tavo-cli
// tests will not do here.
QTEST_MAIN(TestSameOutcome)
#include "tst_cli_sameoutcome.moc"
