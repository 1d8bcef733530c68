/*
 * Runs a VirtualReader and plays the console against it over a real serial port opened on the
 * reader's slave path or on a symbolic link to it. Reader and port live in one process and share
 * its event loop, so replies arrive only while receive() or a wait runs that loop. A test starts
 * the reader, opens the port, sends a request and compares the bytes that return and the requests
 * the reader recorded. The operator commands are tested on a reader that was not started.
 */
#include "sim/readermodel.h"
#include "sim/simcodec.h"
#include "sim/virtualreader.h"
#include "tests/sim/simrequests.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using tavo::sim::ReaderModel;
using tavo::sim::VirtualReader;
using Fault = tavo::sim::Fault;
using namespace simtest;

namespace {
// Has to stay above the reader's late delay, or the late reply would be given up before its first
// byte came.
constexpr int ReplyTimeoutMs = 2000;
// The time the late reply has to overrun, and the time given to the rest of a short reply to turn
// up.
constexpr int ConsoleWaitMs = 500;

// Every byte that arrives until count bytes are in or the time is up, with
// the event loop running so that the reader in this process can answer.
QByteArray receive(QSerialPort &port, qsizetype count, int timeoutMs = ReplyTimeoutMs)
{
    // Running out of time is no failure here: the caller gets what came, perhaps nothing, and
    // compares it. That is how silence is tested, by asking for one byte and expecting an empty
    // result. The result can also be longer than count, since readAll() takes all there is, so
    // surplus bytes that came along show up in the comparison.
    QByteArray got;
    QElapsedTimer timer;
    timer.start();
    while (got.size() < count && timer.elapsed() < timeoutMs) {
        QTest::qWait(5);
        got += port.readAll();
    }
    return got;
}

QByteArray exchange(QSerialPort &port, const QByteArray &request, qsizetype expected)
{
    // Drops what an earlier exchange left in the port, which would otherwise be counted as the
    // start of this reply.
    port.readAll();
    port.write(request);
    return receive(port, expected);
}
} // namespace

class VirtualReaderTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        // Qt Test calls init() before each test and each data row, so none finds a link left by
        // another. Replacing the pointer also deletes the previous directory.
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        m_link = m_dir->filePath(QStringLiteral("ttyPellix"));
    }

    void shouldAnswerTheVersionQueryOnTheSlaveAndTheLink_data()
    {
        QTest::addColumn<bool>("throughLink");
        QTest::newRow("slave path") << false;
        QTest::newRow("symbolic link") << true;
    }
    void shouldAnswerTheVersionQueryOnTheSlaveAndTheLink()
    {
        QFETCH(bool, throughLink);
        VirtualReader reader;
        QVERIFY2(reader.start(m_link), qPrintable(reader.errorString()));
        QSerialPort port(throughLink ? m_link : reader.slavePath());
        QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
        QCOMPARE(exchange(port, ReaderModel::versionRequest(), 4).toHex(), QByteArray("01011514"));
        QCOMPARE(reader.requests(), QList{ReaderModel::versionRequest()});
    }

    void shouldChangeTheReplyAsTheFaultSays_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("none") << Fault::None << plainRead(8);
        QTest::newRow("silent") << Fault::Silent << plainRead(8);
        QTest::newRow("bcc on a tag reply") << Fault::Bcc << plainRead(8);
        QTest::newRow("bcc on the version reply") << Fault::Bcc << ReaderModel::versionRequest();
        QTest::newRow("crc on a tag reply") << Fault::Crc << plainRead(8);
        QTest::newRow("crc leaves the version reply alone") << Fault::Crc << ReaderModel::versionRequest();
        QTest::newRow("late") << Fault::Late << plainRead(8);
        QTest::newRow("short") << Fault::Short << plainRead(8);
        QTest::newRow("noise") << Fault::Noise << plainRead(8);
    }
    void shouldChangeTheReplyAsTheFaultSays()
    {
        QFETCH(Fault, fault);
        QFETCH(QByteArray, request);
        // The reply of a fresh model serves as the reference; it fits because the reader under
        // test has not been given any other state either.
        const QByteArray clean = ReaderModel().respond(request);
        VirtualReader reader;
        QVERIFY(reader.start());
        reader.setFault(fault);
        QSerialPort port(reader.slavePath());
        QVERIFY(port.open(QIODevice::ReadWrite));
        port.write(request);

        switch (fault) {
        case Fault::None: QCOMPARE(receive(port, clean.size()), clean); break;
        case Fault::Silent:
            // Waits longer than the late delay, so that a reply which is merely late is not taken
            // for silence. The recorded request then shows that the reader did receive it and
            // chose not to answer.
            QCOMPARE(receive(port, 1, VirtualReader::DefaultLateDelayMs + 300), QByteArray());
            QCOMPARE(reader.requests().size(), 1);
            break;
        case Fault::Bcc: {
            const QByteArray got = receive(port, clean.size());
            // Comes before chopped(1), which must not be called on an empty array.
            QCOMPARE(got.size(), clean.size());
            QCOMPARE(got.chopped(1), clean.chopped(1));
            QVERIFY(!tavo::sim::isValidFrame(got));
            break;
        }
        case Fault::Crc: {
            const QByteArray got = receive(port, clean.size());
            QVERIFY(tavo::sim::isValidFrame(got));
            // The 14-byte reply is the tag's. Its first 11 bytes stay as they were, and the CRC
            // run over bytes 4 to 12 no longer comes to zero. The frame as a whole still has to be
            // valid, so the console gets past the block check and meets the bad CRC. The version
            // reply has 4 bytes and must come through unchanged.
            if (clean.size() == 14) {
                QCOMPARE(got.left(11), clean.left(11));
                QVERIFY(tavo::sim::tagCrc(got.mid(4, 9)) != 0);
            } else {
                QCOMPARE(got, clean);
            }
            break;
        }
        case Fault::Late: {
            // Measured when the first byte is seen, which is never before it came.
            QElapsedTimer sinceRequest;
            // Started before receive() first runs the event loop, so the reader's whole delay
            // falls within the measured time.
            sinceRequest.start();
            QByteArray got = receive(port, 1);
            const qint64 firstByteMs = sinceRequest.elapsed();
            got += receive(port, clean.size() - got.size());
            QVERIFY2(firstByteMs >= ConsoleWaitMs, QByteArray::number(firstByteMs).constData());
            QCOMPARE(got, clean);
            break;
        }
        // Asks for the full length although two bytes are expected; asking for two would return at
        // once and miss a remainder that followed.
        case Fault::Short: QCOMPARE(receive(port, clean.size(), ConsoleWaitMs), clean.left(2)); break;
        case Fault::Noise: QCOMPARE(receive(port, clean.size() + 3), tavo::sim::noiseBytes() + clean); break;
        }
    }

    void shouldDeliverRawBytesToTheConsoleSide()
    {
        VirtualReader reader;
        QVERIFY(reader.start());
        QSerialPort port(reader.slavePath());
        QVERIFY(port.open(QIODevice::ReadWrite));
        reader.sendRaw(hex("DEADBEEF"));
        QCOMPARE(receive(port, 4).toHex(), QByteArray("deadbeef"));
        // Bytes the reader sends unasked must not be recorded as a request.
        QVERIFY(reader.requests().isEmpty());
    }

    void shouldKeepServingWhenTheSlaveIsClosedAndReopened()
    {
        VirtualReader reader;
        QVERIFY(reader.start(m_link));
        // The slave path comes twice to cover a reopening by the same name, then the link covers
        // one by another name.
        for (const QString &path : {reader.slavePath(), reader.slavePath(), m_link}) {
            QSerialPort port(path);
            QVERIFY2(port.open(QIODevice::ReadWrite), qPrintable(port.errorString()));
            QCOMPARE(exchange(port, ReaderModel::versionRequest(), 4).toHex(), QByteArray("01011514"));
            port.close();
            QTest::qWait(50); // the reader sees the line with no console on it
        }
        QCOMPARE(reader.requests().size(), 3);
        QVERIFY(reader.isRunning());
    }

    void shouldDropAPartialFrameAfterSilence()
    {
        VirtualReader reader;
        QVERIFY(reader.start());
        QSerialPort port(reader.slavePath());
        QVERIFY(port.open(QIODevice::ReadWrite));
        // Six bytes are too few for the read request. If the reader kept them, the version request
        // sent later would be taken as their continuation and go unanswered.
        port.write(plainRead(8).left(6));
        QCOMPARE(receive(port, 1, 3 * VirtualReader::PartialFrameTimeoutMs), QByteArray());
        QCOMPARE(exchange(port, ReaderModel::versionRequest(), 4).toHex(), QByteArray("01011514"));
        QCOMPARE(reader.requests(), QList{ReaderModel::versionRequest()});
    }

    void shouldRecordEveryRequestWithItsTime()
    {
        VirtualReader reader;
        QVERIFY(reader.start());
        QSignalSpy received(&reader, &VirtualReader::requestReceived);
        QSerialPort port(reader.slavePath());
        QVERIFY(port.open(QIODevice::ReadWrite));
        exchange(port, ReaderModel::versionRequest(), 4);
        // The first exchange has ended by now, so its request was stamped before this wait and the
        // two times must lie at least 150 ms apart.
        QTest::qWait(150);
        exchange(port, plainRead(3), 14);

        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(reader.requests(), (QList{ReaderModel::versionRequest(), plainRead(3)}));
        QCOMPARE(received.count(), 2);
        const QList<qint64> times = reader.requestTimes();
        QCOMPARE(times.size(), 2);
        QVERIFY(times[1] - times[0] >= 150);
        // Request times and elapsed() have to count from the same start for this to hold.
        QVERIFY(times[1] <= reader.elapsed());
        reader.clearRequests();
        QVERIFY(reader.requests().isEmpty() && reader.requestTimes().isEmpty());
    }

    void shouldReplaceAStaleLinkAndRemoveItWhenDestroyed()
    {
        // A link whose target does not exist, as a reader that ended without cleaning up would
        // leave behind.
        QVERIFY(QFile::link(QStringLiteral("/dev/pts/no-such-terminal"), m_link));
        {
            VirtualReader reader;
            QVERIFY2(reader.start(m_link), qPrintable(reader.errorString()));
            QCOMPARE(QFileInfo(m_link).symLinkTarget(), reader.slavePath());
        }
        // Both checks are needed: exists() follows links and is false for a dangling one too,
        // while isSymLink() alone would overlook an ordinary file in its place.
        QVERIFY(!QFileInfo(m_link).isSymLink());
        QVERIFY(!QFileInfo::exists(m_link));
    }

    void shouldLeaveAFileThatIsNotALinkAlone()
    {
        QFile file(m_link);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
        file.close();
        VirtualReader reader;
        // An ordinary file at the link's path makes start() fail as a whole: the reader does not
        // run without its link, and the file keeps its content.
        QVERIFY(!reader.start(m_link));
        QVERIFY(!reader.errorString().isEmpty());
        QVERIFY(!reader.isRunning());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("keep me"));
    }

    void shouldApplyOperatorCommands_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<QString>("answerStart");
        QTest::addColumn<bool>("tagPresent");
        QTest::addColumn<Fault>("fault");
        QTest::newRow("tag off") << QStringLiteral("tag off") << QStringLiteral("tag off") << false << Fault::None;
        QTest::newRow("spacing and case do not matter")
            << QStringLiteral("  TAG   off ") << QStringLiteral("tag off") << false << Fault::None;
        QTest::newRow("fault late") << QStringLiteral("fault late") << QStringLiteral("fault late") << true
                                    << Fault::Late;
        QTest::newRow("fault noise") << QStringLiteral("fault noise") << QStringLiteral("fault noise") << true
                                     << Fault::Noise;
        // A rejected command is repeated in the answer, followed by the list of commands, and
        // leaves the fault as it was.
        QTest::newRow("unknown fault") << QStringLiteral("fault bogus")
                                       << QStringLiteral("unknown command: fault bogus\ncommands:") << true
                                       << Fault::None;
        QTest::newRow("show") << QStringLiteral("show") << QStringLiteral("reader version 14, tag present\npage 01")
                              << true << Fault::None;
        QTest::newRow("empty line") << QString() << QString() << true << Fault::None;
    }
    void shouldApplyOperatorCommands()
    {
        QFETCH(QString, line);
        QFETCH(QString, answerStart);
        QFETCH(bool, tagPresent);
        QFETCH(Fault, fault);
        VirtualReader reader;
        const QString answer = reader.command(line);
        QVERIFY2(answer.startsWith(answerStart), qPrintable(answer));
        // Every string starts with an empty one, so for the empty line the check above would
        // accept any answer; this one demands none.
        QCOMPARE(answer.isEmpty(), answerStart.isEmpty());
        QCOMPARE(reader.model().tagPresent(), tagPresent);
        QCOMPARE(reader.fault(), fault);
    }

    void shouldAskToQuitOnQuit()
    {
        VirtualReader reader;
        QSignalSpy quit(&reader, &VirtualReader::quitRequested);
        reader.command(QStringLiteral("quit"));
        // The signal is counted without running the event loop, so it has to be emitted within
        // command() itself.
        QCOMPARE(quit.count(), 1);
    }

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_link;
};

QTEST_GUILESS_MAIN(VirtualReaderTest)
#include "tst_sim_virtualreader.moc"
