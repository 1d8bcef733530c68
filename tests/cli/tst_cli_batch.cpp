#include "cli/clitexts.h"
#include "tests/cli/batchtray.h"
#include "tests/cli/clirun.h"
#include "transponder/tagtexts.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcessEnvironment>

#include <csignal>

#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace clitest;
using namespace batchtest;
namespace exitcode = tavo::cli::exitcode;
namespace texts = tavo::cli::texts;
namespace tt = tavo::transponder;
using What = Mishap::What;

namespace {
const QString V1 = QStringLiteral("0123456789");
const QString V2 = QStringLiteral("1123456789");
const QString V3 = QStringLiteral("2123456789");
const QString V4 = QStringLiteral("3123456789");
const QString V5 = QStringLiteral("4123456789");

// One tag's try and what the batch makes of it.
struct TagRow {
    QList<int> script; // the tag in the field at each continuous read
    QList<Mishap> mishaps;
    QStringList options;
    bool ignoresWrites = false; // tag 1 keeps its old contents
    int exitCode = exitcode::Success;
    QStringList outcomes; // as batchtest::outcomes gives them
    QStringList writes;   // the values written, in order
    QString says;         // a line on standard error
    QString lastLine;     // on standard output
};

// A results or values file that is wrong, and what the batch says of it.
struct FileRow {
    enum class Make { AsGiven, Fifo, Folder, HeldByAnotherRun };
    QStringList options;              // VALUES stands for the values file's path
    std::optional<QByteArray> values; // none: no values file
    QByteArray results;               // the results file, there from the start
    Make valuesAre = Make::AsGiven;
    Make resultsAre = Make::AsGiven;
    bool withResults = true; // --results given
    QString says;
};

const QByteArray OneRecord = ResultsHeader + "2027-01-03T09:30:00.123Z,15,A1B2C3,08,0123456789,pending,\n"
                                             "2027-01-03T09:30:00.388Z,15,A1B2C3,08,0123456789,verified,0\n";

QProcessEnvironment farFromUtc()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TZ"), QStringLiteral("XYZ-05:45")); // local time 5 h 45 min ahead of UTC
    return env;
}
} // namespace
Q_DECLARE_METATYPE(TagRow)
Q_DECLARE_METATYPE(FileRow)

