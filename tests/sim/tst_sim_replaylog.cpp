/*
 * Checks how ReplayLog turns a console's log into answers: lines with ">" are requests, lines with
 * "<" the replies to the request before them, and the rest is skipped and counted. The tests build
 * a log text with logOf(), have it parsed whole, read in pieces or loaded from a file, and then
 * call take() with request frames. Taking uses answers up, so the order of the calls matters, and
 * said() puts an answer into a word or hex digits for comparing lists. The last tests hold the
 * files and paths that must be refused.
 */
#include "sim/replaylog.h"
#include "tests/sim/simrequests.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using tavo::sim::ReplayLog;
using namespace simtest;

namespace {
// Whole frames as hex digits, the form they have in a log line. The address byte is page * 4 plus
// a mode: 20 reads page 8, 0C reads page 3, 22 (8 * 4 + 2) locks page 8.
const QByteArray Version = "01010302";
const QByteArray Read08 = "010DC80132AA004A01E00108020120DD";
const QByteArray Read03 = "010DC80132AA004A01E0010802010CF1";
const QByteArray Lock08 = "010768320F03222787D3";

// The log's lines as the console writes them, each ended by CR LF.
QByteArray logOf(std::initializer_list<QByteArray> lines)
{
    QByteArray text;
    for (const QByteArray &line : lines)
        text += line + "\r\n";
    return text;
}

// An answer in a word, the bytes in hex when there are any.
QByteArray said(const ReplayLog::Answer &answer)
{
    // Silent means the log holds the request with no reply under it, NotHeld that the request is
    // not in the log, UsedUp that its answers have been given. There is no default, so a compiler
    // can warn about a kind left out.
    switch (answer.kind) {
    case ReplayLog::Kind::Reply: return answer.bytes.toHex().toUpper();
    case ReplayLog::Kind::Silent: return "silent";
    case ReplayLog::Kind::NotHeld: return "not held";
    case ReplayLog::Kind::UsedUp: return "used up";
    }
    return {};
}
} // namespace

class ReplayLogTest : public QObject {
    Q_OBJECT

private slots:
    // Requests asked in turn, and what the log gives each.
    void shouldAnswerEachRequestInTheLogsOrder_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<QByteArrayList>("asked");
        QTest::addColumn<QByteArrayList>("answers");
        QTest::addColumn<int>("skipped");

