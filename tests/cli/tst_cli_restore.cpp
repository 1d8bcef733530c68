/*
 * Runs tavo-cli restore as a process against a virtual reader and compares what it prints, how it
 * exits, which requests reach the reader and what the tag holds afterwards. Tag contents and image
 * files are both made from Pages maps, and where a row calls for it a Trigger or a signal goes off
 * at a particular request. The recorded frames are turned into short texts by described(), and the
 * expected requests and report lines are built from WriteOrder and ReportOrder. Triggers have to
 * be armed before the program starts, since they count requests from the first.
 */
#include "cli/clitexts.h"
#include "link/linktexts.h"
#include "tests/cli/clirun.h"
#include "transponder/tagtexts.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <csignal>
#include <functional>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace clitest;
using tavo::sim::TagModel;
namespace exitcode = tavo::cli::exitcode;
namespace texts = tavo::cli::texts;
namespace tt = tavo::transponder;

namespace {
// A request as it reached the reader, told apart by its address byte (the
// page times four plus the mode: 0 and 3 read, 1 write, 2 lock): "read 08",
// "read 08 with 3C" (the request that carries the password), "write 01",
// "lock 11", "version".
QString described(const QByteArray &frame)
{
    if (frame == QByteArray::fromHex("01010302"))
        return QStringLiteral("version");
    // Guards the reads of bytes 1 and 2, and in the shortest layout also the address at 6 and the
    // byte after it at 7.
    if (frame.size() < 8)
        return QStringLiteral("other ") + QString::fromLatin1(frame.toHex());
    const quint8 length = quint8(frame.at(1));
    const quint8 kind = quint8(frame.at(2));
    // Where the address byte stands depends on the kind of frame; -1 marks a kind not handled
    // here. For 0xC8 it is at 14, so the frame must have at least 16 bytes to pass the next check,
    // as the byte after the address is read further down.
    const int at = kind == 0xC8 ? 14 : kind == 0xE8 ? 15 : kind == 0x68 ? 6 : -1;
    if (at < 0 || frame.size() <= at + 1)
        return QStringLiteral("other ") + QString::fromLatin1(frame.toHex());
    const quint8 address = quint8(frame.at(at));
    // The low two bits are the mode and the rest is the page: 0x25 is 37, mode 1 and page 9, so it
    // gives "write 09". Pages are padded to two digits to match the keys of Pages.
    const int mode = address & 3;
    const QString verb = mode == 1   ? QStringLiteral("write")
                         : mode == 2 ? QStringLiteral("lock")
                                     : QStringLiteral("read");
    const QString request = QStringLiteral("%1 %2").arg(verb).arg(address >> 2, 2, 10, QLatin1Char('0'));
    // The byte after the address is taken for a password only at these lengths for the kind. The
    // tests can thus tell a request to a guarded page from one to an unguarded page, such as
    // "write 02 with 3C" from "write 11".
    const bool withPassword = (kind == 0xC8 && length == 0x10) ||
                              (kind == 0xE8 && (length == 0x12 || length == 0x16)) || (kind == 0x68 && length == 0x08);
    if (!withPassword)
        return request;
    return request + QStringLiteral(" with ") + QString::fromLatin1(frame.mid(at + 1, 1).toHex().toUpper());
}

QStringList described(const QList<QByteArray> &frames)
{
    QStringList requests;
    for (const QByteArray &frame : frames)
        requests << described(frame);
    return requests;
}

// The pages written, in the order their writes reached the reader.
QStringList pagesWritten(const QStringList &requests)
{
    // "write " is six characters long, so mid(6, 2) takes the page: "write 10 with 3C" gives "10".
    // A write the tag ignored or refused is listed too, as its request was sent.
    QStringList pages;
    for (const QString &r : requests) {
        if (r.startsWith(QLatin1String("write ")))
            pages << r.mid(6, 2);
    }
    return pages;
}

QStringList locksSent(const QStringList &requests) { return requests.filter(QRegularExpression("^lock ")); }

// A page's data as hex text, and its lock. The defaulted comparison covers both, so two Pages maps
// are equal only when the locks agree as well as the data.
struct Page {
    QString data;
    bool locked = false;
    friend bool operator==(const Page &, const Page &) = default;
};
using Pages = QMap<QString, Page>;

// The pages restore writes, in its order: the password last.
const QStringList WriteOrder{"02", "08", "09", "10", "11", "12", "01"};
// Every page in the order the report names them.
const QStringList ReportOrder = QStringList{"03"} + WriteOrder;

// The tag an image is taken of: every page other than a blank tag's, the
// password 7E (which no page's data holds, so that a text that showed it
// would be seen), page 09 locked.
const Pages Source{{"01", {"7E"}},
                   {"02", {"C4"}},
                   {"03", {"15A1B2C3", true}},
                   {"08", {"8584838281"}},
                   {"09", {"9594939291", true}},
                   {"10", {"A5A4A3A2A1"}},
                   {"11", {"B5B4B3B2B1"}},
                   {"12", {"D5D4D3D2D1"}}};
// A blank tag's pages but page 03, as the reader starts.
const Pages Blank{{"01", {"FF"}},         {"02", {"5A"}},         {"08", {"0811223344"}}, {"09", {"0922334455"}},
                  {"10", {"1033445566"}}, {"11", {"1144556677"}}, {"12", {"1255667788"}}};

// Writes the pages straight into the model, with no request on the line. Pages that are not in the
// map keep what they hold, so an empty map leaves the tag as it started.
void setTag(TagModel &tag, const Pages &pages)
{
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        tag.setPageText(it.key().toInt(), it->data);
        tag.setLocked(it.key().toInt(), it->locked);
    }
}

// Copies the eight pages out of the model, so the result stays put while the tag changes. A copy
// from before a run compared with one from after shows whether anything was written or locked.
Pages pagesOf(const TagModel &tag)
{
    Pages pages;
    for (const QString &page : ReportOrder)
        pages.insert(page, {tag.pageText(page.toInt()), tag.isLocked(page.toInt())});
    return pages;
}

