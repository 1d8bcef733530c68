// A batch's files, any bytes: the values file and the results file a line
// keeps are whatever an editor or a crash left. Either a file is refused
// with a reason, or every value it gives is one for the page, given once,
// and a results file opened twice holds what it held.
#include "fuzz/fuzzcheck.h"

#include "cli/batchresults.h"
#include "cli/batchvalues.h"
#include "link/hextext.h"

#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>

using namespace tavo::cli;

namespace {
const QString Page = QStringLiteral("08");

void checkValues(const BatchValues &values)
{
    QSet<QString> given;
    QString why;
    for (int i = 0; i < 64; ++i) {
        const std::optional<QString> next = values.next([&given](const QString &v) { return given.contains(v); }, &why);
        if (!next)
            return;
        FUZZ_CHECK(next->size() == valueDigits(Page) && tavo::link::isHexText(*next));
        FUZZ_CHECK(!given.contains(*next));
        given.insert(*next);
    }
}

void checkResults(const QByteArray &text)
{
    static QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("results.csv"));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text) != text.size())
        return;
    f.close();
    QString why;
    std::optional<ResultsFile> first = ResultsFile::open(path, Page, &why);
    if (!first) {
        FUZZ_CHECK(!why.isEmpty());
        return;
    }
    const QList<BatchRecord> held = first->unsettled();
    first.reset(); // lets go of the file's lock
    // Opened again, the file (a torn line cut off, a header added) holds the same.
    const std::optional<ResultsFile> again = ResultsFile::open(path, Page, &why);
    FUZZ_CHECK(again && again->unsettled().size() == held.size());
    for (const BatchRecord &r : held)
        FUZZ_CHECK(r.isUnsettled() && again->isGiven(r.value));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    QString why;
    if (const std::optional<BatchValues> values = BatchValues::fromText(text, Page, &why))
        checkValues(*values);
    else
        FUZZ_CHECK(!why.isEmpty());
    if (const std::optional<BatchValues> counter = BatchValues::counter(QString::fromLatin1(text.left(40)), Page, &why))
        checkValues(*counter);
    checkResults(text);
    return 0;
}
