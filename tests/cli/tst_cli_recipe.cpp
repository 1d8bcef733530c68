#include "tests/cli/clirun.h"
#include "tests/install/readmeroute.h"
#include "tests/sim/simrequests.h"

#include <QTimer>

using namespace clitest;

// README's recipe for programming a tray of tags, run by sh as README has
// it, against a virtual reader whose tags an operator lays down and takes
// away.
class TestRecipe : public QObject {
    Q_OBJECT

private slots:
    void shouldProgramOneTagAfterAnother()
    {
        const QStringList script = readme::commandsUnder(QStringLiteral("### Programming a tray of tags"));
        QCOMPARE(script.size(), 1); // one line
        Rig rig;
        VirtualReader &reader = rig.addReader(1);
        rig.writeIni("Port=1\r\n");
        // The program beside its Settings.INI, as in a build folder.
        QVERIFY(QFile::copy(QStringLiteral(TAVO_CLI_EXE), rig.path(QStringLiteral("tavo-cli"))));
        QFile values(rig.path(QStringLiteral("values.txt")));
        QVERIFY(values.open(QIODevice::WriteOnly));
        values.write("# tray 1\r\n0123456789\r\n1111111111\r\n\r\n2222222222\r\n");
        values.close();

        // Four tags; the second takes no write, and its value goes to the third.
        auto &tray = reader.model();
        while (tray.tagCount() < 4)
            tray.addBlankTag();
        tray.tag(2)->setIgnoresWrites(true);
        tray.layTag(1);
        int next = 1;
        // Once a tag's write has been read back, it is taken away and the next laid down.
        bool wrote = false;
        QObject::connect(
            &reader, &VirtualReader::requestReceived, &reader,
            [&](const QByteArray &frame) {
                const bool isWrite = frame.size() > 2 && quint8(frame.at(1)) == 0x15;
                if (wrote && frame == simtest::plainRead(8)) {
                    tray.takeTag();
                    QTimer::singleShot(300, &reader, [&] {
                        if (++next <= tray.tagCount())
                            tray.layTag(next);
                    });
                }
                wrote = isWrite;
            },
            Qt::QueuedConnection);

        QProcess sh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), rig.path(QString()) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        sh.setProcessEnvironment(env);
        sh.setWorkingDirectory(rig.path(QString()));
        sh.setProgram(QStringLiteral("sh"));
        sh.setArguments({QStringLiteral("-c"), script.first()});
        sh.setStandardInputFile(QProcess::nullDevice());
        sh.start();
        const Run run = Rig::finish(sh, 120000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QCOMPARE(run.lines(), QStringList({tray.tag(1)->identityText() + " 0123456789 verified",
                                           tray.tag(2)->identityText() + " 1111111111 verify-mismatch: reads back " +
                                               tray.tag(2)->pageText(8),
                                           tray.tag(3)->identityText() + " 1111111111 verified",
                                           tray.tag(4)->identityText() + " 2222222222 verified"}));
        QCOMPARE(tray.tag(4)->pageText(8), QStringLiteral("2222222222"));
        QFile results(rig.path(QStringLiteral("results.csv")));
        QVERIFY(results.open(QIODevice::ReadOnly));
        const QList<QByteArray> records = results.readAll().split('\n');
        QCOMPARE(records.value(0), QByteArray("time,manufacturer,serial,page,value,outcome,status"));
        QCOMPARE(records.size(), 1 + 4 * 2 + 1); // a pending and an outcome record a tag, and the last line end
    }
};

QTEST_GUILESS_MAIN(TestRecipe)
#include "tst_cli_recipe.moc"
