#pragma once

// The batch's world for a test: a virtual reader with a tray of tags worked
// by an operator who lays one tag after another in the field, the request
// frames the batch is expected to send, and its results file as records.

#include "cli/clitexts.h"
#include "tests/cli/clirun.h"
#include "tests/sim/simrequests.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace batchtest {

using clitest::Rig;
using clitest::VirtualReader;

inline const QByteArray CycleRead = simtest::plainRead(3); // the continuous read the batch waits with
inline const QByteArray ReadBack = simtest::plainRead(8);  // of page 08, as written
inline const QString OldPage08 = QStringLiteral("0811223344");
inline const QString Tag1 = QStringLiteral("15 A1B2C3");
inline const QByteArray ResultsHeader = "time,manufacturer,serial,page,value,outcome,status\n";

// A line of tavo-cli's own on standard error.
inline QString errLine(const QString &text)
{
    return tavo::cli::texts::Program + QStringLiteral(": ") + text + QLatin1Char('\n');
}

// A blank tag of the tray: 15 000002 for tag 2.
inline QString tagText(int n) { return n == 1 ? Tag1 : QStringLiteral("15 %1").arg(n, 6, 10, QLatin1Char('0')); }
inline QString serialOf(int n) { return tagText(n).mid(3); }

// A write carries the value's bytes in reverse (a page of one byte as it is).
inline QByteArray writeOf(const QString &value, int page = 8)
{
    QByteArray bytes = QByteArray::fromHex(value.toLatin1());
    std::reverse(bytes.begin(), bytes.end());
    return simtest::writeRequest(page, bytes);
}

// A reader whose tray holds tag 1 (in the field) and blank tags up to n.
inline VirtualReader &trayReader(Rig &rig, int tags)
{
    VirtualReader &reader = rig.addReader();
    reader.setReplyDelay(1); // a quick reader keeps a tray's run short
    while (reader.model().tagCount() < tags)
        reader.model().addBlankTag();
    return reader;
}

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

// Empty for anything but a regular file: a FIFO is not waited on.
inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return QFileInfo(path).isFile() && f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The results file's lines after its header, each split into its fields.
inline QList<QStringList> records(const QString &path)
{
    QList<QStringList> out;
    const QStringList lines = QString::fromLatin1(fileBytes(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(1))
        out << line.split(QLatin1Char(','));
    return out;
}

// The records that end a tag's try, as "SERIAL VALUE OUTCOME STATUS".
inline QStringList outcomes(const QString &path)
{
    QStringList out;
    for (const QStringList &r : records(path)) {
        if (r.value(5) != QLatin1String("pending"))
            out << QStringList{r.value(2), r.value(4), r.value(5), r.value(6)}.join(QLatin1Char(' '));
    }
    return out;
}

inline bool isUtcWithMs(const QString &time)
{
    static const QRegularExpression shape(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z$)"));
    return shape.match(time).hasMatch();
}

// Something that goes wrong as the batch works on a tag: the reader or the
// tag misbehaves for the nth request equal to `request`, and for that one only.
struct Mishap {
    enum class What { Silent, BadBlockCheck, Late, TagAway, IgnoresWrite };
    QByteArray request;
    What what = What::Silent;
    int nth = 1;
};

// Lays the tags as an operator at the reader would, one continuous read at a
// time: before the batch's nth continuous read is answered the field holds
// the script's nth tag (0: none), and none once the script is done. A tag
// laid for one read stays while the batch writes and reads it back, so each
// tag is worked on whole before the next read changes the field.
class Operator : public QObject {
public:
    Operator(VirtualReader &reader, QList<int> script, QList<Mishap> mishaps = {})
        : m_reader(reader), m_script(std::move(script)), m_mishaps(std::move(mishaps))
    {
        connect(&reader, &VirtualReader::requestReceived, this, &Operator::onRequest);
    }

    // Called with each request after the operator has set the field, before
    // the reader answers it.
    void setOnRequest(std::function<void(const QByteArray &)> step) { m_step = std::move(step); }
    int cycleReads() const { return m_cycleReads; }
    // Every request but the continuous reads: the batch's work on its tags.
    QList<QByteArray> tagRequests() const
    {
        QList<QByteArray> out;
        for (const QByteArray &frame : m_reader.requests()) {
            if (frame != CycleRead)
                out << frame;
        }
        return out;
    }

private:
    void onRequest(const QByteArray &frame)
    {
        undoMishap();
        if (frame == CycleRead) {
            const int tag = m_script.value(m_cycleReads++, 0);
            if (tag == 0)
                m_reader.model().takeTag();
            else
                m_reader.model().layTag(tag);
        }
        const int seen = ++m_seen[frame];
        for (const Mishap &m : std::as_const(m_mishaps)) {
            if (m.request == frame && m.nth == seen)
                doMishap(m.what);
        }
        if (m_step)
            m_step(frame);
    }

    void lineFault(VirtualReader::Fault fault)
    {
        // A line fault is set apart from the tag's own way with writes.
        const bool ignores = m_reader.model().ignoresWrites();
        m_reader.setFault(fault);
        m_reader.model().setIgnoresWrites(ignores);
    }

    void doMishap(Mishap::What what)
    {
        m_undo = what;
        switch (what) {
        case Mishap::What::Silent: lineFault(VirtualReader::Fault::Silent); break;
        case Mishap::What::BadBlockCheck: lineFault(VirtualReader::Fault::Bcc); break;
        case Mishap::What::Late: lineFault(VirtualReader::Fault::Late); break;
        case Mishap::What::TagAway:
            m_awayTag = m_reader.model().tagInField();
            m_reader.model().takeTag();
            break;
        case Mishap::What::IgnoresWrite: m_reader.model().setIgnoresWrites(true); break;
        }
    }

    void undoMishap()
    {
        if (!m_undo)
            return;
        switch (*m_undo) {
        case Mishap::What::Silent:
        case Mishap::What::BadBlockCheck:
        case Mishap::What::Late: lineFault(VirtualReader::Fault::None); break;
        case Mishap::What::TagAway:
            if (m_awayTag > 0)
                m_reader.model().layTag(m_awayTag);
            break;
        case Mishap::What::IgnoresWrite: m_reader.model().setIgnoresWrites(false); break;
        }
        m_undo.reset();
    }

    VirtualReader &m_reader;
    QList<int> m_script;
    QList<Mishap> m_mishaps;
    std::function<void(const QByteArray &)> m_step;
    QHash<QByteArray, int> m_seen;
    std::optional<Mishap::What> m_undo;
    int m_awayTag = 0;
    int m_cycleReads = 0;
};

inline QString resultsPath(const Rig &rig) { return rig.path(QStringLiteral("results.csv")); }

// A batch of the page on the rig's reader, its results in results.csv, its
// cycles short.
inline QStringList batchArgs(const Rig &rig, const VirtualReader &reader, const QStringList &more,
                             const QString &page = QStringLiteral("08"))
{
    return QStringList{"batch",           page,         "--results",   resultsPath(rig), "--device",
                       reader.linkPath(), "--settings", rig.iniPath(), "--interval",     "10"} +
           more;
}

// A values file of the rig's, one value a line.
inline QString valuesFile(const Rig &rig, const QStringList &values)
{
    const QString path = rig.path(QStringLiteral("values.txt"));
    writeFile(path, (values.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    return path;
}

} // namespace batchtest
