/*
 * Runs the simulator program as a child process and talks to it the way its users do: request
 * frames through the serial link it makes, commands on its stdin, messages on its stdout.
 * startListening must succeed before the port is opened, since the link is there to open only once
 * the program listens. After that exchange sends one request and collects the reply, while
 * waitForOutput confirms that a typed command has taken effect. The tests cover normal serving,
 * replay of a log, and refusal of bad options.
 */
#include "tests/sim/simrequests.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

using namespace simtest;

namespace {
// Upper limit for each single wait, not for a whole test. Checking that no reply comes costs the
// full time.
constexpr int TimeoutMs = 5000;

// Returns early once count bytes are there. It can return fewer after the timeout, or more, since
// readAll takes whatever has arrived, so callers compare the whole result.
QByteArray receive(QSerialPort &port, qsizetype count)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < count && timer.elapsed() < TimeoutMs) {
        // No event loop runs in the test, so this wait is what lets the port take in data. The
        // short slice keeps the overall limit fairly exact.
        port.waitForReadyRead(50);
        got += port.readAll();
    }
    return got;
}

QByteArray exchange(QSerialPort &port, const QByteArray &request, qsizetype expected)
{
    // Drops bytes left from an earlier reply, which would otherwise count towards this one.
    port.readAll();
    port.write(request);
    port.waitForBytesWritten(TimeoutMs);
    return receive(port, expected);
}

// Waits for a whole line of the program's output that contains the text.
bool waitForOutput(QProcess &process, QByteArray &output, const QByteArray &text)
{
    QElapsedTimer timer;
    timer.start();
    // The output is kept across calls, so a text that came in together with an earlier one is
    // found at once.
    while (!output.contains(text) && timer.elapsed() < TimeoutMs) {
        process.waitForReadyRead(50);
        output += process.readAllStandardOutput();
    }
    return output.contains(text);
}
// Starts the program with its link and the options, and waits for its
// listening line.
void startListening(QProcess &sim, QByteArray &output, const QString &link, const QStringList &options)
{
    // A failed QVERIFY leaves only this function, so callers must check currentTestFailed() before
    // going on.
    QVERIFY(!link.isEmpty());
    sim.start(QStringLiteral(PELLIX_SIM_PATH), QStringList{QStringLiteral("--link"), link} + options);
    QVERIFY2(sim.waitForStarted(TimeoutMs), qPrintable(sim.errorString()));
    QVERIFY2(waitForOutput(sim, output, "listening"), output.constData());
}
} // namespace

// The pellix-sim program as the run script starts it: in the background,
// stdin soon at its end, stopped by a signal.
class PellixSimTest : public QObject {
    Q_OBJECT

private slots:
    void shouldServeTheLinkUntilTerminated()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyPellix"));
        QProcess sim;
        QByteArray output;
        startListening(sim, output, link,
                       {QStringLiteral("--reader-version"), QStringLiteral("15"), QStringLiteral("--page"),
                        QStringLiteral("08=0123456789")});
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(output.contains(link.toLocal8Bit()), output.constData());
        QVERIFY(QFileInfo(link).isSymLink());

        QSerialPort port(link);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        // The version is the last byte, which is also the block check: for 15 the byte before it
        // is 14, as 01 ^ 14 = 15.
        QCOMPARE(exchange(port, hex("01010302"), 4).toHex(), QByteArray("01011415"));
        // The content is a 00 byte and then the five data bytes in reverse, so 0123456789 comes
        // back as 8967452301.
        QCOMPARE(exchange(port, plainRead(8), 14).mid(4, 6).toHex(), QByteArray("008967452301"));

        sim.write("tag off\n");
        // Stdin and the port are separate channels. Waiting for the echo makes sure the tag is off
        // before the next request goes out.
        QVERIFY2(waitForOutput(sim, output, "tag off"), output.constData());
        QCOMPARE(exchange(port, plainRead(8), 4).toHex(), QByteArray("01010302"));

        // The end of stdin must not end the program. It has to be still running half a second
        // later and still answer on the port.
        sim.closeWriteChannel();
        QVERIFY(!sim.waitForFinished(500));
        QCOMPARE(sim.state(), QProcess::Running);
        QCOMPARE(exchange(port, hex("01010302"), 4).toHex(), QByteArray("01011415"));

        // On Unix this sends SIGTERM. The program has to catch it to exit with 0 and remove its
        // link; an uncaught signal would show as a crash exit.
        sim.terminate();
        QVERIFY(sim.waitForFinished(TimeoutMs));
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    // A log's replies in its order; the version query answered even when the
    // log's run out; every other request the log cannot answer said on the
    // terminal with its frame.
    void shouldReplayALog()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyPellix"));
        QProcess sim;
        QByteArray output;
        startListening(sim, output, link,
                       {QStringLiteral("--replay"), QStringLiteral(TEST_LOG), QStringLiteral("--reply-delay"),
                        QStringLiteral("0")});
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(output.contains("replaying: 4 requests, 5 answers (5 left), 6 lines skipped"), output.constData());

