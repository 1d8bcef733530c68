/*
 * Runs a ReaderPort against a virtual reader on a pseudo-terminal and checks both ends: what the
 * port returns, and which requests the reader got. A typical test sets the reader's fault or
 * flood, opens a port on the reader's slave path, sends one frame with ReaderExchange and compares
 * outcome and reply. The port's side speaks hex text and the reader's side raw bytes, so
 * HexToBytes stands between them. Other tests stay with opening: the error and errno of a failed
 * open, the lock files made, the holder named and the hint shown. The reader is made anew for each
 * test row, so its fault and its list of requests do not carry over.
 */
#include "link/hextext.h"
#include "link/readerport.h"
#include "sim/virtualreader.h"
#include "tests/core/fileopens.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cerrno>
#include <memory>

#include <unistd.h>

using namespace tavo::link;
using tavo::sim::Fault;
using tavo::sim::VirtualReader;

// Lets these types be columns of test data, which Qt Test stores by meta type. The macro
// specialises a template of Qt's global namespace, so it stands outside any namespace and names
// the types in full.
Q_DECLARE_METATYPE(tavo::link::ExchangeOutcome)
Q_DECLARE_METATYPE(tavo::link::OpenError)
Q_DECLARE_METATYPE(tavo::link::ReplyWait)
Q_DECLARE_METATYPE(tavo::link::PortHolder)

namespace {
// Both frames read start byte, length, data, check byte. The check byte is the XOR of length and
// data: 01 ^ 03 = 02 here, and 01 ^ 15 = 14 in the reply.
const QString VersionFrame = QStringLiteral("01010302");
const QString VersionReply = QStringLiteral("01011514");
// In milliseconds: it is passed as the wait and also compared with QElapsedTimer::elapsed().
constexpr int Wait = 500;

// The serial ports' lock files made from now on, by anyone, in the folders
// where they are made.
QStringList locksMadeSince(coretest::FileEvents &events)
{
    // The watched folders include the temporary one, where unrelated files come and go, so only
    // names in the lock file pattern count.
    QStringList made;
    for (const coretest::FileEvents::Event &event : events.take()) {
        if (event.name.startsWith(QStringLiteral("LCK..")))
            made << event.name;
    }
    return made;
}

// Links are resolved, so where /var/lock points to /run/lock the same path is listed twice. A
// folder that does not exist gives an empty string, as canonicalFilePath() does. Neither is
// filtered out here.
QStringList lockFolders()
{
    QStringList folders;
    for (const QString &folder : {QStringLiteral("/run/lock"), QStringLiteral("/var/lock"), QDir::tempPath()})
        folders << QFileInfo(folder).canonicalFilePath();
    return folders;
}
} // namespace

// The exchange over a real pseudo-terminal, with the virtual reader at the other end.
class TestExchange : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    // Started on a path inside m_dir, so it has to go before the folder does. Members are
    // destroyed in reverse order, which keeps this true even without cleanup().
    std::unique_ptr<VirtualReader> m_reader;