// An image file as dump writes it, made here.
QJsonObject imageOf(const Pages &pages)
{
    QJsonObject members;
    for (auto it = pages.begin(); it != pages.end(); ++it)
        members.insert(it.key(), QJsonObject{{"data", it->data}, {"locked", it->locked}});
    // The identity is fixed at 15 A1B2C3, in agreement with page 03 of Source. An image made from
    // other pages keeps it, so a changed page 03 contradicts it.
    return {{"format", "tavo-tag-image"},
            {"version", 1},
            {"taken", "2027-01-03T09:30:00.123Z"},
            {"reader", "1.4"},
            {"tag", QJsonObject{{"manufacturer", "15"}, {"serial", "A1B2C3"}}},
            {"pages", members}};
}

// Replaces what the path holds. A failure or a short write ends the test program at once, instead
// of letting a test go on with a damaged file.
void writeFile(const QString &path, const QByteArray &text)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
}

// The empty second argument is the place for a remark on the write's own reply, such as a lost
// reply.
QString writtenLine(const QString &page) { return texts::RestoreWritten.arg(page, QString()); }

// The report's lines: every line after the plan.
QStringList reportLines(const Run &run)
{
    QStringList lines = run.lines();
    lines.removeIf([](const QString &l) { return l.startsWith(texts::RestorePlan); });
    return lines;
}

// What happens on the line while a restore runs, at the nth request of a
// kind ("write 10 with 3C"), from then on or for that request alone.
enum class Event { None, IgnoreWrites, IgnoreThisWrite, Silent, SilentOnce, TakeTag, LockPage10 };

// The text in at is compared with the whole result of described(), password part included. Left
// empty it matches no request, as described() never gives an empty text, so a default Trigger does
// nothing. nth counts from 1.
struct Trigger {
    QString at;
    int nth = 1;
    Event event = Event::None;
};

// Makes the trigger's event happen on the reader, before it answers the request.
void arm(VirtualReader &reader, const Trigger &t)
{
    // The count and the undo step are shared pointers because the lambda is called after arm() has
    // returned; the trigger is captured by value for the same reason.
    auto seen = std::make_shared<int>(0);
    auto undo = std::make_shared<std::function<void()>>();
    QObject::connect(&reader, &VirtualReader::requestReceived, &reader, [&reader, t, seen, undo](const QByteArray &f) {
        // Runs at the first request after the event, before that one is matched. An event meant
        // for one write is therefore over when the page's read-back comes.
        if (*undo) {
            (*undo)();
            *undo = nullptr;
        }
        // The count goes up only for matching requests, since || stops at the first true part. It
        // equals nth just once, so the event happens a single time.
        if (described(f) != t.at || ++*seen != t.nth)
            return;
        switch (t.event) {
        case Event::None: break;
        case Event::IgnoreWrites: reader.model().setIgnoresWrites(true); break;
        case Event::IgnoreThisWrite:
            reader.model().setIgnoresWrites(true);
            *undo = [&reader] { reader.model().setIgnoresWrites(false); };
            break;
        case Event::Silent: reader.setFault(Fault::Silent); break;
        case Event::SilentOnce:
            reader.setFault(Fault::Silent);
            *undo = [&reader] { reader.setFault(Fault::None); };
            break;
        case Event::TakeTag: reader.model().takeTag(); break;
        case Event::LockPage10: reader.model().setLocked(10, true); break;
        }
    });
}

// A restore of the Source image onto tag 1 with its password 3C, and how
// it ends: the report's line for each page (a page not named reads back as
// the image), the exit status, the pages written.
struct FaultRow {
    Trigger trigger;
    int exitCode = 0;
    QMap<QString, QString> report;
    QStringList writes;
    bool imagePassword = true; // the image holds page 01
    QString unread;            // the page whose read for the plan failed: nothing printed but why
    bool json = false;         // run again with --json
};

// A signal at a request of a restore like the one above.
struct SignalRow {
    // Only at and nth are used here: the test sends the signal itself and does not call arm().
    Trigger at;
    int signal = SIGTERM;
    QStringList after; // the requests sent after the one the signal came at
    QStringList notDone;
    QStringList args;
    QStringList locks; // the report's lines of the locks
};

// The pages of tag 1 before a restore, what it is run with, and how it ends.
struct LockRow {
    Pages tag;
    QStringList args;
    Trigger trigger;
    QByteArray answer; // typed on the terminal that is standard input; none: not a terminal
    int exitCode = 0;
    QStringList locks;      // the lock requests, in order, each read back
    QStringList lockReport; // the report's last lines
    QStringList writes;     // the pages written
    QString reason;         // on standard error, when refused
};

// An image file that is none, and what restore says of it.
struct FileRow {
    // Called with a path where nothing exists yet; it may make a file, a folder, a FIFO or a link
    // there, or nothing.
    std::function<void(const QString &path)> make;
    QString reason;
};
} // namespace
// These stand at global scope because the macro specializes a Qt template, while the row types
// themselves are in the unnamed namespace.
Q_DECLARE_METATYPE(FaultRow)
Q_DECLARE_METATYPE(SignalRow)
Q_DECLARE_METATYPE(LockRow)
Q_DECLARE_METATYPE(FileRow)

// tavo-cli restore against a virtual reader, from the image file to the
// pages the tag holds after: the plan, the order of the requests on the
// line, the report and the exit status, when the tag keeps what it is
// written and when it does not, when the reader goes away, on a signal.
class TestRestore : public QObject {
    Q_OBJECT

    static QStringList line(const Rig &rig, const VirtualReader &reader)
    {
        return {"--device", reader.linkPath(), "--settings", rig.iniPath()};
    }

