/*
 * Presses read, write and lock in the running program and compares the request that reached the
 * virtual reader with what the window, the cues and the message boxes show afterwards. The three
 * tables of Row values share runRow, which prepares the fixture, presses the command and checks
 * the outcome. The later tests follow the log lines, hand a plan straight to runOperation, change
 * the window while a reply is awaited, and take one tag through a chain of commands. In the tables
 * the window is set up first, then the tag, and the requests are cleared last, so that only the
 * pressed command is counted.
 */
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
// The response box shows this once the program has started. A row that expects it afterwards
// therefore says that the command left the response box untouched.
const QString Version = QStringLiteral(" Pellix Ver.1.4");
QList<Message> none() { return {}; }

// One row of the read, write and lock tables: the tag and the window as the
// scripts set them up, and what the line carried and the operator sees.
struct Row {
    // The rows use designated initialisers, so they must name the members in this order. A member
    // left out keeps its default and is still compared, with two exceptions: an empty field or
    // pwdAfter skips its check.
    QString tag;                                // the virtual tag's set-up (prepareTag)
    QString script;                             // the window's set-up and the command pressed (setUp, press)
    // Exactly one request is expected when this is set. A second one, or a repeat of the first,
    // fails the row just as a wrong byte does.
    QString frame;                              // the one request sent, as hex; empty: nothing sent
    QString response;                           // txtResp afterwards
    // Green is expected after a good answer and also after a refusal that sent nothing. Only a bad
    // block check (yellow) and a missing reply (red) name another colour.
    tavo::console::Rgb colour = colours::Green; // cmbComms afterwards
    QList<Cue> cues;
    QList<Message> messages;
    QString field; // a box the read fills, and its text
    QString value;
    QString pwdAfter; // txtPWD after a write or a lock
    QString headings; // the response box's headings shown, by name
};
} // namespace

// Makes Row known to Qt's meta-type system, which carries it from addColumn to QFETCH. The macro
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Row)

// Read, write and lock as the operator does them: the real window, the real
// serial code, and a virtual reader on a pseudo-terminal holding one tag.
class TestOperations : public QObject {
    Q_OBJECT