private slots:
    // Qt Test calls this before each data row, not just once per test function. A failed start
    // ends the row here, before its test body runs.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_reader = std::make_unique<VirtualReader>();
        QVERIFY2(m_reader->start(m_dir->filePath(QStringLiteral("pellix"))), qPrintable(m_reader->errorString()));
    }
    void cleanup()
    {
        m_reader.reset();
        m_dir.reset();
    }

    // The reply column is the hex text the exchange should return. Where the outcome is NoReply it
    // is empty, even for the short reply: the two bytes that did arrive are not handed on. Noise
    // is not stripped either, so the expected text there is FF55AA01011514, judged as a whole and
    // failing the block check although a good frame sits at its end.
    void shouldJudgeEveryReply_data()
    {
        QTest::addColumn<Fault>("fault");
        QTest::addColumn<ExchangeOutcome>("outcome");
        QTest::addColumn<QString>("reply");
        QTest::newRow("answered") << Fault::None << ExchangeOutcome::Answered << VersionReply;
        QTest::newRow("bad block check") << Fault::Bcc << ExchangeOutcome::BadBlockCheck << QString("0101151B");
        QTest::newRow("silent reader") << Fault::Silent << ExchangeOutcome::NoReply << QString();
        QTest::newRow("reply after the wait") << Fault::Late << ExchangeOutcome::NoReply << QString();
        QTest::newRow("two bytes are no reply") << Fault::Short << ExchangeOutcome::NoReply << QString();
        QTest::newRow("stray bytes in front")
            << Fault::Noise << ExchangeOutcome::BadBlockCheck << QString("FF55AA") + VersionReply;
    }
    void shouldJudgeEveryReply()
    {
        QFETCH(Fault, fault);
        QFETCH(ExchangeOutcome, outcome);
        QFETCH(QString, reply);
        m_reader->setFault(fault);
        ReaderPort port;
        QCOMPARE(port.open(m_reader->slavePath()).error, OpenError::None);
        const Exchange ex = port.ReaderExchange(VersionFrame, Wait);
        QCOMPARE(ex.outcome, outcome);
        if (fault == Fault::Bcc) // the wrong check byte is the reader's choice; the rest is the reply
            QCOMPARE(ex.reply.left(6), reply.left(6));
        else
            QCOMPARE(ex.reply, reply);
        // Exactly one request, whatever came back: a silent, late or damaged reply must not make
        // the port send the frame again.
        QCOMPARE(m_reader->requests(), QList{HexToBytes(VersionFrame)});
    }

    // No setReplyWait() here, so this holds the port's default to the fixed wait.
    void shouldWaitTheFullTimeEvenForAnEarlyReply()
    {
        ReaderPort port;
        QCOMPARE(port.open(m_reader->slavePath()).error, OpenError::None);
        QElapsedTimer t;
        t.start();
        port.ReaderExchange(VersionFrame, Wait);
        QVERIFY(t.elapsed() >= Wait);
    }

    // Waiting UntilFrame, the exchange ends once the bytes in are one whole
    // frame; anything else waits the full time, and so does the console's
    // fixed wait. The reply comes in two pieces, and a byte more comes in
    // the middle of the wait: it is part of the reply exactly when the
    // exchange waited the full time.
    void shouldEndTheWaitOnlyOnACompleteFrame_data()
    {
        QTest::addColumn<ReplyWait>("wait");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("early");
        QTest::newRow("a complete frame") << ReplyWait::UntilFrame << VersionReply << true;
        // The smallest whole frame: no data, and a check byte equal to the length, 00. A rule that
        // demanded data would wait the full time here.
        QTest::newRow("a frame of length zero") << ReplyWait::UntilFrame << "010000" << true;
        QTest::newRow("the console's fixed wait") << ReplyWait::Fixed << VersionReply << false;
        QTest::newRow("bad block check") << ReplyWait::UntilFrame << "0101151B" << false;
        // Length 02 asks for five bytes in all and only four come. The late byte 55 makes it five,
        // but by then the exchange has run on to the middle of the wait, and 02 ^ 15 ^ 14 = 03 is
        // not 55.
        QTest::newRow("fewer bytes than the length counts") << ReplyWait::UntilFrame << "01021514" << false;
        QTest::newRow("stray byte in front") << ReplyWait::UntilFrame << "FF01011514" << false;
        QTest::newRow("start byte not 01") << ReplyWait::UntilFrame << "7E011514" << false;
    }
    void shouldEndTheWaitOnlyOnACompleteFrame()
    {
        QFETCH(ReplyWait, wait);
        QFETCH(QString, reply);
        QFETCH(bool, early);
        // Long enough to keep the cases apart: the reply is complete after about 60 ms, the extra
        // byte follows at 1000 ms and the full wait ends at 2000 ms.
        constexpr int LongWait = 2000;
        const QByteArray bytes = HexToBytes(reply);
        const QByteArray later("\x55");
        // The reader gives no answer of its own, so the timers below decide what arrives and when.
        m_reader->setFault(Fault::Silent);
        // The timers start when the request arrives, not when the test starts. Using m_reader as
        // their context ties them to the reader, so cleanup() also ends those still pending when a
        // comparison fails early.
        connect(m_reader.get(), &VirtualReader::requestReceived, this, [&] {
            // For the reply 01011514 this sends 01 01 first and 15 14 later, so an exchange that
            // ended on the first bytes in would return half a frame.
            QTimer::singleShot(20, m_reader.get(), [&] { m_reader->sendRaw(bytes.left(2)); });
            QTimer::singleShot(60, m_reader.get(), [&] { m_reader->sendRaw(bytes.mid(2)); });
            QTimer::singleShot(LongWait / 2, m_reader.get(), [&] { m_reader->sendRaw(later); });
        });
        ReaderPort port;
        port.setReplyWait(wait);
        QCOMPARE(port.open(m_reader->slavePath()).error, OpenError::None);
        const Exchange ex = port.ReaderExchange(VersionFrame, LongWait);
        // The expected bytes go through judgeReply() too, so a mismatch points to when the
        // exchange stopped reading. With the fixed wait, for example, the good frame comes back as
        // 0101151455.
        const Exchange expected = judgeReply(early ? bytes : bytes + later);
        QCOMPARE(ex.reply, expected.reply);
        QCOMPARE(ex.outcome, expected.outcome);
        // After an early end at about 60 ms this carries the test past the 1000 ms mark, while the
        // locals that the lambdas capture by reference still exist.
        QTest::qWait(LongWait / 2); // the byte sent late is not left for the next test
    }

    void shouldNeverTakeStaleBytesForTheReply()
    {
        ReaderPort port;
        QCOMPARE(port.open(m_reader->slavePath()).error, OpenError::None);
        // The stray bytes begin with a well-formed frame, 01010302, so checking the format alone
        // would not reject them. They have to be dropped before the request is sent.
        m_reader->sendRaw(QByteArray::fromHex("0101030201020304"));
        QTest::qWait(50); // the stray bytes are in before the request goes out
        const Exchange ex = port.ReaderExchange(VersionFrame, Wait);
        QCOMPARE(ex.outcome, ExchangeOutcome::Answered);
        QCOMPARE(ex.reply, VersionReply);
    }

    // A closed port still takes the full wait, so a caller sees the same timing as with a silent
    // reader.
    void shouldEndInNoReplyOnAClosedPort()
    {
        ReaderPort port;
        QElapsedTimer t;
        t.start();
        const Exchange ex = port.ReaderExchange(VersionFrame, Wait);
        QCOMPARE(ex.outcome, ExchangeOutcome::NoReply);
        QVERIFY(t.elapsed() >= Wait);
        QVERIFY(m_reader->requests().isEmpty());
    }

    void shouldNeverSendAFrameThatIsNotHex_data()
    {
        QTest::addColumn<QString>("frame");
        QTest::newRow("odd length") << "0101030";
        QTest::newRow("space") << "010103 2";
        QTest::newRow("empty") << "";
    }
    void shouldNeverSendAFrameThatIsNotHex()
    {
        QFETCH(QString, frame);
        ReaderPort port;
        QCOMPARE(port.open(m_reader->slavePath()).error, OpenError::None);
        // A good reply that turns up during the wait is not taken for one.
        QTimer::singleShot(10, m_reader.get(), [this] { m_reader->sendRaw(HexToBytes(VersionReply)); });
        // The good reply arrives 10 ms into this 100 ms wait, so an empty result shows that it was
        // ignored and not merely missed.
        const Exchange ex = port.ReaderExchange(frame, 100);
        QCOMPARE(ex.outcome, ExchangeOutcome::NoReply);
        QCOMPARE(ex.reply, QString());
        // Gives a wrongly sent frame time to reach the reader, without which the empty list would
        // prove little.
        QTest::qWait(100);
        QVERIFY(m_reader->requests().isEmpty());
    }

    void shouldJudgeABoundedReplyFromALineThatNeverStops()
    {
        m_reader->setFlooding(true);
        ReaderPort port;
        QCOMPARE(port.open(m_reader->slavePath()).error, OpenError::None);
        const Exchange ex = port.ReaderExchange(VersionFrame, Wait);
        QVERIFY(ex.outcome != ExchangeOutcome::NoReply);
        // The reply is hex text, two digits for each byte, so a reply cut at the limit has twice
        // MaxReplyBytes characters.
        QCOMPARE(ex.reply.size(), 2 * ReaderPort::MaxReplyBytes);
        QCOMPARE(m_reader->requests(), QList{HexToBytes(VersionFrame)}); // the request still went out
    }

    void shouldAnswerAsUsualOnceAFloodWhileIdleIsOver()
    {
        ReaderPort port;
        QCOMPARE(port.open(m_reader->slavePath()).error, OpenError::None);
        m_reader->setFlooding(true);
        QTest::qWait(300);
        // The exchange follows at once, with no pause for the line to drain, so the port itself
        // must get rid of what the flood left behind.
        m_reader->setFlooding(false);
        const Exchange ex = port.ReaderExchange(VersionFrame, Wait);
        QCOMPARE(ex.outcome, ExchangeOutcome::Answered);
        QCOMPARE(ex.reply, VersionReply);
    }

    void shouldReopenAfterClosing()
    {
        ReaderPort port;
        QCOMPARE(port.open(m_reader->slavePath()).error, OpenError::None);
        port.close();
        // The second open uses the link, another name for the same device, and can succeed only if
        // close() let the device go.
        QCOMPARE(port.open(m_reader->linkPath()).error, OpenError::None);
        QCOMPARE(port.ReaderExchange(VersionFrame, Wait).reply, VersionReply);
    }

    void shouldTellWhyAnOpenFailed_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<OpenError>("error");
        QTest::addColumn<int>("code");
        QTest::newRow("no such device") << "missing" << OpenError::InvalidPort << ENOENT;
        QTest::newRow("no number at all") << "" << OpenError::InvalidPort << ENOENT;
        QTest::newRow("regular file") << "file" << OpenError::Other << ENOTTY;
        QTest::newRow("directory") << "." << OpenError::Other << EISDIR;
    }
    void shouldTellWhyAnOpenFailed()
    {
        QFETCH(QString, device);
        QFETCH(OpenError, error);
        QFETCH(int, code);
        // Made for the "regular file" row, though each row creates it. It opens like a device but
        // is no terminal, hence ENOTTY.
        QFile file(m_dir->filePath(QStringLiteral("file")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        ReaderPort port;
        // The empty name is passed on as it is: filePath() would turn it into the folder's own
        // path, which is the "directory" row.
        const OpenResult r = port.open(device.isEmpty() ? QString() : m_dir->filePath(device));
        QCOMPARE(r.error, error);
        QCOMPARE(r.code, code);
        QVERIFY(!port.isOpen());
    }

    // A device that does not exist is passed over without a lock file; one
    // that exists, by whatever name, is locked under its own name, and a
    // second port opening it by that name is refused.
    void shouldLockOnlyADeviceThatExists_data()
    {
        QTest::addColumn<QString>("how"); // how the device is named
        QTest::addColumn<bool>("present");
        QTest::newRow("absent device") << "path" << false;
        QTest::newRow("absent device by a bare name") << "bare" << false;
        QTest::newRow("present device by its link") << "link" << true;
        QTest::newRow("present device by a bare name") << "bare" << true;
    }
    void shouldLockOnlyADeviceThatExists()
    {
        QFETCH(QString, how);
        QFETCH(bool, present);
        // The process id keeps the name apart from those of other test runs on the same machine.
        const QString absent = m_dir->filePath(QStringLiteral("absent%1").arg(::getpid()));
        // A bare name is a device in /dev: "pts/3" is /dev/pts/3.
        const QString bare = present ? m_reader->slavePath().mid(5) : QFileInfo(absent).fileName();
        const QString device = how == QLatin1String("bare") ? bare : present ? m_reader->linkPath() : absent;
        // The lock is looked for under the device's own name, such as 7 for /dev/pts/7, even when
        // the port was opened through the link.
        const QString name = QFileInfo(present ? m_reader->slavePath() : absent).fileName();
        // The watch must be in place before the open, or the creation of the lock file would go
        // unseen.
        coretest::FileEvents locks(lockFolders(), IN_CREATE);
        ReaderPort port;
        const OpenResult r = port.open(device);
        // The name may follow an underscore, as in LCK..pts_7, or a dot when the device lies
        // directly in /dev, as in LCK..absent123.
        const QStringList made = locksMadeSince(locks).filter(QRegularExpression(
            QStringLiteral("[._]%1$").arg(QRegularExpression::escape(name)))); // LCK..pts_7, not LCK..pts_17
        QCOMPARE(made.size(), present ? 1 : 0);
        QCOMPARE(r.error, present ? OpenError::None : OpenError::InvalidPort);
        if (!present) {
            QCOMPARE(r.code, ENOENT);
            return;
        }
        ReaderPort second;
        // The first port was opened by link or bare name, this one by full path, so the refusal
        // shows that both names lead to one lock.
        const OpenResult refused = second.open(m_reader->slavePath());
        QCOMPARE(refused.error, OpenError::AlreadyOpen);
        QCOMPARE(refused.code, EBUSY);
    }

    void shouldReportAPortHeldElsewhereAsAlreadyOpen()
    {
        QSerialPort other(m_reader->slavePath());
        QVERIFY(other.open(QIODevice::ReadWrite));
        ReaderPort port;
        const OpenResult r = port.open(m_reader->slavePath());
        QCOMPARE(r.error, OpenError::AlreadyOpen);
        QCOMPARE(r.code, EBUSY);
        QCOMPARE(r.holder.pid, qint64(::getpid())); // by the serial port's lock file
        other.close();
        // The port that was just refused opens the device once the other lets go, so a failed open
        // leaves nothing behind that blocks the next.
        QCOMPARE(port.open(m_reader->slavePath()).error, OpenError::None);
        QCOMPARE(port.open(m_reader->slavePath()).error, OpenError::AlreadyOpen); // open here already
    }

    // "Error code n" is the headline; the hint below it says what the number
    // means on its first line and, for the two a new user meets first, the way out.
    void shouldSayWhatAnOpenErrorMeansBelowItsNumber_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<PortHolder>("holder");
        QTest::addColumn<QStringList>("wayOut");
        QTest::newRow("permission denied")
            << EACCES << PortHolder{}
            << QStringList{"Permission denied", "dialout", "    sudo usermod -aG dialout $USER", "log out"};
        QTest::newRow("device busy, its holder not known")
            << EBUSY << PortHolder{} << QStringList{"another program holds the port", "ModemManager"};
        // A pid without a program name gives the reader of the hint nothing to look for, so the
        // same general advice is expected as for an unknown holder.
        QTest::newRow("device busy, a process but no name")
            << EBUSY << PortHolder{77, {}} << QStringList{"another program holds the port", "ModemManager"};
        QTest::newRow("device busy, held by a terminal program")
            << EBUSY << PortHolder{1234, "minicom"}
            << QStringList{"Device busy: minicom (pid 1234) holds this port.", "Close that program"};
        QTest::newRow("device busy, held by the console")
            << EBUSY << PortHolder{77, "tavo"}
            << QStringList{"Device busy: the console (tavo, pid 77) holds this port.", "Close the console"};
        // No way out is listed, so this row checks only the headline, a first line that is not
        // blank, and the absence of the advice meant for the other codes.
        QTest::newRow("not a terminal") << ENOTTY << PortHolder{} << QStringList{};
    }
    void shouldSayWhatAnOpenErrorMeansBelowItsNumber()
    {
        QFETCH(int, code);
        QFETCH(PortHolder, holder);
        QFETCH(QStringList, wayOut);
        const OpenErrorMessage message = openErrorMessage(code, holder);
        const QString hint = message.hint;
        QCOMPARE(message.headline, QStringLiteral("Error code %1").arg(code));
        QVERIFY2(!hint.section(QStringLiteral("\r\n"), 0, 0).trimmed().isEmpty(), qPrintable(hint)); // what it means
        for (const QString &words : wayOut)
            QVERIFY2(hint.contains(words), qPrintable(hint));
        // Each piece of advice must also stay away where it does not apply: the group hint belongs
        // to EACCES alone, and ModemManager is suggested only while the holder of a busy port has
        // no name.
        QCOMPARE(hint.contains(QStringLiteral("dialout")), code == EACCES);
        QCOMPARE(hint.contains(QStringLiteral("ModemManager")), code == EBUSY && holder.program.isEmpty());
    }

    void shouldLetOneProcedureHoldThePortAtATime()
    {
        ReaderPort port;
        {
            // The claim lasts as long as this object, so the inner block sets the moment of
            // release. A second claim meanwhile yields one that tests false instead of waiting.
            PortClaim first = port.claim();
            QVERIFY(first);
            QVERIFY(port.isBusy());
            QVERIFY(!port.claim());
        }
        QVERIFY(!port.isBusy());
        QVERIFY(port.claim());
    }
};

// Supplies a main() with a QCoreApplication, enough for the timers and qWait() without a display.
// The moc file is included because the Q_OBJECT class is defined in this source and not in a
// header.
QTEST_GUILESS_MAIN(TestExchange)
#include "tst_link_exchange.moc"
