#include "cli/clitexts.h"
#include "link/linktexts.h"
#include "tests/cli/clirun.h"
#include "transponder/continuousreadcycle.h"
#include "transponder/readpage.h"
#include "transponder/tagtexts.h"

#include <QElapsedTimer>

#include <csignal>
#include <functional>

using namespace clitest;
namespace exitcode = tavo::cli::exitcode;
namespace tt = tavo::transponder;

namespace {
const QString Tag = QStringLiteral("15 A1B2C3");

QStringList logBody(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines.mid(3); // after the header: an empty line, the date and time, an empty line
}
} // namespace

// tavo-cli watch, the continuous read of page 3, and the log it keeps.
class TestWatch : public QObject {
    Q_OBJECT

    // Calls the step with each request's number (from 1) before the reader
    // answers it.
    void beforeEachReply(VirtualReader &reader, const std::function<void(qsizetype)> &step)
    {
        connect(&reader, &VirtualReader::requestReceived, this, [&reader, step] { step(reader.requests().size()); });
    }

private slots:
    void shouldStopAfterCountGoodReadsWithATagRemovedBetween()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        // The tag leaves before the second request and is back before the fifth.
        beforeEachReply(reader, [&](qsizetype n) { reader.model().setTagPresent(n < 2 || n >= 5); });
        const Run run = rig.run({"watch", "--count", "3", "--device", reader.linkPath(), "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::Success);
        const QStringList lines = run.lines();
        QCOMPARE(lines.count(Tag), 3);
        // Cycle after cycle without a tag is one line.
        QCOMPARE(lines.count(tt::texts::NoTag), 1);
        QCOMPARE(lines.size(), 4);
        QCOMPARE(lines.first(), Tag);
        QCOMPARE(lines.last(), Tag);
        QVERIFY(lines.indexOf(tt::texts::NoTag) > 0);
        QVERIFY(reader.requests().size() >= 6);
        // Each request the continuous read's own: the plain read of page 3.
        QCOMPARE(QString::fromLatin1(reader.requests().first().toHex().toUpper()), tt::contReadRequest().frame);
    }

    void shouldShowEachTagOnceWithUnique()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        beforeEachReply(reader, [&](qsizetype n) { reader.model().setTagPresent(n % 3 != 0); });
        QProcess p;
        rig.start(p, {"watch", "--unique", "--device", reader.linkPath(), "--settings", rig.iniPath()});
        QTRY_VERIFY_WITH_TIMEOUT(reader.requests().size() >= 8, 10000);
        p.terminate();
        const Run run = Rig::finish(p);
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.lines().count(Tag), 1);
    }

    void shouldEndAfterTheCycleOnSignalWithTheLogClosed()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        QProcess p;
        rig.start(p,
                  {"watch", "--log-file", rig.logPath(), "--device", reader.linkPath(), "--settings", rig.iniPath()});
        QTRY_VERIFY_WITH_TIMEOUT(reader.requests().size() >= 3, 10000);
        ::kill(pid_t(p.processId()), SIGINT);
        const Run run = Rig::finish(p);
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.lines().value(0), Tag);

        const QStringList body = logBody(rig.logPath());
        const tt::Request request = tt::contReadRequest();
        QCOMPARE(body.value(0), request.title);
        QCOMPARE(body.value(1), tavo::link::texts::RequestMark + request.frame);
        // Every request sent had its reply logged: the last cycle finished.
        const QStringList replies = body.mid(2, body.size() - 3);
        QCOMPARE(replies.size(), reader.requests().size());
        for (const QString &line : replies)
            QVERIFY2(line.startsWith(tavo::link::texts::ReplyMark) && line.size() > 1, qPrintable(line));
        QCOMPARE(body.last(), QString());
    }

    void shouldReportATimeoutCycleAndGoOn()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        reader.setFault(Fault::Silent);
        rig.writeIni();
        beforeEachReply(reader, [&](qsizetype n) {
            if (n == 2)
                reader.setFault(Fault::None);
        });
        const Run run = rig.run({"watch", "--count", "1", "--device", reader.linkPath(), "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.lines(), QStringList({tavo::link::texts::Timeout, Tag}));
    }

    void shouldLogAReadAsTheConsoleDoes()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        const Run run = rig.run(
            {"read", "08", "--log-file", rig.logPath(), "--device", reader.linkPath(), "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::Success);
        tt::Panel panel;
        panel.readPage = QStringLiteral("08");
        const tt::Request request = *tt::planReadPage(panel).request;
        const QString reply = QString::fromLatin1(reader.model().respond(reader.requests().first()).toHex().toUpper());
        QCOMPARE(logBody(rig.logPath()), QStringList({request.title, tavo::link::texts::RequestMark + request.frame,
                                                      tavo::link::texts::ReplyMark + reply, QString()}));
    }

    void shouldExitWhenTheLogCannotBeOpened()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        const Run run = rig.run({"read", "08", "--log-file", rig.path(QString()), "--device", reader.linkPath(),
                                 "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::LogError);
        QVERIFY(reader.requests().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWatch)
#include "tst_cli_watch.moc"
