#include "link/hextext.h"

namespace tavo::link {

namespace {
int digitValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return 0;
}

const char Digits[] = "0123456789ABCDEF";

QString byteText(quint8 b) { return QString(QLatin1Char(Digits[b >> 4])) + QLatin1Char(Digits[b & 0xF]); }
} // namespace

bool isHexText(const QString &hex)
{
    if (hex.isEmpty() || hex.size() % 2 != 0)
        return false;
    for (QChar c : hex) {
        const char16_t u = c.unicode();
        if (!((u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'F')))
            return false;
    }
    return true;
}

QByteArray HexToBytes(const QString &hex)
{
    QByteArray out;
    out.reserve(hex.size() / 2);
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        out.append(char(digitValue(hex[i]) * 16 + digitValue(hex[i + 1])));
    return out;
}

QString BytesToHex(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size() * 2);
    for (char b : bytes)
        out += byteText(quint8(b));
    return out;
}

QString BlockCheck(const QString &hex)
{
    quint8 acc = 0;
    for (char b : HexToBytes(hex))
        acc ^= quint8(b);
    return byteText(acc);
}

QString BuildFrame(const QString &payload) { return QStringLiteral("01") + payload + BlockCheck(payload); }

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
