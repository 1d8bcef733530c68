/*
 * Gives the window's controls shared string constants that work as keys: the start-up tables of
 * colours and fonts list controls by them, and display steps carry them to say which control to
 * change. The constants are inline, so the files that include this header use the same objects. A
 * table built from them at start-up, as in console/consoletexts.h, has to come after this include,
 * because inline variables are initialised in the order of their definitions.
 */
#pragma once

#include "transponder/continuousread.h"
#include "transponder/tagtexts.h"

#include <QString>

// The window's controls by name. The console addresses every control through
// these (the layers below it name none), so a misspelt name fails to compile
// instead of silently missing.
namespace tavo::console::ctl {

// The window itself, not a control inside it: the start-up tables give it a background and the
// font that unlisted controls share. The compiler checks only the identifiers here, so the quoted
// texts must be kept in step by hand.
inline const QString frmMain = QStringLiteral("frmMain");
inline const QString fraLogo = QStringLiteral("fraLogo");
inline const QString lblRFID = QStringLiteral("lblRFID");
inline const QString imgLogo = QStringLiteral("imgLogo");
inline const QString fraCommand = QStringLiteral("fraCommand");
inline const QString Label1 = QStringLiteral("Label1");
inline const QString optRead = QStringLiteral("optRead");
// Starts yellow, the colour commandColour gives for Chosen, while the other three command buttons
// start light blue, so the window opens with this command shown as chosen.
inline const QString cmdRead = QStringLiteral("cmdRead");
inline const QString optWrite = QStringLiteral("optWrite");
inline const QString cmdWrite = QStringLiteral("cmdWrite");
inline const QString optLock = QStringLiteral("optLock");
inline const QString cmdLock = QStringLiteral("cmdLock");
inline const QString optContRead = QStringLiteral("optContRead");
inline const QString cmdContRead = QStringLiteral("cmdContRead");
inline const QString cmdClear = QStringLiteral("cmdClear");
inline const QString Frame1 = QStringLiteral("Frame1");
inline const QString txtResp = QStringLiteral("txtResp");
inline const QString lblRPage = QStringLiteral("lblRPage");
inline const QString lblPassWord = QStringLiteral("lblPassWord");
inline const QString lblPWD = QStringLiteral("lblPWD");
inline const QString lblPageData = QStringLiteral("lblPageData");
inline const QString lblID = QStringLiteral("lblID");
inline const QString lblManCode = QStringLiteral("lblManCode");
inline const QString fraParams = QStringLiteral("fraParams");
inline const QString Label2 = QStringLiteral("Label2");
inline const QString lblSelect = QStringLiteral("lblSelect");
inline const QString chkSelect = QStringLiteral("chkSelect");
inline const QString lblADR = QStringLiteral("lblADR");
inline const QString txtPWD = QStringLiteral("txtPWD");
inline const QString lblPage = QStringLiteral("lblPage");
inline const QString cmbReadPage = QStringLiteral("cmbReadPage");
inline const QString cmbWritePage = QStringLiteral("cmbWritePage");
inline const QString cmbLockPage = QStringLiteral("cmbLockPage");
inline const QString lblData = QStringLiteral("lblData");
inline const QString txtData2 = QStringLiteral("txtData2");
inline const QString txtData10 = QStringLiteral("txtData10");
inline const QString lblSerialNo = QStringLiteral("lblSerialNo");
inline const QString txtSerialNo = QStringLiteral("txtSerialNo");
inline const QString lblCode = QStringLiteral("lblCode");
inline const QString txtCode = QStringLiteral("txtCode");
inline const QString lblMutualAuth = QStringLiteral("lblMutualAuth");
inline const QString chkMutualAuth = QStringLiteral("chkMutualAuth");
inline const QString fraCommsPorts = QStringLiteral("fraCommsPorts");
// Starts red, the colour linkColour gives for LinkState::NoReply, so the box already agrees with
// that state before a ShowLink step arrives.
inline const QString cmbComms = QStringLiteral("cmbComms");
inline const QString lblReader = QStringLiteral("lblReader");
inline const QString txtVersion = QStringLiteral("txtVersion");
inline const QString Timer1 = QStringLiteral("Timer1");
// Refers to the transponder layer's own name, so both layers share one text and a change there
// reaches the window without an edit here.
inline const QString &Timer2 = transponder::ContReadTimerName;
inline const QString MSComm1 = QStringLiteral("MSComm1");
inline const QString mnuFile = QStringLiteral("mnuFile");
inline const QString mnuLog = QStringLiteral("mnuLog");
inline const QString mnuSound = QStringLiteral("mnuSound");
inline const QString mnuExit = QStringLiteral("mnuExit");
inline const QString mnuAbout = QStringLiteral("mnuAbout");

// What txtPWD holds besides a password read from the tag.
namespace pwd {
inline const QString &NoPassword = transponder::password::None;
inline const QString &UnknownPassword = transponder::password::Unknown;
} // namespace pwd

} // namespace tavo::console::ctl