        QSerialPort port(link);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        const QByteArray version = hex("01010302");
        QCOMPARE(exchange(port, version, 4).toHex(), QByteArray("01012b2a"));
        // This second answer does not use up a logged one: five exchanges are answered from here
        // on up to the last page 03 read, yet one of the five answers is still left at the end.
        QCOMPARE(exchange(port, version, 4).toHex(), QByteArray("01012b2a"));
        QCOMPARE(exchange(port, plainRead(8), 14).toHex(), QByteArray("010bc82000443322110820ce2a6b"));
        QCOMPARE(exchange(port, plainRead(3), 14).toHex(), QByteArray("010bc80cff5a15c3b2a10e697cb4"));
        // The same request gets the log's next reply. This one ends in b5 where the block check
        // would be b4, so replies are given as logged, without being corrected.
        QCOMPARE(exchange(port, plainRead(3), 14).toHex(), QByteArray("010bc80cff5a15c3b2a10e697cb5"));

        // Page 08 has had its only reply and page 09 was never logged, which gives the two
        // different messages checked below.
        for (const QByteArray &request : {plainRead(8), plainRead(9)}) {
            // Asking for one byte is enough to notice any reply. Silence makes each round wait out
            // TimeoutMs.
            QVERIFY(exchange(port, request, 1).isEmpty());
            QVERIFY2(waitForOutput(sim, output, "> " + request.toHex().toUpper()), output.constData());
        }
        QVERIFY2(output.contains("not in the log"), output.constData());
        QVERIFY2(output.contains("every reply the log holds for it given"), output.constData());

        sim.write("tag off\nshow\n");
        // The answer to show is the later of the two, so the message about the missing tag is
        // expected in the output by then.
        QVERIFY2(waitForOutput(sim, output, "fault none"), output.constData());
        QVERIFY2(output.contains("there is no tag to move"), output.constData());
        QVERIFY2(output.contains("(1 left)"), output.constData());
        sim.terminate();
        QVERIFY(sim.waitForFinished(TimeoutMs));
        QCOMPARE(sim.exitCode(), 0);
    }

    void shouldRefuseBadOptionsWithoutMakingTheLink_data()
    {
        QTest::addColumn<bool>("withLink");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no link") << false << QStringList{QStringLiteral("--reader-version"), QStringLiteral("14")};
        QTest::newRow("reader's version byte given to --version")
            << true << QStringList{QStringLiteral("--version"), QStringLiteral("14")};
        QTest::newRow("page the tag does not have")
            << true << QStringList{QStringLiteral("--page"), QStringLiteral("04=01")};
        QTest::newRow("page data of the wrong size")
            << true << QStringList{QStringLiteral("--page"), QStringLiteral("08=0102")};
        QTest::newRow("password of one digit")
            << true << QStringList{QStringLiteral("--password"), QStringLiteral("7")};
        QTest::newRow("unknown option") << true << QStringList{QStringLiteral("--colour")};
        // The simulator's own executable serves as a file that surely exists but holds no log.
        QTest::newRow("replay of a file that is no log")
            << true << QStringList{QStringLiteral("--replay"), QStringLiteral(PELLIX_SIM_PATH)};
        QTest::newRow("replay of a missing file")
            << true << QStringList{QStringLiteral("--replay"), QStringLiteral("/nonexistent/TAVO-Log.txt")};
        // Each option is valid alone; only the combination is refused.
        QTest::newRow("replay with a tag's starting state")
            << true
            << QStringList{QStringLiteral("--replay"), QStringLiteral(TEST_LOG), QStringLiteral("--page"),
                           QStringLiteral("08=0123456789")};
    }
    void shouldRefuseBadOptionsWithoutMakingTheLink()
    {
        QFETCH(bool, withLink);
        QFETCH(QStringList, arguments);
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyPellix"));
        if (withLink)
            arguments << QStringLiteral("--link") << link;
        QProcess sim;
        sim.start(QStringLiteral(PELLIX_SIM_PATH), arguments);
        QVERIFY(sim.waitForFinished(TimeoutMs));
        // Exit code 2 with a message on stderr marks a refused command line, and the link must not
        // have been left behind.
        QCOMPARE(sim.exitCode(), 2);
        QVERIFY(!sim.readAllStandardError().isEmpty());
        QVERIFY(!QFileInfo(link).isSymLink());
    }
};

QTEST_GUILESS_MAIN(PellixSimTest)
#include "tst_sim_pellixsim.moc"
