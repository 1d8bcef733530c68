/*
 * Checks the search for serial devices that no port number opens, using empty files and symbolic
 * links in a temporary folder as the devices. A table row lists the entries to create and the
 * [Ports] lines to write; the test builds them, reads the settings back and compares the suggested
 * lines, their order included. TAVO_TEST_DEV carries the folder to the code under test, so init()
 * sets it and empties the folder before a row creates its devices.
 */
#include "core/settings.h"
#include "link/portnames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace tavo::link;

// Which serial devices no port number reaches, and the number each one's
// [Ports] line gives it, under a folder that stands for /dev.
class TestPortNames : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    QString dev() const { return m_dir.filePath(QStringLiteral("dev")); }

    // "ttyACM0" a device; "serial/by-id/x>../../ttyACM0" a link to one.
    bool make(const QString &entry) const
    {
        const QString name = entry.section(QLatin1Char('>'), 0, 0);
        const QString path = dev() + QLatin1Char('/') + name;
        if (!QDir().mkpath(QFileInfo(path).path()))
            return false;
        // The text after > is stored as the link's target and resolves from the link's own folder:
        // from serial/by-id, ../../ttyACM0 leads to ttyACM0 in the device folder. The target need
        // not exist, which the row with a dead link relies on.
        if (entry.contains(QLatin1Char('>')))
            return QFile::link(entry.section(QLatin1Char('>'), 1), path);
        QFile f(path);
        return f.open(QIODevice::WriteOnly);
    }

private slots:
    void init()
    {
        // Runs before every data row, as m_dir outlives them all: a device left by one row would
        // otherwise take a number in the next.
        QDir(dev()).removeRecursively();
        QVERIFY(QDir().mkpath(dev()));
        qputenv("TAVO_TEST_DEV", QFile::encodeName(dev()));
    }
    void cleanupTestCase() { qunsetenv("TAVO_TEST_DEV"); }

    void shouldNameTheDevicesNoPortNumberOpens_data()
    {
        QTest::addColumn<QStringList>("devices");
        QTest::addColumn<QByteArray>("ports");
        QTest::addColumn<QStringList>("lines"); // @ stands for the folder
        QTest::newRow("no serial device") << QStringList{} << QByteArray() << QStringList{};
        QTest::newRow("a modem-class reader")
            << QStringList{"ttyACM0"} << QByteArray() << QStringList{"COM1=@/ttyACM0"};
        // Port n opens ttyUSB(n-1) by default, so ttyUSB0 already occupies COM1 and the reader
        // gets COM2.
        QTest::newRow("an adapter port 1 opens, then the reader")
            << QStringList{"ttyUSB0", "ttyACM0"} << QByteArray() << QStringList{"COM2=@/ttyACM0"};
        // ttyUSB50 would need port 51, one past the last, so it counts as unreached and gets the
        // free COM1.
        QTest::newRow("an adapter beyond port 50")
            << QStringList{"ttyUSB50"} << QByteArray() << QStringList{"COM1=@/ttyUSB50"};
        QTest::newRow("by its first by-id name, which stays put")
            << QStringList{"ttyACM0", "serial/by-id/usb-Pellix_Reader_0001-if00>../../ttyACM0",
                           "serial/by-id/usb-Pellix_Reader_0001-if01>../../ttyACM0"}
            << QByteArray() << QStringList{"COM1=@/serial/by-id/usb-Pellix_Reader_0001-if00"};
        // The node decides the order, not the name shown: sorted by name, serial/by-id/a-reader
        // would come before ttyACM0.
        QTest::newRow("in the order of their nodes")
            << QStringList{"ttyACM1", "ttyACM0", "serial/by-id/a-reader>../../ttyACM1"} << QByteArray()
            << QStringList{"COM1=@/ttyACM0", "COM2=@/serial/by-id/a-reader"};
        QTest::newRow("known only by its by-id name")
            << QStringList{"ttyCH343USB0", "serial/by-id/usb-Pellix_Reader_0002-if00>../../ttyCH343USB0"}
            << QByteArray() << QStringList{"COM1=@/serial/by-id/usb-Pellix_Reader_0002-if00"};
        QTest::newRow("a by-id name that leads nowhere")
            << QStringList{"serial/by-id/usb-gone-if00>../../ttyACM7"} << QByteArray() << QStringList{};
        QTest::newRow("reached through a [Ports] line")
            << QStringList{"ttyACM0", "serial/by-id/usb-Pellix_Reader_0001-if00>../../ttyACM0"}
            << QByteArray("COM4=@/serial/by-id/usb-Pellix_Reader_0001-if00\n") << QStringList{};
        // A line takes its number even when its device is missing: with 1 and 3 taken, the two
        // readers get 2 and 4.
        QTest::newRow("a number with a line of its own is not free")
            << QStringList{"ttyACM0", "ttyACM1"} << QByteArray("COM1=@/gone\nCOM3=@/gone\n")
            << QStringList{"COM2=@/ttyACM0", "COM4=@/ttyACM1"};
    }
    void shouldNameTheDevicesNoPortNumberOpens()
    {
        QFETCH(QStringList, devices);
        QFETCH(QByteArray, ports);
        QFETCH(QStringList, lines);
        for (const QString &entry : devices)
            QVERIFY2(make(entry), qPrintable(entry));
        const QString iniPath = m_dir.filePath(QStringLiteral("Settings.INI"));
        QFile ini(iniPath);
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Ports]\n" + ports.replace('@', QFile::encodeName(dev())));
        ini.close();

        QStringList found;
        for (const UnreachedDevice &d : unreachedDevices(tavo::core::SettingsFile::read(iniPath)))
            found << portsLine(d.freePort, d.device);
        // Replaces @ in the expected lines just as in the settings text, so both sides hold full
        // paths.
        QCOMPARE(found, lines.replaceInStrings(QStringLiteral("@"), dev()));
    }

    void shouldGiveADeviceNoNumberWhenEveryOneIsTaken()
    {
        QVERIFY(make(QStringLiteral("ttyACM0")));
        const QString iniPath = m_dir.filePath(QStringLiteral("Settings.INI"));
        QFile ini(iniPath);
        QVERIFY(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Ports]\n");
        for (int n = 1; n <= 50; ++n)
            ini.write(QStringLiteral("COM%1=%2/gone\n").arg(n).arg(dev()).toUtf8());
        ini.close();
        const QList<UnreachedDevice> found = unreachedDevices(tavo::core::SettingsFile::read(iniPath));
        QCOMPARE(found.size(), 1);
        // Port 0 means that no number is left, and the hint then ends with the text for that case.
        QCOMPARE(found.first().freePort, 0);
        QVERIFY(unreachedDevicesHint(found, iniPath).endsWith(texts::NoFreePort.arg(dev() + "/ttyACM0")));
    }

    void shouldOpenTheFolderStandingForDevByPortNumber()
    {
        // Settings without a [Ports] line fall back to the numbered adapter name, and the device
        // itself need not exist.
        QCOMPARE(deviceForPort(2, tavo::core::SettingsFile()), dev() + QStringLiteral("/ttyUSB1"));
        QCOMPARE(portsLine(2, QStringLiteral("/dev/ttyACM0")), QStringLiteral("COM2=/dev/ttyACM0"));
    }
};

QTEST_GUILESS_MAIN(TestPortNames)
#include "tst_link_portnames.moc"
