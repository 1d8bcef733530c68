/*
 * Runs the console program against simulated readers and checks what the operator sees, what
 * reaches the line and what is kept in the settings file. A test builds its own Fixture, adds
 * readers under port numbers, writes the settings and then starts the program; readers and
 * settings must be in place first, because start-up opens a port before it returns. Tests that act
 * during start-up call create(), arm a timer or a request hook, and then call StartUp()
 * themselves, since the waits inside it still deliver events. Results are read back from the
 * window's controls, the recorded messages and cues, the readers' request lists and the settings
 * text.
 */
#include "console/outcomeview.h"
#include "console/widgetcolours.h"
#include "link/connection.h"
#include "link/linktexts.h"
#include "link/readerport.h"
#include "tests/console/consoletestkit.h"
#include "tests/core/fileopens.h"
#include "tests/program/operator.h"
#include "tests/program/programfixture.h"

#include <QDialog>
#include <QLabel>

#include <QAction>
#include <QSerialPort>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <numeric>

using namespace app;
namespace texts = tavo::link::texts;
namespace colours = tavo::console::colours;

// A port picked while something else holds the line: the Settings.INI that
// start-up reads, what the operator does once it has started (nothing: the
// pick lands in start-up), and what crossed the lines and was shown.
struct WaitingPick {
    // Port 7 is remembered by default, so start-up connects there and the pick can come later.
    // Rows that test the search set this to empty, and one row remembers port 2 instead.
    QByteArray general = "[General]\nPort=7\n";
    // Handed to setUp after start-up and before the press, so the fields are filled when the
    // button is clicked. Rows that pick during start-up never reach that step.
    QString script;
    // The command button pressed, or the port number picked; empty for none.
    QString press;
    // The reader whose request the pick lands on; 0: 100 ms into start-up.
    int holder = 7;
    // The expected traffic in order, requests and replies mixed in one list, so that two
    // overlapping exchanges would show up as a wrong sequence. A silent reader leaves a request
    // with no reply after it.
    QStringList line;
    QList<Message> messages;
};
// Lets the whole struct travel through the test table as a single column, which addColumn and
// QFETCH do by way of QVariant.
Q_DECLARE_METATYPE(WaitingPick)

// Start-up, the reader search and the operator's port pick, against virtual
// readers on real pseudo-terminals.
class TestStartUp : public QObject {
    Q_OBJECT

    const QByteArray VersionRequest = QByteArray::fromHex("01010302");

private slots:
    // Qt Test calls this before each test function and again before each of its data rows, so the
    // setting holds for every row.
    void init() { failOnWarnings(); }

    // The settings are written without a port, so start-up has to search. Success shows in several
    // places at once: the selector, the reply box, the reader label, the cue and a new Port line
    // in the settings.
    void shouldFindTheReaderBySearchingWhenNoPortIsRemembered()
    {
        Fixture f;
        VirtualReader &reader = f.addReader(7);
        f.writeIni();
        f.start();
        QCOMPARE(f.text(ctl::cmbComms), QStringLiteral("7"));
        QCOMPARE(f.colour(ctl::cmbComms), colours::Green);
        QCOMPARE(f.text(ctl::txtResp), QStringLiteral(" Pellix Ver.1.4"));
        QCOMPARE(f.text(ctl::lblReader), QStringLiteral("Pellix"));
        QCOMPARE(reader.requests(), QList{VersionRequest});
        QVERIFY(f.ini().contains(QStringLiteral("[General]\nPort=7\n")));
        QVERIFY(f.window().timer1()->isActive());
        QCOMPARE(f.cues, QList{Cue::Success});
        QCOMPARE(f.messages, QList<Message>());
    }

    // The reader on port 1 is the witness here. A search going up from 1 would ask it before
    // reaching 3, so its empty request list shows that the remembered port was opened directly.
    void shouldOpenTheRememberedPortWithoutASearch()
    {
        Fixture f;
        VirtualReader &first = f.addReader(1);
        VirtualReader &remembered = f.addReader(3);
        f.writeIni("[General]\nPort=3\n");
        f.start();
        QCOMPARE(remembered.requests(), QList{VersionRequest});
        QVERIFY(first.requests().isEmpty());
        QCOMPARE(f.text(ctl::cmbComms), QStringLiteral("3"));
        QCOMPARE(f.colour(ctl::cmbComms), colours::Green);
        QVERIFY(f.ini().contains(QStringLiteral("Port=3\n")));
    }

