// The keyboard on the real window against a virtual reader: Enter and the
// keypad's Enter press the command button that has the focus, as a click
// does, and change nothing they did not change before anywhere else.

#include "console/consoletexts.h"
#include "tests/console/consoletestkit.h"
#include "tests/program/operator.h"
#include "tests/program/programfixture.h"

#include <QApplication>

using namespace app;

Q_DECLARE_METATYPE(QList<app::Message>)

namespace {
// A key as a row gives it.
struct Key {
    Qt::Key key = Qt::Key_Return;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
};
const Key Return{};
const Key KeypadEnter{Qt::Key_Enter, Qt::KeypadModifier};
} // namespace
Q_DECLARE_METATYPE(Key)

class TestKeyboard : public QObject {
    Q_OBJECT

    // The program found its reader on port 7 and the window is as the script
    // says, the focus on the control named (none: where the port's opening
    // left it); nothing counted yet.
    static VirtualReader &prepare(Fixture &f, const QString &script, const QString &focus)
    {
        VirtualReader &reader = f.startWithReader(7);
        kit::activate(f.window());
        setUp(f, script);
        if (!focus.isEmpty())
            f.window().control(focus)->setFocus();
        reader.clearRequests();
        f.messages.clear();
        f.cues.clear();
        return reader;
    }

    // The window as the operator sees it, the clock aside: it ticks on its own.
    static kit::WindowState seen(Fixture &f)
    {
        kit::WindowState state = kit::snapshot(f.window());
        state.remove(ctl::txtVersion);
        return state;
    }

private slots:
    void init() { failOnWarnings(); }

    void shouldLeaveTheFocusOnReadPageOnceThePortIsOpen()
    {
        Fixture f;
        prepare(f, {}, {});
        QCOMPARE(QApplication::focusWidget(), f.window().control(ctl::cmdRead));
    }

    // The same gesture is made twice, in two programs: once with the key on
    // the focused control, once as the click it stands for (none: the key
    // must change nothing). Both end alike, on the line and in the window.
    void shouldDoWithTheKeyWhatTheClickDoes_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<Key>("key");
        QTest::addColumn<QString>("clicked");
        QTest::newRow("Return on READ PAGE, as the open left the focus") << "" << QString() << Return << ctl::cmdRead;
        QTest::newRow("keypad Enter on READ PAGE") << "page=08" << ctl::cmdRead << KeypadEnter << ctl::cmdRead;
        QTest::newRow("Return on WRITE PAGE")
            << "pwd=FF; cmd=write; page=08; data=0123456789" << ctl::cmdWrite << Return << ctl::cmdWrite;
        QTest::newRow("keypad Enter on LOCK PAGE")
            << "pwd=FF; cmd=lock; page=09" << ctl::cmdLock << KeypadEnter << ctl::cmdLock;
        QTest::newRow("Return on CLEAR") << "" << ctl::cmdClear << Return << ctl::cmdClear;
        QTest::newRow("Space on READ PAGE, as before") << "" << ctl::cmdRead << Key{Qt::Key_Space} << ctl::cmdRead;
        QTest::newRow("Ctrl+Return on READ PAGE presses nothing")
            << "" << ctl::cmdRead << Key{Qt::Key_Return, Qt::ControlModifier} << QString();
        QTest::newRow("Return in the page box") << "page=08" << ctl::cmbReadPage << Return << QString();
        QTest::newRow("keypad Enter in the data box")
            << "pwd=FF; cmd=write; page=08; data=0123456789" << ctl::txtData10 << KeypadEnter << QString();
        QTest::newRow("Return on the port selector") << "" << ctl::cmbComms << Return << QString();
        QTest::newRow("Return on an option button") << "" << ctl::optWrite << Return << QString();
    }
    void shouldDoWithTheKeyWhatTheClickDoes()
    {
        QFETCH(QString, script);
        QFETCH(QString, focus);
        QFETCH(Key, key);
        QFETCH(QString, clicked);

        Fixture byKey;
        VirtualReader &keyed = prepare(byKey, script, focus);
        QWidget *focused = QApplication::focusWidget();
        QVERIFY(focused);
        if (!focus.isEmpty())
            QCOMPARE(focused, byKey.window().control(focus));
        const kit::WindowState before = seen(byKey);
        QTest::keyClick(focused, key.key, key.modifiers);

        Fixture byClick;
        VirtualReader &clickedOn = prepare(byClick, script, focus);
        if (!clicked.isEmpty())
            kit::click(byClick.window(), clicked);

        QCOMPARE(keyed.requests(), clickedOn.requests());
        QCOMPARE(kit::differences(seen(byKey), seen(byClick)), QString());
        QCOMPARE(byKey.messages, byClick.messages);
        QCOMPARE(byKey.cues, byClick.cues);
        if (clicked.isEmpty())
            QCOMPARE(kit::differences(seen(byKey), before), QString());
        else if (clicked != ctl::cmdClear)
            QVERIFY(!keyed.requests().isEmpty());
    }

    void shouldStartAndStopTheContinuousReadWithEnter()
    {
        Fixture f;
        VirtualReader &reader = prepare(f, QStringLiteral("cmd=cont"), ctl::cmdContRead);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(f.text(ctl::cmdContRead), tavo::console::texts::ContReadStop);
        QTRY_VERIFY_WITH_TIMEOUT(reader.requests().size() >= 2, 10000);
        QCOMPARE(QApplication::focusWidget(), f.window().control(ctl::cmdContRead));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Enter, Qt::KeypadModifier);
        QTRY_VERIFY_WITH_TIMEOUT(f.continuousReadStopped(), 10000);
        QCOMPARE(f.text(ctl::cmdContRead), tavo::console::texts::ContReadRestart);
        const qsizetype sent = reader.requests().size();
        QTest::qWait(400); // a read still going would have sent its next request by now
        QCOMPARE(reader.requests().size(), sent);
    }
};

QTEST_MAIN(TestKeyboard)
#include "tst_program_keyboard.moc"
