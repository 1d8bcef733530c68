#include "link/hextext.h"

#include <algorithm>

namespace tavo::link {

namespace {
bool isHexDigit(char16_t u) { return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F'); }
} // namespace

// Qt has no test for whole bytes of upper-case digits only (fromHex takes
// anything), so this one is ours.
bool isHexText(const QString &hex)
{
    return !hex.isEmpty() && hex.size() % 2 == 0 &&
           std::all_of(hex.begin(), hex.end(), [](QChar c) { return isHexDigit(c.unicode()); });
}

QByteArray HexToBytes(const QString &hex)
{
    // fromHex skips other characters, reads lower case and pairs an odd digit
    // from the end; guard the text so every other character counts as 0 and the
    // trailing half byte drops, as callers expect.
    QByteArray digits = hex.left(hex.size() - hex.size() % 2).toLatin1();
    for (char &c : digits)
        c = isHexDigit(uchar(c)) ? c : '0';
    return QByteArray::fromHex(digits);
}

QString BytesToHex(const QByteArray &bytes) { return QString::fromLatin1(bytes.toHex().toUpper()); }

QString BlockCheck(const QString &hex)
{
    char acc = 0;
    for (char b : HexToBytes(hex))
        acc ^= b;
    return BytesToHex(QByteArray(1, acc));
}

QString BuildFrame(const QString &payload) { return QStringLiteral("01") + payload + BlockCheck(payload); }

// QString::mid counts from 0 and reads a negative count as "to the end", so
// the 1-based field numbers keep their own guard.
QString midText(const QString &text, qsizetype start, qsizetype count)
{
    if (start < 1 || count <= 0 || start > text.size())
        return {};
    return text.mid(start - 1, count);
}

QString hexBytes(const QString &hex, qsizetype first, qsizetype last)
{
    return midText(hex, 2 * first - 1, 2 * (last - first + 1));
}

} // namespace tavo::link