    // The two halves of the byte are shown as hexadecimal digits with a dot between them: 0x2A
    // gives "2.A", not 42 or 2.10.
    void shouldShowTheVersionByteAsItIs()
    {
        Fixture f;
        f.addReader(2).model().setVersion(0x2A);
        f.writeIni("[General]\nPort=2\n");
        f.start();
        QCOMPARE(f.text(ctl::txtResp), QStringLiteral(" Pellix Ver.2.A"));
    }

    // A remembered port that opens but gets no answer produces two messages in a fixed order, the
    // timeout first and the failed connection after it. The timer runs all the same, and the
    // reader on port 1 stays unasked.
    void shouldReportASilentReaderAtStartUp()
    {
        Fixture f;
        VirtualReader &other = f.addReader(1);
        f.addReader(3, Fault::Silent);
        f.writeIni("[General]\nPort=3\n");
        f.start();
        QCOMPARE(f.colour(ctl::cmbComms), colours::Red);
        QCOMPARE(f.text(ctl::txtResp), texts::Timeout);
        QCOMPARE(f.messages, (QList{critical(texts::Timeout), critical(texts::UnableToConnect)}));
        QCOMPARE(f.cues, QList{Cue::NoReply});
        QVERIFY(f.window().timer1()->isActive());
        QVERIFY(other.requests().isEmpty()); // no search after a port that opened
    }

    // A reply that arrives damaged is treated differently from no reply: the selector turns yellow
    // instead of red, the checksum text goes to txtVersion instead of txtResp, and no timeout
    // message appears.
    void shouldReportABadVersionReplyInTheClockBox()
    {
        Fixture f;
        f.addReader(3, Fault::Bcc);
        f.writeIni("[General]\nPort=3\n");
        // Taken before start-up so that the whole settings text can be compared afterwards, not
        // just its Port line.
        const QString before = f.ini();
        f.start();
        QCOMPARE(f.colour(ctl::cmbComms), colours::Yellow);
        QCOMPARE(f.text(ctl::txtVersion), texts::BadChecksum);
        QCOMPARE(f.text(ctl::txtResp), QString());
        QCOMPARE(f.cues, QList{Cue::BadReply});
        QCOMPARE(f.messages, QList{critical(texts::UnableToConnect)});
        QCOMPARE(f.ini(), before); // only a good reply remembers the port
        // The clock's next tick replaces it.
        QTRY_VERIFY_WITH_TIMEOUT(f.text(ctl::txtVersion) != texts::BadChecksum, 1500);
    }

    // Port 2 costs one timeout message and the search moves on to 5. Because a reader is found in
    // the end, neither the no-connection nor the unable-to-connect message follows.
    void shouldSearchOnAfterAPortThatOpensButStaysSilent()
    {
        Fixture f;
        VirtualReader &silent = f.addReader(2, Fault::Silent);
        VirtualReader &good = f.addReader(5);
        f.writeIni();
        f.start();
        QCOMPARE(silent.requests(), QList{VersionRequest});
        QCOMPARE(good.requests(), QList{VersionRequest});
        QCOMPARE(f.messages, QList{critical(texts::Timeout)});
        QCOMPARE(f.text(ctl::cmbComms), QStringLiteral("5"));
        QCOMPARE(f.colour(ctl::cmbComms), colours::Green);
        QVERIFY(f.ini().contains(QStringLiteral("Port=5\n")));
        QCOMPARE(f.program->port().device(), good.linkPath()); // the silent port was closed again
    }

    // Both readers would answer, so the outcome depends on order alone: 3 is reached before 7, and
    // the request list of 7 must stay empty.
    void shouldStopTheSearchAtTheFirstReaderGoingUp()
    {
        Fixture f;
        VirtualReader &lower = f.addReader(3);
        VirtualReader &higher = f.addReader(7);
        f.writeIni();
        f.start();
        QCOMPARE(f.text(ctl::cmbComms), QStringLiteral("3"));
        QCOMPARE(lower.requests(), QList{VersionRequest});
        QVERIFY(higher.requests().isEmpty());
        QVERIFY(f.ini().contains(QStringLiteral("Port=3\n")));
    }

