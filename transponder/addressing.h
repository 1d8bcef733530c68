#pragma once

#include <QString>

// Page addresses, page groups and byte order: pure functions over hex text
// that every tag operation uses to build its request and to read the reply.
namespace tavo::transponder {

// The operation coded into the two low bits of a page's address byte.
enum class PageMode : qint16 { Read = 0, Write = 1, Lock = 2, Select = 3 };

// A page text shorter than two characters gets a leading "0", as the page
// lists hold them and as the address table looks them up.
QString padPage(const QString &page);

// Address byte (4 x page + mode) as two hex digits. A page text shorter than
// two characters gets a leading "0" (padPage), also in the caller's variable. A page the
// tag does not know falls back on page 01's addresses ("04", "05", "06", "06").
QString PageAddress(QString &page, int mode);
inline QString PageAddress(QString &page, PageMode mode) { return PageAddress(page, int(mode)); }

// A page whose address the tag knows: one of the fourteen page texts of the
// address table ("01" to "04", "06" to "12", "28" to "30"), compared as it
// stands. A read or lock of any other text would reach page 01 instead.
bool isKnownPage(const QString &page);

// What a page holds, by which the operations and the window treat it.
enum class PageGroup {
    Password, // 01: the tag's password
    Byte,     // 02: one data byte
    Identity, // 03: the manufacturer code and the serial number
    Data,     // 08 to 10: five data bytes, taken with the short requests and guarded by the password
    Long,     // 11 and 12: five data bytes, always taken with the long request and never with the password
    None,     // any other page text: no page list offers it
};

// The group of a page text, compared as it stands ("8" is none).
PageGroup pageGroup(const QString &page);

// The bytes of the hex text in the opposite order; of an odd-length text the
// first digit is dropped.
QString ReverseHexBytes(const QString &hex);

} // namespace tavo::transponder
