#include "cli/clitexts.h"
#include "link/hextext.h"
#include "sim/readermodel.h"
#include "tests/cli/clirun.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

using namespace clitest;

// How long tavo-cli waits for a reply: until a complete frame is in, or with
// --full-wait the console's fixed time. The reader sends the first part of
// its reply at once and the rest, with any bytes after it, in the middle of
// the wait: they are part of the reply exactly when tavo-cli waited on.
class TestReplyWait : public QObject {
    Q_OBJECT

private slots:
    void shouldEndTheExchangeOnceACompleteFrameIsIn_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("firstBytes"); // -1: the whole reply at once
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<bool>("waitsOn");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("a complete frame ends the wait")
            << QStringList{} << -1 << QByteArray("\x55") << false << QStringLiteral("ok");
        QTest::newRow("--full-wait takes the bytes after it too")
            << QStringList{"--full-wait"} << -1 << QByteArray("\x55") << true << QStringLiteral("bad-block-check");
        QTest::newRow("a reply cut short waits for its rest")
            << QStringList{} << 6 << QByteArray() << true << QStringLiteral("ok");
    }
    void shouldEndTheExchangeOnceACompleteFrameIsIn()
    {
        QFETCH(QStringList, options);
        QFETCH(int, firstBytes);
        QFETCH(QByteArray, after);
        QFETCH(bool, waitsOn);
        QFETCH(QString, outcome);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        reader.setFault(Fault::Silent); // this test answers in its place
        QByteArray reply;
        connect(&reader, &VirtualReader::requestReceived, &reader, [&](const QByteArray &request) {
            reply = tavo::sim::ReaderModel().respond(request);
            const qsizetype first = firstBytes < 0 ? reply.size() : firstBytes;
            QTimer::singleShot(20, &reader, [&, first] { reader.sendRaw(reply.left(first)); });
            QTimer::singleShot(250, &reader, [&, first] { reader.sendRaw(reply.mid(first) + after); });
        });
        rig.writeIni();
        const Run run = rig.run(
            QStringList{"read", "03", "--json", "--device", reader.linkPath(), "--settings", rig.iniPath()} + options);
        const QJsonObject o = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QVERIFY2(!o.isEmpty(), qPrintable(run.out + run.err));
        QCOMPARE(o.value("outcome").toString(), outcome);
        QCOMPARE(o.value("reply").toString(), tavo::link::BytesToHex(waitsOn ? reply + after : reply));
        QCOMPARE(reader.requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestReplyWait)
#include "tst_cli_replywait.moc"
