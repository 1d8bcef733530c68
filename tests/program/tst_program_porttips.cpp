/*
 * Checks the tooltip text of the console's port selector at two levels. A table of rows calls
 * portToolTip directly with made-up device facts, so no hardware is needed for the wording. The
 * other tests start a whole console through Fixture, with pseudo-terminals as devices, and read
 * the tooltips back from the combo box items, which shows that the settings, the default device
 * rule and the opening of the list all reach the text.
 */
#include "tests/program/programfixture.h"

#include "console/porttips.h"

#include <QAbstractItemView>

using namespace app;
using tavo::console::DeviceFacts;

// Lets the optional travel through QVariant, which the facts column and its QFETCH below rely on.
Q_DECLARE_METATYPE(std::optional<DeviceFacts>)

// The port selector's tooltips: what each port number opens, and what it is.
class TestPortTips : public QObject {
    Q_OBJECT

    static QComboBox *selector(Fixture &f) { return f.window().findChild<QComboBox *>(ctl::cmbComms); }
    // Finds the item by its exact text, so 4 does not match 14. A number missing from the list
    // gives index -1 and so an empty string, which fails the comparisons below.
    static QString tip(Fixture &f, int n)
    {
        QComboBox *box = selector(f);
        return box->itemData(box->findText(QString::number(n)), Qt::ToolTipRole).toString();
    }

private slots:
    void init() { failOnWarnings(); }

    void shouldDescribeTheDevice_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("present");
        QTest::addColumn<std::optional<DeviceFacts>>("facts");
        QTest::addColumn<QString>("expected");
        const DeviceFacts usb{QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"), QStringLiteral("A12345"),
                              quint16(0x0403), quint16(0x6001)};
        QTest::newRow("USB adapter") << QString() << true << std::optional(usb)
                                     << QStringLiteral("Port 4 opens /dev/ttyX\nFT232R USB UART, FTDI\n"
                                                       "Serial number A12345, USB 0403:6001");
        QTest::newRow("through a by-id link")
            << QStringLiteral("/dev/ttyUSB0") << true << std::optional(usb)
            << QStringLiteral("Port 4 opens /dev/ttyX (/dev/ttyUSB0)\nFT232R USB UART, FTDI\n"
                              "Serial number A12345, USB 0403:6001");
        QTest::newRow("built-in port, nothing known")
            << QString() << true << std::optional(DeviceFacts{}) << QStringLiteral("Port 4 opens /dev/ttyX");
        // A maker equal to the description is given once, and a vendor id without a product id
        // adds no USB line: 0x2341 appears nowhere in the expected text.
        QTest::newRow("description and maker the same, no product id")
            << QString() << true
            << std::optional(DeviceFacts{QStringLiteral("Acme"), QStringLiteral("Acme"), {}, quint16(0x2341), {}})
            << QStringLiteral("Port 4 opens /dev/ttyX\nAcme");
        // No facts at all, unlike the empty DeviceFacts of the built-in port; the link's target is
        // still shown.
        QTest::newRow("pseudo-terminal") << QStringLiteral("/dev/pts/3") << true << std::optional<DeviceFacts>()
                                         << QStringLiteral("Port 4 opens /dev/ttyX (/dev/pts/3)");
        QTest::newRow("not plugged in") << QString() << false << std::optional<DeviceFacts>()
                                        << QStringLiteral("Port 4 opens /dev/ttyX (not connected)");
    }
    void shouldDescribeTheDevice()
    {
        QFETCH(QString, target);
        QFETCH(bool, present);
        QFETCH(std::optional<DeviceFacts>, facts);
        QFETCH(QString, expected);
        QCOMPARE(tavo::console::portToolTip(4, QStringLiteral("/dev/ttyX"), target, present, facts), expected);
    }

    void shouldNameTheDeviceOfEveryPortInTheList()
    {
        Fixture f;
        // The inner block closes the file, and so flushes it, before start() lets the console read
        // it.
        VirtualReader &reader = f.addReader(7);
        {
            QFile ini(f.iniPath()); // port 7 mapped, the others by the default rule
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write("[Ports]\nCOM7=" + reader.linkPath().toUtf8() + "\n");
        }
        f.start();
        QComboBox *box = selector(f);
        QCOMPARE(box->count(), 50);
        QCOMPARE(tip(f, 7), QStringLiteral("Port 7 opens %1 (%2)").arg(reader.linkPath(), reader.slavePath()));
        // By the default rule port n opens ttyUSB(n-1): port 1 gives ttyUSB0 and port 50 gives
        // ttyUSB49. Only the start is compared, leaving open what follows the path.
        for (int n = 1; n <= 50; ++n) {
            if (n != 7)
                QVERIFY2(tip(f, n).startsWith(
                             QStringLiteral("Port %1 opens %2/ttyUSB%3").arg(n).arg(f.devFolder()).arg(n - 1)),
                         qPrintable(tip(f, n)));
        }
    }

    void shouldSeeADevicePluggedInAfterStartWhenTheListOpens()
    {
        Fixture f;
        f.addReader(7);
        // Nothing exists at this path until the second reader starts there, so port 9 is first
        // described as not connected.
        const QString later = f.folder() + QStringLiteral("/later");
        f.mapPort(9, later);
        f.writeIni("[General]\nPort=7\n");
        f.start();
        QCOMPARE(tip(f, 9), QStringLiteral("Port 9 opens %1 (not connected)").arg(later));

        VirtualReader plugged;
        QVERIFY(plugged.start(later));
        // Opening the list is the only step between plugging in and the new text.
        selector(f)->showPopup();
        QTRY_VERIFY(selector(f)->view()->isVisible());
        QCOMPARE(tip(f, 9), QStringLiteral("Port 9 opens %1 (%2)").arg(later, plugged.slavePath()));
        selector(f)->hidePopup();
    }
};

QTEST_MAIN(TestPortTips)
#include "tst_program_porttips.moc"
