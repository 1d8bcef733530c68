#include "core/logbook.h"
#include "core/regularfile.h"
#include "tests/core/filefaults.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>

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

    void shouldSwitchOffAndTellOnceWhenALineCannotBeWritten_data()
    {
        QTest::addColumn<int>("room"); // bytes the file may still grow by
        QTest::newRow("not one byte more") << 0;
        QTest::newRow("full in the middle of the line") << 2;
    }
    void shouldSwitchOffAndTellOnceWhenALineCannotBeWritten()
    {
        QFETCH(int, room);
        LogBook log;
        QStringList told;
        log.setWriteFailed([&](const QString &file, const QString &reason) { told << file << reason; });
        QVERIFY(log.switchOn(path()));
        {
            const coretest::FileSizeLimit full(rlim_t(QFileInfo(path()).size() + room)); // as a full disk
            log.WriteLogLine(QStringLiteral("lost"));
            log.WriteLogLine(QStringLiteral("not tried"));
        }
        QCOMPARE(told, (QStringList{path(), QString::fromLocal8Bit(std::strerror(EFBIG))}));
        QVERIFY(!log.isOn());
        QVERIFY(!content().contains("lost\r\n"));
    }

    // Lines must not go on into a file that nobody can find any more.
    void shouldGoOnInANewFileAtThePathWhenTheLogIsTakenAway_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("removed") << "removed";
        QTest::newRow("renamed away") << "renamed";
    }
    void shouldGoOnInANewFileAtThePathWhenTheLogIsTakenAway()
    {
        QFETCH(QString, how);
        const QString away = m_dir.filePath(QStringLiteral("kept.txt"));
        QFile::remove(away);
        LogBook log;
        QStringList reopened;
        QStringList failed;
        log.setReopened([&](const QString &file) { reopened << file; });
        log.setWriteFailed([&](const QString &file, const QString &) { failed << file; });
        QVERIFY(log.switchOn(path()));
        log.WriteLogLine(QStringLiteral("before"));
        if (how == QLatin1String("removed"))
            QVERIFY(QFile::remove(path()));
        else
            QVERIFY(QFile::rename(path(), away));
        log.WriteLogLine(QStringLiteral("after"));
        log.WriteLogLine(QStringLiteral("and on"));
        QVERIFY(log.isOn());
        QCOMPARE(reopened, QStringList{path()});
        QVERIFY(failed.isEmpty());
        QList<QByteArray> lines = content().split('\n');
        for (QByteArray &l : lines)
            l = l.chopped(l.endsWith('\r') ? 1 : 0);
        verifyHeader(lines, 0);
        QCOMPARE(lines.mid(3), (QList<QByteArray>{"after", "and on", ""}));
        if (how == QLatin1String("renamed")) {
            QFile old(away);
            QVERIFY(old.open(QIODevice::ReadOnly));
            QVERIFY(old.readAll().endsWith("before\r\n"));
        }
    }

    void shouldSwitchOffAndTellWhenTheLogIsTakenAwayWithItsFolder()
    {
        const QString folder = m_dir.filePath(QStringLiteral("logs"));
        QVERIFY(QDir().mkpath(folder));
        LogBook log;
        QStringList failed;
        log.setWriteFailed([&](const QString &file, const QString &reason) { failed << file << reason; });
        QVERIFY(log.switchOn(folder + QStringLiteral("/") + logfile::FileName));
        QVERIFY(QDir(folder).removeRecursively());
        log.WriteLogLine(QStringLiteral("nowhere to go"));
        QVERIFY(!log.isOn());
        QCOMPARE(failed, (QStringList{folder + QStringLiteral("/") + logfile::FileName,
                                      QString::fromLocal8Bit(std::strerror(ENOENT))}));
    }
};

QTEST_GUILESS_MAIN(TestLogBook)
#include "tst_core_logbook.moc"
