#include "console/panelrules.h"

#include "console/consoletexts.h"
#include "console/controls.h"
#include "transponder/addressing.h"

namespace tavo::console {

namespace {
using namespace tavo::console::step;

using transponder::Operation;
using transponder::PageGroup;

// The lists hold "01" to "03" and "08" to "12"; the two ranges are compared as
// text, which among the list entries gives exactly those pages.
PageGroup listGroup(const QString &page)
{
    if (page == pages::P01)
        return PageGroup::Password;
    if (page == pages::P02)
        return PageGroup::Byte;
    if (page == pages::P03)
        return PageGroup::Identity;
    if (page >= pages::DataFirst && page <= pages::DataLast)
        return PageGroup::Data;
    if (page >= pages::SpecialFirst && page <= pages::SpecialLast)
        return PageGroup::Long;
    return PageGroup::None;
}

Step enabled(const QString &control, bool on) { return on ? enable(control) : disable(control); }

void hideAll(Steps &steps, std::initializer_list<QString> controls)
{
    for (const QString &c : controls)
        steps << hide(c);
}

// The common start of every page rule that keeps SELECT in view.
void showSelect(Steps &steps)
{
    steps << hide(ctl::lblMutualAuth) << hide(ctl::chkMutualAuth) << show(ctl::lblSelect) << show(ctl::chkSelect);
}

// Enables the chosen button and disables the other three. The continuous-read button is among the
// four, so choosing a read, write or lock also takes it out of use.
void commandButtons(Steps &steps, const QString &chosen)
{
    for (const QString &button : {ctl::cmdRead, ctl::cmdWrite, ctl::cmdLock, ctl::cmdContRead}) {
        const bool isChosen = button == chosen;
        steps << command(button, isChosen ? CommandState::Chosen : CommandState::NotChosen)
              << enabled(button, isChosen);
    }
}

// Unticking comes last in every page rule: when SELECT was ticked, the SELECT
// rule it runs has the last word on its label, the PWD label and the box.
Steps readRule(PageGroup group, PasswordState password)
{
    Steps s;
    const bool known = password == PasswordState::Known;
    switch (group) {
    case PageGroup::Password:
        showSelect(s);
        s << untick(ctl::chkMutualAuth) << enable(ctl::chkSelect) << show(ctl::txtPWD);
        hideAll(s, {ctl::lblData, ctl::txtData2, ctl::txtData10, ctl::lblSerialNo, ctl::txtSerialNo, ctl::lblCode,
                    ctl::txtCode});
        s << enable(ctl::lblPWD) << untick(ctl::chkSelect);
        break;
    case PageGroup::Byte:
        showSelect(s);
        s << enable(ctl::chkSelect) << show(ctl::txtPWD) << disable(ctl::txtPWD)
          << colour(ctl::txtPWD, colours::LightGrey) << show(ctl::lblData) << disable(ctl::lblData)
          << show(ctl::txtData2);
        hideAll(s, {ctl::txtData10, ctl::lblSerialNo, ctl::txtSerialNo, ctl::lblCode, ctl::txtCode});
        s << untick(ctl::chkSelect);
        break;
    case PageGroup::Identity:
        showSelect(s);
        s << enable(ctl::chkSelect) << show(ctl::lblADR) << show(ctl::txtPWD) << colour(ctl::txtPWD, colours::LightGrey)
          << enabled(ctl::txtPWD, known) << show(ctl::lblData) << enable(ctl::lblData) << hide(ctl::txtData2)
          << hide(ctl::txtData10) << show(ctl::lblSerialNo) << enable(ctl::lblSerialNo) << show(ctl::txtSerialNo)
          << disable(ctl::txtSerialNo) << colour(ctl::txtSerialNo, colours::LightGrey) << show(ctl::lblCode)
          << enable(ctl::lblCode) << show(ctl::txtCode) << disable(ctl::txtCode)
          << colour(ctl::txtCode, colours::LightGrey) << untick(ctl::chkSelect);
        break;
    case PageGroup::Data:
        showSelect(s);
        s << enable(ctl::chkSelect) << show(ctl::lblADR) << show(ctl::txtPWD) << colour(ctl::txtPWD, colours::LightGrey)
          << enabled(ctl::txtPWD, known) << show(ctl::lblData) << disable(ctl::lblData) << hide(ctl::txtData2)
          << show(ctl::txtData10) << colour(ctl::txtData10, colours::LightGrey);
        hideAll(s, {ctl::lblSerialNo, ctl::txtSerialNo, ctl::lblCode, ctl::txtCode});
        s << untick(ctl::chkSelect);
        break;
    case PageGroup::Long:
        // SELECT is hidden but keeps its tick.
        s << show(ctl::lblMutualAuth) << disable(ctl::lblMutualAuth) << show(ctl::chkMutualAuth)
          << tick(ctl::chkMutualAuth) << disable(ctl::chkMutualAuth) << hide(ctl::lblSelect) << hide(ctl::chkSelect)
          << enable(ctl::chkSelect) << hide(ctl::lblADR) << hide(ctl::txtPWD) << disable(ctl::txtPWD)
          << colour(ctl::txtPWD, colours::LightGrey) << show(ctl::lblData) << disable(ctl::lblData)
          << hide(ctl::txtData2) << show(ctl::txtData10) << colour(ctl::txtData10, colours::LightGrey);
        hideAll(s, {ctl::lblSerialNo, ctl::txtSerialNo, ctl::lblCode, ctl::txtCode});
        break;
    case PageGroup::None: break;
    }
    return s;
}

Steps writeRule(PageGroup group, PasswordState password)
{
    Steps s;
    const bool known = password == PasswordState::Known;
    auto guardedPage = [&] {
        showSelect(s);
        s << enabled(ctl::chkSelect, known) << show(ctl::txtPWD) << disable(ctl::txtPWD)
          << colour(ctl::txtPWD, colours::LightGrey);
    };
    switch (group) {
    case PageGroup::Password:
        guardedPage();
        s << show(ctl::lblData) << show(ctl::txtData2) << enable(ctl::txtData2) << hide(ctl::txtData10);
        hideAll(s, {ctl::lblSerialNo, ctl::txtSerialNo, ctl::lblCode, ctl::txtCode});
        if (password != PasswordState::Blank)
            s << disable(ctl::lblPWD);
        s << untick(ctl::chkSelect);
        break;
    case PageGroup::Byte:
        guardedPage();
        s << show(ctl::lblData) << disable(ctl::lblData) << show(ctl::txtData2) << enable(ctl::txtData2)
          << colour(ctl::txtData2, colours::White) << hide(ctl::txtData10);
        hideAll(s, {ctl::lblSerialNo, ctl::txtSerialNo, ctl::lblCode, ctl::txtCode});
        if (password == PasswordState::NoPassword)
            s << disable(ctl::lblPWD);
        s << untick(ctl::chkSelect);
        break;
    case PageGroup::Data:
        guardedPage();
        s << show(ctl::lblData) << disable(ctl::lblData) << hide(ctl::txtData2) << show(ctl::txtData10)
          << enable(ctl::txtData10) << colour(ctl::txtData10, colours::White);
        hideAll(s, {ctl::lblSerialNo, ctl::txtSerialNo, ctl::lblCode, ctl::txtCode});
        s << disable(ctl::lblPWD) << untick(ctl::chkSelect);
        break;
    case PageGroup::Long:
        s << show(ctl::lblMutualAuth) << show(ctl::chkMutualAuth) << tick(ctl::chkMutualAuth) << hide(ctl::lblSelect)
          << hide(ctl::chkSelect) << hide(ctl::txtPWD) << show(ctl::lblData) << disable(ctl::lblData)
          << hide(ctl::txtData2) << show(ctl::txtData10) << enable(ctl::txtData10)
          << colour(ctl::txtData10, colours::White);
        hideAll(s, {ctl::lblSerialNo, ctl::txtSerialNo, ctl::lblCode, ctl::txtCode, ctl::lblPWD});
        break;
    case PageGroup::Identity:
    case PageGroup::None: break;
    }
    return s;
}

Steps lockRule(PageGroup group, PasswordState password)
{
    Steps s;
    auto guardedPage = [&](bool selectEnabled) {
        showSelect(s);
        s << enabled(ctl::chkSelect, selectEnabled) << show(ctl::txtPWD) << disable(ctl::txtPWD)
          << colour(ctl::txtPWD, colours::LightGrey);
        hideAll(s, {ctl::lblData, ctl::txtData2, ctl::txtData10, ctl::lblSerialNo, ctl::txtSerialNo, ctl::lblCode,
                    ctl::txtCode});
        s << untick(ctl::chkSelect);
    };
    switch (group) {
    case PageGroup::Password:
    case PageGroup::Data: guardedPage(password == PasswordState::Known); break;
    case PageGroup::Byte: guardedPage(password != PasswordState::NoPassword); break;
    case PageGroup::Long:
        s << show(ctl::lblMutualAuth) << show(ctl::chkMutualAuth) << hide(ctl::lblSelect) << hide(ctl::chkSelect)
          << hide(ctl::txtPWD);
        hideAll(s, {ctl::lblData, ctl::txtData2, ctl::txtData10, ctl::lblSerialNo, ctl::txtSerialNo, ctl::lblCode,
                    ctl::txtCode});
        break;
    case PageGroup::Identity:
    case PageGroup::None: break;
    }
    return s;
}
} // namespace

// The text is compared exactly and its form is not checked: "FF" gives NoPassword, a single space
// gives Blank, and "A5" gives Known, but so does a lone "0".
PasswordState passwordState(const QString &passwordText)
{
    if (passwordText == ctl::pwd::NoPassword)
        return PasswordState::NoPassword;
    if (passwordText.isEmpty() || passwordText == ctl::pwd::UnknownPassword)
        return PasswordState::Blank;
    return PasswordState::Known;
}

Steps chooseCommand(Operation command, PasswordState password)
{
    Steps s;
    // The panel as every command wants it, and the response headings.
    s << show(ctl::fraParams) << hide(ctl::lblMutualAuth) << hide(ctl::chkMutualAuth) << show(ctl::lblSelect)
      << show(ctl::chkSelect) << untick(ctl::chkSelect) << show(ctl::txtPWD) << disable(ctl::txtPWD)
      << colour(ctl::txtPWD, colours::LightGrey) << show(ctl::lblADR) << disable(ctl::lblADR);
    hideAll(s, {ctl::lblSerialNo, ctl::lblCode, ctl::txtSerialNo, ctl::txtCode});
    switch (command) {
    case Operation::Read: s << hide(ctl::lblPWD); break;
    case Operation::Write: s << enable(ctl::lblPage) << show(ctl::lblRPage) << hide(ctl::lblPWD); break;
    case Operation::Lock:
        s << enable(ctl::lblPage) << show(ctl::lblRPage) << disable(ctl::lblPWD) << hide(ctl::lblPageData);
        break;
    }

    const QString chosen[] = {ctl::cmdRead, ctl::cmdWrite, ctl::cmdLock};
    commandButtons(s, chosen[int(command)]);

    // The password rule: SELECT can be ticked only when there is a password to send.
    s << enabled(ctl::chkSelect, password == PasswordState::Known);

    const QString pageBoxes[] = {ctl::cmbReadPage, ctl::cmbWritePage, ctl::cmbLockPage};
    for (int i = 0; i < 3; ++i) {
        if (i == int(command))
            s << show(pageBoxes[i]) << enable(pageBoxes[i]) << colour(pageBoxes[i], colours::White)
              << text(pageBoxes[i], texts::FirstPage);
        else
            s << hide(pageBoxes[i]);
    }
    switch (command) {
    case Operation::Read:
        s << disable(ctl::lblData) << show(ctl::txtData2) << disable(ctl::txtData2)
          << colour(ctl::txtData2, colours::LightGrey);
        break;
    case Operation::Write:
        s << show(ctl::lblData) << enable(ctl::lblData) << show(ctl::txtData2) << enable(ctl::txtData2)
          << colour(ctl::txtData2, colours::White);
        break;
    case Operation::Lock: s << hide(ctl::lblData) << hide(ctl::txtData2); break;
    }
    s << hide(ctl::txtData10);
    return s;
}

// The parameter frame goes even when the option is not selected, but the buttons change only when
// it is. chooseCommand shows the frame again.
Steps chooseContinuousRead(bool selected, bool running)
{
    if (running)
        return {};
    Steps s{hide(ctl::fraParams)};
    if (selected) {
        for (const QString &button : {ctl::cmdRead, ctl::cmdWrite, ctl::cmdLock})
            s << command(button, CommandState::NotChosen) << disable(button);
        s << enable(ctl::cmdContRead) << command(ctl::cmdContRead, CommandState::Chosen) << hide(ctl::lblPageData);
    }
    return s;
}

// Four steps follow the one flag. None of them changes the tick itself, so the rule cannot set
// itself off again.
Steps selectRule(bool ticked)
{
    return {enabled(ctl::lblADR, ticked), enabled(ctl::txtPWD, ticked),
            colour(ctl::txtPWD, ticked ? colours::White : colours::LightGrey), enabled(ctl::lblSelect, ticked)};
}

// The four headings are the same ones that hideHeadings in the outcome view removes when no tag
// answered; a heading added to one list probably belongs in the other.
Steps clearResponse()
{
    return {text(ctl::txtResp, QString()), hide(ctl::lblPageData), hide(ctl::lblID), hide(ctl::lblManCode),
            hide(ctl::lblPWD)};
}

Steps pickPage(Operation list, const QString &page, PasswordState password)
{
    const PageGroup group = listGroup(page);
    switch (list) {
    case Operation::Read: return readRule(group, password);
    case Operation::Write: return writeRule(group, password);
    case Operation::Lock: return lockRule(group, password);
    }
    return {};
}

} // namespace tavo::console
