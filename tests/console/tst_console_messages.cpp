// The message place: the real modal box, and the handler tests put in its
// place.

#include "console/messages.h"
#include "tests/console/consoletestkit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

class MessagesTest : public QObject {
    Q_OBJECT

private slots:
    void init() { kit::failOnWarnings(); }
    // The handler outlasts the test that sets it, and the one set below writes to a local list by
    // reference. Removing it here keeps it from being called after that list is gone, even when a
    // failed QCOMPARE ends the test early.
    void cleanup() { tavo::console::setMessageHandler({}); }

    void shouldShowAModalBoxThatClosesOnOk_data()
    {
        QTest::addColumn<tavo::console::Icon>("icon");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QMessageBox::Icon>("boxIcon");
        QTest::newRow("stop") << tavo::console::Icon::Critical << " Timeout - No response"
                              << " Timeout - No response" << QMessageBox::Critical;
        QTest::newRow("information") << tavo::console::Icon::Information << "Error code 13"
                                     << "Error code 13" << QMessageBox::Information;
        // The box is expected to hold the line break as \n alone, so `shown` differs from `text`
        // in this row. The leading spaces must come through unchanged.
        QTest::newRow("two lines") << tavo::console::Icon::Critical << "     No connection Possible!\r\nPlease check"
                                   << "     No connection Possible!\nPlease check" << QMessageBox::Critical;
    }
    void shouldShowAModalBoxThatClosesOnOk()
    {
        QFETCH(tavo::console::Icon, icon);
        QFETCH(QString, text);
        QFETCH(QString, shown);
        QFETCH(QMessageBox::Icon, boxIcon);
        QWidget parent;
        parent.show();

        QString title;
        QString seen;
        QMessageBox::Icon seenIcon = QMessageBox::NoIcon;
        QList<QAbstractButton *> buttons;
        bool modal = false;
        // showMessage blocks, so the look at the box is queued first and the timer fires inside
        // the box's own event loop. The captures by reference stay valid because these locals live
        // until showMessage has returned.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            // Without a box the title stays empty and fails its comparison below, and no null
            // pointer is used.
            if (!box)
                return;
            title = box->windowTitle();
            seen = box->text();
            seenIcon = box->icon();
            buttons = box->buttons();
            modal = box->isModal();
            // The click comes last because it closes the box that the lines above read from.
            QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        });
        tavo::console::showMessage(&parent, icon, text); // returns once OK is pressed

        QCOMPARE(title, QStringLiteral("TAVO"));
        QCOMPARE(seen, shown);
        QCOMPARE(seenIcon, boxIcon);
        QCOMPARE(buttons.size(), 1);
        QVERIFY(modal);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void shouldGiveMessagesToTheHandlerUntilItIsRemoved()
    {
        QStringList taken;
        tavo::console::setMessageHandler([&](tavo::console::Icon, const QString &text) { taken << text; });
        tavo::console::showMessage(nullptr, tavo::console::Icon::Critical, QStringLiteral(" No Response from reader "));
        QCOMPARE(taken, QStringList{QStringLiteral(" No Response from reader ")});

        tavo::console::setMessageHandler({});
        bool boxShown = false;
        QTimer::singleShot(0, [&] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                boxShown = true;
                box->button(QMessageBox::Ok)->click();
            }
        });
        tavo::console::showMessage(nullptr, tavo::console::Icon::Information, QStringLiteral("x"));
        QVERIFY(boxShown);
        // The list still holds only the entry from before the handler was removed: the second
        // message went to the box and not to both.
        QCOMPARE(taken.size(), 1);
    }
};

QTEST_MAIN(MessagesTest)
#include "tst_console_messages.moc"
