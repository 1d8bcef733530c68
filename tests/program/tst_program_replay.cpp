#include "link/linktexts.h"
#include "sim/replaylog.h"
#include "tests/console/consoletestkit.h"
#include "tests/program/operator.h"
#include "tests/program/programfixture.h"

#include <QAction>
#include <QSignalSpy>
#include <QTimer>

using namespace app;

namespace {
// What the operator sees after each step, the clock's face left out: it
// tells the time of the run, not the run.
struct Seen {
    QList<kit::WindowState> windows;
    QList<Message> messages;
    QList<Cue> cues;
    QStringList logBody;
};

kit::WindowState withoutClock(kit::WindowState state)
{
    if (state.value(ctl::txtVersion).text.contains(QLatin1Char(':')))
        state[ctl::txtVersion].text = QStringLiteral("<clock>");
    return state;
}

// One session at the console, with the log on. tell() reaches the reader's
// terminal: the original run's reader obeys, the replayed one has the log.
Seen runSession(Fixture &f, VirtualReader &reader, const std::function<void(const QString &)> &tell)
{
    Seen seen;
    QObject context;
    const auto step = [&](const QString &script) {
        setUp(f, script);
        press(f, script);
        seen.windows << withoutClock(kit::snapshot(f.window()));
    };
    f.window().action(ctl::mnuLog)->trigger();
    kit::pick(f.window(), ctl::cmbComms, QStringLiteral("7")); // the version query
    seen.windows << withoutClock(kit::snapshot(f.window()));
    step(QStringLiteral("cmd=read; page=08"));
    step(QStringLiteral("pwd=FF; cmd=write; page=08; data=0123456789"));
    step(QStringLiteral("cmd=read; page=08"));
    tell(QStringLiteral("fault bcc"));
    step(QStringLiteral("cmd=read; page=03"));
    tell(QStringLiteral("fault none"));
    tell(QStringLiteral("tag off"));
    step(QStringLiteral("cmd=read; page=02"));
    tell(QStringLiteral("tag on"));
    tell(QStringLiteral("fault silent"));
    step(QStringLiteral("pwd=FF; cmd=lock; page=09"));
    tell(QStringLiteral("fault none"));
    step(QStringLiteral("pwd=FF; cmd=lock; page=09"));
    step(QStringLiteral("pwd=FF; cmd=write; page=09; data=9999999999"));
    step(QStringLiteral("cmd=read; page=01"));
    // Two cycles of the continuous read: stopped inside the second one's wait.
    setUp(f, QStringLiteral("cmd=cont"));
    reader.clearRequests();
    atRequest(reader, 2, &context,
              [&] { QTimer::singleShot(20, &context, [&] { press(f, QStringLiteral("cmd=cont")); }); });
    press(f, QStringLiteral("cmd=cont"));
    if (!QTest::qWaitFor([&] { return f.continuousReadStopped(); }, 5000))
        qWarning("the continuous read did not stop");
    seen.windows << withoutClock(kit::snapshot(f.window()));
    f.window().action(ctl::mnuLog)->trigger();
    seen.messages = f.messages;
    seen.cues = f.cues;
    seen.logBody = f.logBody();
    return seen;
}
} // namespace

// A log written at the console, replayed by the virtual reader to the console
// again: the same steps show the same window, boxes and cues, and log the
// same lines.
class TestReplay : public QObject {
    Q_OBJECT

private slots:
    void init() { failOnWarnings(); }

    void shouldShowAndLogTheSameAgainstTheReplayedLog()
    {
        Fixture original;
        VirtualReader &reader = original.startWithReader(7);
        const Seen first = runSession(original, reader, [&reader](const QString &line) { reader.command(line); });
        QVERIFY2(first.logBody.size() > 30, qPrintable(first.logBody.join(QLatin1Char('\n'))));

        QString error;
        const std::optional<tavo::sim::ReplayLog> log = tavo::sim::ReplayLog::load(original.logPath(), &error);
        QVERIFY2(log, qPrintable(error));
        Fixture again;
        VirtualReader &replayed = again.addReader(7);
        replayed.setReplay(*log);
        QSignalSpy unanswered(&replayed, &VirtualReader::requestUnanswered);
        again.writeIni("[General]\nPort=7\n");
        again.start();
        const Seen second = runSession(again, replayed, [](const QString &) {});

        QCOMPARE(second.logBody, first.logBody);
        QCOMPARE(second.windows.size(), first.windows.size());
        for (qsizetype i = 0; i < first.windows.size(); ++i)
            QVERIFY2(second.windows.at(i) == first.windows.at(i),
                     qPrintable(QStringLiteral("step %1:\n").arg(i) +
                                kit::differences(second.windows.at(i), first.windows.at(i))));
        QCOMPARE(second.messages, first.messages);
        QCOMPARE(second.cues, first.cues);
        QCOMPARE(unanswered.size(), 0);
        QCOMPARE(replayed.replay()->answersLeft(), 0);
    }