    // The two delays aim at different phases of start-up: 100 ms falls in the wait before any port
    // is tried, 450 ms in the run through the port numbers.
    void shouldStopTheSearchWhenExitIsChosenDuringIt_data()
    {
        QTest::addColumn<int>("afterMs");
        QTest::newRow("in the first wait") << 100;
        QTest::newRow("while stepping through the ports") << 450;
    }
    void shouldStopTheSearchWhenExitIsChosenDuringIt()
    {
        QFETCH(int, afterMs);
        Fixture f;
        // Port 45 lies near the end of the range of 50, so the search still has it ahead when Exit
        // is chosen. A reader on a low number could be asked before the later delay has passed.
        VirtualReader &late = f.addReader(45);
        f.writeIni();
        const QString before = f.ini();
        f.create();
        // Armed before StartUp, which does not return until the search has ended; the timer fires
        // from the events handled inside it. Using the program as context drops the call if the
        // program is destroyed first.
        QTimer::singleShot(afterMs, f.program.get(), [&] { f.window().action(ctl::mnuExit)->trigger(); });
        f.program->StartUp();
        // Leaves time for a search that had wrongly carried on to reach the reader or show a
        // message before the checks below.
        QTest::qWait(200);
        QVERIFY(late.requests().isEmpty()); // no port opened after Exit
        QCOMPARE(f.ini(), before);          // nothing remembered
        QCOMPARE(f.messages, QList<Message>());
        QCOMPARE(f.quitCalls, 1);
        QVERIFY(!f.window().timer1()->isActive());
        QVERIFY(!f.program->port().isOpen());
    }

    // Ties the settings keys to the outcomes: Sound1 is played on success, Sound3 when no reply
    // comes, Sound4 on a bad reply. One start and two reads, with the fault changed in between,
    // bring out the three in turn.
    void shouldPlayTheCueFilesNamedInTheSettings()
    {
        Fixture f;
        VirtualReader &reader = f.addReader(7);
        QStringList files;
        for (const char *name : {"success.wav", "noreply.wav", "badreply.wav"}) {
            files << f.folder() + QLatin1Char('/') + QLatin1String(name);
            QVERIFY(QFile::copy(QStringLiteral(SOUNDS_DIR "/") + QLatin1String(name), files.last()));
        }
        f.writeIni(QStringLiteral("[General]\nPort=7\n[Sound]\nSound1=%1\nSound3=%2\nSound4=%3\n")
                       .arg(files[0], files[1], files[2])
                       .toUtf8());
        QList<QPair<Cue, QString>> played;
        f.create();
        // Connected between create() and StartUp(), because the success cue is played during
        // start-up and a later connection would miss it.
        QObject::connect(&f.program->cues(), &tavo::console::CuePlayer::cueStarted,
                         [&](Cue cue, const QString &source) {
                             played.append({cue, source});
                         });
        f.program->StartUp();
        reader.setFault(Fault::Silent);
        kit::click(f.window(), ctl::cmdRead);
        reader.setFault(Fault::Bcc);
        kit::click(f.window(), ctl::cmdRead);
        // The player reports its source as a URL string, so the plain paths are converted the same
        // way before they are compared.
        const auto url = [](const QString &path) { return QUrl::fromLocalFile(path).toString(); };
        QCOMPARE(played,
                 (QList<QPair<Cue, QString>>{
                     {Cue::Success, url(files[0])}, {Cue::NoReply, url(files[1])}, {Cue::BadReply, url(files[2])}}));
    }

    void shouldEndTheSearchWithNoConnection()
    {
        Fixture f;
        VirtualReader &silent = f.addReader(2, Fault::Silent);
        f.writeIni();
        // Created after writeIni, so the fixture's own writing of the file is not part of the
        // count.
        coretest::FileOpens opens(f.iniPath());
        f.start();
        QCOMPARE(opens.count(), 1); // one reading for the start and its 50 ports
        // Each port that opens but does not answer shows its own timeout first.
        QCOMPARE(f.messages, (QList{critical(texts::Timeout), critical(texts::NoConnection)}));
        QCOMPARE(silent.requests(), QList{VersionRequest});
        // After a failed search the selector rests on 1, though no reader was found there, and the
        // settings gain no Port line.
        QCOMPARE(f.text(ctl::cmbComms), QStringLiteral("1"));
        QVERIFY(!f.ini().contains(QStringLiteral("Port=")));
    }

