/*
 * Puts one list of commands through runAll twice and compares the results. The first pass obeys
 * each step's terminal line and fills first.log; a second reader is then loaded with that log and
 * answers the second pass from it, with no terminal lines. Steps build on one another, so their
 * order counts, and the first pass must be over before the log is loaded.
 */
#include "sim/replaylog.h"
#include "tests/cli/clirun.h"

#include <QSignalSpy>

using namespace clitest;

// tavo-cli run twice through the same commands: against a virtual reader with
// its tag, with a log, and then against that log replayed. It prints the
// same, ends the same and logs the same lines.
class TestReplay : public QObject {
    Q_OBJECT

    struct Step {
        QString tell; // a line for the reader's terminal before the command
        QStringList args;
    };

    static QStringList runAll(const Rig &rig, VirtualReader &reader, const QList<Step> &steps, const QString &log,
                              bool obey)
    {
        QStringList said;
        for (const Step &step : steps) {
            if (obey && !step.tell.isEmpty())
                reader.command(step.tell);
            const Run run = rig.run(
                step.args + QStringList{"--device", reader.linkPath(), "--settings", rig.iniPath(), "--log-file", log});
            // Only the step's own arguments are recorded, since link path and log name differ
            // between the passes. The two-argument arg fills in output and errors at once, so a
            // percent sign and digit in the output are not taken for a place marker.
            said << QStringLiteral("%1 -> %2\n%3%4").arg(step.args.join(' ')).arg(run.exitCode).arg(run.out, run.err);
        }
        return said;
    }

private slots:
    void shouldPrintAndLogTheSameAgainstTheReplayedLog()
    {
        // A fault lasts until a later step changes it. Page 01 is written with 3C before the reads
        // that give 3C as password.
        const QList<Step> steps = {
            {{}, {"version"}},
            {{}, {"read", "03"}},
            {{}, {"write", "08", "0123456789", "--verify"}},
            {"fault nowrite", {"write", "08", "1111111111", "--verify"}},
            {"fault none", {"lock", "09", "--yes"}},
            {{}, {"write", "09", "0123456789"}},
            {"fault bcc", {"read", "08"}},
            {"fault none", {"write", "01", "3C"}},
            {"tag off", {"read", "08", "--password", "3C"}},
            {"tag on", {"read", "08", "--password", "3C"}},
            {"fault silent", {"read", "02"}},
            {"fault none", {"watch", "--count", "2"}},
        };
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        const QStringList first = runAll(rig, reader, steps, rig.path("first.log"), true);

        QString error;
        const std::optional<tavo::sim::ReplayLog> log = tavo::sim::ReplayLog::load(rig.path("first.log"), &error);
        QVERIFY2(log, qPrintable(error));
        VirtualReader &replayed = rig.addReader(2);
        replayed.setReplay(*log);
        QSignalSpy unanswered(&replayed, &VirtualReader::requestUnanswered);
        const QStringList second = runAll(rig, replayed, steps, rig.path("second.log"), false);

        QCOMPARE(second, first);
        // Two passes could also agree because no fault took effect; an exit code of 8 shows that
        // one did.
        QVERIFY2(first.join('\n').contains("-> 8"), qPrintable(first.join('\n')));
        // Every session's lines after its header (an empty line, the date, an empty line).
        const auto bodies = [](const QString &path) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            QStringList lines = QString::fromLocal8Bit(f.readAll()).split(QStringLiteral("\r\n"));
            // An empty line, a line with two colons or more, as in 12:34:56, and another empty
            // line make a header. Only its middle line is replaced, so a missing session still
            // shows.
            for (qsizetype i = 0; i + 2 < lines.size(); ++i) {
                if (lines.at(i).isEmpty() && lines.at(i + 2).isEmpty() && lines.at(i + 1).count(':') >= 2)
                    lines[i + 1] = QStringLiteral("<date> <time>");
            }
            return lines;
        };
        QCOMPARE(bodies(rig.path("second.log")), bodies(rig.path("first.log")));
        QCOMPARE(unanswered.size(), 0);
        // With no request unanswered and no answer left over, the second pass used the log
        // exactly.
        QCOMPARE(replayed.replay()->answersLeft(), 0);
    }
};

QTEST_GUILESS_MAIN(TestReplay)
#include "tst_cli_replay.moc"
