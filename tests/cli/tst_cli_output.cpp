#include "cli/clitexts.h"
#include "tests/cli/clirun.h"
#include "tests/core/filefaults.h"

#include <cstring>

using namespace clitest;
namespace exitcode = tavo::cli::exitcode;
namespace texts = tavo::cli::texts;

// Standard output that cannot take what a command prints: the command never
// ends as a success, and says so once on standard error.
class TestOutput : public QObject {
    Q_OBJECT

private slots:
    void shouldNeverEndAsASuccessWhenItsOutputCannotBeWritten_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("target");
        QTest::newRow("read --json to /dev/full") << QStringList{"read", "03", "--json"} << "/dev/full";
        QTest::newRow("read appended to a file on a full disk") << QStringList{"read", "03", "--json"} << "full";
        QTest::newRow("ports") << QStringList{"ports"} << "/dev/full";
        QTest::newRow("write --verify") << QStringList{"write", "08", "0123456789", "--verify"} << "/dev/full";
        QTest::newRow("watch --count") << QStringList{"watch", "--count", "3"} << "/dev/full";
        QTest::newRow("--help") << QStringList{"--help"} << "/dev/full";
    }
    void shouldNeverEndAsASuccessWhenItsOutputCannotBeWritten()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, target);
        coretest::SmallFileSystem disk(64 * 1024);
        const QString results = disk.filePath(QStringLiteral("results.jsonl"));
        if (target == QLatin1String("full")) {
            if (!disk.isMounted())
                QSKIP("only root can mount a small file system");
            QFile earlier(results);
            // Earlier results that fill their last block, so that the next line needs a new one.
            const QByteArray line = "{\"earlier\":\"" + QByteArray(4096 - 15, 'x') + "\"}\n";
            QVERIFY(earlier.open(QIODevice::WriteOnly) && earlier.write(line) == 4096);
            earlier.close();
            QVERIFY(disk.fill());
        }
        Rig rig;
        VirtualReader &reader = rig.addReader(7);
        rig.writeIni();
        QProcess p;
        if (target == QLatin1String("full"))
            p.setStandardOutputFile(results, QIODevice::Append);
        else
            p.setStandardOutputFile(target);
        rig.start(p, args + QStringList{"--port", "7", "--settings", rig.iniPath()});
        const Run run = Rig::finish(p);
        QCOMPARE(run.exitCode, exitcode::OutputError);
        QCOMPARE(run.err,
                 QStringLiteral("%1: %2\n")
                     .arg(texts::Program, texts::OutputNotWritten.arg(QString::fromLocal8Bit(std::strerror(ENOSPC)))));
        // The operation itself went on as asked: a write still reached the tag.
        if (args.first() == QLatin1String("write"))
            QCOMPARE(reader.model().pageText(8), QStringLiteral("0123456789"));
    }
};

QTEST_GUILESS_MAIN(TestOutput)
#include "tst_cli_output.moc"
