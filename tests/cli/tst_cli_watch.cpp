#include "cli/clitexts.h"
#include "link/linktexts.h"
#include "tests/cli/clirun.h"
#include "tests/core/childlimits.h"
#include "transponder/continuousreadcycle.h"
#include "transponder/readpage.h"
#include "transponder/tagtexts.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>

using namespace clitest;
namespace exitcode = tavo::cli::exitcode;
namespace tt = tavo::transponder;

namespace {
const QString Tag = QStringLiteral("15 A1B2C3");
// The tray's second tag.
const QString OtherTag = QStringLiteral("1C 123456");

// An event's line: its time (UTC, milliseconds), then what happened.
const QRegularExpression EventLine(QStringLiteral("^(\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z) (.*)$"));

// One cycle of a field script, a character each: the tray's first or second
// tag in the field, the field empty, or the reply lost or garbled with the
// field as it was (no reply, bad block check, bad tag CRC).
void playCycle(VirtualReader &reader, QChar c)
{
    const Fault fault = c == 'x' ? Fault::Silent : c == 'b' ? Fault::Bcc : c == 'c' ? Fault::Crc : Fault::None;
    reader.setFault(fault);
    if (c == 'A')
        reader.model().layTag(1);
    else if (c == 'B')
        reader.model().layTag(2);
    else if (c == '-')
        reader.model().takeTag();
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

    // watch --events against a tray of two tags and a field that plays the
    // script, a cycle a character (see playCycle), ended by a signal in its
    // last cycle unless it ends by itself first.
    static Run watchEvents(const QString &script, const QStringList &options)
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        if (reader.model().addTagFromItems(QStringLiteral("manufacturer=1C,serial=123456")) != 2)
            qFatal("the tray's second tag was not added");
        rig.writeIni();
        QProcess p;
        QObject guard;
        connect(&reader, &VirtualReader::requestReceived, &guard, [&] {
            const qsizetype n = reader.requests().size();
            playCycle(reader, script.at(qMin(n, script.size()) - 1));
            if (n == script.size() && p.processId() > 0)
                ::kill(pid_t(p.processId()), SIGTERM);
        });
        rig.start(p, QStringList{"watch", "--events", "--interval", "20", "--device", reader.linkPath(), "--settings",
                                 rig.iniPath()} +
                         options);
        return Rig::finish(p);
    }

    // The events of a run's text lines, each line checked for its time and
    // the times in order; the times themselves left out.
    static QStringList eventsOf(const Run &run)
    {
        QStringList events;
        QString last;
        for (const QString &line : run.lines()) {
            const QRegularExpressionMatch m = EventLine.match(line);
            if (!m.hasMatch())
                return {QStringLiteral("not an event: ") + line};
            if (m.captured(1) < last)
                return {QStringLiteral("out of order: ") + line};
            last = m.captured(1);
            events << m.captured(2);
        }
        return events;
    }

