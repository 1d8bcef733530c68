#include "cli/clitexts.h"
#include "tests/cli/batchtray.h"
#include "tests/cli/clirun.h"
#include "tests/core/childlimits.h"

#include <csignal>

using namespace clitest;
using namespace batchtest;
namespace exitcode = tavo::cli::exitcode;
namespace texts = tavo::cli::texts;
using What = Mishap::What;

namespace {
const QString V1 = QStringLiteral("0123456789");
const QString V2 = QStringLiteral("1123456789");
const QString V3 = QStringLiteral("2123456789");

// Whether the results file's last record is tag 1's pending record for the value.
bool pendingLast(const QString &path, const QString &value)
{
    const QList<QStringList> all = records(path);
    return !all.isEmpty() && all.last().mid(2) == QStringList{"A1B2C3", "08", value, "pending", ""};
}

// A run killed inside its work on tag 1, and the run after it on the same file.
struct KillRow {
    QByteArray killAt;    // the request the kill comes with, as it reaches the reader
    bool tagAway = false; // the tag taken from the field at that request: nothing of the write lands
    QStringList outcomes; // the second run's, as batchtest::outcomes gives them
    QStringList lines;
    QStringList writes; // the second run's, in order
};
} // namespace
Q_DECLARE_METATYPE(KillRow)

