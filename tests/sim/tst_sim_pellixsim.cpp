/*
 * Runs the built pellix-sim program as a child process and checks it from outside: over the serial
 * link it makes, on its terminal and by its exit code. A serving test starts it with
 * startListening(), opens the link as a QSerialPort, sends frames with exchange() and types
 * commands on its stdin, whose printed effect waitForOutput() awaits. Terminal and link are
 * separate channels, so a command's answer has to be seen before the next frame goes out. The last
 * test starts the program with options it must refuse, where no link may appear.
 */
#include "tests/core/childlimits.h"
#include "tests/sim/simrequests.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>

using namespace simtest;

namespace {
// An upper bound in milliseconds, not a delay: the waits below end as soon as what they wait for
// is there.
constexpr int TimeoutMs = 5000;

// Gathers bytes in slices of at most 50 ms until count are there or the time is up. The result can
// be shorter than count after a timeout, and longer when more bytes came in the last slice, so
// callers compare the whole content and not just the presence of a reply.
QByteArray receive(QSerialPort &port, qsizetype count)
{
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < count && timer.elapsed() < TimeoutMs) {
        port.waitForReadyRead(50);
        got += port.readAll();
    }
    return got;
}

QByteArray exchange(QSerialPort &port, const QByteArray &request, qsizetype expected)
{
    // Bytes left from an earlier reply would be counted as the start of this one and shift the
    // offsets the tests read at.
    port.readAll();
    port.write(request);
    port.waitForBytesWritten(TimeoutMs);
    return receive(port, expected);
}

// Waits for a whole line of the program's output that contains the text,
// while the program runs.
bool waitForOutput(QProcess &process, QByteArray &output, const QByteArray &text, int timeoutMs = TimeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Ends on the text, on the time limit or when the program has stopped, so a program that dies
    // early fails the test at once instead of after the full wait. Text already in output counts
    // too: a caller who wants a new answer has to clear output first.
    while (!output.contains(text) && timer.elapsed() < timeoutMs && process.state() == QProcess::Running) {
        process.waitForReadyRead(50);
        output += process.readAllStandardOutput();
    }
    // The program may print and exit between the last read and the check of its state; this picks
    // up those final words.
    output += process.readAllStandardOutput();
    return output.contains(text);
}
// Starts the program with its link and the options, and waits for its
// listening line.
void startListening(QProcess &sim, QByteArray &output, const QString &link, const QStringList &options,
                    int timeoutMs = TimeoutMs)
{
    // QTemporaryDir::filePath() gives an empty string when the directory could not be made. A
    // failing QVERIFY here returns from this helper alone, which is why the callers ask
    // QTest::currentTestFailed() afterwards.
    QVERIFY(!link.isEmpty());
    sim.start(QStringLiteral(PELLIX_SIM_PATH), QStringList{QStringLiteral("--link"), link} + options);
    QVERIFY2(sim.waitForStarted(TimeoutMs), qPrintable(sim.errorString()));
    // The program's stderr goes into the failure message, since a refused option is explained
    // there and not on stdout.
    QVERIFY2(waitForOutput(sim, output, "listening", timeoutMs), (output + sim.readAllStandardError()).constData());
}

// The largest log the program takes. A large log here is a request with its
// reply, then the lines given over and over up to that size, then another
// request with its reply, answered only when the whole log was read. One
// block written again and again makes it in a fraction of a second.
constexpr qint64 LargestLogBytes = 256 * 1024 * 1024;
// A reply is 14 bytes: the page's address (page * 4) at offset 3, six content bytes from offset 4,
// the status at offset 10 and a block check last. Here 0C is page 3, and FF 5A 15 C3 B2 A1 holds
// the password, the code 15 and the serial A1B2C3 reversed. The check is the XOR of the bytes
// between the leading 01 and itself, which gives B4.
const QByteArray Reply03 = "010BC80CFF5A15C3B2A10E697CB4";
const QByteArray Reply08 = "010BC82000443322110820CE2A6B";

