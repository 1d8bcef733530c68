#include "console/consoletexts.h"
#include "core/delay.h"
#include "core/timings.h"
#include "link/connection.h"
#include "link/linktexts.h"
#include "tests/console/consoletestkit.h"
#include "tests/program/programfixture.h"
#include "transponder/continuousread.h"
#include "transponder/tagtexts.h"

#include <QAction>
#include <QTimer>

#include <utility>

using namespace app;
namespace colours = tavo::console::colours;
namespace tag = tavo::transponder;

namespace {
const QByteArray CycleRequest = QByteArray::fromHex("010DC80132AA004A01E0010802010CF1");
// Page 3 as the default tag answers it: password, manufacturer code, serial number reversed.
const QString DataLine = QStringLiteral(" FF  15   A1B2C3\r\n");
} // namespace

// The continuous read of page 3 against the virtual reader, through the window.
class TestContinuousRead : public QObject, ProgramPerTest {
    Q_OBJECT

    void select() { kit::click(f().window(), ctl::optContRead); }
    void press() { kit::click(f().window(), ctl::cmdContRead); }
    // Stops the read as soon as the given request has gone out; that cycle
    // still finishes.
    void stopAtRequest(int count)
    {
        atRequest(reader(), count, this, [this] { QTimer::singleShot(20, this, [this] { press(); }); });
    }
    // The read running, its first request sent.
    void startRunning()
    {
        select();
        press();
        QTRY_VERIFY(reader().requests().size() >= 1);
    }
    void waitUntilStopped() { QTRY_VERIFY_WITH_TIMEOUT(f().continuousReadStopped(), 20000); }
    tag::ContinuousRead *continuousRead() { return &f().program->continuousRead(); }

private slots:
    void init()
    {
        startProgram();
        reader().clearRequests();
        f().cues.clear();
        f().messages.clear();
    }
    void cleanup() { endProgram(); }