    // Every port from 1 to 50 in turn, those whose device does not exist
    // too; a device that exists is opened and asked, and the search goes on.
    void shouldTryEveryPortInOrder()
    {
        // Ports 2 and 50 have silent readers. Silence keeps the search going, and a device on 50
        // shows that the last number of the range is really opened and not just counted.
        Fixture f;
        VirtualReader &second = f.addReader(2, Fault::Silent);
        VirtualReader &last = f.addReader(50, Fault::Silent);
        f.writeIni();
        f.create();
        QList<int> tried;
        // A request is booked under the port announced last. When 2 is announced and its reader
        // then receives a request, 2 is appended; a request with nothing announced would be booked
        // as 0 and fail the comparison.
        QList<int> asked;
        connect(&f.program->connection(), &tavo::link::Connection::portTried, this, [&](int port) { tried << port; });
        for (VirtualReader *reader : {&second, &last})
            connect(reader, &VirtualReader::requestReceived, this, [&] { asked << tried.value(tried.size() - 1); });
        f.program->StartUp();
        // Makes fifty entries and fills them with 1, 2, 3 up to 50. Comparing whole lists catches
        // a skipped, repeated or misplaced port.
        QList<int> every(50);
        std::iota(every.begin(), every.end(), 1);
        QCOMPARE(tried, every);
        QCOMPARE(asked, (QList<int>{2, 50}));
        // One timeout for each of the two ports that opened, then the final text. The 48 numbers
        // without a device add no message of their own.
        QCOMPARE(f.messages,
                 (QList{critical(texts::Timeout), critical(texts::Timeout), critical(texts::NoConnection)}));
    }

    void shouldSearchWhenThereIsNoSettingsFile()
    {
        // writeIni is left out on purpose: the file must be absent, which is a different case from
        // a file that has no Port line.
        Fixture f;
        f.start();
        QCOMPARE(f.messages, QList{critical(texts::NoConnection)});
        QCOMPARE(f.text(ctl::cmbComms), QStringLiteral("1"));
        QCOMPARE(f.colour(ctl::cmbComms), colours::Red);
        QVERIFY(!QFile::exists(f.iniPath())); // never created unless a reader answered
        // Unlike a remembered port that opens and stays silent, a search that finds nothing leaves
        // the timer stopped.
        QVERIFY(!f.window().timer1()->isActive());
    }

    // With no port remembered the selector shows "?", no port, and the search
    // starts: a reader on port 1 that answers badly is one the search passes
    // over, not a remembered port that failed its check.
    void shouldSearchFromThePortsFirstWhenNoneIsRemembered()
    {
        Fixture f;
        VirtualReader &bad = f.addReader(1, Fault::Bcc);
        f.writeIni();
        f.create();
        QStringList shownAtOpen;
        connect(&bad, &VirtualReader::requestReceived, this, [&] { shownAtOpen << f.text(ctl::cmbComms); });
        // Runs at the first chance StartUp gives to events, before a port is opened, and so
        // catches the selector's initial "?". The request hook above then adds "1", which gives
        // the list compared below.
        QTimer::singleShot(0, this, [&] { shownAtOpen.prepend(f.text(ctl::cmbComms)); });
        f.program->StartUp();
        QCOMPARE(shownAtOpen, (QStringList{"?", "1"}));
        QCOMPARE(bad.requests(), QList{VersionRequest});
        // A damaged reply is not a timeout, so the search passes over port 1 without a message and
        // just the closing one is left.
        QCOMPARE(f.messages, QList{critical(texts::NoConnection)});
        QCOMPARE(f.text(ctl::cmbComms), QStringLiteral("1"));
    }

