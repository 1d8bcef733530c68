/*
 * Tests ReadIniValue and WriteIniValue against a real file in a temporary directory. Each test
 * puts the file into a known state, either absent or filled by writeFile, makes its calls, then
 * checks the returned value or the exact bytes left on disk. Comparing bytes is what shows that
 * comments, other keys and line ends survive a write.
 */
#include "settings.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tavo;

class TestSettings : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, so the tests share one directory and depend on init() to
    // clear the file.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("Settings.INI")); }
    void writeFile(const QByteArray &content)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    QByteArray readFile()
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // A fixture that cannot be opened gives an empty array, the same as an empty file.
    static QByteArray fixture(const char *name)
    {
        QFile f(QStringLiteral(TEST_DATA "/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    // Qt Test calls this before each test function and each data row, so no row sees what the last
    // one wrote.
    void init() { QFile::remove(path()); }

    void shouldReadValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Windows line ends, spaces around one equals sign and a trailing space, so the rows also
        // show that none of these end up in a value.
        const QByteArray file = "[General]\r\nPort=7\r\nEmpty=\r\n[Sound]\r\nSound1 = /a b/c.wav \r\n";
        QTest::newRow("present") << file << "General"
                                 << "Port"
                                 << "7";
        QTest::newRow("names without regard to case") << file << "gEnErAl"
                                                      << "PORT"
                                                      << "7";
        QTest::newRow("missing key gives the default") << file << "General"
                                                       << "Nope"
                                                       << "?";
        QTest::newRow("missing section gives the default") << file << "Ports"
                                                           << "COM1"
                                                           << "?";
        QTest::newRow("present but empty is empty, not the default") << file << "General"
                                                                     << "Empty"
                                                                     << "";
        QTest::newRow("value trimmed") << file << "Sound"
                                       << "Sound1"
                                       << "/a b/c.wav";
        // 300 characters go in and the first 254 come back.
        QTest::newRow("long value cut to 254") << "[S]\nK=" + QByteArray(300, 'x') + "\n"
                                               << "S"
                                               << "K" << QString(254, QLatin1Char('x'));
    }
    void shouldReadValues()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        writeFile(content);
        // The default is a text no row stores, so a returned default cannot be mistaken for an
        // empty or found value.
        QCOMPARE(ReadIniValue(path(), section, key, QStringLiteral("?")), expected);
    }

    void shouldGiveTheDefaultWhenTheFileIsMissing()
    {
        QCOMPARE(ReadIniValue(path(), QStringLiteral("General"), QStringLiteral("Port"), QStringLiteral("?")),
                 QStringLiteral("?"));
        QVERIFY(!QFile::exists(path())); // reading never creates the file
    }

    void shouldCreateTheFileOnFirstWrite()
    {
        WriteIniValue(path(), ini::General, ini::Port, QStringLiteral("7"));
        // A file made from nothing gets plain \n line ends and no blank lines.
        QCOMPARE(readFile(), QByteArray("[General]\nPort=7\n"));
        QCOMPARE(ReadIniValue(path(), ini::General, ini::Port, ini::Missing), QStringLiteral("7"));
    }

    void shouldKeepCommentsAndOtherKeysWhenPortIsWritten()
    {
        writeFile(fixture("settings-before.ini"));
        WriteIniValue(path(), QStringLiteral("general"), QStringLiteral("port"), QStringLiteral("12"));
        QCOMPARE(readFile(), fixture("settings-after.ini"));
    }

    void shouldKeepWindowsLineEnds()
    {
        QByteArray before = fixture("settings-before.ini");
        // The fixture must hold bare \n, or this would double the \r.
        before.replace("\n", "\r\n");
        writeFile(before);
        WriteIniValue(path(), ini::General, ini::Port, QStringLiteral("12"));
        QByteArray after = fixture("settings-after.ini");
        after.replace("\n", "\r\n");
        QCOMPARE(readFile(), after);
    }

    void shouldWriteLineBreaksAsSpaces()
    {
        // Each \r and each \n becomes one space, so \r\n gives two. The space from the final \r is
        // at the end and is gone when the value is read back.
        WriteIniValue(path(), ini::General, ini::Port, QStringLiteral("1\r\n2\n3\r"));
        QCOMPARE(ReadIniValue(path(), ini::General, ini::Port, ini::Missing), QStringLiteral("1  2 3"));
        QCOMPARE(readFile().count('\n'), 2); // section line and key line only
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