// A batch killed (SIGKILL, power lost) at points inside its loop, and the
// run after it on the same results file: no value on two tags, the held one
// said at start and settled when its tag comes back. And a results file
// that stops taking records.
class TestBatchCrash : public QObject {
    Q_OBJECT

private slots:
    void shouldNeverGiveAValueToASecondTagAfterAKill_data()
    {
        QTest::addColumn<KillRow>("row");
        const QString settled = texts::BatchSettled;
        // As if killed once the pending record was on disk, before the
        // write went out: tag 1 keeps its old contents.
        QTest::newRow("before the write reached the tag")
            << KillRow{.killAt = writeOf(V1),
                       .tagAway = true,
                       .outcomes = {"000002 " + V2 + " verified 0", "A1B2C3 " + V1 + " verify-mismatch 8",
                                    "A1B2C3 " + V1 + " verified 0", "000003 " + V3 + " verified 0"},
                       .lines = {"15 000002 " + V2 + " verified",
                                 Tag1 + " " + V1 + " verify-mismatch: reads back " + OldPage08 + settled,
                                 Tag1 + " " + V1 + " verified", "15 000003 " + V3 + " verified"},
                       .writes = {V2, V1, V3}};
        QTest::newRow("as the write reached the tag")
            << KillRow{.killAt = writeOf(V1),
                       .outcomes = {"000002 " + V2 + " verified 0", "A1B2C3 " + V1 + " verified 0",
                                    "000003 " + V3 + " verified 0"},
                       .lines = {"15 000002 " + V2 + " verified", Tag1 + " " + V1 + " verified" + settled,
                                 "15 000003 " + V3 + " verified"},
                       .writes = {V2, V3}};
        QTest::newRow("as the read-back reached the tag")
            << KillRow{.killAt = ReadBack,
                       .outcomes = {"000002 " + V2 + " verified 0", "A1B2C3 " + V1 + " verified 0",
                                    "000003 " + V3 + " verified 0"},
                       .lines = {"15 000002 " + V2 + " verified", Tag1 + " " + V1 + " verified" + settled,
                                 "15 000003 " + V3 + " verified"},
                       .writes = {V2, V3}};
    }
    void shouldNeverGiveAValueToASecondTagAfterAKill()
    {
        QFETCH(KillRow, row);
        Rig rig;
        VirtualReader &reader = trayReader(rig, 3);
        rig.writeIni();
        const QStringList args = batchArgs(rig, reader, {"--values", valuesFile(rig, {V1, V2, V3})});
        bool pendingFirst = false;
        {
            QProcess p;
            Operator op(reader, {1},
                        row.tagAway ? QList<Mishap>{{.request = row.killAt, .what = What::TagAway}} : QList<Mishap>{});
            op.setOnRequest([&](const QByteArray &frame) {
                if (frame != row.killAt || p.state() != QProcess::Running)
                    return;
                pendingFirst = pendingLast(resultsPath(rig), V1); // synced before the write was sent
                ::kill(pid_t(p.processId()), SIGKILL);
            });
            rig.start(p, args);
            Rig::finish(p);
            QCOMPARE(p.exitStatus(), QProcess::CrashExit);
            QCOMPARE(p.exitCode(), SIGKILL);
        }
        QVERIFY(pendingFirst);
        QVERIFY(pendingLast(resultsPath(rig), V1));
        QCOMPARE(outcomes(resultsPath(rig)), QStringList{});

        // Tag 2 first: V1 may be on tag 1, so tag 2 gets V2. Tag 1 back
        // settles V1, and tag 3 gets what is left.
        const qsizetype before = reader.requests().size();
        Operator op(reader, {2, 0, 1, 0, 3});
        const Run run = rig.run(args);
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.err, errLine(texts::BatchHeldAtStart.arg(V1, Tag1, "pending")) + errLine(texts::BatchUsedUp));
        QCOMPARE(run.lines(), row.lines);
        QCOMPARE(outcomes(resultsPath(rig)), row.outcomes);
        QList<QByteArray> writes;
        for (const QByteArray &frame : reader.requests().mid(before)) {
            if (frame != CycleRead && frame != ReadBack)
                writes << frame;
        }
        QList<QByteArray> expected;
        for (const QString &v : std::as_const(row.writes))
            expected << writeOf(v);
        QCOMPARE(writes, expected);
        const QStringList onTags{V1, V2, V3};
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(reader.model().tag(n)->pageText(8), onTags[n - 1]);
    }

    // The reader answers the killed run's write late, as the run after it
    // opens the line: the run after waits for a whole quiet wait after that
    // reply before its first request, so no answer of its own is mistaken.
    void shouldNotTakeAKilledRunsLateReplyForItsOwn()
    {
        Rig rig;
        VirtualReader &reader = trayReader(rig, 2);
        reader.setLateDelay(300);
        rig.writeIni();
        const QStringList args = batchArgs(rig, reader, {"--values", valuesFile(rig, {V1, V2})});
        qint64 lateReplyAt = -1;
        {
            QProcess p;
            Operator op(reader, {1}, {{.request = writeOf(V1), .what = What::Late}});
            op.setOnRequest([&](const QByteArray &frame) {
                if (frame == writeOf(V1))
                    ::kill(pid_t(p.processId()), SIGKILL);
            });
            rig.start(p, args);
            Rig::finish(p);
            QCOMPARE(p.exitCode(), SIGKILL);
        }
        // The replies to come: in time, but slow enough that the late one
        // would land inside the wait for one of them.
        reader.setFault(Fault::None);
        reader.setReplyDelay(150);
        const char write = writeOf(V1).at(2);
        connect(&reader, &VirtualReader::replySent, this, [&](const QByteArray &bytes) {
            if (lateReplyAt < 0 && bytes.size() > 2 && bytes.at(2) == write)
                lateReplyAt = reader.elapsed();
        });
        const qsizetype before = reader.requests().size();
        Operator op(reader, {1, 0, 2});
        const Run run = rig.run(args);
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.err, errLine(texts::BatchHeldAtStart.arg(V1, Tag1, "pending")) + errLine(texts::BatchUsedUp));
        QCOMPARE(run.lines(),
                 (QStringList{Tag1 + " " + V1 + " verified" + texts::BatchSettled, "15 000002 " + V2 + " verified"}));
        QCOMPARE(reader.requests().mid(before),
                 (QList<QByteArray>{CycleRead, ReadBack, CycleRead, CycleRead, writeOf(V2), ReadBack}));
        QVERIFY(lateReplyAt >= 0);
        const qint64 quiet = reader.requestTimes().value(before) - lateReplyAt;
        QVERIFY2(quiet >= 500, qPrintable(QString::number(quiet)));
    }

    // A line that never goes quiet is given up on as a reader that never
    // answers, with nothing sent.
    void shouldGiveUpOnALineThatNeverGoesQuiet()
    {
        Rig rig;
        VirtualReader &reader = trayReader(rig, 1);
        rig.writeIni();
        reader.setFlooding(true);
        const Run run =
            rig.run(batchArgs(rig, reader, {"--values", valuesFile(rig, {V1}), "--no-reader-after", "200"}));
        reader.setFlooding(false);
        QCOMPARE(run.exitCode, exitcode::NoReply);
        QCOMPARE(run.err, errLine(texts::BatchNeverQuiet.arg(500).arg(700)));
        QCOMPARE(reader.requests(), QList<QByteArray>{});
        QCOMPARE(fileBytes(resultsPath(rig)), ResultsHeader);
    }

    // A results file that takes no more: nothing is written to a tag whose
    // pending record is not on disk. Part of a record that got in is a
    // record never finished: the next runs leave it out and go on.
    void shouldEndWhenTheResultsFileCannotBeWritten_data()
    {
        QTest::addColumn<int>("room"); // bytes the results file may still grow by
        QTest::newRow("not a byte more") << 0;
        QTest::newRow("part of a record") << 20;
    }
    void shouldEndWhenTheResultsFileCannotBeWritten()
    {
        QFETCH(int, room);
        Rig rig;
        VirtualReader &reader = trayReader(rig, 2);
        rig.writeIni();
        // Records of another page: room for the program's other files (the
        // port's lock) to be written while this one cannot grow.
        QByteArray earlier = ResultsHeader;
        for (int i = 0; i < 8; ++i)
            earlier += "2027-01-03T09:30:00.123Z,15,00000" + QByteArray::number(i) + ",09,0000000000,verified,0\n";
        writeFile(resultsPath(rig), earlier);
        const QStringList args = batchArgs(rig, reader, {"--values", valuesFile(rig, {V1})});
        QProcess p;
        coretest::limitChild(p, {.fileBytes = rlim_t(earlier.size() + room)});
        rig.start(p, args);
        Run run = Rig::finish(p);
        QCOMPARE(run.exitCode, exitcode::ResultsError);
        QVERIFY2(run.err.contains(texts::ResultsNotWritten.arg(resultsPath(rig), QString())), qPrintable(run.err));
        QCOMPARE(reader.requests(), QList<QByteArray>{CycleRead}); // the one that saw tag 1
        QCOMPARE(fileBytes(resultsPath(rig)).size(), earlier.size() + room);

        // Tag 1 still in the field, the run again with room: V1 goes to it,
        // and the file holds records only, for the runs after.
        run = rig.run(args);
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(outcomes(resultsPath(rig)).last(), "A1B2C3 " + V1 + " verified 0");
        QVERIFY(fileBytes(resultsPath(rig)).startsWith(earlier));
        for (const QStringList &r : records(resultsPath(rig)))
            QVERIFY2(r.size() == 7 && isUtcWithMs(r[0]), qPrintable(r.join(QLatin1Char(','))));
    }
};

QTEST_GUILESS_MAIN(TestBatchCrash)
#include "tst_cli_batchcrash.moc"