    // The remembered column holds what the settings must contain afterwards: the picked number if
    // its reader answered, otherwise still 7. The accessibly column repeats the good case through
    // the accessibility interface, with the same result expected.
    void shouldCheckTheReaderOnAPickedPort_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<tavo::console::Rgb>("colour");
        QTest::addColumn<QList<Message>>("messages");
        QTest::addColumn<QString>("remembered");
        QTest::addColumn<bool>("accessibly");
        QTest::newRow("reader answers") << "5" << colours::Green << QList<Message>() << "5" << false;
        QTest::newRow("reader answers, port chosen through the entry's accessible action")
            << "5" << colours::Green << QList<Message>() << "5" << true;
        QTest::newRow("no such port") << "9" << colours::Red << QList{critical(texts::CheckPort.arg("9"))} << "7"
                                      << false;
        QTest::newRow("silent reader") << "6" << colours::Red
                                       << QList{critical(texts::Timeout), critical(texts::NoResponseFromReader)} << "7"
                                       << false;
        // An ordinary file opens but is no serial line, so the system reports ENOTTY. The message
        // about that error comes first, followed by the request to check the port.
        QTest::newRow("not a terminal") << "8" << colours::Yellow
                                        << QList{information(tavo::console::view::openErrorText(
                                                     tavo::link::openErrorMessage(ENOTTY))),
                                                 critical(texts::CheckPort.arg("8"))}
                                        << "7" << false;
    }
    void shouldCheckTheReaderOnAPickedPort()
    {
        QFETCH(QString, port);
        QFETCH(tavo::console::Rgb, colour);
        QFETCH(QList<Message>, messages);
        QFETCH(QString, remembered);
        QFETCH(bool, accessibly);
        Fixture f;
        f.addReader(7);
        f.addReader(5);
        f.addReader(6, Fault::Silent);
        QFile regular(f.folder() + QStringLiteral("/plain-file"));
        QVERIFY(regular.open(QIODevice::WriteOnly));
        // Gives port 8 a path that exists but is not a terminal. Port 9 is left without a mapping
        // or a reader, for the row that needs a missing device.
        f.mapPort(8, regular.fileName());
        f.writeIni("[General]\nPort=7\n");
        f.start();
        QCOMPARE(f.colour(ctl::cmbComms), colours::Green);
        // Drops whatever start-up recorded, so that the comparison below covers the pick alone.
        f.messages.clear();

        if (accessibly)
            kit::pickAccessibly(f.window(), ctl::cmbComms, port);
        else
            kit::pick(f.window(), ctl::cmbComms, port);
        QCOMPARE(f.colour(ctl::cmbComms), colour);
        QCOMPARE(f.messages, messages);
        QVERIFY(f.ini().contains(QStringLiteral("Port=") + remembered + QLatin1Char('\n')));
        // The current port follows the pick even when it failed, while the settings keep the last
        // port that answered. After picking 9, the connection says 9 and the file still says 7.
        QCOMPARE(f.program->connection().CurrentPort(), port.toInt());
    }

    // A number typed into the selector while the reader is being asked gives
    // way to the port that was opened and answered: that one is shown and
    // remembered, and the next start opens it.
    void shouldRememberThePortThatAnswered_data()
    {
        // With port 7 remembered, port 5 is asked because the operator picks it. With nothing
        // remembered, the search finds 5 by itself, since it comes before 7.
        QTest::addColumn<QByteArray>("general");
        QTest::newRow("a pick") << QByteArray("[General]\nPort=7\n");
        QTest::newRow("the search") << QByteArray();
    }
    void shouldRememberThePortThatAnswered()
    {
        QFETCH(QByteArray, general);
        Fixture f;
        f.addReader(7);
        VirtualReader &answering = f.addReader(5);
        f.writeIni(general);
        bool typed = false;
        f.create();
        // Types while the version query to port 5 is outstanding. The flag records that the
        // selector really showed "3" at that moment; without it the test could pass although the
        // typing had no effect.
        atRequest(answering, 1, f.program.get(), [&] {
            typeInto(f, ctl::cmbComms, QStringLiteral("3"));
            typed = f.text(ctl::cmbComms) == QLatin1String("3");
        });
        f.program->StartUp();
        if (!general.isEmpty())
            kit::pick(f.window(), ctl::cmbComms, QStringLiteral("5"));
        QVERIFY(typed); // inside the version query's wait
        QCOMPARE(f.text(ctl::cmbComms), QStringLiteral("5"));
        QCOMPARE(f.colour(ctl::cmbComms), colours::Green);
        QCOMPARE(f.program->connection().CurrentPort(), 5);
        QVERIFY2(f.ini().contains(QStringLiteral("Port=5\n")), qPrintable(f.ini()));
        QCOMPARE(f.messages, QList<Message>());
    }

    // The open fails as busy before anything is sent, so the reader's request list stays empty.
    // The operator sees who holds the port, then the request to check it.
    void shouldReportAPortHeldByAnotherProgramAsBusy()
    {
        Fixture f;
        f.addReader(7);
        VirtualReader &held = f.addReader(4);
        f.writeIni("[General]\nPort=7\n");
        f.start();
        f.messages.clear();
        // Held by its own name; the console opens it through the link. The
        // holder, this very process, is named as the system names it.
        QSerialPort other(held.slavePath());
        QVERIFY(other.open(QIODevice::ReadWrite));
        QFile comm(QStringLiteral("/proc/self/comm"));
        QVERIFY(comm.open(QIODevice::ReadOnly));
        // The kernel ends the name in this file with a newline, which trimmed() removes so that it
        // matches the name in the message.
        const tavo::link::PortHolder self{QCoreApplication::applicationPid(), QString(comm.readAll()).trimmed()};
        kit::pick(f.window(), ctl::cmbComms, QStringLiteral("4"));
        QCOMPARE(f.messages,
                 (QList{information(tavo::console::view::openErrorText(tavo::link::openErrorMessage(EBUSY, self))),
                        critical(texts::CheckPort.arg("4"))}));
        QCOMPARE(f.colour(ctl::cmbComms), colours::Yellow);
        QVERIFY(held.requests().isEmpty());
    }

    // A pick that lands inside the wait of whatever holds the port is carried
    // out once that has ended and shown its outcome: the picked port opens
    // and its reader is asked, and one request is on the line at a time. The
    // start-up search gives way to it once the exchange under way has ended,
    // and says nothing more.
    void shouldCarryOutAPortPickedInsideAWaitOnceTheWaitEnds_data()
    {
        QTest::addColumn<WaitingPick>("row");
        // The holder's request and reply must both be over before port 12 is asked. An order such
        // as "7>", "12>" would mean two requests were under way together.
        const QStringList afterSeven{"7>", "7<", "12>", "12<"};
        QTest::newRow("a read") << WaitingPick{
            .script = "cmd=read; page=08", .press = ctl::cmdRead, .line = afterSeven};
        QTest::newRow("a write") << WaitingPick{
            .script = "pwd=FF; cmd=write; page=08; data=0123456789", .press = ctl::cmdWrite, .line = afterSeven};
        QTest::newRow("a lock") << WaitingPick{
            .script = "pwd=FF; cmd=lock; page=08", .press = ctl::cmdLock, .line = afterSeven};
        // Port 2 never answers, so no "2<" appears. The first pick still shows both of its
        // messages before the second one is carried out.
        QTest::newRow("another pick") << WaitingPick{
            .press = "2",
            .holder = 2,
            .line = {"2>", "12>", "12<"},
            .messages = {critical(texts::Timeout), critical(texts::NoResponseFromReader)}};
        // Here the timeout stands alone. Without a pick, a silent remembered port is also followed
        // by the unable-to-connect message; the waiting pick takes its place.
        QTest::newRow("the remembered port's check at start-up") << WaitingPick{.general = "[General]\nPort=2\n",
                                                                                .holder = 2,
                                                                                .line = {"2>", "12>", "12<"},
                                                                                .messages = {critical(texts::Timeout)}};
        QTest::newRow("the search's exchange") << WaitingPick{
            .general = "", .holder = 2, .line = {"2>", "12>", "12<"}, .messages = {critical(texts::Timeout)}};
        // No reader has been asked yet at this point, so there is no exchange to finish and no
        // message: the first traffic is already that of port 12.
        QTest::newRow("the search's first wait") << WaitingPick{.general = "", .holder = 0, .line = {"12>", "12<"}};
    }
    void shouldCarryOutAPortPickedInsideAWaitOnceTheWaitEnds()
    {
        QFETCH(WaitingPick, row);
        Fixture f;
        f.addReader(7);
        f.addReader(2, Fault::Silent);
        VirtualReader &picked = f.addReader(12);
        VirtualReader &further = f.addReader(9); // where the search would have gone on to
        f.writeIni(row.general);
        f.create();
        // What crossed the lines, in order: "7>" a request to port 7, "7<" its reply.
        QStringList line;
        // Hooks up the readers by their port number. The name is captured by value because it ends
        // with each pass of the loop, the shared list by reference so that traffic from different
        // ports lands in one sequence.
        for (auto it = f.readers.cbegin(); it != f.readers.cend(); ++it) {
            const QString name = QString::number(it.key());
            connect(it->get(), &VirtualReader::requestReceived, this, [&line, name] { line << name + '>'; });
            connect(it->get(), &VirtualReader::replySent, this, [&line, name] { line << name + '<'; });
        }
        bool pickedInsideTheWait = false;
        // Picks 12 and at once notes that the port is still busy and reader 12 has not been asked.
        // Both must hold, or the pick did not land inside a wait and the row would prove nothing.
        const auto pick = [&] {
            kit::pick(f.window(), ctl::cmbComms, QStringLiteral("12"));
            pickedInsideTheWait = f.program->port().isBusy() && picked.requests().isEmpty();
        };
        // An empty press means start-up itself is the holder, so the pick has to be armed before
        // StartUp is called; otherwise it is armed afterwards, just before the press.
        const bool atStartUp = row.press.isEmpty();
        if (atStartUp && row.holder == 0)
            QTimer::singleShot(100, f.program.get(), pick);
        else if (atStartUp)
            atRequest(*f.readers[row.holder], 1, f.program.get(), pick);
        f.program->StartUp();
        if (!atStartUp) {
            // Forgets the traffic and messages of start-up, so that the expected lists begin with
            // the operation under test.
            line.clear();
            f.messages.clear();
            setUp(f, row.script);
            // The count includes requests received earlier. Reader 7 already had its version query
            // at start-up, so the operation's request is its second; reader 2 has not been asked
            // before, so its first one counts.
            atRequest(*f.readers[row.holder], row.holder == 7 ? 2 : 1, f.program.get(), pick);
            if (row.press.startsWith(QLatin1String("cmd")))
                kit::click(f.window(), row.press);
            else
                kit::pick(f.window(), ctl::cmbComms, row.press);
        }
        QVERIFY(pickedInsideTheWait);
        QCOMPARE(line, row.line);
        QCOMPARE(picked.requests(), QList{VersionRequest});
        QVERIFY(further.requests().isEmpty());
        QCOMPARE(f.text(ctl::cmbComms), QStringLiteral("12"));
        QCOMPARE(f.colour(ctl::cmbComms), colours::Green);
        QCOMPARE(f.program->connection().CurrentPort(), 12);
        QVERIFY2(f.ini().contains(QStringLiteral("Port=12\n")), qPrintable(f.ini()));
        QCOMPARE(f.messages, row.messages);
    }

    // Presses Read again from a timer while the first press is waiting for its answer. The second
    // press must be dropped, not queued: the reader sees one request, and the later press brings
    // the total to two.
    void shouldNotStartASecondOperationDuringAWait()
    {
        Fixture f;
        VirtualReader &reader = f.startWithReader(7);
        // Removes the version query of start-up, so the counts below are those of the Read
        // presses.
        reader.clearRequests();
        QTimer::singleShot(150, f.program.get(), [&] { kit::click(f.window(), ctl::cmdRead); });
        kit::click(f.window(), ctl::cmdRead);
        QTest::qWait(100);
        QCOMPARE(reader.requests().size(), 1);
        // The refused press left nothing behind: the first read showed its own
        // answer and the port is free for the next press.
        QVERIFY(f.text(ctl::txtResp) != texts::Timeout);
        QCOMPARE(f.messages, QList<Message>());
        kit::click(f.window(), ctl::cmdRead);
        QCOMPARE(reader.requests().size(), 2);
    }

    // An answered query logs a title, the request after ">", the reply after "<" and an empty
    // line. With no reply, the last two are missing. With noise, the stray bytes FF55AA are logged
    // in front of the reply just as they came in.
    void shouldWriteTheVersionQueryToTheLog_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("answered") << Fault::None << QStringList{"Version Command", ">01010302", "<01011514", ""};
        QTest::newRow("bad block check is logged before it is judged")
            << Fault::Noise << QStringList{"Version Command", ">01010302", "<FF55AA01011514", ""};
        QTest::newRow("no reply leaves the request only")
            << Fault::Silent << QStringList{"Version Command", ">01010302"};
    }
    void shouldWriteTheVersionQueryToTheLog()
    {
        QFETCH(Fault, fault);
        QFETCH(QStringList, lines);
        Fixture f;
        f.addReader(7);
        f.addReader(5, fault);
        f.writeIni("[General]\nPort=7\n");
        f.start();
        // Logging is switched on after start-up, so the query to port 7 is not in the log and the
        // pick of port 5 supplies the lines compared.
        f.window().action(ctl::mnuLog)->trigger();
        kit::pick(f.window(), ctl::cmbComms, QStringLiteral("5"));
        QCOMPARE(f.logBody(), lines);
    }

    void shouldSurviveTheReaderGoingAwayAndComingBack()
    {
        Fixture f;
        f.startWithReader(7);
        f.messages.clear();
        f.readers[7]->stop(); // the reader is unplugged
        // Gives the program time to handle the loss of the device before Read is pressed. The
        // operator is then told of a timeout, as with a reader that stays silent.
        QTest::qWait(100);
        kit::click(f.window(), ctl::cmdRead);
        QCOMPARE(f.text(ctl::txtResp), texts::Timeout);
        QCOMPARE(f.messages, QList{critical(texts::Timeout)});
        // Plugged in again at the same place; the operator picks its port.
        QVERIFY(f.readers[7]->start(f.folder() + QStringLiteral("/reader7")));
        // Picks the number that is already current. This must still open the port afresh and ask
        // the reader, since the old connection ended with the device.
        kit::pick(f.window(), ctl::cmbComms, QStringLiteral("7"));
        QCOMPARE(f.colour(ctl::cmbComms), colours::Green);
        QCOMPARE(f.text(ctl::txtResp), QStringLiteral(" Pellix Ver.1.4"));
    }

    void shouldShowOneAboutBoxThatEnterAndEscClose_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Enter") << int(Qt::Key_Return);
        QTest::newRow("Esc") << int(Qt::Key_Escape);
    }
    void shouldShowOneAboutBoxThatEnterAndEscClose()
    {
        QFETCH(int, key);
        Fixture f;
        f.startWithReader(7);
        f.window().action(ctl::mnuAbout)->trigger();
        // Collects the about boxes that are visible now. Counting visible ones means that a closed
        // box passes whether it was deleted or merely hidden, and a second box would be noticed.
        auto boxes = [] {
            QList<QDialog *> open;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (w->objectName() == QLatin1String("frmAbout") && w->isVisible())
                    open << qobject_cast<QDialog *>(w);
            }
            return open;
        };
        QCOMPARE(boxes().size(), 1);
        QDialog *box = boxes().first();
        QCOMPARE(box->windowTitle(), QStringLiteral("    About TAVO Demo Program"));
        QCOMPARE(box->findChild<QLabel *>(QStringLiteral("lblVersion"))->text(), QStringLiteral("Version 1.4"));
        QVERIFY(!box->findChild<QLabel *>(QStringLiteral("Image1"))->pixmap().isNull());
        QCOMPARE(tavo::console::background(box), colours::LightGrey);
        QVERIFY(!box->isModal()); // the main window stays usable
        f.window().action(ctl::mnuAbout)->trigger();
        QCOMPARE(boxes(), QList{box}); // the same box, brought to the front
        // The key is stored as an int in the table and turned back into Qt's key type here.
        // Closing may need further events, hence the polling check that follows.
        QTest::keyClick(box, Qt::Key(key));
        QTRY_VERIFY(boxes().isEmpty());
    }

    // Exit from the menu and closing the window must end in the same state: one quit call, the log
    // off, the port closed and the window hidden.
    void shouldReleaseEverythingOnExit_data()
    {
        QTest::addColumn<bool>("throughWindowManager");
        QTest::newRow("File > Exit") << false;
        QTest::newRow("window closed") << true;
    }
    void shouldReleaseEverythingOnExit()
    {
        QFETCH(bool, throughWindowManager);
        Fixture f;
        VirtualReader &reader = f.startWithReader(7);
        f.window().action(ctl::mnuLog)->trigger();
        f.window().action(ctl::mnuSound)->trigger(); // sound off: the exit cue still plays
        QVERIFY(f.program->log().isOn());
        // Drops the cue from the successful start, so the one found later can only come from the
        // exit.
        f.cues.clear();
        if (throughWindowManager)
            f.window().close();
        else
            f.window().action(ctl::mnuExit)->trigger();
        QCOMPARE(f.quitCalls, 1);
        QVERIFY(!f.program->log().isOn());
        QVERIFY(!f.program->port().isOpen());
        QCOMPARE(f.cues, QList{Cue::Success});
        QVERIFY(!f.window().isVisible());
        // The port is free for anyone else now.
        QSerialPort other(reader.slavePath());
        QVERIFY(other.open(QIODevice::ReadWrite));
    }

    // The silent reader guarantees that the read is still waiting when Exit comes after 100 ms.
    // The click must then return without its usual timeout message, and the program must quit
    // once.
    void shouldShowNothingMoreOnceExitInterruptsAWait()
    {
        Fixture f;
        VirtualReader &reader = f.startWithReader(7);
        reader.setFault(Fault::Silent);
        f.messages.clear();
        QTimer::singleShot(100, f.program.get(), [&] { f.window().action(ctl::mnuExit)->trigger(); });
        kit::click(f.window(), ctl::cmdRead);
        QCOMPARE(f.messages, QList<Message>()); // no timeout box over a program that has ended
        QCOMPARE(f.quitCalls, 1);
    }
};

// Supplies main() with an application object and runs the private slots, pairing each one with the
// function of the same name ending in _data. The moc file is included below because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_MAIN(TestStartUp)
#include "tst_program_startup.moc"