// How many times the lines went in; 0 when the log could not be written.
qint64 writeLargeLog(const QString &path, const QByteArray &lines)
{
    // There is no blank line after the reply, so reply lines that follow directly still belong to
    // this page 3 request.
    const QByteArray head = "\r\n16/12/2026 17:40:03\r\n\r\nContinuous Read page 3\r\n>" +
                            plainRead(3).toHex().toUpper() + "\r\n<" + Reply03 + "\r\n";
    // The leading blank line ends whatever exchange the repeated lines left open.
    const QByteArray tail =
        "\r\nRead Page 08 Command\r\n>" + plainRead(8).toHex().toUpper() + "\r\n<" + Reply08 + "\r\n\r\n";
    // Whole copies that fit in 1 MiB. A reply line of 31 bytes goes in 33825 times, a block of
    // 1048575 bytes; 256 such blocks with head and tail (207 bytes) end 49 bytes below the limit.
    const QByteArray block = lines.repeated((1 << 20) / lines.size());
    const qint64 blocks = (LargestLogBytes - head.size() - tail.size()) / block.size();
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(head) != head.size())
        return 0;
    for (qint64 i = 0; i < blocks; ++i) {
        if (file.write(block) != block.size())
            return 0;
    }
    // QFile buffers its writes, so a full disk may show only at the flush.
    if (file.write(tail) != tail.size() || !file.flush())
        return 0;
    return blocks * (block.size() / lines.size());
}
} // namespace

// The pellix-sim program as the run script starts it: in the background,
// stdin soon at its end, stopped by a signal.
class PellixSimTest : public QObject {
    Q_OBJECT

private slots:
    void shouldServeTheLinkUntilTerminated()
    {
        // Declared before the process, so destroyed after it: on an early return QProcess kills
        // the program before the directory with its link is removed.
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyPellix"));
        QProcess sim;
        QByteArray output;
        startListening(sim, output, link,
                       {QStringLiteral("--reader-version"), QStringLiteral("15"), QStringLiteral("--page"),
                        QStringLiteral("08=0123456789")});
        // The checks inside startListening() cannot end this function, and going on without a
        // listening program would only pile up timeouts.
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(output.contains(link.toLocal8Bit()), output.constData());
        QVERIFY(QFileInfo(link).isSymLink());

        QSerialPort port(link);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        QCOMPARE(exchange(port, hex("01010302"), 4).toHex(), QByteArray("01011415"));
        // Offset 4 is 00 for page 8, then come the five data bytes in reverse: 0123456789 travels
        // as 89 67 45 23 01.
        QCOMPARE(exchange(port, plainRead(8), 14).mid(4, 6).toHex(), QByteArray("008967452301"));

        sim.write("tag off\n");
        // Without this wait the read below could overtake the command and still find the tag.
        QVERIFY2(waitForOutput(sim, output, "tag off"), output.constData());
        // The no-tag reply. It has the same four bytes as the version request, so only the
        // direction tells them apart.
        QCOMPARE(exchange(port, plainRead(8), 4).toHex(), QByteArray("01010302"));

        sim.closeWriteChannel();
        // Here the wait has to fail: the end of stdin must not end the program, which still
        // answers on the link afterwards.
        QVERIFY(!sim.waitForFinished(500));
        QCOMPARE(sim.state(), QProcess::Running);
        QCOMPARE(exchange(port, hex("01010302"), 4).toHex(), QByteArray("01011415"));

        sim.terminate();
        QVERIFY(sim.waitForFinished(TimeoutMs));
        // A SIGTERM left to its default action would be reported as CrashExit. A normal exit with
        // code 0 shows that the program handled the signal, and with that came the chance to
        // remove the link.
        QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
        QCOMPARE(sim.exitCode(), 0);
        QVERIFY(!QFileInfo(link).isSymLink());
    }

