// The holds other programs keep on a serial device, as the reader port finds
// them and keeps its own: a lock file's text and the system's list of flocks
// read as values, and real holders of a real pseudo-terminal.

#include "link/portlock.h"
#include "link/readerport.h"
#include "sim/virtualreader.h"
#include "tests/link/portholders.h"

#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <memory>

#include <unistd.h>

using namespace tavo::link;
using tavo::sim::VirtualReader;

Q_DECLARE_METATYPE(tavo::link::OpenError)

namespace {
// The system's list as it reads with a flock on 00:1e:5 (a pseudo-terminal),
// a process waiting for one, a lock of the other kind, and a disk's file.
const QByteArray ProcLocks = "1: POSIX  ADVISORY  WRITE 100 00:1e:5 0 EOF\n"
                             "2: FLOCK  ADVISORY  WRITE 200 00:1e:5 0 EOF\n"
                             "2: -> FLOCK  ADVISORY  WRITE 300 00:1e:6 0 EOF\n"
                             "3: FLOCK  ADVISORY  WRITE 400 00:1e:16 0 EOF\n"
                             "4: FLOCK  ADVISORY  READ 500 103:02:5 0 EOF\n";
} // namespace

class TestPortLock : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<VirtualReader> m_reader;

private slots:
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

    void shouldReadThePidALockFileNames_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<qint64>("pid");
        QTest::newRow("minicom's form") << QByteArray("      1234\n") << qint64(1234);
        QTest::newRow("the serial port's form") << QByteArray("1234\ntavo\nbench\n") << qint64(1234);
        QTest::newRow("no line end") << QByteArray("42") << qint64(42);
        QTest::newRow("a line end of CR LF") << QByteArray("42\r\n") << qint64(42);
        QTest::newRow("empty") << QByteArray() << qint64(0);
        QTest::newRow("a blank line") << QByteArray("   \nx\n") << qint64(0);
        QTest::newRow("not a number") << QByteArray("tavo\n") << qint64(0);
        QTest::newRow("a number and more") << QByteArray("12 34\n") << qint64(0);
        QTest::newRow("negative") << QByteArray("-5\n") << qint64(0);
        QTest::newRow("beyond any pid") << QByteArray("99999999999\n") << qint64(0);
        QTest::newRow("a binary pid") << QByteArray("\x39\x30\x00\x00", 4) << qint64(0);
    }
    void shouldReadThePidALockFileNames()
    {
        QFETCH(QByteArray, text);
        QFETCH(qint64, pid);
        QCOMPARE(lockFilePid(text), pid);
    }

    void shouldFindWhoHoldsAFlockInTheSystemsList_data()
    {
        QTest::addColumn<quint32>("major");
        QTest::addColumn<quint32>("minor");
        QTest::addColumn<quint64>("inode");
        QTest::addColumn<qint64>("pid");
        QTest::newRow("a flock, not the lock of the other kind") << 0u << 0x1eu << quint64(5) << qint64(200);
        QTest::newRow("one waiting holds nothing") << 0u << 0x1eu << quint64(6) << qint64(0);
        QTest::newRow("the inode whole") << 0u << 0x1eu << quint64(16) << qint64(400);
        QTest::newRow("major and minor in hex") << 0x103u << 2u << quint64(5) << qint64(500);
        QTest::newRow("another file system") << 0u << 0x1fu << quint64(5) << qint64(0);
    }
    void shouldFindWhoHoldsAFlockInTheSystemsList()
    {
        QFETCH(quint32, major);
        QFETCH(quint32, minor);
        QFETCH(quint64, inode);
        QFETCH(qint64, pid);
        QCOMPARE(flockHolderPid(ProcLocks, major, minor, inode), pid);
    }

    // tio's and picocom's hold: the device is busy, and the system names
    // who holds it. Nothing goes out on the line meanwhile.
    void shouldRefuseADeviceAnotherProcessHoldsByFlock()
    {
        holdertest::FlockHolder holder(m_reader->slavePath());
        QVERIFY(holder.holds());
        ReaderPort port;
        const OpenResult r = port.open(m_reader->linkPath());
        QCOMPARE(r.error, OpenError::AlreadyOpen);
        QCOMPARE(r.code, EBUSY);
        QCOMPARE(r.holder, (PortHolder{holder.pid(), QStringLiteral("flock")}));
        QVERIFY(!port.isOpen());
        port.ReaderExchange(QStringLiteral("01010302"), 100);
        QVERIFY(m_reader->requests().isEmpty());
    }

    void shouldHoldAFlockWhileTheDeviceIsOpen()
    {
        const holdertest::FlockProbe other(m_reader->slavePath());
        ReaderPort port;
        QCOMPARE(port.open(m_reader->linkPath()).error, OpenError::None);
        QCOMPARE(other.tryLock(), holdertest::FlockProbe::Refused);
        port.close();
        QCOMPARE(other.tryLock(), holdertest::FlockProbe::Taken);
        QCOMPARE(port.open(m_reader->linkPath()).error, OpenError::None); // the probe let it go
    }

    // A lock file whose process lives holds the device, root or not; one a
    // process that is gone left behind is taken over as before.
    void shouldHonourALockFileWhileItsProcessLives_data()
    {
        QTest::addColumn<bool>("minicomForm");
        QTest::addColumn<bool>("alive");
        QTest::newRow("minicom's, its process alive") << true << true;
        QTest::newRow("the serial port's, its process alive") << false << true;
        QTest::newRow("minicom's, its process gone") << true << false;
        QTest::newRow("the serial port's, its process gone") << false << false;
    }
    void shouldHonourALockFileWhileItsProcessLives()
    {
        QFETCH(bool, minicomForm);
        QFETCH(bool, alive);
        if (!holdertest::LockFile::canWrite())
            QSKIP("the lock folder is not writable here");
        holdertest::Sleeper sleeper;
        const qint64 pid = alive ? sleeper.pid() : holdertest::endedPid();
        QVERIFY(pid > 0);
        const QByteArray text =
            minicomForm ? holdertest::minicomLockText(pid) : holdertest::serialPortLockText(pid, "sleep");
        const holdertest::LockFile lock(m_reader->slavePath(), text);
        QVERIFY2(lock.isWritten(), qPrintable(lock.path()));

        ReaderPort port;
        const OpenResult r = port.open(m_reader->linkPath());
        if (alive) {
            QCOMPARE(r.error, OpenError::AlreadyOpen);
            QCOMPARE(r.code, EBUSY);
            QCOMPARE(r.holder, (PortHolder{pid, QStringLiteral("sleep")}));
            QCOMPARE(lock.text(), text);
            return;
        }
        QCOMPARE(r.error, OpenError::None);
        QCOMPARE(lockFilePid(lock.text()), qint64(::getpid())); // the stale file is this process's now
        QCOMPARE(port.ReaderExchange(QStringLiteral("01010302"), 500).outcome, ExchangeOutcome::Answered);
    }
};

QTEST_GUILESS_MAIN(TestPortLock)
#include "tst_link_portlock.moc"
