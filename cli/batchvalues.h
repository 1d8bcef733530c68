#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace tavo::cli {

// The hex digits a value for the page has, as write takes it: 2 for pages 01
// and 02, 10 for pages 08 to 12; 0 for a page a batch cannot write.
int valueDigits(const QString &page);

// The values a batch gives out, one to a tag, in order: a list from a file,
// or a counter.
class BatchValues {
public:
    // A file's values for the page: one a line, as write takes it; blank
    // lines and lines starting with '#' skipped; LF or CR LF line ends. A
    // line that is no value for the page is refused, its number named.
    static std::optional<BatchValues> fromText(const QByteArray &text, const QString &page, QString *why);
    // "START" or "START+STEP": START a value for the page, counting up by
    // STEP (decimal, 1 or more; 1 when not given) as one number of the
    // page's width.
    static std::optional<BatchValues> counter(const QString &startStep, const QString &page, QString *why);

    // The first value, from the start, that `taken` does not hold back;
    // none when the values are used up. A counter that would run past the
    // page's width says so in why.
    std::optional<QString> next(const std::function<bool(const QString &)> &taken, QString *why) const;
    // The values in their order, each once, in one pass: a list's all, a
    // counter's first `count`; none (and why) for a counter that would run
    // past the page's width before them.
    std::optional<QList<QString>> inOrder(qsizetype count, QString *why) const;

private:
    QList<QString> m_list;
    bool m_counting = false;
    quint64 m_start = 0;
    quint64 m_step = 1;
    int m_digits = 0;
};

} // namespace tavo::cli