    // A tray from the command line, tags laid and taken away and one added
    // from the terminal: each tag answers for itself and keeps its pages.
    void shouldServeATrayOfTags()
    {
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("ttyPellix"));
        QProcess sim;
        QByteArray output;
        // Tag 1 is always there, the two --tag options make tags 2 and 3, and --tray 4 fills up
        // with a blank tag 4. With --no-tag the field starts empty.
        startListening(sim, output, link,
                       {QStringLiteral("--no-tag"), QStringLiteral("--tag"),
                        QStringLiteral("serial=123456,password=3C,08=0123456789,locked=09"), QStringLiteral("--tag"),
                        QStringLiteral("manufacturer=1C,nowrite"), QStringLiteral("--tray"), QStringLiteral("4"),
                        QStringLiteral("--reply-delay"), QStringLiteral("0")});
        if (QTest::currentTestFailed())
            return;
        QSerialPort port(link);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        // Each answer looked for in what came after its command.
        const auto tell = [&](const QByteArray &line, const QByteArray &answer) {
            // Otherwise the startup lines or an earlier answer could satisfy the wait before the
            // program has read the command.
            output.clear();
            sim.write(line + '\n');
            return waitForOutput(sim, output, answer);
        };
        // One byte more than the content, so that the status at offset 10 is compared too. It is
        // the page's address plus 2 when the page is locked, plus 1 for a write done: 0e is 3 * 4
        // + 2, 21 is 8 * 4 + 1.
        const auto content = [&](const QByteArray &request) { return exchange(port, request, 14).mid(4, 7).toHex(); };
        // Five equal bytes read the same in both directions, so no reversing is needed for a
        // write.
        QByteArray ones = hex("1111111111");

        QCOMPARE(exchange(port, plainRead(3), 4).toHex(), QByteArray("01010302"));
        // Waits for the last line of the list, so the lines for tags 1 to 3 are already in output
        // for the next check.
        QVERIFY2(tell("tray", "tag 4  15 000004  password none  locked 03\n"), output.constData());
        QVERIFY2(output.contains("tag 1  15 A1B2C3  password none  locked 03  last in the field\n"
                                 "tag 2  15 123456  password 3C    locked 03 09\n"
                                 "tag 3  1C 000003  password none  locked 03  ignores writes\n"),
                 output.constData());

        QVERIFY2(tell("tag 2", "tag 2 in the field: 15 123456"), output.constData());
        QCOMPARE(content(plainRead(3)), QByteArray("3c5a155634120e"));
        // A plain read of a page guarded by a password gets a reply of full length with zero
        // content and zero status, not silence.
        QCOMPARE(content(plainRead(8)), QByteArray("00000000000000"));
        QCOMPARE(content(selectRead(8, 0x3C)), QByteArray("00896745230120"));
        QCOMPARE(content(selectRead(9, 0x3C)), QByteArray("00554433220926"));

        QVERIFY2(tell("tag 3", "tag 3 in the field: 1C 000003"), output.constData());
        QCOMPARE(content(writeRequest(8, ones)), QByteArray("00111111111121"));
        // Tag 3 answered the write as done, so only reading the page again shows that nothing was
        // stored.
        QCOMPARE(content(plainRead(8)), QByteArray("00443322110820"));

        QVERIFY2(tell("tag 4", "tag 4 in the field: 15 000004"), output.constData());
        QCOMPARE(content(writeRequest(8, ones)), QByteArray("00111111111121"));
        QVERIFY2(tell("tag add serial=ABCDEF", "tag 5 added: 15 ABCDEF"), output.constData());
        QVERIFY2(tell("tag 5", "tag 5 in the field: 15 ABCDEF"), output.constData());
        QCOMPARE(content(plainRead(3)), QByteArray("ff5a15efcdab0e"));
        QCOMPARE(content(plainRead(8)), QByteArray("00443322110820"));

        QVERIFY2(tell("tag 4", "tag 4 in the field: 15 000004"), output.constData());
        QVERIFY2(tell("tag off", "tag off"), output.constData());
        QCOMPARE(exchange(port, plainRead(8), 4).toHex(), QByteArray("01010302"));
        QVERIFY2(tell("tag on", "tag on"), output.constData());
        // Tag 4 was the last one laid, so "tag on" brings it back and not tag 5, the newest. Its
        // page still holds the ones written before two other commands moved it out of the field.
        QCOMPARE(content(plainRead(8)), QByteArray("00111111111120"));
        // The fault line closes the listing; once it is seen, the lines checked next are there as
        // well.
        QVERIFY2(tell("show", "fault none"), output.constData());
        QVERIFY2(output.contains("page 03  15 000004    locked"), output.constData());
        QVERIFY2(output.contains("tag 4 of 5, in the field\nfault none"), output.constData());