    // Tag 1 as the reader starts but for its password 3C, and the Source
    // image (taken of another tag of the same identity) in a file.
    static QString prepare(Rig &rig, VirtualReader &reader, const Pages &tag = {})
    {
        // 3C differs from the image's 7E, so a request's text shows which password it went out
        // with: 3C until the new one is written, 7E after.
        reader.model().setPassword(0x3C);
        setTag(*reader.model().tag(1), tag);
        rig.writeIni();
        const QString image = rig.path("image.json");
        writeFile(image, QJsonDocument(imageOf(Source)).toJson());
        return image;
    }

private slots:
    // The road the image takes from one tag to another, and back out as a
    // second image that differs from the first only where the tags may.
    void shouldRestoreAnImageOfAnotherTagOnlyWhenToldTo()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        setTag(*reader.model().tag(1), Source);
        const QString file = rig.path("image.json");
        const Run dumped =
            rig.run(QStringList{"dump", "--with-password", "--password", "7E", "--output", file} + line(rig, reader));
        QVERIFY2(dumped.exitCode == exitcode::Success, qPrintable(dumped.err));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject first = QJsonDocument::fromJson(f.readAll()).object();
        QVERIFY(reader.model().layTag(reader.model().addBlankTag()));
        // A reference into the model, so it shows the tag as it changes; before is a copy and does
        // not.
        const TagModel &blank = *reader.model().tag(reader.model().currentTag());
        QCOMPARE(blank.identityText(), QStringLiteral("15 000002"));
        const Pages before = pagesOf(blank);

        reader.clearRequests();
        const Run refused = rig.run(QStringList{"restore", file} + line(rig, reader));
        QCOMPARE(refused.exitCode, exitcode::Usage);
        QVERIFY2(refused.err.contains("15 A1B2C3") && refused.err.contains("15 000002"), qPrintable(refused.err));
        // The identity settles it: page 03 is read first, and after a mismatch nothing else is
        // sent.
        QCOMPARE(described(reader.requests()), QStringList{"read 03"});
        QVERIFY2(refused.out.isEmpty(), qPrintable(refused.out));
        QVERIFY(pagesOf(blank) == before);

        reader.clearRequests();
        const Run run = rig.run(QStringList{"restore", file, "--other-tag"} + line(rig, reader));
        QVERIFY2(run.exitCode == exitcode::Success, qPrintable(run.out + run.err));
        // The plan's reads with the tag's own (no) password, each page
        // written and read back at once, the password last and read back
        // with itself.
        QStringList expected{"read 03"};
        // Seven reads here and seven writes with their read-backs below make 22 requests, counting
        // the read of page 03.
        for (const QString &page : WriteOrder)
            expected << "read " + page;
        // Only the last read-back carries a password, since the tag has 7E only from that write
        // on. Had the password gone first, the later requests would have had to carry it and this
        // list would not match.
        for (const QString &page : WriteOrder)
            expected << "write " + page << (page == "01" ? "read 01 with 7E" : "read " + page);
        QCOMPARE(described(reader.requests()), expected);
        QStringList lines{texts::RestorePlan + texts::RestoreIdentity.arg("03")};
        // For an ordinary page the plan shows the new data and then the old, such as 8584838281
        // and 0811223344 for page 08. For page 01 it names the page but gives neither value.
        for (const QString &page : WriteOrder)
            lines << texts::RestorePlan + (page == "01"
                                               ? texts::RestorePasswordToWrite.arg(page)
                                               : texts::RestoreToWrite.arg(page, Source[page].data, Blank[page].data));
        lines << "03 the tag's identity: not written";
        for (const QString &page : WriteOrder)
            lines << page + " written, reads back as the image";
        QCOMPARE(run.lines(), lines);