// tavo-cli batch against a virtual reader's tray: one tag after another
// programmed on one open line, each try in the results file, and the files
// and options it is given judged before the line is opened.
class TestBatch : public QObject {
    Q_OBJECT

private slots:
    // Five values, six tags laid in and taken out one by one, the third of
    // which answers writes but keeps its old contents.
    void shouldGiveEachValueToOneTagInOrder_data()
    {
        QTest::addColumn<bool>("json");
        QTest::newRow("text") << false;
        QTest::newRow("--json") << true;
    }
    void shouldGiveEachValueToOneTagInOrder()
    {
        QFETCH(bool, json);
        Rig rig;
        VirtualReader &reader = trayReader(rig, 6);
        reader.model().tag(3)->setIgnoresWrites(true);
        rig.writeIni();
        // As an editor on another system leaves it: CR LF, a comment, blank lines.
        const QString values = rig.path(QStringLiteral("values.txt"));
        writeFile(values, "# lot 7\r\n" + V1.toLatin1() + "\r\n\r\n" + V2.toLatin1() + "\r\n# spare\r\n" +
                              V3.toLatin1() + "\r\n" + V4.toLatin1() + "\r\n" + V5.toLatin1() + "\r\n");
        Operator op(reader, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6});
        QProcess p;
        p.setProcessEnvironment(farFromUtc());
        const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
        rig.start(p, batchArgs(rig, reader,
                               QStringList{"--values", values} + (json ? QStringList{"--json"} : QStringList{})));
        const Run run = Rig::finish(p);
        const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.err, errLine(texts::BatchUsedUp));

        const QString results = resultsPath(rig);
        QCOMPARE(outcomes(results), (QStringList{"A1B2C3 " + V1 + " verified 0", "000002 " + V2 + " verified 0",
                                                 "000003 " + V3 + " verify-mismatch 8", "000004 " + V3 + " verified 0",
                                                 "000005 " + V4 + " verified 0", "000006 " + V5 + " verified 0"}));
        // Each try's pending record before its outcome, every time in UTC
        // with milliseconds, in the order they were written.
        QVERIFY(fileBytes(results).startsWith(ResultsHeader));
        const QList<QStringList> all = records(results);
        QCOMPARE(all.size(), 12);
        QDateTime last = before;
        for (qsizetype i = 0; i < all.size(); ++i) {
            const QStringList &r = all[i];
            QCOMPARE(r.size(), 7);
            QVERIFY2(isUtcWithMs(r[0]), qPrintable(r[0]));
            const QDateTime time = QDateTime::fromString(r[0], Qt::ISODateWithMs);
            QVERIFY2(time >= last && time <= after, qPrintable(r[0]));
            last = time;
            QCOMPARE(r[1], QStringLiteral("15"));
            QCOMPARE(r[3], QStringLiteral("08"));
            if (i % 2 == 0) {
                QCOMPARE(r[5], QStringLiteral("pending"));
                QCOMPARE(r[6], QString());
                QCOMPARE(all[i + 1].mid(1, 4), r.mid(1, 4));
            }
        }
        // What the tags hold, and every write the batch sent.
        const QStringList held{V1, V2, OldPage08, V3, V4, V5};
        for (int n = 1; n <= 6; ++n)
            QCOMPARE(reader.model().tag(n)->pageText(8), held[n - 1]);
        QList<QByteArray> work;
        for (const QString &v : {V1, V2, V3, V3, V4, V5})
            work << writeOf(v) << ReadBack;
        QCOMPARE(op.tagRequests(), work);

        if (!json) {
            QCOMPARE(run.lines(), (QStringList{Tag1 + " " + V1 + " verified", "15 000002 " + V2 + " verified",
                                               "15 000003 " + V3 + " verify-mismatch: reads back " + OldPage08,
                                               "15 000004 " + V3 + " verified", "15 000005 " + V4 + " verified",
                                               "15 000006 " + V5 + " verified"}));
            return;
        }
        // One object a record, as the file holds it.
        const QStringList lines = run.lines();
        QCOMPARE(lines.size(), all.size());
        const QStringList keys{"time", "manufacturer", "serial", "page", "value", "outcome", "status"};
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QJsonParseError error{};
            const QJsonObject o = QJsonDocument::fromJson(lines[i].toUtf8(), &error).object();
            QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(lines[i]));
            QCOMPARE(o.value("command").toString(), QStringLiteral("batch"));
            for (qsizetype k = 0; k < keys.size(); ++k)
                QCOMPARE(o.value(keys[k]).toVariant().toString(), all[i][k]); // the status as a number, or null
        }
    }

    // Five tags that each fail in a way of their own, then one that takes
    // the value: each try recorded with its outcome and status, the value
    // given to the next tag each time, and only the tag programmed counted.
    void shouldRecordEachFailedTryAndGiveItsValueToTheNextTag()
    {
        Rig rig;
        VirtualReader &reader = trayReader(rig, 6);
        for (int n : {1, 3, 4})
            reader.model().tag(n)->setIgnoresWrites(true);
        reader.model().tag(2)->setLocked(8, true);
        rig.writeIni();
        const QByteArray write = writeOf(V1);
        Operator op(reader, {1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 6},
                    {{.request = write, .what = What::Silent, .nth = 3},
                     {.request = write, .what = What::BadBlockCheck, .nth = 4},
                     {.request = write, .what = What::TagAway, .nth = 5}});
        const Run run = rig.run(batchArgs(rig, reader, {"--values", valuesFile(rig, {V1, V2}), "--count", "1"}));
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(outcomes(resultsPath(rig)),
                 (QStringList{"A1B2C3 " + V1 + " verify-mismatch 8", "000002 " + V1 + " refused 1",
                              "000003 " + V1 + " no-reply 3", "000004 " + V1 + " bad-reply 5",
                              "000005 " + V1 + " no-tag 4", "000006 " + V1 + " verified 0"}));
        const QString old = ": reads back " + OldPage08;
        const QStringList lines = run.lines();
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], Tag1 + " " + V1 + " verify-mismatch" + old);
        QCOMPARE(lines[1], "15 000002 " + V1 + " refused: " + tt::writeStatus::Locked.trimmed());
        QCOMPARE(lines[2], "15 000003 " + V1 + " no-reply" + old);
        QCOMPARE(lines[3], "15 000004 " + V1 + " bad-reply" + old);
        QCOMPARE(lines[4], "15 000005 " + V1 + " no-tag" + old);
        QCOMPARE(lines[5], "15 000006 " + V1 + " verified");
        // Every try read back but the refused one; nothing after the count.
        QList<QByteArray> work;
        for (int n = 1; n <= 6; ++n)
            work << write << (n == 2 ? QList<QByteArray>{} : QList<QByteArray>{ReadBack});
        QCOMPARE(op.tagRequests(), work);
        QCOMPARE(op.cycleReads(), 11);
        for (int n = 1; n <= 5; ++n)
            QCOMPARE(reader.model().tag(n)->pageText(8), OldPage08);
    }

    // Whether a try that did not end well leaves its value to the next tag,
    // holds it, or tries again.
    void shouldHoldOrGiveOnAValueAsItsTryEnds_data()
    {
        QTest::addColumn<TagRow>("row");
        QTest::newRow("the write's reply lost, the value read back")
            << TagRow{.script = {1, 0, 2, 0, 3},
                      .mishaps = {{.request = writeOf(V1), .what = What::Silent}},
                      .outcomes = {"A1B2C3 " + V1 + " verified 0", "000002 " + V2 + " verified 0"},
                      .writes = {V1, V2}};
        // Tag 1 may hold it: no other tag gets it, tag 3 gets none, and tag
        // 1 back in the field settles it.
        QTest::newRow("the read-back lost: the value held")
            << TagRow{.script = {1, 0, 2, 0, 3, 0, 1},
                      .mishaps = {{.request = ReadBack, .what = What::Silent}},
                      .outcomes = {"A1B2C3 " + V1 + " verify-unread 8", "000002 " + V2 + " verified 0",
                                   "A1B2C3 " + V1 + " verified 0"},
                      .writes = {V1, V2},
                      .says = texts::BatchNoValueFor.arg("15 000003"),
                      .lastLine = Tag1 + " " + V1 + " verified" + texts::BatchSettled};
        QTest::newRow("--retries 2: every try fails")
            << TagRow{.script = {1, 0, 2, 0, 3},
                      .options = {"--retries", "2"},
                      .ignoresWrites = true,
                      .outcomes = {"A1B2C3 " + V1 + " verify-mismatch 8", "000002 " + V1 + " verified 0",
                                   "000003 " + V2 + " verified 0"},
                      .writes = {V1, V1, V1, V1, V2}};
        QTest::newRow("--retries 2: the second try takes")
            << TagRow{.script = {1, 0, 2},
                      .mishaps = {{.request = writeOf(V1), .what = What::IgnoresWrite}},
                      .options = {"--retries", "2"},
                      .outcomes = {"A1B2C3 " + V1 + " verified 0", "000002 " + V2 + " verified 0"},
                      .writes = {V1, V1, V2}};
        QTest::newRow("--on-fail stop") << TagRow{.script = {1, 0, 2},
                                                  .options = {"--on-fail", "stop"},
                                                  .ignoresWrites = true,
                                                  .exitCode = exitcode::VerifyFailed,
                                                  .outcomes = {"A1B2C3 " + V1 + " verify-mismatch 8"},
                                                  .writes = {V1}};
    }
    void shouldHoldOrGiveOnAValueAsItsTryEnds()
    {
        QFETCH(TagRow, row);
        Rig rig;
        VirtualReader &reader = trayReader(rig, 3);
        reader.model().tag(1)->setIgnoresWrites(row.ignoresWrites);
        rig.writeIni();
        Operator op(reader, row.script, row.mishaps);
        const Run run =
            rig.run(batchArgs(rig, reader, QStringList{"--values", valuesFile(rig, {V1, V2})} + row.options));
        QCOMPARE(run.exitCode, row.exitCode);
        QCOMPARE(outcomes(resultsPath(rig)), row.outcomes);
        QList<QByteArray> writes;
        for (const QByteArray &frame : op.tagRequests()) {
            if (frame != ReadBack)
                writes << frame;
        }
        QList<QByteArray> expected;
        for (const QString &v : std::as_const(row.writes))
            expected << writeOf(v);
        QCOMPARE(writes, expected);
        if (!row.says.isEmpty())
            QVERIFY2(run.err.contains(errLine(row.says)), qPrintable(run.err));
        if (!row.lastLine.isEmpty())
            QCOMPARE(run.lines().last(), row.lastLine);
        // No value on two tags.
        QStringList onTags;
        for (int n = 1; n <= 3; ++n)
            onTags << reader.model().tag(n)->pageText(8);
        QVERIFY2(onTags.count(V1) <= 1 && onTags.count(V2) <= 1, qPrintable(onTags.join(QLatin1Char(' '))));
    }

    // A tag left on the reader is not programmed again; one programmed
    // before, laid down again, is told of and not written.
    void shouldTellOfAProgrammedTagLaidDownAgain_data()
    {
        QTest::addColumn<QByteArray>("earlier"); // the results file an earlier run left
        QTest::addColumn<QList<int>>("script");
        QTest::newRow("in the same run") << QByteArray() << QList<int>{1, 1, 1, 0, 1, 0, 2};
        QTest::newRow("by an earlier run") << OneRecord << QList<int>{1, 0, 2};
    }
    void shouldTellOfAProgrammedTagLaidDownAgain()
    {
        QFETCH(QByteArray, earlier);
        QFETCH(QList<int>, script);
        Rig rig;
        VirtualReader &reader = trayReader(rig, 2);
        rig.writeIni();
        if (!earlier.isEmpty())
            writeFile(resultsPath(rig), earlier);
        Operator op(reader, script);
        const Run run = rig.run(batchArgs(rig, reader, {"--values", valuesFile(rig, {V1, V2})}));
        QCOMPARE(run.exitCode, exitcode::Success);
        const QList<QStringList> all = records(resultsPath(rig));
        QStringList first; // the record that programmed tag 1
        for (const QStringList &r : all) {
            if (r.value(2) == QLatin1String("A1B2C3") && r.value(5) == QLatin1String("verified"))
                first = r;
        }
        const QString told = Tag1 + " was programmed with " + V1 + " at " + first.value(0);
        QStringList lines{Tag1 + " " + V1 + " verified", told, "15 000002 " + V2 + " verified"};
        if (!earlier.isEmpty())
            lines.removeFirst();
        QCOMPARE(run.lines(), lines);
        QList<QByteArray> work;
        for (const QString &v : lines.size() == 3 ? QStringList{V1, V2} : QStringList{V2})
            work << writeOf(v) << ReadBack;
        QCOMPARE(op.tagRequests(), work);
    }

    void shouldLockEachTagsPageAndReadItBackLocked()
    {
        Rig rig;
        VirtualReader &reader = trayReader(rig, 2);
        rig.writeIni();
        Operator op(reader, {1, 0, 2});
        const Run run = rig.run(batchArgs(rig, reader, {"--values", valuesFile(rig, {V1, V2}), "--lock", "--yes"}));
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(outcomes(resultsPath(rig)), (QStringList{"A1B2C3 " + V1 + " locked 0", "000002 " + V2 + " locked 0"}));
        QCOMPARE(run.lines(), (QStringList{Tag1 + " " + V1 + " locked", "15 000002 " + V2 + " locked"}));
        for (int n = 1; n <= 2; ++n)
            QVERIFY(reader.model().tag(n)->isLocked(8));
        const QByteArray lock = simtest::lockRequest(8);
        QCOMPARE(op.tagRequests(),
                 (QList<QByteArray>{writeOf(V1), ReadBack, lock, ReadBack, writeOf(V2), ReadBack, lock, ReadBack}));
    }

    // START+STEP counts as one number of the page's width; one step past
    // it ends the batch before that value is given.
    void shouldCountAcrossThePageUntilItsWidth_data()
    {
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("given");
        QTest::newRow("page 08, a carry into the next byte")
            << "08" << QStringList{"--counter", "00000000fe", "--count", "3"} << exitcode::Success
            << QStringList{"00000000FE", "00000000FF", "0000000100"};
        QTest::newRow("page 02, past FF")
            << "02" << QStringList{"--counter", "F0+7"} << exitcode::Usage << QStringList{"F0", "F7", "FE"};
    }
    void shouldCountAcrossThePageUntilItsWidth()
    {
        QFETCH(QString, page);
        QFETCH(QStringList, options);
        QFETCH(int, exitCode);
        QFETCH(QStringList, given);
        Rig rig;
        VirtualReader &reader = trayReader(rig, 4);
        rig.writeIni();
        Operator op(reader, {1, 0, 2, 0, 3, 0, 4});
        const Run run = rig.run(batchArgs(rig, reader, options, page));
        QCOMPARE(run.exitCode, exitCode);
        QStringList values;
        for (const QStringList &r : records(resultsPath(rig))) {
            if (r.value(5) == QLatin1String("verified"))
                values << r.value(4);
        }
        QCOMPARE(values, given);
        const int number = page.toInt();
        for (int n = 1; n <= 3; ++n)
            QCOMPARE(reader.model().tag(n)->pageText(number), given[n - 1]);
        QCOMPARE(op.cycleReads(), 5); // nothing waited for after the third tag
        if (exitCode == exitcode::Usage)
            QCOMPARE(run.err, errLine(QStringLiteral("the counter would run past FF")));
    }

    // Every file and option judged before the line is opened: the device
    // named is missing, so a batch that went so far would end in exit 6.
    void shouldRefuseWrongFilesBeforeTheLineIsOpened_data()
    {
        QTest::addColumn<FileRow>("row");
        using Make = FileRow::Make;
        const QStringList values{"--values", "VALUES"};
        QTest::newRow("a value line that is no value, named by its number")
            << FileRow{.options = values,
                       .values = "0123456789\r\n\r\n# next\r\n01234567\r\n",
                       .says = "line 4: '01234567' is no value for page 08 (10 hex digits)"};
        QTest::newRow("a values FIFO") << FileRow{
            .options = values, .values = "", .valuesAre = Make::Fifo, .says = "Not a regular file"};
        QTest::newRow("a values folder") << FileRow{
            .options = values, .values = "", .valuesAre = Make::Folder, .says = "Is a directory"};
        QTest::newRow("no values file") << FileRow{.options = values, .says = "No such file or directory"};
        QTest::newRow("--counter with a step of 0")
            << FileRow{.options = {"--counter", "0000000001+0"},
                       .says = "--counter: the step after '+' is a whole number, 1 or more"};
        QTest::newRow("--counter short of the page's width") << FileRow{
            .options = {"--counter", "12345"}, .says = "--counter: '12345' is no value for page 08 (10 hex digits)"};
        QTest::newRow("both --values and --counter")
            << FileRow{.options = {"--values", "VALUES", "--counter", "0000000001"},
                       .values = "0123456789\n",
                       .says = texts::BatchValuesOrCounter};
        QTest::newRow("no --results") << FileRow{.options = {"--values", "VALUES"},
                                                 .values = "0123456789\n",
                                                 .withResults = false,
                                                 .says = texts::BatchResults};
        QTest::newRow("--lock off a terminal without --yes") << FileRow{
            .options = {"--values", "VALUES", "--lock"}, .values = "0123456789\n", .says = texts::LockNeedsYes};
        QTest::newRow("results with another header")
            << FileRow{.options = values,
                       .values = "0123456789\n",
                       .results = "time,serial,value\n",
                       .says = "its first line is not " + QString::fromLatin1(ResultsHeader.trimmed())};
        QTest::newRow("results with a line that is no record")
            << FileRow{.options = values,
                       .values = "0123456789\n",
                       .results = OneRecord + "15,A1B2C3,08\n" + OneRecord.mid(ResultsHeader.size()),
                       .says = "line 4 is no record"};
        QTest::newRow("results, a FIFO") << FileRow{
            .options = values, .values = "0123456789\n", .resultsAre = Make::Fifo, .says = "Not a regular file"};
        QTest::newRow("results, a folder") << FileRow{
            .options = values, .values = "0123456789\n", .resultsAre = Make::Folder, .says = "Is a directory"};
        QTest::newRow("results held by another run") << FileRow{.options = values,
                                                                .values = "0123456789\n",
                                                                .results = OneRecord,
                                                                .resultsAre = Make::HeldByAnotherRun,
                                                                .says = "another run holds it"};
    }
    void shouldRefuseWrongFilesBeforeTheLineIsOpened()
    {
        QFETCH(FileRow, row);
        using Make = FileRow::Make;
        Rig rig;
        rig.writeIni();
        const QString values = rig.path(QStringLiteral("values.txt"));
        const QString results = resultsPath(rig);
        const auto make = [](const QString &path, const std::optional<QByteArray> &bytes, Make as) {
            if (as == Make::Fifo)
                QVERIFY(::mkfifo(QFile::encodeName(path).constData(), 0600) == 0);
            else if (as == Make::Folder)
                QVERIFY(QDir().mkdir(path));
            else if (bytes)
                writeFile(path, *bytes);
        };
        make(values, row.values, row.valuesAre);
        // An empty one at least: a run that opened it would give it its header.
        make(results, row.results, row.resultsAre);
        QFile held(results);
        if (row.resultsAre == Make::HeldByAnotherRun) {
            QVERIFY(held.open(QIODevice::ReadWrite));
            QVERIFY(::flock(held.handle(), LOCK_EX | LOCK_NB) == 0);
        }
        const QByteArray resultsBefore = fileBytes(results);
        QStringList args{"batch", "08", "--device", rig.path(QStringLiteral("no-reader")), "--settings", rig.iniPath()};
        if (row.withResults)
            args << "--results" << results;
        for (const QString &o : std::as_const(row.options))
            args << (o == QLatin1String("VALUES") ? values : o);
        QProcess p;
        rig.start(p, args);
        const Run run = Rig::finish(p, 10000); // a FIFO opened to be read would wait for ever
        QCOMPARE(run.exitCode, exitcode::Usage);
        QVERIFY2(run.err.contains(row.says), qPrintable(run.err));
        QCOMPARE(run.err.count(QLatin1Char('\n')), 1);
        QCOMPARE(fileBytes(results), resultsBefore); // no header added, nothing else
    }

    // A reader that stops answering, or a line that closes, while the
    // batch waits for a tag.
    void shouldEndWhenTheReaderGoesAway_data()
    {
        QTest::addColumn<bool>("unplugged");
        QTest::addColumn<QStringList>("options");
        QTest::newRow("silent, --no-reader-after 300") << false << QStringList{"--no-reader-after", "300"};
        QTest::newRow("the line closed, --no-reopen") << true << QStringList{"--no-reopen"};
    }
    void shouldEndWhenTheReaderGoesAway()
    {
        QFETCH(bool, unplugged);
        QFETCH(QStringList, options);
        Rig rig;
        VirtualReader &reader = trayReader(rig, 2);
        const QString link = reader.linkPath();
        rig.writeIni();
        Operator op(reader, {1, 0, 0});
        op.setOnRequest([&](const QByteArray &) {
            if (op.cycleReads() < 3)
                return;
            if (unplugged)
                reader.stop();
            else
                reader.setFault(Fault::Silent);
        });
        QProcess p;
        rig.start(p, batchArgs(rig, reader, QStringList{"--values", valuesFile(rig, {V1, V2})} + options));
        const Run run = Rig::finish(p, 20000); // far more than the batch waits, on however busy a machine
        QCOMPARE(run.exitCode, exitcode::NoReply);
        QCOMPARE(run.lines(), QStringList{Tag1 + " " + V1 + " verified"});
        QCOMPARE(run.err, errLine(unplugged ? texts::LineLostEnd.arg(link) : texts::BatchNoReader.arg(300)));
        QCOMPARE(outcomes(resultsPath(rig)), QStringList{"A1B2C3 " + V1 + " verified 0"});
    }

    // Ctrl+C, SIGTERM or SIGHUP: the tag under way is finished and
    // recorded, and then the program ends by that signal.
    void shouldFinishTheTagUnderWayThenEndByTheSignal_data()
    {
        QTest::addColumn<int>("signal");
        QTest::addColumn<QByteArray>("at"); // the request it comes with; none: the third continuous read
        QTest::newRow("SIGTERM as the write goes out") << SIGTERM << writeOf(V1);
        QTest::newRow("SIGINT as the read-back goes out") << SIGINT << ReadBack;
        QTest::newRow("SIGHUP while it waits for a tag") << SIGHUP << QByteArray();
    }
    void shouldFinishTheTagUnderWayThenEndByTheSignal()
    {
        QFETCH(int, signal);
        QFETCH(QByteArray, at);
        const bool underWay = !at.isEmpty();
        Rig rig;
        VirtualReader &reader = trayReader(rig, 2);
        rig.writeIni();
        QProcess p;
        Operator op(reader, {1, 0, 0});
        bool held = false; // the results file, by the run, as the signal came
        op.setOnRequest([&](const QByteArray &frame) {
            if (!(underWay ? frame == at : op.cycleReads() == 3))
                return;
            QFile file(resultsPath(rig));
            held = file.open(QIODevice::ReadOnly) && ::flock(file.handle(), LOCK_EX | LOCK_NB) != 0;
            ::kill(pid_t(p.processId()), signal);
        });
        rig.start(p, batchArgs(rig, reader, {"--values", valuesFile(rig, {V1, V2})}));
        const Run run = Rig::finish(p);
        QVERIFY(held);
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(p.exitCode(), signal);
        QCOMPARE(outcomes(resultsPath(rig)), QStringList{"A1B2C3 " + V1 + " verified 0"});
        QCOMPARE(run.lines(), QStringList{Tag1 + " " + V1 + " verified"});
        QCOMPARE(reader.model().tag(1)->pageText(8), V1);
        // Nothing sent after the tag, or after the cycle the signal came in.
        QCOMPARE(reader.requests().last(), underWay ? ReadBack : CycleRead);
        QCOMPARE(op.cycleReads(), underWay ? 1 : 3);
    }
};

QTEST_GUILESS_MAIN(TestBatch)
#include "tst_cli_batch.moc"
