/*
 * Tests the log against real files: what switching it on appends, when lines reach the disk, which
 * targets it refuses and how a failed write turns it off. The tests share one temporary folder,
 * and init() removes the log file from it, so each test and data row starts without one. Contents
 * are read back as raw bytes, because the CRLF line ends are part of what is checked.
 */
#include "core/logbook.h"
#include "core/regularfile.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>

#include <sys/resource.h>

using namespace tavo;
using namespace tavo::core;

class TestLogBook : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(logfile::FileName); }
    // Opens the file anew on each call, so it sees only what the log has already handed to the
    // system, not what might wait in a buffer. A missing file gives an empty array.
    QByteArray content() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Expects lines without their CR and checks three of them from index at: an empty line, the
    // time stamp, an empty line. A failed check returns only from this helper, but the test is
    // still marked as failed.
    static void verifyHeader(const QList<QByteArray> &lines, qsizetype at)
    {
        // Guards the indexing below: a header at 3 needs at least 6 lines.
        QVERIFY(lines.size() > at + 2);
        QCOMPARE(lines[at], QByteArray());
        // The date in the system's short format, one space, the time of day with seconds.
        const QString stamp = QString::fromLocal8Bit(lines[at + 1]);
        QVERIFY2(stamp.startsWith(shortDate() + QLatin1Char(' ')), qPrintable(stamp));
        // Searched anywhere in the line. One or two hour digits are accepted, so both 9:05:07 and
        // 19:05:07 pass.
        QVERIFY2(QRegularExpression(QStringLiteral(" \\d{1,2}:\\d{2}:\\d{2}")).match(stamp).hasMatch(),
                 qPrintable(stamp));
        QCOMPARE(lines[at + 2], QByteArray());
    }

private slots:
    // Where path() is a symbolic link, as in the device rows, this removes the link and not its
    // target.
    void init() { QFile::remove(path()); }

    void shouldAppendAHeaderAndKeepOldContent()
    {
        {
            // The inner block closes the file, so the old line is on disk before the log opens it.
            QFile f(path());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("old line\r\n");
        }
        LogBook log;
        QVERIFY(log.switchOn(path()));
        QVERIFY(log.isOn());
        log.WriteLogLine(QStringLiteral("Version Command"));
        log.WriteLogLine(QStringLiteral(">01010302"));
        // Each line is on disk as soon as it is written, before the file is closed.
        const QList<QByteArray> lines = content().split('\n');
        QCOMPARE(lines[0], QByteArray("old line\r"));
        // Equal counts mean that no LF stands without a CR before it.
        QCOMPARE(content().count("\r\n"), content().count('\n'));
        // Dropping the last CRLF keeps split() from adding an empty last element. The final line
        // then has no CR left, hence the test for it below. The result is the old line at 0, the
        // header at 1 to 3 and the log lines from 4.
        const QList<QByteArray> crlf = content().chopped(2).split('\n');
        QList<QByteArray> stripped;
        for (const QByteArray &l : crlf)
            stripped << (l.endsWith('\r') ? l.chopped(1) : l);
        verifyHeader(stripped, 1);
        QCOMPARE(stripped.mid(4), (QList<QByteArray>{"Version Command", ">01010302"}));
    }

    void shouldWriteNothingWhileOffAndAHeaderForEachSwitchOn()
    {
        LogBook log;
        log.WriteLogLine(QStringLiteral("before"));
        QVERIFY(!QFile::exists(path()));
        QVERIFY(log.switchOn(path()));
        log.switchOff();
        log.WriteLogLine(QStringLiteral("while off"));
        QVERIFY(log.switchOn(path()));
        log.switchOff();
        const QByteArray text = content();
        QVERIFY(!text.contains("while off"));
        QVERIFY(!text.contains("before"));
        const QList<QByteArray> lines = text.chopped(2).split('\n');
        // Two headers of three lines each, starting at 0 and 3, and nothing from the two lines
        // written while off.
        QCOMPARE(lines.size(), 6);
        QList<QByteArray> stripped;
        for (const QByteArray &l : lines)
            stripped << l.chopped(l.endsWith('\r') ? 1 : 0);
        verifyHeader(stripped, 0);
        verifyHeader(stripped, 3);
    }

    void shouldStayOffWhenTheFileCannotBeOpened()
    {
        // A folder under the log's own name cannot be opened for writing, not even by root.
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("sub/") + logfile::FileName));
        LogBook log;
        QString why;
        QVERIFY(!log.switchOn(m_dir.filePath(QStringLiteral("sub/") + logfile::FileName), &why));
        QVERIFY(!log.isOn());
        QVERIFY(!why.isEmpty());
        // Has no check after it: the call only has to return quietly when the log never came on.
        log.WriteLogLine(QStringLiteral("nothing"));
    }

    void shouldOpenNothingButARegularFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::newRow("device that refuses writes") << "/dev/full";
        // Opening and writing would both succeed here, so only a look at the kind of file can
        // refuse it.
        QTest::newRow("device that swallows them") << "/dev/null";
    }
    void shouldOpenNothingButARegularFile()
    {
        QFETCH(QString, target);
        QVERIFY(QFile::link(target, path()));
        LogBook log;
        QString why;
        QVERIFY(!log.switchOn(path(), &why));
        QVERIFY(!log.isOn());
        QCOMPARE(why, regularfile::NotRegular);
    }

    // "lost" plus its line end does not fit in either row. With room for 2 bytes, at most "lo" can
    // get in before the system refuses the rest.
    void shouldSwitchOffAndTellOnceWhenALineCannotBeWritten_data()
    {
        QTest::addColumn<int>("room"); // bytes the file may still grow by
        QTest::newRow("not one byte more") << 0;
        QTest::newRow("full in the middle of the line") << 2;
    }
    void shouldSwitchOffAndTellOnceWhenALineCannotBeWritten()
    {
        QFETCH(int, room);
        std::signal(SIGXFSZ, SIG_IGN); // a write past the size limit is an error to report, not a reason to die
        LogBook log;
        QStringList told;
        // Each call adds two entries, so a second report would make four and fail the comparison
        // below.
        log.setWriteFailed([&](const QString &file, const QString &reason) { told << file << reason; });
        // Comes before the limit is set, because the header must still fit and the limit is
        // counted from the size it leaves.
        QVERIFY(log.switchOn(path()));
        rlimit saved{};
        ::getrlimit(RLIMIT_FSIZE, &saved);
        // Only the soft limit is lowered; the hard one stays, so the old value can be restored
        // without privileges.
        rlimit full = saved;
        full.rlim_cur = rlim_t(QFileInfo(path()).size() + room); // as a full disk
        ::setrlimit(RLIMIT_FSIZE, &full);
        log.WriteLogLine(QStringLiteral("lost"));
        log.WriteLogLine(QStringLiteral("not tried"));
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // Compared only once the old limit is back, since the limit holds for any regular file the
        // process writes, a test report included. EFBIG is what a write past it gives while
        // SIGXFSZ is ignored.
        QCOMPARE(told, (QStringList{path(), QString::fromLocal8Bit(std::strerror(EFBIG))}));
        QVERIFY(!log.isOn());
        QVERIFY(!content().contains("lost\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestLogBook)
#include "tst_core_logbook.moc"
