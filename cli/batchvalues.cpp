#include "cli/batchvalues.h"

#include "link/hextext.h"

#include <QSet>

namespace tavo::cli {

namespace {
std::optional<BatchValues> refuse(QString *why, const QString &reason)
{
    if (why)
        *why = reason;
    return std::nullopt;
}

bool isValue(const QString &text, int digits) { return text.size() == digits && link::isHexText(text); }

QString hexOf(quint64 value, int digits) { return QString::number(value, 16).toUpper().rightJustified(digits, '0'); }
} // namespace

int valueDigits(const QString &page)
{
    if (page == QLatin1String("01") || page == QLatin1String("02"))
        return 2;
    static const QStringList fiveBytes{QStringLiteral("08"), QStringLiteral("09"), QStringLiteral("10"),
                                       QStringLiteral("11"), QStringLiteral("12")};
    return fiveBytes.contains(page) ? 10 : 0;
}

std::optional<BatchValues> BatchValues::fromText(const QByteArray &text, const QString &page, QString *why)
{
    BatchValues values;
    const int digits = valueDigits(page);
    const QList<QByteArray> lines = text.split('\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = QString::fromLocal8Bit(lines[i]).trimmed(); // a CR LF's CR too
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QString value = line.toUpper();
        if (!isValue(value, digits))
            return refuse(why, QStringLiteral("line %1: '%2' is no value for page %3 (%4 hex digits)")
                                   .arg(i + 1)
                                   .arg(line.left(40), page)
                                   .arg(digits));
        values.m_list.append(value);
    }
    return values;
}

std::optional<BatchValues> BatchValues::counter(const QString &startStep, const QString &page, QString *why)
{
    BatchValues values;
    values.m_counting = true;
    values.m_digits = valueDigits(page);
    const QString start = startStep.section(QLatin1Char('+'), 0, 0).toUpper();
    if (!isValue(start, values.m_digits))
        return refuse(why, QStringLiteral("--counter: '%1' is no value for page %2 (%3 hex digits)")
                               .arg(start, page)
                               .arg(values.m_digits));
    values.m_start = start.toULongLong(nullptr, 16);
    if (startStep.contains(QLatin1Char('+'))) {
        bool ok = false;
        values.m_step = startStep.section(QLatin1Char('+'), 1).toULongLong(&ok, 10);
        if (!ok || values.m_step < 1)
            return refuse(why, QStringLiteral("--counter: the step after '+' is a whole number, 1 or more"));
    }
    return values;
}

std::optional<QString> BatchValues::next(const std::function<bool(const QString &)> &taken, QString *why) const
{
    if (!m_counting) {
        for (const QString &value : m_list) {
            if (!taken(value))
                return value;
        }
        return std::nullopt;
    }
    const quint64 highest = m_digits >= 16 ? ~quint64(0) : (quint64(1) << (4 * m_digits)) - 1;
    for (quint64 value = m_start;; value += m_step) {
        if (value > highest || value < m_start) {
            if (why)
                *why = QStringLiteral("the counter would run past %1").arg(hexOf(highest, m_digits));
            return std::nullopt;
        }
        const QString text = hexOf(value, m_digits);
        if (!taken(text))
            return text;
        if (highest - value < m_step) {
            if (why)
                *why = QStringLiteral("the counter would run past %1").arg(hexOf(highest, m_digits));
            return std::nullopt;
        }
    }
}

std::optional<QList<QString>> BatchValues::inOrder(qsizetype count, QString *why) const
{
    QList<QString> out;
    if (!m_counting) {
        QSet<QString> seen;
        for (const QString &value : m_list) {
            if (!seen.contains(value)) {
                seen.insert(value);
                out.append(value);
            }
        }
        return out;
    }
    const quint64 highest = m_digits >= 16 ? ~quint64(0) : (quint64(1) << (4 * m_digits)) - 1;
    for (quint64 value = m_start; out.size() < count; value += m_step) {
        out.append(hexOf(value, m_digits));
        if (out.size() < count && highest - value < m_step) {
            if (why)
                *why = QStringLiteral("the counter would run past %1").arg(hexOf(highest, m_digits));
            return std::nullopt;
        }
    }
    return out;
}

} // namespace tavo::cli