        sim.terminate();
        QVERIFY(sim.waitForFinished(TimeoutMs));
        QCOMPARE(sim.exitCode(), 0);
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
        QCOMPARE(exchange(port, version, 4).toHex(), QByteArray("01012b2a"));
        QCOMPARE(exchange(port, plainRead(8), 14).toHex(), QByteArray("010bc82000443322110820ce2a6b"));
        QCOMPARE(exchange(port, plainRead(3), 14).toHex(), QByteArray("010bc80cff5a15c3b2a10e697cb4"));
        // The same reply as before but for its last byte: the XOR gives B4 and the log has B5. A
        // replay passes the wrong check on unchanged.
        QCOMPARE(exchange(port, plainRead(3), 14).toHex(), QByteArray("010bc80cff5a15c3b2a10e697cb5"));

        for (const QByteArray &request : {plainRead(8), plainRead(9)}) {
            // Silence can be shown only by waiting it out, so each of these two requests costs the
            // full TimeoutMs.
            QVERIFY(exchange(port, request, 1).isEmpty());
            QVERIFY2(waitForOutput(sim, output, "> " + request.toHex().toUpper()), output.constData());
        }
        QVERIFY2(output.contains("not in the log"), output.constData());
        QVERIFY2(output.contains("every reply the log holds for it given"), output.constData());