    // The response box's column headings that stand shown afterwards.
    static QStringList shownHeadings(Fixture &f)
    {
        // The names are gathered in the fixed order of the list below, and the comparison minds
        // the order. A row must therefore write "lblRPage lblPWD lblPageData" and not the same
        // names in another order.
        QStringList shown;
        QWidget *frame = f.window().control(ctl::Frame1);
        for (const QString &name :
             {ctl::lblRPage, ctl::lblPassWord, ctl::lblPWD, ctl::lblPageData, ctl::lblManCode, ctl::lblID}) {
            // isVisibleTo asks whether the label would show if the frame did, so the answer does
            // not depend on the window itself being on screen.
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
        // The tag is prepared after the window, so a fault or a password in the row does not touch
        // the set-up steps, only what comes after them.
        prepareTag(reader, tag);
        // This has to come last. Requests sent while starting or setting up would otherwise be
        // counted as the command's own.
        reader.clearRequests();
        return reader;
    }

    // Runs one row: the window set up as the script says, the command pressed,
    // and everything the operator sees and the line carried compared.
    static void runRow()
    {
        // Fetches the row of the calling test. A failed comparison returns from this function, and
        // since the calling slots do nothing else, the test ends there too.
        QFETCH(Row, row);
        Fixture f;
        VirtualReader &reader = prepare(f, row.tag, row.script);
        // Confirms the starting text before anything is pressed. Without it, a refused row could
        // not tell an untouched box from one that was rewritten.
        QCOMPARE(f.text(ctl::txtResp), Version);
        // Cues and boxes from the start and the set-up are dropped, so the lists compared below
        // belong to the command alone.
        f.cues.clear();
        f.messages.clear();

        // The checks follow without any waiting, so they count on the exchange being over when
        // press returns.
        press(f, row.script);

        // A row without a frame is compared with an empty list of requests, which proves that a
        // refused command sent nothing.
        QCOMPARE(reader.requests(),
                 row.frame.isEmpty() ? QList<QByteArray>() : QList{QByteArray::fromHex(row.frame.toLatin1())});
        QCOMPARE(f.text(ctl::txtResp), row.response);
        QCOMPARE(f.colour(ctl::cmbComms), row.colour);
        QCOMPARE(f.cues, row.cues);
        QCOMPARE(f.messages, row.messages);
        // Skipping empty parts matters for rows without headings: an empty string would otherwise
        // split into a list of one empty name and never equal the empty list.
        QCOMPARE(shownHeadings(f), row.headings.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        // Rows that fill no box leave the field empty, and there is then no control to ask for its
        // text.
        if (!row.field.isEmpty())
            QCOMPARE(f.text(row.field), row.value);
        if (!row.pwdAfter.isEmpty())
            QCOMPARE(f.text(ctl::txtPWD), row.pwdAfter);
    }

private slots:
    void init() { failOnWarnings(); }

    void shouldReadPages_data()
    {
        // Qt Test runs this function for shouldReadPages because of the _data ending, and calls
        // the test once for each row added here.
        QTest::addColumn<Row>("row");
        const QList<Cue> ok{Cue::Success};
        // BadReply goes with an answer that brought no usable page. A reader that stays silent has
        // a cue of its own, NoReply.
        const QList<Cue> bad{Cue::BadReply};
        // The byte FF appears in the response and also lands in txtPWD, the box from which later
        // commands take the password.
        QTest::newRow("page 01 fills the password box") << Row{.script = "cmd=read; page=01",
                                                               .frame = "010DC80132AA004A01E00108020104F9",
                                                               .response = " 01 FF   Unlocked",
                                                               .cues = ok,
                                                               .field = ctl::txtPWD,
                                                               .value = "FF",
                                                               .headings = "lblRPage lblPWD"};
        QTest::newRow("page 02") << Row{.script = "cmd=read; page=02",
                                        .frame = "010DC80132AA004A01E00108020108F5",
                                        .response = " 02   5A   Unlocked",
                                        .cues = ok,
                                        .field = ctl::txtData2,
                                        .value = "5A",
                                        .headings = "lblRPage lblPageData"};
        // This page gives two values, 15 and A1B2C3. The row checks that only the second one lands
        // in txtSerialNo, while both have a heading.
        QTest::newRow("page 03, serial number reversed") << Row{.script = "cmd=read; page=03",
                                                                .frame = "010DC80132AA004A01E0010802010CF1",
                                                                .response = " 03  15  A1B2C3   Locked page",
                                                                .cues = ok,
                                                                .field = ctl::txtSerialNo,
                                                                .value = "A1B2C3",
                                                                .headings = "lblRPage lblManCode lblID"};
        // Reading page 08 or 11 leaves lblRPage hidden, whereas pages 01 to 03 show it. Writing or
        // locking the same pages shows it as well, so the headings depend on the command too.
        QTest::newRow("page 08") << Row{.script = "cmd=read; page=08",
                                        .frame = "010DC80132AA004A01E00108020120DD",
                                        .response = " 08  8877665544   Unlocked",
                                        .cues = ok,
                                        .field = ctl::txtData10,
                                        .value = "8877665544",
                                        .headings = "lblPageData"};
        // Page 11 has its own wording, "Page unlocked" after a single space, where the other pages
        // say "Unlocked" after three. The difference is part of the expected text.
        QTest::newRow("page 11 without SELECT judges the second table")
            << Row{.script = "cmd=read; page=11",
                   .frame = "0118E801320FAA004A01E00108020B2F00000000000000002966AD",
                   .response = " 11  1122334455 Page unlocked",
                   .cues = ok,
                   .field = ctl::txtData10,
                   .value = "1122334455",
                   .headings = "lblPageData"};
        // The typed 8 is turned into page 08 for the request, whose frame equals that of the page
        // 08 row, but the response repeats the page as it was typed.
        QTest::newRow("page typed as 8 reads 08, shows it as page 08 under 8")
            << Row{.script = "cmd=read; page~8",
                   .frame = "010DC80132AA004A01E00108020120DD",
                   .response = " 8  8877665544   Unlocked",
                   .cues = ok,
                   .field = ctl::txtData10,
                   .value = "8877665544",
                   .headings = "lblPageData"};
        // The same holds for a page with its own layout: 3 must be recognised as page 03 before
        // the reply is taken apart, or the serial number would not reach its box.
        QTest::newRow("page typed as 3 shows the serial number") << Row{.script = "cmd=read; page~3",
                                                                        .frame = "010DC80132AA004A01E0010802010CF1",
                                                                        .response = " 3  15  A1B2C3   Locked page",
                                                                        .cues = ok,
                                                                        .field = ctl::txtSerialNo,
                                                                        .value = "A1B2C3",
                                                                        .headings = "lblRPage lblManCode lblID"};
        // The values cover a number between valid pages, numbers above them, letters, zero and an
        // empty box. Each is refused with a critical box, and with no frame, cue or heading in the
        // row, nothing may be sent, sounded or shown.
        for (const char *page : {"5", "13", "99", "AB", "0", ""})
            QTest::addRow("page typed as '%s' is refused", page)
                << Row{.script = QStringLiteral("cmd=read; page~") + page,
                       .response = Version,
                       .messages = QList{critical(tag::texts::PageNotReadable)}};
        // The tag and the window agree on 3C, and the frame carries that byte. The page then reads
        // as it would on a tag without a password.
        QTest::newRow("SELECT sends the password") << Row{.tag = "password=3C",
                                                          .script = "pwd=3C; cmd=read; page=08; select",
                                                          .frame = "0110C80132AA004A01E001080204233C0DB740",
                                                          .response = " 08  8877665544   Unlocked",
                                                          .cues = ok,
                                                          .field = ctl::txtData10,
                                                          .value = "8877665544",
                                                          .headings = "lblPageData"};
        // Without SELECT the frame is the plain page 08 one, and the tag's zeros are shown with
        // "Unknown Error". The cue is still Success, because the cue follows the exchange with the
        // reader and not the state of the page.
        QTest::newRow("guarded page without SELECT") << Row{.tag = "password=3C",
                                                            .script = "pwd=3C; cmd=read; page=08",
                                                            .frame = "010DC80132AA004A01E00108020120DD",
                                                            .response = " 08  0000000000   Unknown Error",
                                                            .cues = ok,
                                                            .headings = "lblPageData"};
        // The reader answers but finds no tag: the text and the cue say so, while the colour stays
        // green and no box opens.
        QTest::newRow("no tag") << Row{.tag = "absent",
                                       .script = "cmd=read; page=08",
                                       .frame = "010DC80132AA004A01E00108020120DD",
                                       .response = tag::texts::ReadNoTag,
                                       .cues = bad};
        // The text and the cue equal those of the row without a tag. Only the yellow colour shows
        // that the reply itself was damaged on the line.
        QTest::newRow("bad block check") << Row{.tag = "fault=bcc",
                                                .script = "cmd=read; page=08",
                                                .frame = "010DC80132AA004A01E00108020120DD",
                                                .response = tag::texts::ReadNoTag,
                                                .colour = colours::Yellow,
                                                .cues = bad};
        // Here the line to the reader is in order, so the colour stays green and the outcome is
        // the same as with no tag at all.
        QTest::newRow("bad tag CRC") << Row{.tag = "fault=crc",
                                            .script = "cmd=read; page=08",
                                            .frame = "010DC80132AA004A01E00108020120DD",
                                            .response = tag::texts::ReadNoTag,
                                            .cues = bad};
        // The timeout text is expected twice, in the response box and in a critical message box.
        QTest::newRow("no reply") << Row{.tag = "fault=silent",
                                         .script = "cmd=read; page=08",
                                         .frame = "010DC80132AA004A01E00108020120DD",
                                         .response = linktexts::Timeout,
                                         .colour = colours::Red,
                                         .cues = QList{Cue::NoReply},
                                         .messages = QList{critical(linktexts::Timeout)}};
        // The password is given first and erased only after SELECT is ticked, because SELECT needs
        // a password in the box to be ticked. The check must therefore be made when the command is
        // pressed.
        QTest::newRow("SELECT with the password erased is refused")
            << Row{.script = "pwd=3C; cmd=read; page=08; select; typepwd=",
                   .response = Version,
                   .messages = QList{information(tag::texts::ValidPwdRequired)}};
        // A password is two digits, so a single 3 is refused just like an empty box, before
        // anything is sent.
        QTest::newRow("SELECT with one password digit is refused")
            << Row{.script = "pwd=3C; cmd=read; page=08; select; typepwd=3",
                   .response = Version,
                   .messages = QList{information(tag::texts::ValidPwdRequired)}};
    }
    void shouldReadPages() { runRow(); }

    void shouldWritePages_data()
    {
        QTest::addColumn<Row>("row");
        const QList<Cue> ok{Cue::Success};
        // Shared by the rows that write page 08 without SELECT, whether the tag accepts, refuses
        // or stays silent. The data typed as 0123456789 travels with its last byte first, as
        // 8967452301.
        const QString write08 = QStringLiteral("0115E801320FAA004A01E0010802082189674523019214ED");
        // FF in the password box needs no SELECT. The box has to hold FF afterwards too, since a
        // write to page 08 must not change it.
        QTest::newRow("page 08 without password") << Row{.script = "pwd=FF; cmd=write; page=08; data=0123456789",
                                                         .frame = write08,
                                                         .response = " 08 0123456789 Programmed OK",
                                                         .cues = ok,
                                                         .pwdAfter = "FF",
                                                         .headings = "lblRPage lblPageData"};
        // With SELECT the password 3C stands in the frame just ahead of the reversed data.
        QTest::newRow("page 08 with SELECT") << Row{.tag = "password=3C",
                                                    .script = "pwd=3C; cmd=write; page=08; select; data=0123456789",
                                                    .frame = "0116E801320FAA004A01E001080209213C89674523019F4F85",
                                                    .response = " 08 0123456789 Programmed OK",
                                                    .cues = ok,
                                                    .pwdAfter = "3C",
                                                    .headings = "lblRPage lblPageData"};
        // Writing page 01 changes the tag's password, so txtPWD has to follow: it goes from FF to
        // 3C. If it kept FF, the next command would work with a password the tag no longer has.
        QTest::newRow("page 01 sets a new password") << Row{.script = "pwd=FF; cmd=write; page=01; data=3C",
                                                            .frame = "0111E801320FAA004A01E001080204053CEEC0DC",
                                                            .response = " 01  3C Programmed OK",
                                                            .cues = ok,
                                                            .pwdAfter = "3C",
                                                            .headings = "lblRPage lblPWD lblPageData"};
        // The script does not tick SELECT, yet the frame holds the old password 3C followed by the
        // new one, FF. In the row above, with FF in the box, only the new byte was sent.
        QTest::newRow("page 01 with the old password") << Row{.tag = "password=3C",
                                                              .script = "pwd=3C; cmd=write; page=01; data=FF",
                                                              .frame = "0112E801320FAA004A01E001080205053CFFC801C6",
                                                              .response = " 01  FF Programmed OK",
                                                              .cues = ok,
                                                              .pwdAfter = "FF",
                                                              .headings = "lblRPage lblPWD lblPageData"};
        // The page is picked as 01 first and then retyped as 1. The frame must stay the same and
        // txtPWD must still change, so the password rule may not depend on how the page is spelt.
        QTest::newRow("page typed as 1 sets a new password")
            << Row{.script = "pwd=FF; cmd=write; page=01; data=3C; page~1",
                   .frame = "0111E801320FAA004A01E001080204053CEEC0DC",
                   .response = " 1  3C Programmed OK",
                   .cues = ok,
                   .pwdAfter = "3C",
                   .headings = "lblRPage lblPWD lblPageData"};
        // Pages 01 and 02 take one byte, typed as two digits, where pages 08 and 11 take ten
        // digits. The password box stays as it was, unlike after a write to page 01.
        QTest::newRow("page 02") << Row{.script = "pwd=FF; cmd=write; page=02; data=5B",
                                        .frame = "0111E801320FAA004A01E001080204095BF77E10",
                                        .response = " 02  5B Programmed OK",
                                        .cues = ok,
                                        .pwdAfter = "FF",
                                        .headings = "lblRPage lblPageData"};
        // Page 11 uses a longer frame than the other pages, but its five data bytes are turned
        // round in the same way.
        QTest::newRow("page 11 needs no password")
            << Row{.script = "pwd=FF; cmd=write; page=11; data=0123456789",
                   .frame = "011DE801321EAA004A01E0010802102D00000000000000008967452301B22CF8",
                   .response = " 11 0123456789 Programmed OK",
                   .cues = ok,
                   .pwdAfter = "FF",
                   .headings = "lblRPage lblPageData"};
        // The response shows what the page still holds, 8877665544, and not the typed data, so the
        // operator can see that nothing was written. The cue is Success because the exchange
        // itself went well.
        QTest::newRow("a locked page refuses") << Row{.tag = "locked=8",
                                                      .script = "pwd=FF; cmd=write; page=08; data=0123456789",
                                                      .frame = write08,
                                                      .response = " 08 8877665544  Locked page",
                                                      .cues = ok,
                                                      .pwdAfter = "FF",
                                                      .headings = "lblRPage lblPageData"};
        // The program cannot know that 77 is wrong, so the request goes out, and the refusal is
        // read from the zeros that come back. The box keeps 77 as typed.
        QTest::newRow("a wrong password is refused by the tag")
            << Row{.tag = "password=3C",
                   .script = "pwd=77; cmd=write; page=08; select; data=0123456789",
                   .frame = "0116E801320FAA004A01E001080209217789674523016B6015",
                   .response = " 08 0000000000  Unknown Error",
                   .cues = ok,
                   .pwdAfter = "77",
                   .headings = "lblRPage lblPageData"};
        // The length is checked before sending: nine digits do not fill five bytes. As in the
        // other refused writes, lblRPage alone is shown, and no cue sounds.
        QTest::newRow("nine data digits") << Row{.script = "pwd=FF; cmd=write; page=08; data=012345678",
                                                 .response = Version,
                                                 .messages = QList{critical(tag::texts::DataRequired10)},
                                                 .pwdAfter = "FF",
                                                 .headings = "lblRPage"};
        // Page 03 can be read but not written, so the pages allowed for a read cannot be reused
        // for a write.
        QTest::newRow("a page that cannot be written") << Row{.script = "pwd=FF; cmd=write; page~03; data=01",
                                                              .response = Version,
                                                              .messages = QList{critical(tag::texts::PageNotWritable)},
                                                              .pwdAfter = "FF",
                                                              .headings = "lblRPage"};
        // With a password other than FF in the box, page 08 asks for SELECT. The box that says so
        // is an information box, unlike the critical ones for a wrong page or wrong data.
        QTest::newRow("SELECT does not match the password")
            << Row{.script = "pwd=3C; cmd=write; page=08; data=0123456789",
                   .response = Version,
                   .messages = QList{information(tag::texts::SelectMismatchWrite)},
                   .pwdAfter = "3C",
                   .headings = "lblRPage"};
        // The password box must survive a timeout unchanged, since nothing is known about what
        // became of the write.
        QTest::newRow("no reply") << Row{.tag = "fault=silent",
                                         .script = "pwd=FF; cmd=write; page=08; data=0123456789",
                                         .frame = write08,
                                         .response = linktexts::Timeout,
                                         .colour = colours::Red,
                                         .cues = QList{Cue::NoReply},
                                         .messages = QList{critical(linktexts::Timeout)},
                                         .pwdAfter = "FF",
                                         .headings = "lblRPage"};
    }
    void shouldWritePages() { runRow(); }

    void shouldLockPages_data()
    {
        QTest::addColumn<Row>("row");
        const QList<Cue> ok{Cue::Success};
        // A locked page is reported without its contents, so the response holds only the page and
        // the result.
        QTest::newRow("page 08") << Row{.script = "pwd=FF; cmd=lock; page=08",
                                        .frame = "010768320F03222787D3",
                                        .response = " 08  Page Locked",
                                        .cues = ok,
                                        .pwdAfter = "FF",
                                        .headings = "lblRPage lblPageData"};
        // As with a write, SELECT adds the password byte 3C to the frame.
        QTest::newRow("page 08 with SELECT") << Row{.tag = "password=3C",
                                                    .script = "pwd=3C; cmd=lock; page=08; select",
                                                    .frame = "010868320F04223CD5AE3C",
                                                    .response = " 08  Page Locked",
                                                    .cues = ok,
                                                    .pwdAfter = "3C",
                                                    .headings = "lblRPage lblPageData"};
        // Page 11 again has a longer frame of its own, but the operator sees the same wording as
        // for page 08.
        QTest::newRow("page 11") << Row{.script = "pwd=FF; cmd=lock; page=11",
                                        .frame = "0118E801320FAA004A01E00108020B2E0000000000000000D42B1C",
                                        .response = " 11  Page Locked",
                                        .cues = ok,
                                        .pwdAfter = "FF",
                                        .headings = "lblRPage lblPageData"};
        // FF must still stand in txtPWD after page 01 is locked. The headings are those of the
        // other pages, without the lblPWD that a write to page 01 shows.
        QTest::newRow("page 01 brings the password back") << Row{.script = "pwd=FF; cmd=lock; page=01",
                                                                 .frame = "010768320F030601E0B6",
                                                                 .response = " 01  Page Locked",
                                                                 .cues = ok,
                                                                 .pwdAfter = "FF",
                                                                 .headings = "lblRPage lblPageData"};
        // The refusal comes from the tag, after the request was sent, and has its own wording. The
        // cue is Success here too, so it must not be taken as proof that the page is locked.
        QTest::newRow("a wrong password is not executed") << Row{.tag = "password=3C",
                                                                 .script = "pwd=77; cmd=lock; page=08; select",
                                                                 .frame = "010868320F04227702525C",
                                                                 .response = " 08  Lock command not executed",
                                                                 .cues = ok,
                                                                 .pwdAfter = "77",
                                                                 .headings = "lblRPage lblPageData"};
        // The frame equals that of page 08, and the response repeats the typed 8.
        QTest::newRow("page typed as 8") << Row{.script = "pwd=FF; cmd=lock; page~8",
                                                .frame = "010768320F03222787D3",
                                                .response = " 8  Page Locked",
                                                .cues = ok,
                                                .pwdAfter = "FF",
                                                .headings = "lblRPage lblPageData"};
        // Page 01's address, where a page the tag does not have would land, locks the password for good.
        for (const char *page : {"5", "13", "99", "AB", "0", ""})
            QTest::addRow("page typed as '%s' is refused", page)
                << Row{.script = QStringLiteral("pwd=FF; cmd=lock; page~") + page,
                       .response = Version,
                       .messages = QList{critical(tag::texts::PageNotLockable)},
                       .pwdAfter = "FF",
                       .headings = "lblRPage"};
        // The same rule as for a write, but with a text of its own for the lock.
        QTest::newRow("SELECT does not match the password")
            << Row{.script = "pwd=3C; cmd=lock; page=08",
                   .response = Version,
                   .messages = QList{information(tag::texts::SelectMismatchLock)},
                   .pwdAfter = "3C",
                   .headings = "lblRPage"};
        // Unlike a read without a tag, a lock without one sounds no cue and uses a different text.
        // The two commands cannot share one expectation.
        QTest::newRow("no tag") << Row{.tag = "absent",
                                       .script = "pwd=FF; cmd=lock; page=08",
                                       .frame = "010768320F03222787D3",
                                       .response = tag::texts::NoTag,
                                       .pwdAfter = "FF",
                                       .headings = "lblRPage"};
        // A lock has a separate text for a damaged reply, where a read shows the same text as for
        // a missing tag. The yellow colour and the BadReply cue match the read.
        QTest::newRow("bad block check") << Row{.tag = "fault=bcc",
                                                .script = "pwd=FF; cmd=lock; page=08",
                                                .frame = "010768320F03222787D3",
                                                .response = tag::texts::NoTagLrc,
                                                .colour = colours::Yellow,
                                                .cues = QList{Cue::BadReply},
                                                .pwdAfter = "FF",
                                                .headings = "lblRPage"};
    }
    void shouldLockPages() { runRow(); }

    void shouldLogEachPath_data()
    {
        // The three columns are the tag, the script and the expected log lines. The marker
        // "<REPLY" is replaced by the test with the bytes the reader really sent.
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("lines");
        // A command with a reply gives four lines: its title, the request after ">", the reply
        // after "<", and an empty line that closes the entry.
        QTest::newRow("read") << ""
                              << "cmd=read; page=08"
                              << QStringList{"Read Page 08 Command", ">010DC80132AA004A01E00108020120DD", "<REPLY", ""};
        // Without a reply there is neither a "<" line nor the closing empty line.
        QTest::newRow("read, no reply") << "fault=silent"
                                        << "cmd=read; page=08"
                                        << QStringList{"Read Page 08 Command", ">010DC80132AA004A01E00108020120DD"};
        // A refused command leaves no trace, not even its title, so the title may be logged only
        // once the command is cleared to go out.
        QTest::newRow("read, refused") << ""
                                       << "pwd=3C; cmd=read; page=08; select; typepwd=" << QStringList();
        // The page was typed as 8, but the log names it 08. The damaged reply is logged all the
        // same, as it came.
        QTest::newRow("write, typed page")
            << "fault=bcc"
            << "pwd=FF; cmd=write; page=08; data=0123456789; page~8"
            << QStringList{"Write Page 08 Command", ">0115E801320FAA004A01E0010802082189674523019214ED", "<REPLY", ""};
        // An unknown page is refused before the log is touched, for a read here and for a lock in
        // the next row.
        QTest::newRow("read, a page the tag does not have") << ""
                                                            << "cmd=read; page~99" << QStringList();
        QTest::newRow("lock, a page the tag does not have") << ""
                                                            << "pwd=FF; cmd=lock; page~13" << QStringList();
        // A reply cut short is treated as no reply: the bytes that did arrive do not get a "<"
        // line.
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
        // Logging starts only after the set-up, so that the lines compared belong to the pressed
        // command.
        f.window().action(ctl::mnuLog)->trigger();
        QByteArray reply;
        // Connected before the press, because the reply goes out while press is still running.
        // Each reply overwrites the one before, so the variable ends up with the latest.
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
            // The plan bypasses the window and its checks, so that the check inside runOperation
            // is the one put to the test.
            tag::Plan p;
            // The space stands between 23 and 5C, inside a frame that is otherwise well formed.
            p.request = tavo::link::Request{QStringLiteral("Read Page 08 Command"),
                                            QStringLiteral("0110C80132AA004A01E00108020423 5C0DB740"), 500};
            return p;
        };
        // This decoder would report success with the text "decoded". If the refusal came too late,
        // that text would reach the response box and the last comparison would fail.
        const tag::Decoder decode = [](const tag::Plan &, const tag::Panel &, const tavo::link::Exchange &) {
            return tag::Outcome{
                .started = true, .kind = tag::ReplyKind::Answered, .response = QStringLiteral("decoded")};
        };
        // runOperation is given the program's own port and log, so a request or a log line that
        // slipped through would reach the reader and the file checked below.
        const tag::Outcome outcome = tag::runOperation({f.program->port(), f.program->log()}, *f.program, plan, decode);
        f.program->apply(tavo::console::view::operationShown(outcome));
        // Keeps the event loop running for a while, so that a request sent by mistake would have
        // time to arrive. Without the wait, an empty list would prove little.
        QTest::qWait(100);
        QCOMPARE(f.messages, QList{critical(tag::texts::NotHex)});
        QVERIFY(reader.requests().isEmpty());
        QCOMPARE(f.logBody(), QStringList());
        QCOMPARE(f.text(ctl::txtResp), Version);
    }

    void shouldFillOnlyTheFieldsOfThePageThatWasSent_data()
    {
        // In the three rows the password is 3C and the data of page 08 does not begin with that
        // byte. If a reply were taken for page 01, the change in txtPWD would show.
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("response");
        // The tag has no password here, and SELECT is not ticked: a plain read goes out although
        // the window holds 3C.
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
        // Cuts the command's name out of the script: "pwd=3C; cmd=read; page=08" gives "read".
        // controlsOf uses it to find the page box that belongs to that command.
        const QString cmd = script.section(QLatin1String("cmd="), 1).section(QLatin1Char(';'), 0, 0);
        // During the wait the operator moves the page box to page 01.
        QTimer::singleShot(150, f.program.get(),
                           [&] { kit::pick(f.window(), controlsOf(cmd).pageBox, QStringLiteral("01")); });
        // The timer above fires while press waits for the reply, which is the moment under test.
        // It has to be started before this call, since press does not return until the exchange is
        // over.
        press(f, script);
        // Moving the page box must not send a request of its own.
        QCOMPARE(reader.requests().size(), 1);
        QCOMPARE(f.text(ctl::txtResp), response);
        QCOMPARE(f.text(ctl::txtPWD), QStringLiteral("3C")); // page 08's bytes are no password
        // Shows that the operator's change really took place and was not undone when the reply was
        // handled.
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
        // Three rows start from a read with SELECT ticked and take it away in different ways. The
        // last row starts without it and ticks it.
        const QString selectRead = QStringLiteral("pwd=3C; cmd=read; page=08; select");
        const QString unlocked = QStringLiteral(" 08  8877665544   Unlocked");
        QTest::newRow("SELECT unticked") << "password=3C" << selectRead << "unselect" << unlocked;
        // Choosing Read again and picking another page both clear SELECT, which is why they belong
        // in this table. The body insists that the gesture changes it.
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
        // Starts equal to the state before, so that the test fails if the callback never runs.
        bool selectDuring = selectBefore;
        // The count starts from the cleared list that prepare leaves, so 1 is the command's own
        // request. The gesture has to be registered before the press, as it is made within it.
        atRequest(reader, 1, f.program.get(), [&] {
            setUp(f, during);
            selectDuring = f.window().isTicked(ctl::chkSelect);
        });
        press(f, script);
        QVERIFY(selectDuring != selectBefore); // the gesture inside the wait changed SELECT
        QCOMPARE(reader.requests().size(), 1);
        QCOMPARE(f.text(ctl::txtResp), response);
        // No box may open: the reply fits the request that was sent, even if it no longer fits the
        // window.
        QCOMPARE(f.messages, QList<Message>());
    }

    // One fixture and one tag serve the whole chain, so each step relies on what the steps before
    // it left in the tag and in the password box. The order cannot be changed freely.
    void shouldCarryATagThroughItsLife()
    {
        Fixture f;
        VirtualReader &reader = f.startWithReader(7);
        // Sets up and presses with the same script, then returns the response text. Nothing is
        // reset in between.
        auto run = [&](const QString &script) {
            setUp(f, script);
            press(f, script);
            return f.text(ctl::txtResp);
        };
        QCOMPARE(run("cmd=read; page=01"), QStringLiteral(" 01 FF   Unlocked"));
        QCOMPARE(f.text(ctl::txtPWD), QStringLiteral("FF"));
        // No SELECT is needed yet, because the read before it put FF in the password box.
        QCOMPARE(run("cmd=write; page=01; data=3C"), QStringLiteral(" 01  3C Programmed OK"));
        QCOMPARE(f.text(ctl::txtPWD), QStringLiteral("3C"));
        // Looks at the tag itself, so that a window that merely claims success is found out.
        QCOMPARE(reader.model().password(), quint8(0x3C));
        // Page 01 can be read without SELECT even though the tag now has a password. Page 08 needs
        // SELECT from here on.
        QCOMPARE(run("cmd=read; page=01"), QStringLiteral(" 01 3C   Unlocked"));
        QCOMPARE(run("cmd=write; page=08; select; data=A1B2C3D4E5"), QStringLiteral(" 08 A1B2C3D4E5 Programmed OK"));
        QCOMPARE(run("cmd=read; page=08; select"), QStringLiteral(" 08  A1B2C3D4E5   Unlocked"));
        QCOMPARE(run("cmd=lock; page=08; select"), QStringLiteral(" 08  Page Locked"));
        // The page is locked by now, so the zeros are refused and the response shows the earlier
        // data, A1B2C3D4E5.
        QCOMPARE(run("cmd=write; page=08; select; data=0000000000"), QStringLiteral(" 08 A1B2C3D4E5  Locked page"));
        // Reads the page once more to confirm that the data outlived the refused write and that
        // the lock is reported on a read as well.
        QCOMPARE(run("cmd=read; page=08; select"), QStringLiteral(" 08  A1B2C3D4E5   Locked page"));
        // An empty list covers the whole chain: no step was refused by the program, and none ran
        // into a timeout.
        QCOMPARE(f.messages, QList<Message>());
    }
};

// Supplies main with the application object the widgets need. The include after it is required
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestOperations)
#include "tst_program_operations.moc"
