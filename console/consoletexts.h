#pragma once

#include "console/controls.h"
#include "console/display.h"

#include <QChar>
#include <QString>
#include <QStringView>

// What the console sets from code: texts, colours, fonts and sizes.
// The window's initial captions live in mainwindow.ui.
namespace tavo::console {

namespace texts {
inline const QString MessageTitle = QStringLiteral("TAVO");
// The page a freshly chosen command starts on.
inline const QString FirstPage = QStringLiteral("02");
inline const QString Fusion = QStringLiteral("Fusion");
// The continuous read's start/stop button while it runs, and after a stop
// (the caption it has at start differs: "CONT. READ (Page 3)").
inline const QString ContReadStop = QStringLiteral("STOP CONT. READ");
inline const QString ContReadRestart = QStringLiteral("CONT. READ PAGE 3");
// The About box: the version and where the files are.
inline const QString VersionLine = QStringLiteral("Version %1");
inline const QString SettingsFileCaption = QStringLiteral("Settings: ");
inline const QString LogFileCaption = QStringLiteral("Log file: ");
} // namespace texts

// The texts of the operations, the link and the console end their lines the
// console's way, CR LF; a message box, the response box and the terminal
// show each line end (a lone CR too) as one line break.
inline QString withLineFeeds(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

// Page list entries, compared as text.
namespace pages {
inline const QString P01 = QStringLiteral("01");
inline const QString P02 = QStringLiteral("02");
inline const QString P03 = QStringLiteral("03");
inline const QString DataFirst = QStringLiteral("08");
inline const QString DataLast = QStringLiteral("10");
inline const QString SpecialFirst = QStringLiteral("11");
inline const QString SpecialLast = QStringLiteral("12");
} // namespace pages

namespace sizes {
inline constexpr int WindowWidth = 597;
inline constexpr int WindowHeight = 418;
} // namespace sizes

// Typing limits of the hex fields: how many characters, and the highest
// letter after the digits.
namespace limits {
inline constexpr int PageLength = 2;
inline constexpr char16_t PageHighest = u'B';
inline constexpr int ByteLength = 2;
inline constexpr int FiveBytesLength = 10;
inline constexpr char16_t HexHighest = u'F';
} // namespace limits

struct ControlColour {
    QString control;
    Rgb rgb;
};

// Background colours at start; the hex boxes start in the palette's button
// face instead (ButtonFaceAtStart).
inline const ControlColour BackgroundsAtStart[] = {
    {ctl::frmMain, colours::LightGrey},     {ctl::fraCommand, colours::LightGrey}, {ctl::fraParams, colours::LightGrey},
    {ctl::cmdRead, colours::Yellow},        {ctl::cmdWrite, colours::LightBlue},   {ctl::cmdLock, colours::LightBlue},
    {ctl::cmdContRead, colours::LightBlue}, {ctl::cmbLockPage, colours::White},    {ctl::cmbComms, colours::Red},
    {ctl::txtVersion, colours::LightGrey},
};

inline const QString ButtonFaceAtStart[] = {ctl::txtPWD, ctl::txtData2, ctl::txtData10, ctl::txtSerialNo, ctl::txtCode};

// Text colours; for a frame, the colour of its caption.
inline const ControlColour ForegroundsAtStart[] = {
    {ctl::fraCommand, colours::DarkBlue}, {ctl::Frame1, colours::DarkBlue}, {ctl::fraCommsPorts, colours::Blue},
    {ctl::lblRFID, colours::Red},         {ctl::Label1, colours::DarkBlue}, {ctl::Label2, colours::DarkBlue},
    {ctl::txtVersion, colours::DarkBlue},
};

struct ControlFont {
    QString control;
    QStringView family;
    qreal points;
    bool bold = false;
};

inline constexpr QStringView Arial = u"Arial";
inline constexpr QStringView CourierNew = u"Courier New";
inline constexpr QStringView MsSansSerif = u"MS Sans Serif";

// The window's font; every control not listed below has it too.
inline const ControlFont WindowFont{ctl::frmMain, Arial, 8.4};

inline const ControlFont Fonts[] = {
    {ctl::lblRFID, Arial, 16.2, true},    {ctl::fraCommand, Arial, 9.6},      {ctl::Label1, Arial, 9.6},
    {ctl::cmdRead, Arial, 9.6},           {ctl::cmdWrite, Arial, 9.6},        {ctl::cmdLock, Arial, 10.2},
    {ctl::cmdContRead, Arial, 10.2},      {ctl::cmdClear, MsSansSerif, 7.8},  {ctl::Frame1, Arial, 11.4},
    {ctl::txtResp, CourierNew, 11.4},     {ctl::lblManCode, Arial, 7.2},      {ctl::Label2, Arial, 10.8},
    {ctl::lblSelect, Arial, 9.6},         {ctl::chkSelect, Arial, 9.6},       {ctl::lblADR, Arial, 9.6},
    {ctl::txtPWD, CourierNew, 10.8},      {ctl::lblPage, Arial, 9.6},         {ctl::cmbReadPage, CourierNew, 12},
    {ctl::cmbWritePage, CourierNew, 12},  {ctl::cmbLockPage, CourierNew, 12}, {ctl::lblData, Arial, 10.2},
    {ctl::txtData2, CourierNew, 12},      {ctl::txtData10, CourierNew, 10.8}, {ctl::lblSerialNo, Arial, 10.2},
    {ctl::txtSerialNo, CourierNew, 10.8}, {ctl::lblCode, Arial, 7.8},         {ctl::txtCode, CourierNew, 10.8},
    {ctl::lblMutualAuth, Arial, 10.2},    {ctl::cmbComms, Arial, 10.2},       {ctl::lblReader, Arial, 9.6},
    {ctl::txtVersion, Arial, 10.8},
};

} // namespace tavo::console