        sim.write("tag off\nshow\n");
        QVERIFY2(waitForOutput(sim, output, "fault none"), output.constData());
        QVERIFY2(output.contains("there is no tag to move"), output.constData());
        // Of five answers one went to the version query, one to page 8 and two to page 3. The
        // repeated version query used up none.
        QVERIFY2(output.contains("(1 left)"), output.constData());
        sim.terminate();
        QVERIFY(sim.waitForFinished(TimeoutMs));
        QCOMPARE(sim.exitCode(), 0);
    }

    // A log as large as the program takes, run with an address space not
    // much larger: a log's lines are not what it keeps.
    void shouldReplayALargeLogInLittleMoreMemoryThanItsSize_data()
    {
        // The two counts are per copy of lines; the test multiplies them by the number of copies
        // written.
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<int>("skippedInLines");
        QTest::addColumn<int>("answersInLines");
        // Five lines, of which four count as skipped: the title, the date, the reply without
        // digits and the junk. A blank line is not counted.
        QTest::newRow("titles, dates, stray replies and junk: all skipped")
            << QByteArray("Read Page 08 Command\r\n16/12/2026 17:40:03\r\n<\r\n#\r\n\r\n") << 4 << 0;
        QTest::newRow("a continuous read's replies: all held") << "<" + Reply03 + "\r\n" << 0 << 1;
    }
    void shouldReplayALargeLogInLittleMoreMemoryThanItsSize()
    {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("AddressSanitizer reserves far more address space than any program uses");
#endif
        QFETCH(QByteArray, lines);
        QFETCH(int, skippedInLines);
        QFETCH(int, answersInLines);
        QTemporaryDir dir;
        const QString logPath = dir.filePath(QStringLiteral("TAVO-Log.txt"));
        const qint64 times = writeLargeLog(logPath, lines);
        QVERIFY2(times > 0, "the large log could not be written");
        // The program's own code and libraries, with room to spare.
        constexpr rlim_t Headroom = rlim_t(256) << 20;
        QProcess sim;
        // Set before the start, so it holds while the log is read: about 512 MiB in all. In the
        // second row some 8.66 million replies of 14 bytes make up about 116 MiB on their own,
        // which leaves little to spend on each besides its bytes.
        coretest::limitChild(sim, {.memoryBytes = rlim_t(QFileInfo(logPath).size()) + Headroom});
        QByteArray output;
        const QString link = dir.filePath(QStringLiteral("ttyPellix"));
        // Reading a log this large takes a second; a busy machine may take many.
        startListening(sim, output, link,
                       {QStringLiteral("--replay"), logPath, QStringLiteral("--reply-delay"), QStringLiteral("0")},
                       60000);
        if (QTest::currentTestFailed())
            return;
        // Besides the lines: two replies, and the header's date and two titles skipped.
        const qint64 answers = 2 + times * answersInLines;
        // The first arg() fills both %1, since nothing has been asked yet and so all answers are
        // left; the second fills %2. The row of skipped lines has 5263360 copies, giving 2 answers
        // and 3 + 4 * 5263360 = 21053443 skipped lines.
        QVERIFY2(output.contains(QStringLiteral("replaying: 2 requests, %1 answers (%1 left), %2 lines skipped")
                                     .arg(answers)
                                     .arg(3 + times * skippedInLines)
                                     .toLatin1()),
                 output.constData());

        QSerialPort port(link);
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        // Page 8 is asked first although it stands at the log's very end: different requests need
        // not come in the log's order.
        QCOMPARE(exchange(port, plainRead(8), 14).toHex().toUpper(), Reply08);
        QCOMPARE(exchange(port, plainRead(3), 14).toHex().toUpper(), Reply03);
        sim.terminate();
        QVERIFY(sim.waitForFinished(TimeoutMs));
        QCOMPARE(sim.exitCode(), 0);
    }

    // The arguments of a row are wrong in one respect each, and the link is added by the test, so
    // a refusal can be put down to that one fault.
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
        QTest::newRow("replay of a file that is no log")
            << true << QStringList{QStringLiteral("--replay"), QStringLiteral(PELLIX_SIM_PATH)};
        QTest::newRow("replay of a missing file")
            << true << QStringList{QStringLiteral("--replay"), QStringLiteral("/nonexistent/TAVO-Log.txt")};
        QTest::newRow("replay with a tag's starting state")
            << true
            << QStringList{QStringLiteral("--replay"), QStringLiteral(TEST_LOG), QStringLiteral("--page"),
                           QStringLiteral("08=0123456789")};
        QTest::newRow("tag items with a page the tag does not have")
            << true << QStringList{QStringLiteral("--tag"), QStringLiteral("serial=123456,04=11")};
        QTest::newRow("tag items with a serial number of five digits")
            << true << QStringList{QStringLiteral("--tag"), QStringLiteral("serial=12345")};
        QTest::newRow("tag items with an empty item")
            << true << QStringList{QStringLiteral("--tag"), QStringLiteral("serial=123456,,nowrite")};
        QTest::newRow("empty tag items") << true << QStringList{QStringLiteral("--tag"), QString()};
        QTest::newRow("tag items with tag 1's serial number")
            << true << QStringList{QStringLiteral("--tag"), QStringLiteral("serial=A1B2C3")};
        // Page 03 holds code and serial together, so 03=15123456 turns tag 1 into 15 123456. The
        // --tag items leave the code at 15 and so name the same identity.
        QTest::newRow("tag items with the serial number of tag 1 given by --page")
            << true
            << QStringList{QStringLiteral("--page"), QStringLiteral("03=15123456"), QStringLiteral("--tag"),
                           QStringLiteral("serial=123456")};
        QTest::newRow("two tags' items of one serial number")
            << true
            << QStringList{QStringLiteral("--tag"), QStringLiteral("serial=123456"), QStringLiteral("--tag"),
                           QStringLiteral("serial=123456")};
        QTest::newRow("tray of no tags") << true << QStringList{QStringLiteral("--tray"), QStringLiteral("0")};
        QTest::newRow("tray of a word") << true << QStringList{QStringLiteral("--tray"), QStringLiteral("six")};
        // One --tag makes two tags, as tag 1 is there without being asked for.
        QTest::newRow("tray smaller than the tags given")
            << true
            << QStringList{QStringLiteral("--tag"), QStringLiteral("nowrite"), QStringLiteral("--tray"),
                           QStringLiteral("1")};
        QTest::newRow("an unlogged start without a replay") << true << QStringList{QStringLiteral("--unlogged-start")};
        QTest::newRow("replay with a tray") << true
                                            << QStringList{QStringLiteral("--replay"), QStringLiteral(TEST_LOG),
                                                           QStringLiteral("--tray"), QStringLiteral("2")};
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
        // A program that took the options would go on serving and run into this limit, so the time
        // limit is part of the check.
        QVERIFY(sim.waitForFinished(TimeoutMs));
        QCOMPARE(sim.exitCode(), 2);
        QVERIFY(!sim.readAllStandardError().isEmpty());
        QVERIFY(!QFileInfo(link).isSymLink());
    }
};

// A QCoreApplication is enough here, so no display is needed. The .moc file is included below
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(PellixSimTest)
#include "tst_sim_pellixsim.moc"