    // Starts watch on the reader's link and unplugs the reader once it has
    // answered twice.
    static void unplugDuringWatch(Rig &rig, VirtualReader &reader, QProcess &p, const QStringList &options)
    {
        rig.writeIni();
        rig.start(p, QStringList{"watch", "--device", reader.linkPath(), "--settings", rig.iniPath()} + options);
        QTRY_VERIFY_WITH_TIMEOUT(reader.requests().size() >= 2, 10000);
        reader.stop();
    }

private slots:
    // Each reply is in at once, yet a cycle starts no sooner than the
    // interval after the one before: the second request comes after a mark
    // set half an interval after the first.
    void shouldStartACycleOnceEveryInterval_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("intervalMs");
        QTest::newRow("the default 200 ms") << QStringList{} << 200;
        QTest::newRow("--interval 1200") << QStringList{"--interval", "1200"} << 1200;
    }
    void shouldStartACycleOnceEveryInterval()
    {
        QFETCH(QStringList, options);
        QFETCH(int, intervalMs);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        bool marked = false;
        QList<bool> markedAtRequest;
        QObject guard;
        beforeEachReply(reader, [&](qsizetype n) {
            if (n == 1)
                QTimer::singleShot(intervalMs / 2, &guard, [&marked] { marked = true; });
            markedAtRequest << marked;
        });
        const Run run = rig.run(
            QStringList{"watch", "--count", "2", "--device", reader.linkPath(), "--settings", rig.iniPath()} + options);
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(markedAtRequest, (QList<bool>{false, true}));
    }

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
        const tavo::link::Request request = tt::contReadRequest();
        QCOMPARE(body.value(0), request.title);
        QCOMPARE(body.value(1), tavo::link::texts::RequestMark + request.frame);
        // Every request sent had its reply logged: the last cycle finished.
        const QStringList replies = body.mid(2, body.size() - 3);
        QCOMPARE(replies.size(), reader.requests().size());
        for (const QString &line : replies)
            QVERIFY2(line.startsWith(tavo::link::texts::ReplyMark) && line.size() > 1, qPrintable(line));
        QCOMPARE(body.last(), QString());
    }

    // The log taken away under a running watch: the lines that follow go to
    // a new log at the same path, which starts with its header, and
    // standard error says so once.
    void shouldGoOnInANewLogWhenItsLogIsTakenAway_data()
    {
        QTest::addColumn<bool>("renamed");
        QTest::newRow("removed") << false;
        QTest::newRow("renamed away") << true;
    }
    void shouldGoOnInANewLogWhenItsLogIsTakenAway()
    {
        QFETCH(bool, renamed);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        QProcess p;
        rig.start(p,
                  {"watch", "--log-file", rig.logPath(), "--device", reader.linkPath(), "--settings", rig.iniPath()});
        QTRY_VERIFY_WITH_TIMEOUT(reader.requests().size() >= 2, 10000);
        const QString away = rig.path(QStringLiteral("away.txt"));
        QVERIFY(renamed ? QFile::rename(rig.logPath(), away) : QFile::remove(rig.logPath()));
        const qsizetype takenAt = reader.requests().size();
        QTRY_VERIFY_WITH_TIMEOUT(reader.requests().size() >= takenAt + 3, 10000);
        ::kill(pid_t(p.processId()), SIGTERM);
        const Run run = Rig::finish(p);
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.err, QStringLiteral("%1: %2\n")
                              .arg(tavo::cli::texts::Program, tavo::cli::texts::LogReopened.arg(rig.logPath())));
        // The new log: a header, then the replies of the cycles after, and
        // the group's end when the watch ended.
        QFile log(rig.logPath());
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QList<QByteArray> header = log.readAll().split('\n').mid(0, 3);
        QCOMPARE(header.value(0), QByteArray("\r"));
        QVERIFY(header.value(1).size() > 1); // the date and time
        QCOMPARE(header.value(2), QByteArray("\r"));
        const QStringList body = logBody(rig.logPath());
        QVERIFY2(body.size() >= 3, qPrintable(body.join(QLatin1Char('|'))));
        for (const QString &line : body.mid(0, body.size() - 1))
            QVERIFY2(line.startsWith(tavo::link::texts::ReplyMark) && line.size() > 1, qPrintable(line));
        QCOMPARE(body.last(), QString());
        if (renamed)
            QCOMPARE(logBody(away).value(0), tt::contReadRequest().title);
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
        const tavo::link::Request request = *tt::planReadPage(panel).request;
        const QString reply = QString::fromLatin1(reader.model().respond(reader.requests().first()).toHex().toUpper());
        QCOMPARE(logBody(rig.logPath()), QStringList({request.title, tavo::link::texts::RequestMark + request.frame,
                                                      tavo::link::texts::ReplyMark + reply, QString()}));
    }

    void shouldExitWhenTheLogCannotBeOpened_data()
    {
        QTest::addColumn<QString>("log");
        QTest::addColumn<int>("reason");
        QTest::newRow("a folder") << QString() << EISDIR;
        // Never made, however many are missing, whoever runs it.
        QTest::newRow("in a missing folder") << "missing/deeper/TAVO-Log.txt" << ENOENT;
    }
    void shouldExitWhenTheLogCannotBeOpened()
    {
        QFETCH(QString, log);
        QFETCH(int, reason);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        const Run run = rig.run(
            {"read", "08", "--log-file", rig.path(log), "--device", reader.linkPath(), "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::LogError);
        QVERIFY2(run.err.contains(QString::fromLocal8Bit(std::strerror(reason))), qPrintable(run.err));
        QVERIFY(!QFileInfo::exists(rig.path(QStringLiteral("missing"))));
        QVERIFY(reader.requests().isEmpty());
    }

    // A disk that fills up: the operation is done and told, then the log's
    // failure, and the exit status says it.
    void shouldTellALogThatFailsAfterTheOutcome_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("json");
        QTest::addColumn<int>("room"); // bytes the log may still grow by
        QTest::newRow("write, full from the first line") << QStringList{"write", "08", "0102030405"} << false << 0;
        QTest::newRow("write, JSON") << QStringList{"write", "08", "0102030405"} << true << 0;
        // Room for the header, the title and the request, and a reply or two.
        QTest::newRow("watch, which then ends") << QStringList{"watch"} << false << 200;
    }
    void shouldTellALogThatFailsAfterTheOutcome()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, json);
        QFETCH(int, room);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        // Room for the program's other files (the port's lock) to grow while the log cannot.
        QFile old(rig.logPath());
        QVERIFY(old.open(QIODevice::WriteOnly));
        QVERIFY(old.write(QByteArray(1 << 20, 'x') + "\r\n") > 0);
        old.close();
        QProcess p;
        coretest::limitChild(p, {.fileBytes = rlim_t(old.size() + room)});
        rig.start(p, args +
                         QStringList{"--log-file", rig.logPath(), "--device", reader.linkPath(), "--settings",
                                     rig.iniPath()} +
                         (json ? QStringList{"--json"} : QStringList{}));
        const Run run = Rig::finish(p);
        QCOMPARE(run.exitCode, exitcode::LogError);
        const QString failed =
            tavo::cli::texts::LogNotWritten.arg(rig.logPath(), QString::fromLocal8Bit(std::strerror(EFBIG)));
        QVERIFY2(run.err.count(failed) == 1, qPrintable(run.err));
        QVERIFY(!reader.requests().isEmpty());
        const QStringList lines = run.lines();
        if (args.first() == QLatin1String("watch")) {
            QCOMPARE(lines.value(0), Tag);
        } else if (!json) {
            QCOMPARE(lines.value(0), " 08 0102030405" + tt::writeStatus::ProgrammedOk);
        } else {
            QCOMPARE(lines.size(), 2);
            const QJsonObject done = QJsonDocument::fromJson(lines.first().toUtf8()).object();
            QCOMPARE(done.value("outcome").toString(), QStringLiteral("ok"));
            QCOMPARE(done.value("exitCode").toInt(), exitcode::Success);
            const QJsonObject log = QJsonDocument::fromJson(lines.last().toUtf8()).object();
            QCOMPARE(log.value("outcome").toString(), QStringLiteral("log-error"));
            QCOMPARE(log.value("exitCode").toInt(), exitcode::LogError);
            QCOMPARE(log.value("messages").toArray().first().toString(), failed);
        }
        QVERIFY(QFileInfo(rig.logPath()).size() <= old.size() + room);
    }

    // `watch | head -1`: once the reader of its output is gone, it ends by
    // itself (not by SIGPIPE), with its log closed.
    void shouldEndWhenItsOutputIsClosed_data()
    {
        QTest::addColumn<bool>("unique");
        QTest::newRow("with nothing more to print (--unique)") << true;
        QTest::newRow("with the next tag to print") << false;
    }
    void shouldEndWhenItsOutputIsClosed()
    {
        QFETCH(bool, unique);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        // A shell's pipe, so that only head holds its reading end; the shell
        // ends with tavo-cli's own exit status (141 had SIGPIPE ended it).
        QProcess shell;
        shell.setProgram(QStringLiteral("bash"));
        shell.setArguments(QStringList{"-c", "\"$@\" | head -1; exit ${PIPESTATUS[0]}", "bash", TAVO_CLI_EXE, "watch",
                                       "--log-file", rig.logPath(), "--device", reader.linkPath(), "--settings",
                                       rig.iniPath()} +
                           (unique ? QStringList{"--unique"} : QStringList{}));
        shell.setStandardInputFile(QProcess::nullDevice());
        shell.start();
        const Run run = Rig::finish(shell);
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.out, Tag + QLatin1Char('\n'));
        QCOMPARE(logBody(rig.logPath()).value(0), tt::contReadRequest().title);
        QCOMPARE(logBody(rig.logPath()).last(), QString());
    }

    // A tag's stay in the field is one arrival and one departure, whatever
    // the cycles between say; it ends when the reader reports no tag,
    // another tag answers, or five cycles in a row bring no answer.
    void shouldTellEachStayInTheFieldOnce_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QStringList>("events");
        const QString arrived = QStringLiteral("arrived ") + Tag, left = QStringLiteral("left ") + Tag;
        const QString otherArrived = QStringLiteral("arrived ") + OtherTag;
        const QString otherLeft = QStringLiteral("left ") + OtherTag;
        QTest::newRow("laid in and taken away") << "AAA--" << QStringList{} << QStringList{arrived, left};
        QTest::newRow("an empty field at the start says nothing")
            << "--AA-" << QStringList{} << QStringList{arrived, left};
        QTest::newRow("another tag in its place")
            << "AABB" << QStringList{} << QStringList{arrived, left, otherArrived};
        QTest::newRow("a miss, then another tag") << "AbB" << QStringList{} << QStringList{arrived, left, otherArrived};
        QTest::newRow("back after an empty field: a stay of its own")
            << "A-A" << QStringList{} << QStringList{arrived, left, arrived};
        QTest::newRow("four cycles without an answer: still there")
            << "AbxcbA" << QStringList{} << QStringList{arrived};
        QTest::newRow("five cycles without an answer: gone")
            << "AbbbbbA" << QStringList{} << QStringList{arrived, left, arrived};
        QTest::newRow("--unique: a tag's later stays untold")
            << "A-B-A-" << QStringList{"--unique"} << QStringList{arrived, left, otherArrived, otherLeft};
        QTest::newRow("--count 2: ends at the second arrival")
            << "A-BB-" << QStringList{"--count", "2"} << QStringList{arrived, left, otherArrived};
    }
    void shouldTellEachStayInTheFieldOnce()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, options);
        QFETCH(QStringList, events);
        const Run run = watchEvents(script, options);
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(eventsOf(run), events);
    }

    void shouldPrintEachEventAsAJsonObject()
    {
        const Run run = watchEvents(QStringLiteral("AB-Abbbbb"), {"--json"});
        QCOMPARE(run.exitCode, exitcode::Success);
        struct Expected {
            QString event, tag, reason;
        };
        const QList<Expected> expected{{"arrived", Tag, {}},      {"left", Tag, "other-tag"},
                                       {"arrived", OtherTag, {}}, {"left", OtherTag, "no-tag"},
                                       {"arrived", Tag, {}},      {"left", Tag, "no-answer"}};
        const QStringList lines = run.lines();
        QCOMPARE(lines.size(), expected.size());
        QString last;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QJsonObject o = QJsonDocument::fromJson(lines.at(i).toUtf8()).object();
            const Expected &e = expected.at(i);
            QStringList members{"command", "event", "manufacturer", "serial", "time"};
            if (!e.reason.isEmpty())
                members << "reason";
            members.sort();
            QCOMPARE(o.keys(), members);
            QCOMPARE(o.value("command").toString(), QStringLiteral("watch"));
            QCOMPARE(o.value("event").toString(), e.event);
            QCOMPARE(o.value("manufacturer").toString() + ' ' + o.value("serial").toString(), e.tag);
            QCOMPARE(o.value("reason").toString(), e.reason);
            const QString time = o.value("time").toString();
            QVERIFY2(EventLine.match(time + " x").hasMatch() && time >= last, qPrintable(time));
            last = time;
        }
    }

    // Standard output holds the events alone; the cycles' trouble is told on
    // standard error, once a run.
    void shouldTellTheCyclesTroubleOnStandardErrorOnceARun()
    {
        const Run run = watchEvents(QStringLiteral("AbbbcA"), {});
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(eventsOf(run), QStringList{QStringLiteral("arrived ") + Tag});
        const QString program = tavo::cli::texts::Program + QStringLiteral(": ");
        QCOMPARE(run.err, program + "bad-block-check\n" + program + "bad-tag-crc\n");
    }

    // A reader unplugged is a cycle without an answer each time it is tried
    // again: away long enough, the tag on it is taken to have left.
    void shouldEndAStayWhileTheReaderIsAway()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        const QString link = reader.linkPath();
        QProcess p;
        unplugDuringWatch(rig, reader, p, {"--events", "--json", "--interval", "20"});
        QByteArray err;
        const QString lost = tavo::cli::texts::LineLost.arg(link);
        QTRY_VERIFY_WITH_TIMEOUT((err += p.readAllStandardError()).contains(lost.toUtf8()), 10000);
        QTest::qWait(1000); // fifty tries to open it again, five of them enough
        reader.clearRequests();
        QVERIFY(reader.start(link));
        QTRY_VERIFY_WITH_TIMEOUT(reader.requests().size() >= 2, 10000);
        p.terminate();
        const Run run = Rig::finish(p);
        QCOMPARE(run.exitCode, exitcode::Success);
        QStringList events;
        for (const QString &line : run.lines()) {
            const QJsonObject o = QJsonDocument::fromJson(line.toUtf8()).object();
            events << (o.value("event").toString() + ' ' + o.value("reason").toString()).trimmed();
        }
        QCOMPARE(events, (QStringList{"arrived", "left no-answer", "arrived"}));
    }

    // The reader unplugged and plugged in again: the same link, another line behind it.
    void shouldOpenAnUnpluggedReaderAgain()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        const QString link = reader.linkPath();
        QProcess p;
        unplugDuringWatch(rig, reader, p, {});
        QByteArray err;
        const QString lost = tavo::cli::texts::LineLost.arg(link);
        QTRY_VERIFY_WITH_TIMEOUT((err += p.readAllStandardError()).contains(lost.toUtf8()), 10000);
        QTest::qWait(500); // a few cycles without the reader
        reader.clearRequests();
        QVERIFY(reader.start(link));
        QTRY_VERIFY_WITH_TIMEOUT(reader.requests().size() >= 2, 10000);
        p.terminate();
        Run run = Rig::finish(p);
        run.err.prepend(QString::fromUtf8(err));
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.err.count(lost), 1);
        QCOMPARE(run.err.count(tavo::cli::texts::LineBack.arg(link)), 1);
        QVERIFY2(run.err.indexOf(lost) < run.err.indexOf(tavo::cli::texts::LineBack.arg(link)), qPrintable(run.err));
        // No cycle without the reader is taken for a reader that does not answer.
        QVERIFY2(!run.out.contains(tavo::link::texts::Timeout), qPrintable(run.out));
        QVERIFY(run.lines().count(Tag) >= 3);
    }

    void shouldEndWhenTheLineClosesWithNoReopen()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        const QString link = reader.linkPath();
        QProcess p;
        unplugDuringWatch(rig, reader, p, {"--no-reopen", "--json"});
        const Run run = Rig::finish(p);
        QCOMPARE(run.exitCode, exitcode::NoReply);
        QVERIFY2(run.err.contains(tavo::cli::texts::LineLostEnd.arg(link)), qPrintable(run.err));
        const QJsonObject last = QJsonDocument::fromJson(run.lines().last().toUtf8()).object();
        QCOMPARE(last.value("outcome").toString(), QStringLiteral("port-closed"));
        QCOMPARE(last.value("exitCode").toInt(), exitcode::NoReply);
    }
};

QTEST_GUILESS_MAIN(TestWatch)
#include "tst_cli_watch.moc"
