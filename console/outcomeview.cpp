#include "console/outcomeview.h"

#include "console/consoletexts.h"
#include "console/controls.h"
#include "link/linktexts.h"
#include "link/portnames.h"
#include "link/readerport.h"
#include "transponder/addressing.h"

namespace tavo::console::view {

namespace {
using namespace step;
using transponder::Outcome;
using transponder::ReplyKind;

// The headings that go when the reader reports that no tag answered.
Steps hideHeadings() { return {hide(ctl::lblPWD), hide(ctl::lblPageData), hide(ctl::lblManCode), hide(ctl::lblID)}; }

// The password box follows SELECT: white while the password is sent.
Step passwordBackground(bool select) { return colour(ctl::txtPWD, select ? colours::White : colours::LightGrey); }

// A read's fields and headings, by the page read.
Steps readPage01(const transponder::TagFields &f)
{
    // The page holds the password itself, so what was read goes straight into the password box.
    Steps s{text(ctl::txtPWD, f.password)};
    if (f.password != ctl::pwd::NoPassword)
        s << enable(ctl::lblADR);
    // The box is greyed and SELECT unticked whatever they were before, which is why this page
    // takes no select argument. The untick can set off the SELECT rule; that rule does not touch
    // whether SELECT itself is usable, so the enable after it stands.
    s << disable(ctl::txtPWD) << colour(ctl::txtPWD, colours::LightGrey) << disable(ctl::lblSelect)
      << untick(ctl::chkSelect) << enable(ctl::chkSelect) << enable(ctl::lblPWD) << show(ctl::lblPWD)
      << show(ctl::lblRPage) << hide(ctl::lblPageData) << hide(ctl::lblManCode) << hide(ctl::lblID)
      << hide(ctl::lblSerialNo) << hide(ctl::lblData);
    return s;
}

Steps readPage02(const transponder::TagFields &f, bool select)
{
    // One byte goes to the short data box, which is opened and turned white. For the password box
    // only the colour is set here, not whether it can be used.
    return {text(ctl::txtData2, f.byte),
            colour(ctl::txtData2, colours::White),
            enable(ctl::txtData2),
            passwordBackground(select),
            show(ctl::lblPageData),
            show(ctl::lblRPage),
            hide(ctl::lblPWD),
            hide(ctl::lblManCode),
            hide(ctl::lblID),
            hide(ctl::lblSerialNo),
            enable(ctl::lblData)};
}

Steps readPage03(const transponder::TagFields &f, bool select)
{
    Steps s{text(ctl::txtCode, f.manufacturer),       text(ctl::txtSerialNo, f.serial),
            colour(ctl::txtCode, colours::White),     enable(ctl::txtCode),
            colour(ctl::txtSerialNo, colours::White), enable(ctl::txtSerialNo)};
    // Unlike page 02, this page sets both the colour and the use of the password box: with SELECT
    // ticked it is white and enabled, without it light grey and disabled.
    s << passwordBackground(select) << (select ? enable(ctl::txtPWD) : disable(ctl::txtPWD));
    for (const QString &label : {ctl::lblManCode, ctl::lblID, ctl::lblSerialNo})
        s << show(label) << enable(label);
    s << enable(ctl::lblCode) << show(ctl::lblRPage) << hide(ctl::lblPWD) << hide(ctl::lblPageData);
    return s;
}

// Pages 08 to 12 fill the five-byte box; pages 11 and 12 leave the password
// box alone. The pages no list offers (04, 06, 07, 28 to 30) show their data
// in the response line only.
Steps readDataPage(transponder::PageGroup group, const transponder::TagFields &f, bool select)
{
    using transponder::PageGroup;
    if (group == PageGroup::None)
        return {passwordBackground(select), show(ctl::lblPageData), show(ctl::lblRPage),   show(ctl::lblPWD),
                hide(ctl::lblManCode),      hide(ctl::lblID),       hide(ctl::lblSerialNo)};
    Steps s{text(ctl::txtData10, f.data), colour(ctl::txtData10, colours::White), enable(ctl::txtData10)};
    if (group == PageGroup::Data)
        s << passwordBackground(select);
    s << show(ctl::lblPageData) << hide(ctl::lblPWD) << hide(ctl::lblManCode) << hide(ctl::lblID)
      << enable(ctl::lblData);
    return s;
}

Steps readFields(const Outcome &o, bool select)
{
    using transponder::PageGroup;
    const PageGroup group = transponder::pageGroup(o.page);
    switch (group) {
    case PageGroup::Password: return readPage01(o.fields);
    case PageGroup::Byte: return readPage02(o.fields, select);
    case PageGroup::Identity: return readPage03(o.fields, select);
    case PageGroup::Data:
    case PageGroup::Long:
    case PageGroup::None: break;
    }
    return readDataPage(group, o.fields, select);
}

// A write's or a lock's headings: the page's data under DATA, for the pages
// the lists offer.
Steps writeFields(const Outcome &o)
{
    const Steps pageHeadings{show(ctl::lblPageData), hide(ctl::lblManCode), hide(ctl::lblID)};
    if (transponder::pageGroup(o.page) == transponder::PageGroup::Password)
        return Steps{show(ctl::lblPWD), text(ctl::txtPWD, o.fields.password)} + pageHeadings;
    return Steps{hide(ctl::lblPWD)} + pageHeadings; // 02 and 08 to 12: no other page is ever written
}

Steps lockFields(const Outcome &o)
{
    using transponder::PageGroup;
    const PageGroup group = transponder::pageGroup(o.page);
    Steps s;
    if (group == PageGroup::Password)
        s << text(ctl::txtPWD, o.fields.password);
    if (group != PageGroup::Identity && group != PageGroup::None)
        s << hide(ctl::lblPWD) << show(ctl::lblPageData) << hide(ctl::lblManCode) << hide(ctl::lblID);
    return s;
}

// A reply that carries no tag answer. The read calls every one of them no
// tag and plays the bad-reply cue; the write and the lock name the check
// that failed, and a reader's "no tag" plays nothing.
Steps unanswered(const Outcome &o)
{
    const bool read = o.operation == transponder::Operation::Read;
    switch (o.kind) {
    case ReplyKind::BadBlockCheck:
        return {text(ctl::txtResp, o.response), link(LinkState::BadReply), cue(Cue::BadReply)};
    case ReplyKind::NoTag:
        return (read ? Steps{text(ctl::txtResp, o.response), link(LinkState::Answered), cue(Cue::BadReply)}
                     : Steps{text(ctl::txtResp, o.response)}) +
               hideHeadings();
    case ReplyKind::BadTagCrc: return {text(ctl::txtResp, o.response), cue(Cue::BadReply)};
    case ReplyKind::NoReply: return noReply() << clock();
    case ReplyKind::Answered: break;
    }
    return {};
}

// The continuous read's headings PWD, MFG CODE and SERIAL No. over its lines.
Steps cycleHeadings()
{
    return {show(ctl::lblPassWord), show(ctl::lblManCode), show(ctl::lblID),         enable(ctl::lblManCode),
            enable(ctl::lblID),     enable(ctl::lblCode),  enable(ctl::lblSerialNo), enable(ctl::txtSerialNo)};
}

// The options that are disabled while the continuous read runs. optContRead is left out;
// chooseContinuousRead answers a click on it during a run with no steps. The array holds
// addresses, so no QString is copied to fill it.
const QString *const CommandOptions[] = {&ctl::optLock, &ctl::optRead, &ctl::optWrite};
} // namespace

Steps refused(const transponder::Refusal &refusal)
{
    const Icon icon = refusal.kind == transponder::Refusal::Kind::Hint ? Icon::Information : Icon::Critical;
    // The response box is not emptied, so the previous reply stays readable behind the message.
    return {hide(ctl::lblPassWord), message(icon, refusal.text)};
}

// lblPassWord is a heading of the continuous read, shown by cycleHeadings, and would be out of
// place over a single reply.
Steps sending() { return {hide(ctl::lblPassWord), text(ctl::txtResp, QString())}; }

// The message box comes last, so the link state and the response text are already in place while
// it is open. The clock is left to the callers, which append it to run after the box.
Steps noReply()
{
    return {link(LinkState::NoReply), text(ctl::txtResp, link::texts::Timeout), cue(Cue::NoReply),
            message(Icon::Critical, link::texts::Timeout)};
}

Steps operationShown(const Outcome &o)
{
    using transponder::Operation;
    if (!o.started)
        return {};
    if (o.refusal)
        return refused(*o.refusal);
    if (o.kind != ReplyKind::Answered)
        return unanswered(o);
    Steps s{cue(Cue::Success), link(LinkState::Answered)};
    switch (o.operation) {
    case Operation::Read: s << readFields(o, o.selectAfter); break;
    case Operation::Write: s << writeFields(o); break;
    case Operation::Lock: s << lockFields(o); break;
    }
    s << text(ctl::txtResp, o.response) << clock();
    return s;
}

// The response box receives the outcome's history, not a single reply. A failed block check
// changes only the link state and a bad tag CRC changes nothing, so in both cases the lines
// already shown stay.
Steps cycleShown(const transponder::CycleOutcome &o)
{
    switch (o.kind) {
    case ReplyKind::NoReply: return noReply() << clock();
    case ReplyKind::BadBlockCheck: return {link(LinkState::BadReply)};
    case ReplyKind::NoTag:
        return Steps{text(ctl::txtResp, o.history)} + hideHeadings() + Steps{link(LinkState::Answered)};
    case ReplyKind::BadTagCrc: return {};
    case ReplyKind::Answered: break;
    }
    Steps s{link(LinkState::Answered)};
    // An answered cycle can come without success; its lines and headings are still shown, but no
    // success cue is played.
    if (o.success)
        s << cue(Cue::Success);
    s << text(ctl::txtResp, o.history) << cycleHeadings() << clock();
    return s;
}

// Starting empties the response box; stopping leaves it alone, so the lines that were read can
// still be looked at.
Steps continuousRead(bool running)
{
    Steps s{text(ctl::cmdContRead, running ? texts::ContReadStop : texts::ContReadRestart),
            command(ctl::cmdContRead, running ? CommandState::Running : CommandState::Chosen)};
    for (const QString *option : CommandOptions)
        s << (running ? disable(*option) : enable(*option));
    if (running)
        s << text(ctl::txtResp, QString());
    return s;
}

Steps versionShown(const link::VersionOutcome &o, int port)
{
    // The colour about to be set belongs to the port that was opened; a
    // number typed into the selector during the wait gives way to it.
    Steps s = portShown(port);
    switch (o.kind) {
    // The plus binds tighter than the shift, so the order is port, no-reply steps with their box,
    // then clock.
    case link::ExchangeOutcome::NoReply: return s + noReply() << clock();
    case link::ExchangeOutcome::BadBlockCheck:
        return s << link(LinkState::BadReply) << text(ctl::txtVersion, link::texts::BadChecksum) << cue(Cue::BadReply)
                 << clock();
    case link::ExchangeOutcome::Answered: break;
    }
    return s << link(LinkState::Answered) << text(ctl::txtResp, o.version) << cue(Cue::Success) << clock();
}

Steps openFailed(int errorCode, const link::PortHolder &holder)
{
    return {message(Icon::Information, openErrorText(link::openErrorMessage(errorCode, holder)))};
}

QString openErrorText(const link::OpenErrorMessage &message)
{
    return message.hint.isEmpty() ? message.headline : message.headline + QStringLiteral("\r\n") + message.hint;
}

Steps portShown(int port) { return {text(ctl::cmbComms, QString::number(port))}; }

Steps readerNotConnected() { return {message(Icon::Critical, link::texts::UnableToConnect)}; }

Steps noReaderFound(const QString &hint)
{
    const QString below = hint.isEmpty() ? QString() : QStringLiteral("\r\n") + hint;
    return {text(ctl::cmbComms, QString::number(link::FirstSearchPort)),
            message(Icon::Critical, link::texts::NoConnection + below)};
}

Steps pickFailed(const QString &portText) { return {message(Icon::Critical, link::texts::CheckPort.arg(portText))}; }

Steps noResponseFromReader() { return {message(Icon::Critical, link::texts::NoResponseFromReader)}; }

} // namespace tavo::console::view