    void shouldShowEachCycleOutcome_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("response");
        QTest::addColumn<tavo::console::Rgb>("colour");
        QTest::addColumn<QList<Cue>>("cues");
        QTest::newRow("good read, status 0E") << "" << DataLine << colours::Green << QList{Cue::Success};
        QTest::newRow("no tag") << "absent" << QStringLiteral(" No Tag Found\r\n") << colours::Green << QList<Cue>();
        QTest::newRow("page 3 unlocked") << "unlocked" << QStringLiteral("  Page Unlocked") << colours::Green
                                         << QList<Cue>();
        QTest::newRow("bad block check changes only the colour")
            << "bcc" << QString() << colours::Yellow << QList<Cue>();
        QTest::newRow("bad tag CRC changes nothing") << "crc" << QString() << colours::Green << QList<Cue>();
    }
    void shouldShowEachCycleOutcome()
    {
        QFETCH(QString, setting);
        QFETCH(QString, response);
        QFETCH(tavo::console::Rgb, colour);
        QFETCH(QList<Cue>, cues);
        if (setting == QLatin1String("absent"))
            reader().model().setTagPresent(false);
        else if (setting == QLatin1String("unlocked"))
            reader().model().setLocked(3, false);
        else if (!setting.isEmpty())
            reader().setFault(*tavo::sim::faultFromName(setting));
        select();
        stopAtRequest(1);
        press();
        waitUntilStopped();
        QTest::qWait(300); // a further tick would have come by now
        QCOMPARE(reader().requests(), QList{CycleRequest});
        QCOMPARE(f().text(ctl::txtResp), response);
        QCOMPARE(f().colour(ctl::cmbComms), colour);
        QCOMPARE(f().cues, cues);
        QCOMPARE(f().messages, QList<Message>());
        QCOMPARE(f().text(ctl::cmdContRead), tavo::console::texts::ContReadRestart);
        QVERIFY(!f().window().timer2()->isActive());
        if (setting.isEmpty()) {
            for (const QString &heading : {ctl::lblPassWord, ctl::lblManCode, ctl::lblID})
                QVERIFY2(f().window().control(heading)->isVisibleTo(f().window().control(ctl::Frame1)),
                         qPrintable(heading));
        }
    }

    void shouldKeepTheNewestThousandCharactersOnTop()
    {
        // Every request gives the tag a new serial number, so the lines tell their order.
        int n = 0;
        connect(&reader(), &VirtualReader::requestReceived, this, [&] {
            ++n;
            reader().model().setPageText(3, QStringLiteral("15%1").arg(n, 6, 10, QLatin1Char('0')));
        });
        select();
        stopAtRequest(56);
        press();
        waitUntilStopped();
        QCOMPARE(reader().requests().size(), 56);
        const QString box = f().text(ctl::txtResp);
        QCOMPARE(box.size(), 1000);
        QCOMPARE(continuousRead()->ReadHistory(), box);
        QString expected;
        for (int i = 56; i >= 1; --i)
            expected += QStringLiteral(" FF  15   %1\r\n").arg(i, 6, 10, QLatin1Char('0'));
        QCOMPARE(box, expected.left(1000));
        QCOMPARE(f().cues.size(), 56);
    }

    void shouldDropTheHistoryWhenNoTagAnswersBetweenGoodCycles()
    {
        connect(&reader(), &VirtualReader::requestReceived, this,
                [&] { reader().model().setTagPresent(reader().requests().size() != 2); });
        select();
        stopAtRequest(3);
        press();
        waitUntilStopped();
        QCOMPARE(f().text(ctl::txtResp), DataLine + QStringLiteral(" No Tag Found\r\n"));
    }

    void shouldGoOnAfterATimeoutBoxIsClosed()
    {
        reader().setFault(tavo::sim::Fault::Silent);
        int requestsWhileOpen = -1;
        f().whileBoxIsOpen = [&](Icon, const QString &) {
            // The operator reads the box for a while; ticks meanwhile start nothing.
            const qsizetype before = reader().requests().size();
            tavo::core::Delay(700);
            requestsWhileOpen = int(reader().requests().size() - before);
            reader().setFault(tavo::sim::Fault::None);
        };
        select();
        stopAtRequest(2);
        press();
        waitUntilStopped();
        QCOMPARE(f().messages, QList{critical(tavo::link::texts::Timeout)});
        QCOMPARE(requestsWhileOpen, 0);
        QCOMPARE(reader().requests().size(), 2);
        // The timeout's text has no line end of its own; the next good line goes on top of it.
        QCOMPARE(f().text(ctl::txtResp), DataLine + tavo::link::texts::Timeout);
        QCOMPARE(f().cues, (QList{Cue::NoReply, Cue::Success}));
    }

    void shouldNeverOverlapCyclesWhenTheReaderAnswersLate()
    {
        // Each reply comes halfway through the pause that follows its timeout:
        // after its own cycle's wait, well before the next cycle's request.
        reader().setFault(tavo::sim::Fault::Late);
        reader().setLateDelay(tavo::core::timing::ContReadWaitMs + tavo::core::timing::ContReadTimeoutPauseMs / 2);
        QStringList events;
        connect(&reader(), &VirtualReader::requestReceived, this, [&events] { events << QStringLiteral("request"); });
        connect(&reader(), &VirtualReader::replySent, this, [&events] { events << QStringLiteral("late reply"); });
        f().whileBoxIsOpen = [&events](Icon, const QString &) { events << QStringLiteral("timeout box"); };
        select();
        stopAtRequest(3);
        press();
        waitUntilStopped();
        // Each request has its reply window and the pause after its timeout to
        // itself: the next request goes out only after the box, and the late
        // reply is never taken for the next request's.
        QStringList oneCycle{QStringLiteral("request"), QStringLiteral("late reply"), QStringLiteral("timeout box")};
        QCOMPARE(events, oneCycle + oneCycle + oneCycle);
        QCOMPARE(f().messages.size(), 3);
        QCOMPARE(f().text(ctl::txtResp), tavo::link::texts::Timeout);
    }

    void shouldFinishTheCycleUnderWayWhenStoppedAndLogItBeforeTheEmptyLine()
    {
        f().window().action(ctl::mnuLog)->trigger();
        QByteArray reply;
        connect(&reader(), &VirtualReader::replySent, this, [&](const QByteArray &bytes) { reply = bytes; });
        select();
        press();
        QCOMPARE(f().text(ctl::cmdContRead), tavo::console::texts::ContReadStop);
        QCOMPARE(f().colour(ctl::cmdContRead), colours::Green);
        for (const QString &option : {ctl::optRead, ctl::optWrite, ctl::optLock})
            QVERIFY(!f().window().control(option)->isEnabled());
        QTRY_COMPARE(reader().requests().size(), 1);
        press(); // inside the first cycle's wait
        waitUntilStopped();
        QTest::qWait(400);
        QCOMPARE(reader().requests().size(), 1);
        QCOMPARE(f().text(ctl::txtResp), DataLine);
        for (const QString &option : {ctl::optRead, ctl::optWrite, ctl::optLock})
            QVERIFY(f().window().control(option)->isEnabled());
        QCOMPARE(f().logBody(), (QStringList{"Continuous Read page 3", ">010DC80132AA004A01E0010802010CF1",
                                             QLatin1Char('<') + QString::fromLatin1(reply.toHex().toUpper()), ""}));
    }

    void shouldStartAfreshAfterAStop()
    {
        select();
        QCOMPARE(f().text(ctl::cmdContRead), QStringLiteral("CONT. READ (Page 3)"));
        stopAtRequest(2);
        press();
        waitUntilStopped();
        QCOMPARE(f().text(ctl::txtResp), DataLine + DataLine);
        disconnect(&reader(), nullptr, this, nullptr);
        reader().model().setTagPresent(false);
        reader().clearRequests();
        stopAtRequest(1);
        press();
        QCOMPARE(f().text(ctl::cmdContRead), tavo::console::texts::ContReadStop);
        QCOMPARE(f().text(ctl::txtResp), QString()); // emptied at the start
        waitUntilStopped();
        QCOMPARE(continuousRead()->ReadHistory(), QStringLiteral(" No Tag Found\r\n"));
    }

    void shouldKeepTheLinesThroughClear()
    {
        select();
        stopAtRequest(2);
        atRequest(reader(), 2, this, [this] { kit::click(f().window(), ctl::cmdClear); });
        press();
        waitUntilStopped();
        // CLEAR emptied the box during the second cycle; its line came back with the kept one.
        QCOMPARE(f().text(ctl::txtResp), DataLine + DataLine);
    }

    void shouldKeepRunningWhenItsOptionIsClickedAgain()
    {
        startRunning();
        select();
        QCOMPARE(f().colour(ctl::cmdContRead), colours::Green);
        QCOMPARE(f().text(ctl::cmdContRead), tavo::console::texts::ContReadStop);
        const qsizetype before = reader().requests().size();
        QTRY_VERIFY(reader().requests().size() > before + 1);
        press();
        waitUntilStopped();
    }

    void shouldTickTheClockThroughoutTheRead()
    {
        startRunning();
        // The clock shows seconds; a clock restarted by every cycle would never tick.
        QTRY_VERIFY_WITH_TIMEOUT(!f().text(ctl::txtVersion).isEmpty(), 2500);
        const QString first = f().text(ctl::txtVersion);
        QTRY_VERIFY_WITH_TIMEOUT(f().text(ctl::txtVersion) != first, 2500);
        press();
        waitUntilStopped();
    }

    void shouldEndTheReadWhenAnotherCommandIsChosenRightAfterStop_data()
    {
        QTest::addColumn<QString>("option");
        QTest::newRow("READ") << ctl::optRead;
        QTest::newRow("WRITE") << ctl::optWrite;
        QTest::newRow("LOCK") << ctl::optLock;
    }
    void shouldEndTheReadWhenAnotherCommandIsChosenRightAfterStop()
    {
        QFETCH(QString, option);
        f().window().action(ctl::mnuLog)->trigger();
        reader().setFault(tavo::sim::Fault::Silent); // the cycle waits its reply and the pause after it
        select();
        atRequest(reader(), 1, this, [this, option] {
            QTimer::singleShot(20, this, [this, option] {
                press();
                kit::click(f().window(), option);
            });
        });
        press();
        QTRY_VERIFY_WITH_TIMEOUT(!f().messages.isEmpty() && !continuousRead()->isInCycle(), 5000);
        QTest::qWait(700); // a running read would have sent its next request by now
        QCOMPARE(reader().requests(), QList{CycleRequest});
        QCOMPARE(f().messages, QList{critical(tavo::link::texts::Timeout)});
        QVERIFY(!f().window().timer2()->isActive());
        QVERIFY(!continuousRead()->isRunning());
        QCOMPARE(f().text(ctl::cmdContRead), tavo::console::texts::ContReadRestart);
        for (const QString &o : {ctl::optRead, ctl::optWrite, ctl::optLock})
            QVERIFY(f().window().control(o)->isEnabled());
        QCOMPARE(f().logBody(), (QStringList{"Continuous Read page 3", ">010DC80132AA004A01E0010802010CF1", ""}));
        if (option == ctl::optRead) {
            reader().setFault(tavo::sim::Fault::None);
            reader().clearRequests();
            kit::click(f().window(), ctl::cmdRead);
            QCOMPARE(reader().requests().size(), 1);
            QVERIFY(f().text(ctl::txtResp) != tavo::link::texts::Timeout);
        }
    }

    void shouldIgnoreItsOptionClickedWhileATickLetsEventsThrough()
    {
        f().window().action(ctl::mnuLog)->trigger();
        startRunning();
        QTRY_VERIFY(!continuousRead()->isInCycle());
        // The click waits in the queue; the tick lets it through with Timer2 off.
        QMetaObject::invokeMethod(
            this, [this] { select(); }, Qt::QueuedConnection);
        continuousRead()->tick();
        QCOMPARE(f().colour(ctl::cmdContRead), colours::Green);
        QCOMPARE(f().text(ctl::cmdContRead), tavo::console::texts::ContReadStop);
        QVERIFY(f().window().timer2()->isActive());
        QVERIFY(!f().window().control(ctl::optRead)->isEnabled());
        press();
        waitUntilStopped();
        QCOMPARE(f().logBody().constLast(), QString());
        QVERIFY(f().window().control(ctl::optRead)->isEnabled());
    }

    void shouldWriteTheStopLineAtOnceBetweenCycles()
    {
        f().window().action(ctl::mnuLog)->trigger();
        startRunning();
        QTRY_VERIFY(!continuousRead()->isInCycle());
        press();
        QVERIFY(!continuousRead()->isInCycle());
        QCOMPARE(f().logBody().constLast(), QString()); // at once, no cycle to wait for
        QCOMPARE(f().logBody().count(QString()), 1);
    }

    void shouldNotStartWhileAnotherProcedureHoldsThePort()
    {
        f().window().action(ctl::mnuLog)->trigger();
        kit::click(f().window(), ctl::optRead);
        // During the read's wait the operator chooses the continuous read and presses its button.
        QTimer::singleShot(100, this, [this] {
            select();
            press();
        });
        kit::click(f().window(), ctl::cmdRead);
        QTest::qWait(500);
        QCOMPARE(reader().requests().size(), 1); // the read alone
        QVERIFY(!f().window().timer2()->isActive());
        QCOMPARE(f().colour(ctl::cmdContRead), colours::Yellow);
        QVERIFY(f().text(ctl::cmdContRead) != tavo::console::texts::ContReadStop);
        QVERIFY(!f().logBody().contains(QStringLiteral("Continuous Read page 3")));
        // Once the port is free the button starts the read.
        press();
        QCOMPARE(f().text(ctl::cmdContRead), tavo::console::texts::ContReadStop);
        press();
        waitUntilStopped();
    }

    void shouldStartNoCycleAfterExit()
    {
        reader().setReplyDelay(150);
        select();
        // Exit comes inside a cycle's wait, with the next tick remembered.
        atRequest(reader(), 2, this,
                  [this] { QTimer::singleShot(100, this, [this] { f().window().action(ctl::mnuExit)->trigger(); }); });
        press();
        QTRY_COMPARE(f().quitCalls, 1);
        QTRY_VERIFY(!continuousRead()->isInCycle());
        const qsizetype sent = reader().requests().size();
        QTest::qWait(600);
        QVERIFY(!f().window().timer2()->isActive());
        QVERIFY(!f().window().timer1()->isActive());
        QCOMPARE(reader().requests().size(), sent);
    }

    // The pick lands inside a cycle's wait, where the cycle holds the port: it
    // is carried out once that cycle has ended, and the read then goes on over
    // the port picked, unless it was stopped in the same wait.
    void shouldCarryOutAPortPickedInsideACycleWhenTheCycleEnds_data()
    {
        QTest::addColumn<bool>("stopped");
        QTest::newRow("the read goes on over the port picked") << false;
        QTest::newRow("stopped in the same wait") << true;
    }
    void shouldCarryOutAPortPickedInsideACycleWhenTheCycleEnds()
    {
        QFETCH(bool, stopped);
        VirtualReader &picked = f().addReader(5);
        f().writeIni("[General]\nPort=7\n");
        // The settings are read once, at start: a program that knows port 5.
        f().start();
        QCOMPARE(f().colour(ctl::cmbComms), colours::Green);
        reader().clearRequests();
        f().window().action(ctl::mnuLog)->trigger();
        // Both lines as one list of what crossed them: "7>" a request, "7<" its reply.
        QStringList line;
        for (const auto &[name, r] :
             {std::pair{QStringLiteral("7"), &reader()}, std::pair{QStringLiteral("5"), &picked}}) {
            connect(r, &VirtualReader::requestReceived, this,
                    [&line, name = name](const QByteArray &b) { line << name + '>' + b.toHex().toUpper(); });
            connect(r, &VirtualReader::replySent, this,
                    [&line, name = name](const QByteArray &b) { line << name + '<' + b.toHex().toUpper(); });
        }
        bool pickedInsideTheWait = false;
        atRequest(reader(), 2, this, [&] {
            kit::pick(f().window(), ctl::cmbComms, QStringLiteral("5"));
            if (stopped)
                press();
            pickedInsideTheWait = continuousRead()->isInCycle() && picked.requests().isEmpty();
        });
        select();
        press();
        if (stopped) {
            QTRY_COMPARE_WITH_TIMEOUT(f().program->connection().CurrentPort(), 5, 10000);
            QTRY_VERIFY(!f().program->port().isBusy());
            QTest::qWait(400); // a read still going would have sent its next request by now
        } else {
            QTRY_VERIFY_WITH_TIMEOUT(picked.requests().size() >= 3, 10000);
            press();
        }
        waitUntilStopped();

        QVERIFY(pickedInsideTheWait);
        QCOMPARE(reader().requests(), (QList{CycleRequest, CycleRequest}));
        const QList<QByteArray> onPicked = picked.requests();
        QCOMPARE(onPicked.first(), QByteArray::fromHex("01010302"));
        QCOMPARE(onPicked.size() == 1, stopped);
        for (qsizetype i = 1; i < onPicked.size(); ++i)
            QCOMPARE(onPicked.at(i), CycleRequest);
        // One request on the line at a time: each reply came before the next request.
        for (qsizetype i = 0; i < line.size(); ++i)
            QVERIFY2(line.at(i).at(1) == QLatin1Char(i % 2 ? '<' : '>'), qPrintable(line.join(QLatin1Char(' '))));
        QCOMPARE(f().text(ctl::cmbComms), QStringLiteral("5"));
        QCOMPARE(f().colour(ctl::cmbComms), colours::Green);
        QVERIFY(f().ini().contains(QStringLiteral("Port=5\n")));
        QCOMPARE(f().messages, QList<Message>());

        // The pick's lines stand between the read's groups.
        QStringList replies7;
        QStringList replies5;
        for (const QString &l : line) {
            if (l.startsWith(QLatin1String("7<")))
                replies7 << QLatin1Char('<') + l.mid(2);
            else if (l.startsWith(QLatin1String("5<")))
                replies5 << QLatin1Char('<') + l.mid(2);
        }
        const QStringList group{tag::texts::ContReadTitle, ">010DC80132AA004A01E0010802010CF1"};
        QStringList expected = group + replies7 + QStringList{QString(), "Version Command", ">01010302"};
        expected << replies5.takeFirst() << QString();
        if (!stopped)
            expected << group + replies5 + QStringList{QString()};
        QCOMPARE(f().logBody(), expected);
    }
};

QTEST_MAIN(TestContinuousRead)
#include "tst_program_contread.moc"
