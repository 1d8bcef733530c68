#include "tests/cli/clirun.h"
#include "tests/install/readmeroute.h"
#include "tests/sim/simrequests.h"

#include <QTimer>

using namespace clitest;

// README's recipe for programming a tray of tags, run as README has it,
// against a virtual reader whose tag an operator lays down and takes away.
class TestRecipe : public QObject {
    Q_OBJECT

    struct Tray {
        VirtualReader &reader;
        QStringList serials;
        QList<Fault> faults;
        int next = 0;
        bool wrote = false;

        // The next tag of the tray on the reader, its page 08 as it came.
        void layNext()
        {
            if (next >= serials.size())
                return;
            reader.model().setPageText(3, QStringLiteral("15") + serials.at(next));
            reader.model().setPageText(8, QStringLiteral("0811223344"));
            reader.setFault(faults.at(next));
            reader.model().setTagPresent(true);
            ++next;
        }
    };

private slots:
    void shouldProgramOneTagAfterAnother()
    {
        const QStringList script = readme::commandsUnder(QStringLiteral("### Programming a tray of tags"));
        QVERIFY(!script.isEmpty());
        Rig rig;
        VirtualReader &reader = rig.addReader(1);
        rig.writeIni("Port=1\r\n");
        // The program beside its Settings.INI, as in a build folder.
        QVERIFY(QFile::copy(QStringLiteral(TAVO_CLI_EXE), rig.path(QStringLiteral("tavo-cli"))));
        QFile values(rig.path(QStringLiteral("values.txt")));
        QVERIFY(values.open(QIODevice::WriteOnly));
        values.write("0123456789\n1111111111\n2222222222\n");
        values.close();
        QFile file(rig.path(QStringLiteral("program-tray.sh")));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(script.join(QLatin1Char('\n')).toUtf8() + '\n');
        file.close();

        // The second tag takes no write: it is set aside, and its value goes to the third.
        Tray tray{
            reader, {"000001", "000002", "000003", "000004"}, {Fault::None, Fault::NoWrite, Fault::None, Fault::None}};
        tray.layNext();
        // Once the write has been read back, the tag is taken away and the next laid down.
        QObject::connect(
            &reader, &VirtualReader::requestReceived, &reader,
            [&tray](const QByteArray &frame) {
                const bool isWrite = frame.size() > 2 && quint8(frame.at(1)) == 0x15;
                if (tray.wrote && frame == simtest::plainRead(8)) {
                    tray.reader.model().setTagPresent(false);
                    QTimer::singleShot(300, &tray.reader, [&tray] { tray.layNext(); });
                }
                tray.wrote = isWrite;
            },
            Qt::QueuedConnection);

        QProcess sh;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), rig.path(QString()) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        sh.setProcessEnvironment(env);
        sh.setWorkingDirectory(rig.path(QString()));
        sh.setProgram(QStringLiteral("sh"));
        sh.setArguments({QStringLiteral("program-tray.sh")});
        sh.setStandardInputFile(QProcess::nullDevice());
        sh.start();
        const Run run = Rig::finish(sh, 240000);
        QVERIFY2(run.exitCode == 0, qPrintable(run.out + run.err));
        QCOMPARE(run.lines(), QStringList({"15 000001 0123456789 ok", "15 000002 1111111111 failed (8)",
                                           "15 000003 1111111111 ok", "15 000004 2222222222 ok"}));
        QCOMPARE(reader.model().pageText(8), QStringLiteral("2222222222"));
    }
};

QTEST_GUILESS_MAIN(TestRecipe)
#include "tst_cli_recipe.moc"
