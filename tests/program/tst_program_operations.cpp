#include "console/outcomeview.h"
#include "link/linktexts.h"
#include "tests/program/operator.h"
#include "tests/program/programfixture.h"
#include "transponder/operation.h"
#include "transponder/tagtexts.h"

#include <QAction>
#include <QTimer>

using namespace app;
namespace colours = tavo::console::colours;
namespace linktexts = tavo::link::texts;
namespace tag = tavo::transponder;

Q_DECLARE_METATYPE(QList<app::Message>)

namespace {
const QString Version = QStringLiteral(" Pellix Ver.1.4");
QList<Message> none() { return {}; }
} // namespace

// Read, write and lock as the operator does them: the real window, the real
// serial code, and a virtual reader on a pseudo-terminal holding one tag.
class TestOperations : public QObject {
    Q_OBJECT

    static void addColumns()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("response");
        QTest::addColumn<tavo::console::Rgb>("colour");
        QTest::addColumn<QList<Cue>>("cues");
        QTest::addColumn<QList<Message>>("messages");
    }

    // The response box's column headings that stand shown afterwards.
    static QStringList shownHeadings(Fixture &f)
    {
        QStringList shown;
        QWidget *frame = f.window().control(ctl::Frame1);
        for (const QString &name :
             {ctl::lblRPage, ctl::lblPassWord, ctl::lblPWD, ctl::lblPageData, ctl::lblManCode, ctl::lblID}) {
            if (f.window().control(name)->isVisibleTo(frame))
                shown << name;
        }
        return shown;
    }

    // The program started against a reader on port 7, the window set up as
    // the script says, the tag as the row says, and no request counted yet.
    static VirtualReader &prepare(Fixture &f, const QString &tag, const QString &script)
    {
        VirtualReader &reader = f.startWithReader(7);
        setUp(f, script);
        prepareTag(reader, tag);
        reader.clearRequests();
        return reader;
    }

    // Runs one row: the window set up as the script says, the command pressed,
    // and everything the operator sees and the line carried compared.
    static void runRow(const QStringList &extraFields = {}, const QStringList &extraValues = {})
    {
        QFETCH(QString, tag);
        QFETCH(QString, script);
        QFETCH(QString, frame);
        QFETCH(QString, response);
        QFETCH(tavo::console::Rgb, colour);
        QFETCH(QList<Cue>, cues);
        QFETCH(QList<Message>, messages);
        QFETCH(QString, headings);
        Fixture f;
        VirtualReader &reader = prepare(f, tag, script);
        QCOMPARE(f.text(ctl::txtResp), Version);
        f.cues.clear();
        f.messages.clear();

        press(f, script);

        QCOMPARE(reader.requests(),
                 frame.isEmpty() ? QList<QByteArray>() : QList{QByteArray::fromHex(frame.toLatin1())});
        QCOMPARE(f.text(ctl::txtResp), response);
        QCOMPARE(f.colour(ctl::cmbComms), colour);
        QCOMPARE(f.cues, cues);
        QCOMPARE(f.messages, messages);
        QCOMPARE(shownHeadings(f), headings.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        for (qsizetype i = 0; i < extraFields.size(); ++i)
            QCOMPARE(f.text(extraFields[i]), extraValues.value(i));
    }

private slots:
    void init() { failOnWarnings(); }

    void shouldReadPages_data()
    {
        addColumns();
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("headings");
        const QList<Cue> ok{Cue::Success};
        const QList<Cue> bad{Cue::BadReply};
        QTest::newRow("page 01 fills the password box")
            << ""
            << "cmd=read; page=01"
            << "010DC80132AA004A01E00108020104F9"
            << " 01 FF   Unlocked" << colours::Green << ok << none() << QString(ctl::txtPWD) << "FF"
            << QStringLiteral("lblRPage lblPWD");
        QTest::newRow("page 02") << ""
                                 << "cmd=read; page=02"
                                 << "010DC80132AA004A01E00108020108F5"
                                 << " 02   5A   Unlocked" << colours::Green << ok << none() << QString(ctl::txtData2)
                                 << "5A" << QStringLiteral("lblRPage lblPageData");
        QTest::newRow("page 03, serial number reversed")
            << ""
            << "cmd=read; page=03"
            << "010DC80132AA004A01E0010802010CF1"
            << " 03  15  A1B2C3   Locked page" << colours::Green << ok << none() << QString(ctl::txtSerialNo)
            << "A1B2C3" << QStringLiteral("lblRPage lblManCode lblID");
        QTest::newRow("page 08") << ""
                                 << "cmd=read; page=08"
                                 << "010DC80132AA004A01E00108020120DD"
                                 << " 08  8877665544   Unlocked" << colours::Green << ok << none()
                                 << QString(ctl::txtData10) << "8877665544" << QStringLiteral("lblPageData");
        QTest::newRow("page 11 without SELECT judges the second table")
            << ""
            << "cmd=read; page=11"
            << "0118E801320FAA004A01E00108020B2F00000000000000002966AD"
            << " 11  1122334455 Page unlocked" << colours::Green << ok << none() << QString(ctl::txtData10)
            << "1122334455" << QStringLiteral("lblPageData");
        QTest::newRow("page typed as 8 reads 08, shows it as page 08 under 8")
            << ""
            << "cmd=read; page~8"
            << "010DC80132AA004A01E00108020120DD"
            << " 8  8877665544   Unlocked" << colours::Green << ok << none() << QString(ctl::txtData10) << "8877665544"
            << QStringLiteral("lblPageData");
        QTest::newRow("page typed as 3 shows the serial number")
            << ""
            << "cmd=read; page~3"
            << "010DC80132AA004A01E0010802010CF1"
            << " 3  15  A1B2C3   Locked page" << colours::Green << ok << none() << QString(ctl::txtSerialNo) << "A1B2C3"
            << QStringLiteral("lblRPage lblManCode lblID");
        for (const char *page : {"5", "13", "99", "AB", "0", ""})
            QTest::addRow("page typed as '%s' is refused", page)
                << "" << QStringLiteral("cmd=read; page~") + page << "" << Version << colours::Green << QList<Cue>()
                << QList{critical(tag::texts::PageNotReadable)} << QString() << "" << QStringLiteral("");
        QTest::newRow("SELECT sends the password")
            << "password=3C"
            << "pwd=3C; cmd=read; page=08; select"
            << "0110C80132AA004A01E001080204233C0DB740"
            << " 08  8877665544   Unlocked" << colours::Green << ok << none() << QString(ctl::txtData10) << "8877665544"
            << QStringLiteral("lblPageData");
        QTest::newRow("guarded page without SELECT") << "password=3C"
                                                     << "pwd=3C; cmd=read; page=08"
                                                     << "010DC80132AA004A01E00108020120DD"
                                                     << " 08  0000000000   Unknown Error" << colours::Green << ok
                                                     << none() << QString() << "" << QStringLiteral("lblPageData");
        QTest::newRow("no tag") << "absent"
                                << "cmd=read; page=08"
                                << "010DC80132AA004A01E00108020120DD" << tag::texts::ReadNoTag << colours::Green << bad
                                << none() << QString() << "" << QStringLiteral("");
        QTest::newRow("bad block check") << "fault=bcc"
                                         << "cmd=read; page=08"
                                         << "010DC80132AA004A01E00108020120DD" << tag::texts::ReadNoTag
                                         << colours::Yellow << bad << none() << QString() << "" << QStringLiteral("");
        QTest::newRow("bad tag CRC") << "fault=crc"
                                     << "cmd=read; page=08"
                                     << "010DC80132AA004A01E00108020120DD" << tag::texts::ReadNoTag << colours::Green
                                     << bad << none() << QString() << "" << QStringLiteral("");
        QTest::newRow("no reply") << "fault=silent"
                                  << "cmd=read; page=08"
                                  << "010DC80132AA004A01E00108020120DD" << linktexts::Timeout << colours::Red
                                  << QList{Cue::NoReply} << QList{critical(linktexts::Timeout)} << QString() << ""
                                  << QStringLiteral("");
        QTest::newRow("SELECT with the password erased is refused")
            << ""
            << "pwd=3C; cmd=read; page=08; select; typepwd="
            << "" << Version << colours::Green << QList<Cue>() << QList{information(tag::texts::ValidPwdRequired)}
            << QString() << "" << QStringLiteral("");
        QTest::newRow("SELECT with one password digit is refused")
            << ""
            << "pwd=3C; cmd=read; page=08; select; typepwd=3"
            << "" << Version << colours::Green << QList<Cue>() << QList{information(tag::texts::ValidPwdRequired)}
            << QString() << "" << QStringLiteral("");
    }
    void shouldReadPages()
    {
        QFETCH(QString, field);
        QFETCH(QString, value);
        runRow(field.isEmpty() ? QStringList() : QStringList{field}, {value});
    }

    void shouldWritePages_data()
    {
        addColumns();
        QTest::addColumn<QString>("pwdAfter");
        QTest::addColumn<QString>("headings");
        const QList<Cue> ok{Cue::Success};
        const QString write08 = QStringLiteral("0115E801320FAA004A01E0010802082189674523019214ED");
        QTest::newRow("page 08 without password")
            << ""
            << "pwd=FF; cmd=write; page=08; data=0123456789" << write08 << " 08 0123456789 Programmed OK"
            << colours::Green << ok << none() << "FF" << QStringLiteral("lblRPage lblPageData");
        QTest::newRow("page 08 with SELECT") << "password=3C"
                                             << "pwd=3C; cmd=write; page=08; select; data=0123456789"
                                             << "0116E801320FAA004A01E001080209213C89674523019F4F85"
                                             << " 08 0123456789 Programmed OK" << colours::Green << ok << none() << "3C"
                                             << QStringLiteral("lblRPage lblPageData");
        QTest::newRow("page 01 sets a new password") << ""
                                                     << "pwd=FF; cmd=write; page=01; data=3C"
                                                     << "0111E801320FAA004A01E001080204053CEEC0DC"
                                                     << " 01  3C Programmed OK" << colours::Green << ok << none()
                                                     << "3C" << QStringLiteral("lblRPage lblPWD lblPageData");
        QTest::newRow("page 01 with the old password") << "password=3C"
                                                       << "pwd=3C; cmd=write; page=01; data=FF"
                                                       << "0112E801320FAA004A01E001080205053CFFC801C6"
                                                       << " 01  FF Programmed OK" << colours::Green << ok << none()
                                                       << "FF" << QStringLiteral("lblRPage lblPWD lblPageData");
        QTest::newRow("page typed as 1 sets a new password") << ""
                                                             << "pwd=FF; cmd=write; page=01; data=3C; page~1"
                                                             << "0111E801320FAA004A01E001080204053CEEC0DC"
                                                             << " 1  3C Programmed OK" << colours::Green << ok << none()
                                                             << "3C" << QStringLiteral("lblRPage lblPWD lblPageData");
        QTest::newRow("page 02") << ""
                                 << "pwd=FF; cmd=write; page=02; data=5B"
                                 << "0111E801320FAA004A01E001080204095BF77E10"
                                 << " 02  5B Programmed OK" << colours::Green << ok << none() << "FF"
                                 << QStringLiteral("lblRPage lblPageData");
        QTest::newRow("page 11 needs no password") << ""
                                                   << "pwd=FF; cmd=write; page=11; data=0123456789"
                                                   << "011DE801321EAA004A01E0010802102D00000000000000008967452301B22CF8"
                                                   << " 11 0123456789 Programmed OK" << colours::Green << ok << none()
                                                   << "FF" << QStringLiteral("lblRPage lblPageData");
        QTest::newRow("a locked page refuses")
            << "locked=8"
            << "pwd=FF; cmd=write; page=08; data=0123456789" << write08 << " 08 8877665544  Locked page"
            << colours::Green << ok << none() << "FF" << QStringLiteral("lblRPage lblPageData");
        QTest::newRow("a wrong password is refused by the tag")
            << "password=3C"
            << "pwd=77; cmd=write; page=08; select; data=0123456789"
            << "0116E801320FAA004A01E001080209217789674523016B6015"
            << " 08 0000000000  Unknown Error" << colours::Green << ok << none() << "77"
            << QStringLiteral("lblRPage lblPageData");
        QTest::newRow("nine data digits")
            << ""
            << "pwd=FF; cmd=write; page=08; data=012345678"
            << "" << Version << colours::Green << QList<Cue>() << QList{critical(tag::texts::DataRequired10)} << "FF"
            << QStringLiteral("lblRPage");
        QTest::newRow("a page that cannot be written")
            << ""
            << "pwd=FF; cmd=write; page~03; data=01"
            << "" << Version << colours::Green << QList<Cue>() << QList{critical(tag::texts::PageNotWritable)} << "FF"
            << QStringLiteral("lblRPage");
        QTest::newRow("SELECT does not match the password")
            << ""
            << "pwd=3C; cmd=write; page=08; data=0123456789"
            << "" << Version << colours::Green << QList<Cue>() << QList{information(tag::texts::SelectMismatchWrite)}
            << "3C" << QStringLiteral("lblRPage");
        QTest::newRow("no reply") << "fault=silent"
                                  << "pwd=FF; cmd=write; page=08; data=0123456789" << write08 << linktexts::Timeout
                                  << colours::Red << QList{Cue::NoReply} << QList{critical(linktexts::Timeout)} << "FF"
                                  << QStringLiteral("lblRPage");
    }
    void shouldWritePages()
    {
        QFETCH(QString, pwdAfter);
        runRow({ctl::txtPWD}, {pwdAfter});
    }

    void shouldLockPages_data()
    {
        addColumns();
        QTest::addColumn<QString>("pwdAfter");
        QTest::addColumn<QString>("headings");
        const QList<Cue> ok{Cue::Success};
        QTest::newRow("page 08") << ""
                                 << "pwd=FF; cmd=lock; page=08"
                                 << "010768320F03222787D3"
                                 << " 08  Page Locked" << colours::Green << ok << none() << "FF"
                                 << QStringLiteral("lblRPage lblPageData");
        QTest::newRow("page 08 with SELECT")
            << "password=3C"
            << "pwd=3C; cmd=lock; page=08; select"
            << "010868320F04223CD5AE3C"
            << " 08  Page Locked" << colours::Green << ok << none() << "3C" << QStringLiteral("lblRPage lblPageData");
        QTest::newRow("page 11") << ""
                                 << "pwd=FF; cmd=lock; page=11"
                                 << "0118E801320FAA004A01E00108020B2E0000000000000000D42B1C"
                                 << " 11  Page Locked" << colours::Green << ok << none() << "FF"
                                 << QStringLiteral("lblRPage lblPageData");
        QTest::newRow("page 01 brings the password back")
            << ""
            << "pwd=FF; cmd=lock; page=01"
            << "010768320F030601E0B6"
            << " 01  Page Locked" << colours::Green << ok << none() << "FF" << QStringLiteral("lblRPage lblPageData");
        QTest::newRow("a wrong password is not executed") << "password=3C"
                                                          << "pwd=77; cmd=lock; page=08; select"
                                                          << "010868320F04227702525C"
                                                          << " 08  Lock command not executed" << colours::Green << ok
                                                          << none() << "77" << QStringLiteral("lblRPage lblPageData");
        QTest::newRow("page typed as 8") << ""
                                         << "pwd=FF; cmd=lock; page~8"
                                         << "010768320F03222787D3"
                                         << " 8  Page Locked" << colours::Green << ok << none() << "FF"
                                         << QStringLiteral("lblRPage lblPageData");
        // Page 01's address, where a page the tag does not have would land, locks the password for good.
        for (const char *page : {"5", "13", "99", "AB", "0", ""})
            QTest::addRow("page typed as '%s' is refused", page)
                << "" << QStringLiteral("pwd=FF; cmd=lock; page~") + page << "" << Version << colours::Green
                << QList<Cue>() << QList{critical(tag::texts::PageNotLockable)} << "FF" << QStringLiteral("lblRPage");
        QTest::newRow("SELECT does not match the password")
            << ""
            << "pwd=3C; cmd=lock; page=08"
            << "" << Version << colours::Green << QList<Cue>() << QList{information(tag::texts::SelectMismatchLock)}
            << "3C" << QStringLiteral("lblRPage");
        QTest::newRow("no tag") << "absent"
                                << "pwd=FF; cmd=lock; page=08"
                                << "010768320F03222787D3" << tag::texts::NoTag << colours::Green << QList<Cue>()
                                << none() << "FF" << QStringLiteral("lblRPage");
        QTest::newRow("bad block check") << "fault=bcc"
                                         << "pwd=FF; cmd=lock; page=08"
                                         << "010768320F03222787D3" << tag::texts::NoTagLrc << colours::Yellow
                                         << QList{Cue::BadReply} << none() << "FF" << QStringLiteral("lblRPage");
    }
    void shouldLockPages()
    {
        QFETCH(QString, pwdAfter);
        runRow({ctl::txtPWD}, {pwdAfter});
    }

    void shouldLogEachPath_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("read") << ""
                              << "cmd=read; page=08"
                              << QStringList{"Read Page 08 Command", ">010DC80132AA004A01E00108020120DD", "<REPLY", ""};
        QTest::newRow("read, no reply") << "fault=silent"
                                        << "cmd=read; page=08"
                                        << QStringList{"Read Page 08 Command", ">010DC80132AA004A01E00108020120DD"};
        QTest::newRow("read, refused") << ""
                                       << "pwd=3C; cmd=read; page=08; select; typepwd=" << QStringList();
        QTest::newRow("write, typed page")
            << "fault=bcc"
            << "pwd=FF; cmd=write; page=08; data=0123456789; page~8"
            << QStringList{"Write Page 08 Command", ">0115E801320FAA004A01E0010802082189674523019214ED", "<REPLY", ""};
        QTest::newRow("read, a page the tag does not have") << ""
                                                            << "cmd=read; page~99" << QStringList();
        QTest::newRow("lock, a page the tag does not have") << ""
                                                            << "pwd=FF; cmd=lock; page~13" << QStringList();
        QTest::newRow("lock, no reply") << "fault=short"
                                        << "pwd=FF; cmd=lock; page=08"
                                        << QStringList{"Lock Page 08 Command", ">010768320F03222787D3"};
    }
    void shouldLogEachPath()
    {
        QFETCH(QString, tag);
        QFETCH(QString, script);
        QFETCH(QStringList, lines);
        Fixture f;
        VirtualReader &reader = f.startWithReader(7);
        setUp(f, script);
        prepareTag(reader, tag);
        f.window().action(ctl::mnuLog)->trigger();
        QByteArray reply;
        connect(&reader, &VirtualReader::replySent, this, [&](const QByteArray &bytes) { reply = bytes; });
        press(f, script);
        QStringList body = f.logBody();
        // The reader's reply as it went out is the "<" line, whatever fault shaped it.
        for (QString &line : lines) {
            if (line == QLatin1String("<REPLY"))
                line = QLatin1Char('<') + QString::fromLatin1(reply.toHex().toUpper());
        }
        QCOMPARE(body, lines);
    }

    void shouldRefuseAFrameThatIsNotHexBeforeSendingOrLogging()
    {
        Fixture f;
        VirtualReader &reader = f.startWithReader(7);
        f.window().action(ctl::mnuLog)->trigger();
        reader.clearRequests();
        // A plan whose password place holds a space, as no operation lets through.
        const tag::Planner plan = [](const tag::Panel &) {
            tag::Plan p;
            p.request = tavo::link::Request{QStringLiteral("Read Page 08 Command"),
                                            QStringLiteral("0110C80132AA004A01E00108020423 5C0DB740"), 500};
            return p;
        };
        const tag::Decoder decode = [](const tag::Plan &, const tag::Panel &, const tavo::link::Exchange &) {
            return tag::Outcome{
                .started = true, .kind = tag::ReplyKind::Answered, .response = QStringLiteral("decoded")};
        };
        const tag::Outcome outcome = tag::runOperation({f.program->port(), f.program->log()}, *f.program, plan, decode);
        f.program->apply(tavo::console::view::operationShown(outcome));
        QTest::qWait(100);
        QCOMPARE(f.messages, QList{critical(tag::texts::NotHex)});
        QVERIFY(reader.requests().isEmpty());
        QCOMPARE(f.logBody(), QStringList());
        QCOMPARE(f.text(ctl::txtResp), Version);
    }

    void shouldFillOnlyTheFieldsOfThePageThatWasSent_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("response");
        QTest::newRow("read") << ""
                              << "pwd=3C; cmd=read; page=08" << QStringLiteral(" 08  8877665544   Unlocked");
        QTest::newRow("write") << "password=3C"
                               << "pwd=3C; cmd=write; page=08; select; data=A1B2C3D4E5"
                               << QStringLiteral(" 08 A1B2C3D4E5 Programmed OK");
        QTest::newRow("lock") << "password=3C"
                              << "pwd=3C; cmd=lock; page=08; select" << QStringLiteral(" 08  Page Locked");
    }
    void shouldFillOnlyTheFieldsOfThePageThatWasSent()
    {
        QFETCH(QString, tag);
        QFETCH(QString, script);
        QFETCH(QString, response);
        Fixture f;
        VirtualReader &reader = prepare(f, tag, script);
        const QString cmd = script.section(QLatin1String("cmd="), 1).section(QLatin1Char(';'), 0, 0);
        // During the wait the operator moves the page box to page 01.
        QTimer::singleShot(150, f.program.get(),
                           [&] { kit::pick(f.window(), controlsOf(cmd).pageBox, QStringLiteral("01")); });
        press(f, script);
        QCOMPARE(reader.requests().size(), 1);
        QCOMPARE(f.text(ctl::txtResp), response);
        QCOMPARE(f.text(ctl::txtPWD), QStringLiteral("3C")); // page 08's bytes are no password
        QCOMPARE(f.text(controlsOf(cmd).pageBox), QStringLiteral("01"));
    }

    // The operator changes SELECT, the command or the page while the reply is
    // awaited; the reply is still judged by the request that went out.
    void shouldJudgeAReplyByTheRequestThatWasSent_data()
    {
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("during");
        QTest::addColumn<QString>("response");
        const QString selectRead = QStringLiteral("pwd=3C; cmd=read; page=08; select");
        const QString unlocked = QStringLiteral(" 08  8877665544   Unlocked");
        QTest::newRow("SELECT unticked") << "password=3C" << selectRead << "unselect" << unlocked;
        QTest::newRow("Read chosen again") << "password=3C" << selectRead << "cmd=read" << unlocked;
        QTest::newRow("another page picked") << "password=3C" << selectRead << "page=01" << unlocked;
        // A password in the box lets SELECT be ticked; this tag has none and is read plain.
        QTest::newRow("SELECT ticked during a plain read") << ""
                                                           << "pwd=A5; cmd=read; page=08"
                                                           << "select" << unlocked;
    }
    void shouldJudgeAReplyByTheRequestThatWasSent()
    {
        QFETCH(QString, tag);
        QFETCH(QString, script);
        QFETCH(QString, during);
        QFETCH(QString, response);
        Fixture f;
        VirtualReader &reader = prepare(f, tag, script);
        const bool selectBefore = f.window().isTicked(ctl::chkSelect);
        bool selectDuring = selectBefore;
        atRequest(reader, 1, f.program.get(), [&] {
            setUp(f, during);
            selectDuring = f.window().isTicked(ctl::chkSelect);
        });
        press(f, script);
        QVERIFY(selectDuring != selectBefore); // the gesture inside the wait changed SELECT
        QCOMPARE(reader.requests().size(), 1);
        QCOMPARE(f.text(ctl::txtResp), response);
        QCOMPARE(f.messages, QList<Message>());
    }

    void shouldCarryATagThroughItsLife()
    {
        Fixture f;
        VirtualReader &reader = f.startWithReader(7);
        auto run = [&](const QString &script) {
            setUp(f, script);
            press(f, script);
            return f.text(ctl::txtResp);
        };
        QCOMPARE(run("cmd=read; page=01"), QStringLiteral(" 01 FF   Unlocked"));
        QCOMPARE(f.text(ctl::txtPWD), QStringLiteral("FF"));
        QCOMPARE(run("cmd=write; page=01; data=3C"), QStringLiteral(" 01  3C Programmed OK"));
        QCOMPARE(f.text(ctl::txtPWD), QStringLiteral("3C"));
        QCOMPARE(reader.model().password(), quint8(0x3C));
        QCOMPARE(run("cmd=read; page=01"), QStringLiteral(" 01 3C   Unlocked"));
        QCOMPARE(run("cmd=write; page=08; select; data=A1B2C3D4E5"), QStringLiteral(" 08 A1B2C3D4E5 Programmed OK"));
        QCOMPARE(run("cmd=read; page=08; select"), QStringLiteral(" 08  A1B2C3D4E5   Unlocked"));
        QCOMPARE(run("cmd=lock; page=08; select"), QStringLiteral(" 08  Page Locked"));
        QCOMPARE(run("cmd=write; page=08; select; data=0000000000"), QStringLiteral(" 08 A1B2C3D4E5  Locked page"));
        QCOMPARE(run("cmd=read; page=08; select"), QStringLiteral(" 08  A1B2C3D4E5   Locked page"));
        QCOMPARE(f.messages, QList<Message>());
    }
};

QTEST_MAIN(TestOperations)
#include "tst_program_operations.moc"
