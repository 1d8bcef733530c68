#include "core/delay.h"

#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include <ctime>

using namespace tavo;
using namespace tavo::core;

class TestDelay : public QObject {
    Q_OBJECT

private slots:
    void shouldReturnAfterAtLeastTheTime_data()
    {
        QTest::addColumn<double>("ms");
        QTest::newRow("10 ms") << 10.0;
        QTest::newRow("fraction rounds up") << 20.6;
        QTest::newRow("200 ms") << 200.0;
    }
    void shouldReturnAfterAtLeastTheTime()
    {
        QFETCH(double, ms);
        QElapsedTimer t;
        t.start();
        Delay(ms);
        QVERIFY2(t.elapsed() >= qint64(ms + 0.5), qPrintable(QString::number(t.elapsed())));
    }

    void shouldProcessEventsWhileWaiting()
    {
        int fired = 0;
        QTimer::singleShot(10, this, [&] { ++fired; });
        QTimer::singleShot(30, this, [&] { ++fired; });
        Delay(100);
        QCOMPARE(fired, 2);
    }

    void shouldReturnAtOnceWithoutProcessingEventsForZero()
    {
        bool fired = false;
        QTimer::singleShot(0, this, [&] { fired = true; });
        QElapsedTimer t;
        t.start();
        Delay(0);
        Delay(-5);
        QVERIFY(t.elapsed() < 50); // no wait at all, whatever else the machine is doing
        QVERIFY(!fired);
        QTRY_VERIFY(fired); // it was only waiting for the event loop
    }

    void shouldKeepTimeAcrossNestedWaits()
    {
        // A handler that runs inside a wait and waits a shorter time itself
        // must neither cut the outer wait short nor be cut short by it.
        qint64 inner = -1;
        QTimer::singleShot(5, this, [&inner] {
            QElapsedTimer t;
            t.start();
            Delay(20);
            inner = t.elapsed();
        });
        QElapsedTimer t;
        t.start();
        Delay(80);
        const qint64 outer = t.elapsed();
        QVERIFY2(inner >= 20, qPrintable(QString::number(inner)));
        QVERIFY2(outer >= 80, qPrintable(QString::number(outer)));
    }

    // Asked to stop from inside the wait (where a stop signal's slot runs),
    // the wait ends there, and every later one at once.
    void shouldEndAStoppableWaitWhenStoppedInsideIt()
    {
        StoppableDelay pause;
        QTimer::singleShot(10, this, [&pause] { pause.stop(); });
        QElapsedTimer t;
        t.start();
        QVERIFY(!pause.wait(60000));
        QVERIFY(!pause.wait(60000));
        QVERIFY2(t.elapsed() < 30000, qPrintable(QString::number(t.elapsed())));
        QVERIFY(pause.isStopped());
    }

    void shouldWaitTheWholeTimeWhenNotStopped()
    {
        StoppableDelay pause;
        QElapsedTimer t;
        t.start();
        QVERIFY(pause.wait(50));
        QVERIFY(t.elapsed() >= 50);
    }

    void shouldNotSpinTheProcessor()
    {
        // A busy wait would use the whole 500 ms of processor time; sleeping in the
        // event loop uses next to none. The bound is loose so a loaded machine passes.
        const std::clock_t before = std::clock();
        Delay(500);
        const double cpuMs = 1000.0 * double(std::clock() - before) / CLOCKS_PER_SEC;
        qInfo("processor time during a 500 ms wait: %.2f ms", cpuMs);
        QVERIFY2(cpuMs < 125, qPrintable(QString::number(cpuMs)));
    }
};

QTEST_GUILESS_MAIN(TestDelay)
#include "tst_core_delay.moc"