        const Run again = rig.run(QStringList{"dump", "--with-password", "--password", "7E"} + line(rig, reader));
        QVERIFY2(again.exitCode == exitcode::Success, qPrintable(again.err));
        const QJsonObject second = QJsonDocument::fromJson(again.out.toUtf8()).object();
        // The new tag keeps its identity, and nothing was locked on it.
        QJsonObject expectedPages = first.value("pages").toObject();
        // The new tag's manufacturer 15 and serial 000002 joined: restore leaves page 03 alone, so
        // the second image differs from the first here.
        expectedPages["03"] = QJsonObject{{"data", "15000002"}, {"locked", true}};
        // The image has page 09 locked, but without --apply-locks only its data is carried over.
        expectedPages["09"] = QJsonObject{{"data", Source["09"].data}, {"locked", false}};
        QCOMPARE(second.value("pages").toObject(), expectedPages);
        QCOMPARE(second.value("tag").toObject(), (QJsonObject{{"manufacturer", "15"}, {"serial", "000002"}}));
        QCOMPARE(second.value("reader"), first.value("reader"));
        QCOMPARE(reader.model().tag(1)->pageText(9), Source["09"].data); // the image's own tag, untouched
    }

    void shouldNameThePageThatFailedAndWriteNothingAfterTheTagWentAway_data()
    {
        QTest::addColumn<FaultRow>("row");
        const QStringList all = WriteOrder;
        // The first six of seven entries: 01 stands last in WriteOrder, so cutting the end leaves
        // off the password.
        const QStringList allButPassword = all.mid(0, 6);
        const auto mismatch = [](const QString &page, const QString &read, const QString &wanted) {
            return texts::RestoreMismatch.arg(page, QString(), read, wanted);
        };
        const auto gone = [](const QString &page) { return texts::RestoreNotDone.arg(page, texts::RestoreGone); };
        const QString withheld = texts::RestoreNotDone.arg("01", texts::RestorePasswordWithheld);
        const QString noReply = texts::RestoreReplyLost.arg("no-reply");
        const QString noTag = texts::RestoreReplyLost.arg("no-tag");
        // Why a read-back gave nothing, each failure as itself.
        const QString silence = texts::ReadBackNoReply;
        const QString absent = texts::ReadBackNoTag;

        QTest::newRow("every page as the image") << FaultRow{.exitCode = exitcode::Success, .writes = all};
        // Writes are lost from the first one on, yet the tag still answers, so restore goes
        // through the remaining pages and reports each. The password is then held back, and the
        // tag keeps its old one along with its old contents.
        QTest::newRow("a tag that keeps its old contents")
            << FaultRow{.trigger = {.at = "write 02 with 3C", .event = Event::IgnoreWrites},
                        .exitCode = exitcode::VerifyFailed,
                        .report = {{"02", mismatch("02", "5A", "C4")},
                                   {"08", mismatch("08", "0811223344", "8584838281")},
                                   {"09", mismatch("09", "0922334455", "9594939291")},
                                   {"10", mismatch("10", "1033445566", "A5A4A3A2A1")},
                                   {"11", mismatch("11", "1144556677", "B5B4B3B2B1")},
                                   {"12", mismatch("12", "1255667788", "D5D4D3D2D1")},
                                   {"01", withheld}},
                        .writes = allButPassword,
                        .json = true};
        // The event is undone at page 10's read-back, so 11 and 12 are written and hold. The one
        // failure is still enough to withhold the password. The line is spelled out here, which
        // pins its wording too.
        QTest::newRow("one page that keeps its old contents")
            << FaultRow{.trigger = {.at = "write 10 with 3C", .event = Event::IgnoreThisWrite},
                        .exitCode = exitcode::VerifyFailed,
                        .report = {{"10", "10 verify failed: reads back 1033445566, not A5A4A3A2A1"}, {"01", withheld}},
                        .writes = allButPassword};
        // The other pages have held, so the password is written. Its mismatch is reported with
        // both values hidden.
        QTest::newRow("a password the tag does not keep")
            << FaultRow{.trigger = {.at = "write 01 with 3C", .event = Event::IgnoreThisWrite},
                        .exitCode = exitcode::VerifyFailed,
                        .report = {{"01", mismatch("01", texts::PasswordHidden, texts::PasswordHidden)}},
                        .writes = all};
        // Both the write's reply and the read-back are missing, so the line for page 10 gives two
        // causes. The pages after it are not tried: the writes end at 10.
        QTest::newRow("the reader silent from a write on")
            << FaultRow{.trigger = {.at = "write 10 with 3C", .event = Event::Silent},
                        .exitCode = exitcode::VerifyFailed,
                        .report = {{"10", texts::RestoreUnread.arg("10", noReply, silence)},
                                   {"11", gone("11")},
                                   {"12", gone("12")},
                                   {"01", gone("01")}},
                        .writes = {"02", "08", "09", "10"}};
        // The trigger has no password part because page 11 is written without one. Losing the tag
        // stops the restore just as losing the reader does, but with causes of its own.
        QTest::newRow("the tag taken out of the field at a write") << FaultRow{
            .trigger = {.at = "write 11", .event = Event::TakeTag},
            .exitCode = exitcode::VerifyFailed,
            .report = {{"11", texts::RestoreUnread.arg("11", noTag, absent)}, {"12", gone("12")}, {"01", gone("01")}},
            .writes = {"02", "08", "09", "10", "11"},
            .json = true};
        // The first "read 09 with 3C" belongs to the plan, so the second is the read-back. The
        // write itself had its reply, hence the empty remark; only the read-back has a cause.
        QTest::newRow("the tag taken out of the field at a read-back")
            << FaultRow{.trigger = {.at = "read 09 with 3C", .nth = 2, .event = Event::TakeTag},
                        .exitCode = exitcode::VerifyFailed,
                        .report = {{"09", texts::RestoreUnread.arg("09", QString(), absent)},
                                   {"10", gone("10")},
                                   {"11", gone("11")},
                                   {"12", gone("12")},
                                   {"01", gone("01")}},
                        .writes = {"02", "08", "09"}};
        // Whether the tag took the password only a read-back could tell; as that is lost too, the
        // line says unread and not mismatch.
        QTest::newRow("the password's reply lost")
            << FaultRow{.trigger = {.at = "write 01 with 3C", .event = Event::Silent},
                        .exitCode = exitcode::VerifyFailed,
                        .report = {{"01", texts::RestoreUnread.arg("01", noReply, silence)}},
                        .writes = all};
        // The model takes the write and only its reply is held back. The reader answers again from
        // the read-back on, which finds the image's data, so the page counts as written, with a
        // remark, and the run succeeds.
        QTest::newRow("a write's reply lost, the write taken")
            << FaultRow{.trigger = {.at = "write 10 with 3C", .event = Event::SilentOnce},
                        .exitCode = exitcode::Success,
                        .report = {{"10", texts::RestoreWritten.arg("10", noReply)}},
                        .writes = all};
        // With no page 01 in the image there is nothing to withhold: the report has no line for
        // it, and six writes are a full restore.
        QTest::newRow("an image without the password")
            << FaultRow{.exitCode = exitcode::Success, .writes = all.mid(0, 6), .imagePassword = false, .json = true};
        // The plan reads 03, 02 and 08 before this, so the silence falls on its fourth read. No
        // write has been sent yet, so writes is empty and the exit status is that of a missing
        // reply, not of a failed verify.
        QTest::newRow("the reader silent while the plan is read")
            << FaultRow{.trigger = {.at = "read 09 with 3C", .event = Event::Silent},
                        .exitCode = exitcode::NoReply,
                        .unread = "09",
                        .json = true};
        // Page 10 is unlocked when the plan reads it and locked at the first write, so the refusal
        // comes only when its own write is sent. The pages after it are written all the same, and
        // the password is withheld as after a mismatch.
        QTest::newRow("a page locked after the plan") << FaultRow{
            .trigger = {.at = "write 02 with 3C", .event = Event::LockPage10},
            .exitCode = exitcode::TagRefused,
            .report = {{"10", texts::RestoreRefused.arg("10", tt::writeStatus::Locked.trimmed())}, {"01", withheld}},
            .writes = allButPassword,
            .json = true};
    }
    void shouldNameThePageThatFailedAndWriteNothingAfterTheTagWentAway()
    {
        QFETCH(FaultRow, row);
        QStringList pages = ReportOrder;
        if (!row.imagePassword)
            pages.removeOne("01");
        QStringList report;
        // A page the row does not name gets the ordinary line: the identity line for 03, the
        // written line for the others.
        for (const QString &page : pages)
            report << row.report.value(page, page == "03" ? texts::RestoreIdentity.arg(page) : writtenLine(page));
        // Text output for every row, then --json for those that ask for it. Rig and reader are
        // made anew each time, because the first run has changed the tag and used up the trigger.
        for (const bool json : {false, true}) {
            if (json && !row.json)
                break;
            Rig rig;
            VirtualReader &reader = rig.addReader();
            const QString file = prepare(rig, reader);
            if (!row.imagePassword) {
                Pages image = Source;
                image.remove("01");
                writeFile(file, QJsonDocument(imageOf(image)).toJson());
            }
            arm(reader, row.trigger);
            QStringList args = QStringList{"restore", file, "--password", "3C"} + line(rig, reader);
            if (json)
                args << "--json";
            const Run run = rig.run(args);
            QVERIFY2(run.exitCode == row.exitCode, qPrintable(run.out + run.err));
            QCOMPARE(pagesWritten(described(reader.requests())), row.writes);
            // The password is never shown, neither the tag's nor the image's.
            QVERIFY2(!run.out.contains("7E") && !run.out.contains("3C"), qPrintable(run.out));
            // When the plan could not be read there is no report to compare, only the page and the
            // cause on standard error. Standard output stays empty for text, whereas --json still
            // prints its one object.
            if (!row.unread.isEmpty()) {
                QVERIFY2(run.err.contains(texts::PageUnread.arg(row.unread, texts::ReadBackNoReply)),
                         qPrintable(run.err));
                QVERIFY2(json || run.out.isEmpty(), qPrintable(run.out));
            } else if (!json) {
                QCOMPARE(reportLines(run), report);
            }
            if (!json)
                continue;
            QCOMPARE(run.lines().size(), 1);
            const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
            QCOMPARE(o.value("command").toString(), QStringLiteral("restore"));
            QCOMPARE(o.value("exitCode").toInt(), row.exitCode);
            if (!row.unread.isEmpty())
                continue;
            const QJsonObject members = o.value("pages").toObject();
            // QJsonObject gives its keys sorted, 01 first, while the report begins with 03. A
            // sorted copy is compared, so that pages keeps the order in which the loop below pairs
            // it with report.
            QStringList keys = pages;
            keys.sort();
            QCOMPARE(members.keys(), keys);
            for (qsizetype i = 0; i < pages.size(); ++i)
                QCOMPARE(members.value(pages.at(i)).toObject().value("report").toString(), report.at(i));
        }
    }

    // A signal ends the restore after the page under way, its write and
    // its read-back both; the report then names the pages not done.
    void shouldFinishThePageUnderWayThenEndByTheSignal_data()
    {
        QTest::addColumn<SignalRow>("row");
        // The write of page 10 is under way, so its read-back is the one request still to come;
        // 11, 12 and 01 are named as not done.
        QTest::newRow("SIGINT at a write") << SignalRow{.at = {.at = "write 10 with 3C"},
                                                        .signal = SIGINT,
                                                        .after = {"read 10 with 3C"},
                                                        .notDone = {"11", "12", "01"}};
        // The second read of page 10 is its read-back, which completes the page, so after stays
        // empty. The signal is the default, SIGTERM.
        QTest::newRow("SIGTERM at a read-back")
            << SignalRow{.at = {.at = "read 10 with 3C", .nth = 2}, .notDone = {"11", "12", "01"}};
        // Every page gets done here, for the signal comes at the last one; the process must end by
        // it nonetheless.
        QTest::newRow("SIGHUP at the password's write")
            << SignalRow{.at = {.at = "write 01 with 3C"}, .signal = SIGHUP, .after = {"read 01 with 7E"}};
        QTest::newRow("SIGTERM at a write, --json") << SignalRow{.at = {.at = "write 08 with 3C"},
                                                                 .after = {"read 08 with 3C"},
                                                                 .notDone = {"09", "10", "11", "12", "01"},
                                                                 .args = {"--json"}};
        // The image's lock of page 09 was due once every write had been read back.
        QTest::newRow("SIGTERM at the password's write, --apply-locks --yes")
            << SignalRow{.at = {.at = "write 01 with 3C"},
                         .after = {"read 01 with 7E"},
                         .args = {"--apply-locks", "--yes"},
                         .locks = {texts::RestoreNotDone.arg("09", texts::RestoreSignal)}};
        // Page 09 is the only page the image has locked and restore may lock. Its lock counts as a
        // page under way: it is read back and reported before the process ends.
        QTest::newRow("SIGINT at the lock, --apply-locks --yes --json")
            << SignalRow{.at = {.at = "lock 09 with 7E"},
                         .signal = SIGINT,
                         .after = {"read 09 with 7E"},
                         .args = {"--apply-locks", "--yes", "--json"},
                         .locks = {texts::RestoreLockedNow.arg("09")}};
        // Nothing is written once the plan's reads are over.
        QTest::newRow("SIGINT while the plan is read")
            << SignalRow{.at = {.at = "read 09 with 3C"}, .signal = SIGINT, .notDone = WriteOrder};
    }
    void shouldFinishThePageUnderWayThenEndByTheSignal()
    {
        QFETCH(SignalRow, row);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        const QString file = prepare(rig, reader);
        QProcess p;
        qsizetype signalledAt = -1;
        int seen = 0;
        connect(&reader, &VirtualReader::requestReceived, this, [&](const QByteArray &f) {
            // The state is checked because processId() is 0 once the process is gone, and kill()
            // with 0 would signal the test's own process group.
            if (described(f) == row.at.at && ++seen == row.at.nth && p.state() == QProcess::Running) {
                // The request the signal comes at is already in the list, so this count is where
                // the later ones begin. For "write 10 with 3C" it is 15: eight reads for the plan,
                // six requests for pages 02, 08 and 09, and the write itself. mid(15) then starts
                // at its read-back.
                signalledAt = reader.requests().size();
                ::kill(pid_t(p.processId()), row.signal);
            }
        });
        rig.start(p, QStringList{"restore", file, "--password", "3C"} + row.args + line(rig, reader));
        const Run run = Rig::finish(p);
        // Qt reports CrashExit for a process ended by a signal and gives the signal's number as
        // the exit code. A program that caught the signal and returned a status of its own would
        // fail here.
        QCOMPARE(p.exitStatus(), QProcess::CrashExit);
        QCOMPARE(p.exitCode(), row.signal);
        // Shows that the request came and the signal was sent; otherwise the checks below would be
        // about an undisturbed run.
        QVERIFY(signalledAt > 0);
        const QStringList requests = described(reader.requests());
        // Only the row with the signal during the plan has all of WriteOrder not done. How many of
        // the plan's reads still follow is left open there, so only the absence of writes is
        // checked.
        if (row.notDone == WriteOrder)
            QVERIFY2(pagesWritten(requests).isEmpty(), qPrintable(requests.join(", ")));
        else
            QCOMPARE(requests.mid(signalledAt), row.after);
        QStringList report{texts::RestoreIdentity.arg("03")};
        for (const QString &page : WriteOrder)
            report << (row.notDone.contains(page) ? texts::RestoreNotDone.arg(page, texts::RestoreSignal)
                                                  : writtenLine(page));
        if (!row.args.contains("--json")) {
            QCOMPARE(reportLines(run), report + row.locks);
            return;
        }
        QCOMPARE(run.lines().size(), 1);
        const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
        const QJsonObject pages = o.value("pages").toObject();
        for (qsizetype i = 0; i < ReportOrder.size(); ++i) {
            const QJsonObject page = pages.value(ReportOrder.at(i)).toObject();
            QCOMPARE(page.value("report").toString(), report.at(i));
            QCOMPARE(page.value("outcome").toString(), row.notDone.contains(ReportOrder.at(i))
                                                           ? QStringLiteral("not-done")
                                                       : i == 0 ? QStringLiteral("identity")
                                                                : QStringLiteral("verified"));
        }
        // Without a locks member toObject() gives an empty object, so rows without locks compare
        // two empty lists.
        QStringList locks;
        for (const QJsonValue &lock : o.value("locks").toObject())
            locks << lock.toObject().value("report").toString();
        QCOMPARE(locks, row.locks);
    }

    // The plan as it would be carried out, and nothing but reads on the line.
    void shouldSendOnlyReadsOnADryRun_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::newRow("--dry-run") << QStringList{"--dry-run"};
        // There is no --yes and no terminal to ask on, which a real run refuses; a dry run sends
        // no lock and goes ahead.
        QTest::newRow("--dry-run --apply-locks, off a terminal") << QStringList{"--dry-run", "--apply-locks"};
        QTest::newRow("--dry-run --json") << QStringList{"--dry-run", "--json"};
    }
    void shouldSendOnlyReadsOnADryRun()
    {
        QFETCH(QStringList, args);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        // Each page set here gives the plan another case: 08 already holds the image's data, 11 is
        // locked with other data, 12 is locked with the same data. The rest, apart from the
        // identity, are unlocked and differ from the image, so they are to be written.
        const QString file = prepare(
            rig, reader, {{"08", Source["08"]}, {"11", {"1144556677", true}}, {"12", {Source["12"].data, true}}});
        const Pages before = pagesOf(*reader.model().tag(1));
        const Run run = rig.run(QStringList{"restore", file, "--password", "3C"} + args + line(rig, reader));
        QVERIFY2(run.exitCode == exitcode::Success, qPrintable(run.out + run.err));
        const QStringList requests = described(reader.requests());
        // One read a page, eight in all: with nothing written there are no read-backs.
        QCOMPARE(requests.size(), ReportOrder.size());
        QCOMPARE(requests.filter(QRegularExpression("^read ")), requests);
        QVERIFY(pagesOf(*reader.model().tag(1)) == before);
        QCOMPARE(reader.model().password(), quint8(0x3C));
        const QStringList plan{
            texts::RestoreIdentity.arg("03"),
            texts::RestoreToWrite.arg("02", "C4", "5A"),
            texts::RestoreAlready.arg("08"),
            texts::RestoreToWrite.arg("09", "9594939291", "0922334455"),
            texts::RestoreToWrite.arg("10", "A5A4A3A2A1", "1033445566"),
            "11 locked on the tag: not written (it holds 1144556677, not B5B4B3B2B1)",
            texts::RestoreLockedSame.arg("12"),
            texts::RestorePasswordToWrite.arg("01"),
        };
        if (!args.contains("--json")) {
            QStringList lines;
            for (const QString &l : plan)
                lines << texts::RestorePlan + l;
            QCOMPARE(run.lines(), lines);
            return;
        }
        QCOMPARE(run.lines().size(), 1);
        const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QCOMPARE(o.value("dryRun").toBool(), true);
        // Parallel to plan, one word a page. Pages 11 and 12 share a word; whether their data
        // agrees is told by the report text.
        const QStringList plans{"identity", "write",         "already",       "write",
                                "write",    "locked-on-tag", "locked-on-tag", "write"};
        const QJsonObject pages = o.value("pages").toObject();
        for (qsizetype i = 0; i < ReportOrder.size(); ++i) {
            QCOMPARE(pages.value(ReportOrder.at(i)).toObject().value("plan").toString(), plans.at(i));
            QCOMPARE(pages.value(ReportOrder.at(i)).toObject().value("report").toString(), plan.at(i));
        }
    }

    // Locks are for good: asked for twice, sent only once every write reads
    // back, each read back.
    void shouldLockOnlyWhenAskedTwiceAndEveryWriteHeld_data()
    {
        QTest::addColumn<LockRow>("row");
        const QStringList all = WriteOrder;
        // Page 09 with the password just written, page 11 unguarded.
        const QStringList locks{"lock 09 with 7E", "read 09 with 7E", "lock 11", "read 11"};
        const QStringList locked{texts::RestoreLockedNow.arg("09"), texts::RestoreLockedNow.arg("11")};
        QTest::newRow("--apply-locks off a terminal, no --yes")
            << LockRow{.args = {"--apply-locks"}, .exitCode = exitcode::Usage, .reason = texts::LockNeedsYes};
        QTest::newRow("--apply-locks --yes")
            << LockRow{.args = {"--apply-locks", "--yes"}, .locks = locks, .lockReport = locked, .writes = all};
        QTest::newRow("--apply-locks on a terminal, answered yes")
            << LockRow{.args = {"--apply-locks"}, .answer = "y\n", .locks = locks, .lockReport = locked, .writes = all};
        // The question comes after the writes, so they stand and only the locks are not done. The
        // exit status is VerifyFailed although every page reads back as the image.
        QTest::newRow("--apply-locks on a terminal, answered no")
            << LockRow{.args = {"--apply-locks"},
                       .answer = "n\n",
                       .exitCode = exitcode::VerifyFailed,
                       .lockReport = {texts::RestoreNotDone.arg("09", texts::RestoreLockDeclined),
                                      texts::RestoreNotDone.arg("11", texts::RestoreLockDeclined)},
                       .writes = all};
        // After a write that failed the locks get no line of their own, so the report ends with
        // the withheld password.
        QTest::newRow("--apply-locks --yes, a write that does not hold")
            << LockRow{.args = {"--apply-locks", "--yes"},
                       .trigger = {.at = "write 10 with 3C", .event = Event::IgnoreThisWrite},
                       .exitCode = exitcode::VerifyFailed,
                       .lockReport = {texts::RestoreNotDone.arg("01", texts::RestorePasswordWithheld)},
                       .writes = all.mid(0, 6)};
        // A page the tag holds locked is no write that failed.
        QTest::newRow("--apply-locks --yes, a page locked on the tag")
            << LockRow{.tag = {{"12", {"1255667788", true}}},
                       .args = {"--apply-locks", "--yes"},
                       .exitCode = exitcode::VerifyFailed,
                       .locks = locks,
                       .lockReport = locked,
                       .writes = {"02", "08", "09", "10", "11", "01"}};
    }
    void shouldLockOnlyWhenAskedTwiceAndEveryWriteHeld()
    {
        QFETCH(LockRow, row);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        prepare(rig, reader, row.tag);
        Pages image = Source;
        // Source has page 09 locked besides the identity; with 11 added the locks cover a guarded
        // page and an unguarded one. This image has a file of its own, and the one prepare() made
        // is not used.
        image["11"].locked = true;
        const QString file = rig.path("locks.json");
        writeFile(file, QJsonDocument(imageOf(image)).toJson());
        arm(reader, row.trigger);
        const QStringList args = QStringList{"restore", file, "--password", "3C", "--log-file", rig.logPath()} +
                                 row.args + line(rig, reader);
        QProcess p;
        const int master = row.answer.isEmpty() ? -1 : clitest::openTerminal();
        if (row.answer.isEmpty()) {
            rig.start(p, args);
        } else {
            QVERIFY(master >= 0);
            p.setProgram(QStringLiteral(TAVO_CLI_EXE));
            p.setArguments(args);
            // The program gets the terminal's other end as standard input, so it finds a terminal
            // there and asks; the test types the answer into the master.
            p.setStandardInputFile(QString::fromLocal8Bit(::ptsname(master)));
            p.start();
            QByteArray prompt;
            // The prompt can arrive in pieces, so each try of the macro appends what has come and
            // searches the whole.
            QTRY_VERIFY_WITH_TIMEOUT((prompt += p.readAllStandardError()).contains("cannot be undone"), 10000);
            // Asked once every write has been read back, the password's last.
            QCOMPARE(described(reader.requests()).last(), QStringLiteral("read 01 with 7E"));
            QCOMPARE(::write(master, row.answer.constData(), size_t(row.answer.size())), ssize_t(row.answer.size()));
        }
        const Run run = Rig::finish(p);
        // Closed only after the process has ended; closing it before would hang up the terminal
        // the program reads from.
        if (master >= 0)
            ::close(master);
        QVERIFY2(run.exitCode == row.exitCode, qPrintable(run.out + run.err));
        const QStringList requests = described(reader.requests());
        if (!row.reason.isEmpty()) {
            QVERIFY2(run.err.contains(row.reason), qPrintable(run.err));
            QVERIFY(requests.isEmpty());
            QVERIFY(!QFile::exists(rig.logPath()));
            return;
        }
        QCOMPARE(pagesWritten(requests), row.writes);
        QCOMPARE(locksSent(requests).size(), row.locks.size() / 2);
        // Every write and its read-back before the first lock.
        if (!row.locks.isEmpty())
            QCOMPARE(requests.mid(requests.indexOf(QRegularExpression("lock .*"))), row.locks);
        // Both pages or neither: no row locks only one of the two.
        QCOMPARE(reader.model().isLocked(9), !row.locks.isEmpty());
        QCOMPARE(reader.model().isLocked(11), !row.locks.isEmpty());
        const QStringList report = reportLines(run);
        QCOMPARE(report.mid(report.size() - row.lockReport.size()), row.lockReport);
    }

    // Nothing is opened for a file that is no image: not the log, not the line.
    void shouldRefuseAFileThatIsNoImageBeforeOpeningAnything_data()
    {
        QTest::addColumn<FileRow>("row");
        // Makes a file from a good image with one change applied, so the refusal comes from that
        // change. It is captured by value because the row calls it later, after this function has
        // returned.
        const auto image = [](const std::function<void(QJsonObject &)> &change) {
            return [change](const QString &path) {
                QJsonObject o = imageOf(Source);
                change(o);
                writeFile(path, QJsonDocument(o).toJson());
            };
        };
        const auto page = [image](const QString &page, const QJsonValue &value) {
            return image([page, value](QJsonObject &o) {
                // toObject() returns a copy, so the changed pages have to be put back into the
                // image.
                QJsonObject pages = o.value("pages").toObject();
                pages[page] = value;
                o["pages"] = pages;
            });
        };
        // Opening a FIFO to read normally waits for a writer, and none comes here; the run has to
        // end with a refusal all the same.
        QTest::newRow("a FIFO") << FileRow{
            [](const QString &path) { ::mkfifo(QFile::encodeName(path).constData(), 0600); }, "Not a regular file"};
        QTest::newRow("a folder") << FileRow{[](const QString &path) { QDir().mkdir(path); }, "Is a directory"};
        // The link is followed and the device behind it judged. /dev/zero has no end, so reading
        // it whole would not finish.
        QTest::newRow("a link to /dev/zero")
            << FileRow{[](const QString &path) { QFile::link("/dev/zero", path); }, "Not a regular file"};
        QTest::newRow("no file") << FileRow{[](const QString &) {}, "No such file or directory"};
        // Padded with blanks to 1048577 bytes, one over the limit. Blanks after the object leave
        // it valid JSON, so the size is the only ground for refusal.
        QTest::newRow("larger than 1 MiB") << FileRow{[](const QString &path) {
                                                          QByteArray text = QJsonDocument(imageOf(Source)).toJson();
                                                          text += QByteArray(1024 * 1024 + 1 - text.size(), ' ');
                                                          writeFile(path, text);
                                                      },
                                                      "larger than 1048576 bytes"};
        QTest::newRow("not JSON") << FileRow{[](const QString &path) { writeFile(path, "{\"format\": "); }, "not JSON"};
        QTest::newRow("an empty file") << FileRow{[](const QString &path) { writeFile(path, ""); }, "not JSON"};
        QTest::newRow("JSON, not an object")
            << FileRow{[](const QString &path) { writeFile(path, "[\"tavo-tag-image\"]"); }, "not a tag image"};
        QTest::newRow("another format") << FileRow{image([](QJsonObject &o) { o["format"] = "tavo-settings"; }),
                                                   "not a tag image"};
        QTest::newRow("another version") << FileRow{image([](QJsonObject &o) { o["version"] = 2; }),
                                                    "version this program does not know"};
        // The text "1" is not the number 1; a loose conversion would let it through.
        QTest::newRow("a version as text")
            << FileRow{image([](QJsonObject &o) { o["version"] = "1"; }), "version this program does not know"};
        QTest::newRow("no tag") << FileRow{image([](QJsonObject &o) { o.remove("tag"); }), "no tag"};
        QTest::newRow("a serial number too short")
            << FileRow{image([](QJsonObject &o) {
                           o["tag"] = QJsonObject{{"manufacturer", "15"}, {"serial", "A1B2"}};
                       }),
                       "no tag"};
        QTest::newRow("no pages") << FileRow{image([](QJsonObject &o) { o.remove("pages"); }), "no pages"};
        QTest::newRow("an unknown page") << FileRow{page("04", QJsonObject{{"data", "0011223344"}, {"locked", false}}),
                                                    "unknown page '04'"};
        // Keys are matched as text: as numbers, 8 and 08 would be the same page.
        QTest::newRow("a page without its leading zero")
            << FileRow{page("8", QJsonObject{{"data", "0011223344"}, {"locked", false}}), "unknown page '8'"};
        // Eight digits are the length of page 03, not of page 08, which holds five bytes.
        QTest::newRow("data of the wrong length") << FileRow{
            page("08", QJsonObject{{"data", "01234567"}, {"locked", false}}), "page 08: data must be 10 hex digits"};
        QTest::newRow("data that is not hex") << FileRow{page("02", QJsonObject{{"data", "G1"}, {"locked", false}}),
                                                         "page 02: data must be 2 hex digits"};
        // 12 would look like two hex digits if it were turned into text.
        QTest::newRow("data as a number")
            << FileRow{page("02", QJsonObject{{"data", 12}, {"locked", false}}), "page 02: data must be 2 hex digits"};
        QTest::newRow("a page that is no object") << FileRow{page("09", "9594939291"), "page 09: data must be"};
        QTest::newRow("a lock that is no true or false")
            << FileRow{page("09", QJsonObject{{"data", "9594939291"}, {"locked", "yes"}}),
                       "page 09: locked must be true or false"};
        // Each is valid alone, but page 03 gives the serial 000002 and the tag member A1B2C3.
        QTest::newRow("page 03 that disagrees with its tag")
            << FileRow{page("03", QJsonObject{{"data", "15000002"}, {"locked", true}}), "page 03 holds 15000002"};
    }
    void shouldRefuseAFileThatIsNoImageBeforeOpeningAnything()
    {
        QFETCH(FileRow, row);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        const QString file = rig.path("image.json");
        row.make(file);
        // With --other-tag a difference in identity is no ground for refusal, which leaves the
        // file.
        const Run run =
            rig.run(QStringList{"restore", file, "--other-tag", "--log-file", rig.logPath()} + line(rig, reader));
        QCOMPARE(run.exitCode, exitcode::Usage);
        QVERIFY2(run.err.contains(file + ": ") && run.err.contains(row.reason), qPrintable(run.err));
        QVERIFY2(run.out.isEmpty(), qPrintable(run.out));
        QVERIFY(reader.requests().isEmpty());
        QVERIFY(!QFile::exists(rig.logPath()));
    }
};

QTEST_GUILESS_MAIN(TestRestore)
#include "tst_cli_restore.moc"