    // The console's search at start is never in its log. Replayed, it is
    // answered as the reader answers, and the reader checks the log holds
    // (here one that went unanswered) get the log's answers in their turn.
    void shouldFindTheReaderAtStartWhenTheLogsFirstCheckWentUnanswered()
    {
        Fixture f;
        QFile written(f.folder() + QStringLiteral("/written.log"));
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write("\r\n01/03/27 09:30:00\r\n\r\nVersion Command\r\n>01010302\r\n"
                      "Read Page 08 Command\r\n>010DC80132AA004A01E00108020120DD\r\n"
                      "<010BC80120" +
                      QByteArray("8877665544") + "2086BE\r\n\r\n");
        written.close();
        QString error;
        const std::optional<tavo::sim::ReplayLog> log = tavo::sim::ReplayLog::load(written.fileName(), &error);
        QVERIFY2(log, qPrintable(error));
        VirtualReader &replayed = f.addReader(7);
        replayed.setReplay(*log, VirtualReader::ReplayStart::Unlogged);
        f.writeIni("[General]\nPort=7\n");
        f.start();
        QCOMPARE(f.colour(ctl::cmbComms), tavo::console::colours::Green);
        QCOMPARE(f.text(ctl::txtResp), QStringLiteral(" Pellix Ver.1.4"));
        QVERIFY(f.messages.isEmpty());

        kit::pick(f.window(), ctl::cmbComms, QStringLiteral("7")); // the check the log holds: unanswered
        QCOMPARE(f.colour(ctl::cmbComms), tavo::console::colours::Red);
        QCOMPARE(f.messages, (QList<Message>{{Icon::Critical, tavo::link::texts::Timeout},
                                             {Icon::Critical, tavo::link::texts::NoResponseFromReader}}));
        setUp(f, QStringLiteral("cmd=read; page=08"));
        press(f, QStringLiteral("cmd=read; page=08"));
        QCOMPARE(replayed.replay()->answersLeft(), 0);
    }

    // A session at the console that picked a port where no reader answered,
    // replayed with every port the session used leading to the replay: the
    // same window at every step.
    void shouldShowTheSameAfterASilentPortWasPicked()
    {
        const auto session = [](Fixture &f) {
            QList<kit::WindowState> windows{withoutClock(kit::snapshot(f.window()))};
            f.window().action(ctl::mnuLog)->trigger();
            for (const char *port : {"5", "7"}) {
                kit::pick(f.window(), ctl::cmbComms, QString::fromLatin1(port));
                windows << withoutClock(kit::snapshot(f.window()));
            }
            setUp(f, QStringLiteral("cmd=read; page=08"));
            press(f, QStringLiteral("cmd=read; page=08"));
            windows << withoutClock(kit::snapshot(f.window()));
            f.window().action(ctl::mnuLog)->trigger();
            return windows;
        };
        Fixture original;
        original.addReader(5, Fault::Silent);
        original.startWithReader(7);
        const QList<kit::WindowState> first = session(original);

        QString error;
        const std::optional<tavo::sim::ReplayLog> log = tavo::sim::ReplayLog::load(original.logPath(), &error);
        QVERIFY2(log, qPrintable(error));
        Fixture again;
        VirtualReader &replayed = again.addReader(7);
        replayed.setReplay(*log, VirtualReader::ReplayStart::Unlogged);
        again.mapPort(5, replayed.linkPath());
        again.writeIni("[General]\nPort=7\n");
        again.start();
        const QList<kit::WindowState> second = session(again);
        QCOMPARE(second.size(), first.size());
        for (qsizetype i = 0; i < first.size(); ++i)
            QVERIFY2(second.at(i) == first.at(i),
                     qPrintable(QStringLiteral("step %1:\n").arg(i) + kit::differences(second.at(i), first.at(i))));
        QCOMPARE(again.messages, original.messages);
        QCOMPARE(again.logBody(), original.logBody());
    }
};

QTEST_MAIN(TestReplay)
#include "tst_program_replay.moc"