        const QByteArray header = logOf({"", "16/12/2026 17:40:03", ""});
        // The date and the title make the two skipped lines. Asking for a request the log does not
        // hold takes nothing from the others.
        QTest::newRow("one exchange; a request never logged")
            << header + logOf({"Read Page 08 Command", ">" + Read08, "<010BC82000443322110820CE2A6B", ""})
            << QByteArrayList{Lock08, Read08, Read08}
            << QByteArrayList{"not held", "010BC82000443322110820CE2A6B", "used up"} << 2;
        // Answers queue up per request frame: the version exchange between the two reads does not
        // disturb them, and the second read of page 8 gets 02.
        QTest::newRow("a request logged twice gets its replies in turn, whatever came between")
            << logOf({"Read Page 08 Command", ">" + Read08, "<01", "", "Version Command", ">" + Version, "<01011514",
                      "", "Read Page 08 Command", ">" + Read08, "<02", ""})
            << QByteArrayList{Read08, Version, Read08, Read08} << QByteArrayList{"01", "01011514", "02", "used up"}
            << 3;
        // Silence is an answer like the others and is used up once given, so the second lock is
        // not silent again but "used up".
        QTest::newRow("no reply logged (the next title follows at once) is silence again")
            << logOf({"Lock Page 08 Command", ">" + Lock08, "Read Page 08 Command", ">" + Read08, "<0A0B", ""})
            << QByteArrayList{Lock08, Read08, Lock08} << QByteArrayList{"silent", "0A0B", "used up"} << 2;
        // Both requests have the same frame, so their replies form one queue: three from the
        // continuous read, then the one from the single read.
        QTest::newRow("a continuous read: each reply under its one request, in turn")
            << logOf({"Continuous Read page 3", ">" + Read03, "<0C01", "<0C02", "<0C03", "", "Read Page 03 Command",
                      ">" + Read03, "<0D01", ""})
            << QByteArrayList{Read03, Read03, Read03, Read03, Read03}
            << QByteArrayList{"0C01", "0C02", "0C03", "0D01", "used up"} << 2;
        QTest::newRow("a continuous read stopped before any reply is one silence")
            << logOf({"Continuous Read page 3", ">" + Read03, ""}) << QByteArrayList{Read03, Read03}
            << QByteArrayList{"silent", "used up"} << 1;
        // The right check for 010115 would be 14, not EB, and FF55AA stands before a whole frame.
        // Neither is mended or cut off; the upper case comes from said().
        QTest::newRow("replies kept as received: a bad block check, stray bytes, lower case")
            << logOf({"Version Command", ">" + Version, "<010115EB", "", "Version Command", ">01010302",
                      "<ff55aa01011514", ""})
            << QByteArrayList{Version, Version} << QByteArrayList{"010115EB", "FF55AA01011514"} << 2;
        // The twelve are three titles, the stray line, the reply before any request, three bad
        // replies (no digits, an odd digit, no hex), the cut-off request, the one with a digit too
        // many, and the reply under each of these two. Those last replies must not fall to the
        // version request above them.
        QTest::newRow("lines it cannot use are skipped and counted")
            << logOf({"a line from an earlier session", "<01011514", "Version Command", ">" + Version, "<", "<0101151",
                      "<01zz", "<01011514", "", "Read Page 08 Command", ">010DC80132AA", "<0A0B", ">" + Read08 + "0",
                      "<0A0B", "Read Page 08 Command", ">" + Read08})
            << QByteArrayList{Version, Version, Read08} << QByteArrayList{"01011514", "used up", "silent"} << 12;
        // The last line has no line end and still counts as a reply.
        QTest::newRow("a log without CR, ended mid-line") << QByteArray("Version Command\n>01010302\n<0101")
                                                          << QByteArrayList{Version} << QByteArrayList{"0101"} << 1;
    }
    void shouldAnswerEachRequestInTheLogsOrder()
    {
        QFETCH(QByteArray, log);
        QFETCH(QByteArrayList, asked);
        QFETCH(QByteArrayList, answers);
        QFETCH(int, skipped);
        ReplayLog replay = ReplayLog::parse(log);
        QVERIFY(replay.isLog());
        QByteArrayList got;
        for (const QByteArray &request : asked)
            got << said(replay.take(QByteArray::fromHex(request)));
        QCOMPARE(got, answers);
        // Compared after the answers were taken, so it also shows that asking leaves the count
        // alone.
        QCOMPARE(replay.skippedLines(), skipped);
    }

    // A file is read a piece at a time: a line, a byte's two digits or a CR
    // LF falling across two pieces changes nothing.
    void shouldReadALogInPiecesAsWhole_data()
    {
        QTest::addColumn<int>("pieceBytes");
        // One byte a piece splits each digit pair and CR LF; 2, 3 and 7 move the cuts along the
        // lines; 64 KiB takes the whole text at once as the reference.
        for (const int size : {1, 2, 3, 7, 64 * 1024})
            QTest::addRow("%d bytes a piece", size) << size;
    }
    void shouldReadALogInPiecesAsWhole()
    {
        QFETCH(int, pieceBytes);
        // The bytes 00 to C7, a reply line of 401 characters: it spans many of the small pieces
        // and has to come back whole.
        QByteArray stray;
        for (int i = 0; i < 200; ++i)
            stray += char(i);
        QByteArray text =
            logOf({"", "16/12/2026 17:40:03", "", "Version Command", ">" + Version, "<01011514", "",
                   "Continuous Read page 3", ">" + Read03, "<0C01", "< 0C02 ", "<0C0", "<" + stray.toHex(), "",
                   "Lock Page 08 Command", ">" + Lock08, "Read Page 08 Command", ">" + Read08 + "0", "<0A0B"}) +
            "Read Page 08 Command\n>" + Read08 + "\n<0A0B";
        QBuffer buffer(&text);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        std::optional<ReplayLog> replay = ReplayLog::read(buffer, text.size(), pieceBytes);
        QVERIFY(replay);
        // The request with the extra digit is not counted, which leaves the version, page 3, the
        // lock and the final read of page 8.
        QCOMPARE(replay->requestCount(), 4);
        // Five replies and the silence after the lock, which counts as an answer. Blanks around
        // the digits, as in "< 0C02 ", do no harm.
        QCOMPARE(replay->answerCount(), 6);
        QCOMPARE(replay->skippedLines(), 9);
        QCOMPARE(replay->versionReply(), QByteArray::fromHex("01011514"));
        QByteArrayList got;
        for (const QByteArray &request : {Version, Read03, Read03, Read03, Read03, Lock08, Read08, Read08})
            got << said(replay->take(QByteArray::fromHex(request)));
        // The parentheses keep the preprocessor from taking the list's commas for further
        // arguments of QCOMPARE.
        QCOMPARE(got, (QByteArrayList{"01011514", "0C01", "0C02", stray.toHex().toUpper(), "used up", "silent", "0A0B",
                                      "used up"}));
    }

    void shouldRefuseAFileThatIsNoLog_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("reason");
        QTest::newRow("empty") << QByteArray() << QStringLiteral("not a log");
        QTest::newRow("settings") << QByteArray("[General]\r\nPort=1\r\n") << QStringLiteral("not a log");
        QTest::newRow("replies without a request") << logOf({"", "<01011514", ""}) << QStringLiteral("not a log");
        // The literal is split because \x7f would otherwise take in the E as another hex digit,
        // and the length is given because the data holds zero bytes. The ">" inside does not start
        // a line, so it makes no request.
        QTest::newRow("binary") << QByteArray("\x7f"
                                              "ELF\x02\x01\x01\0\0>\x01\0",
                                              12)
                                << QStringLiteral("not a log");
    }
    void shouldRefuseAFileThatIsNoLog()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, reason);
        QTemporaryDir dir;
        QFile file(dir.filePath(QStringLiteral("TAVO-Log.txt")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Brings the buffered content to the file before load() opens it by name.
        file.close();
        QString error;
        QVERIFY(!ReplayLog::load(file.fileName(), &error));
        QVERIFY2(error.startsWith(file.fileName()) && error.contains(reason), qPrintable(error));
    }

    void shouldRefuseWhatIsNoRegularFile()
    {
        QTemporaryDir dir;
        QString error;
        QVERIFY(!ReplayLog::load(dir.path(), &error));
        QVERIFY2(error.contains(QStringLiteral("not a regular file")), qPrintable(error));
        // This device never comes to an end, so it has to be refused rather than read until
        // nothing is left.
        QVERIFY(!ReplayLog::load(QStringLiteral("/dev/zero"), &error));
        QVERIFY(!ReplayLog::load(dir.filePath(QStringLiteral("missing")), &error));
        QVERIFY2(error.contains(QStringLiteral("no such file")), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(ReplayLogTest)
#include "tst_sim_replaylog.moc"
