#include "core/settings.h"
#include "tests/core/filefaults.h"
#include "tests/core/warnings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>

#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tavo;
using namespace tavo::core;

class TestSettings : public QObject {
    Q_OBJECT

private:
    // Shared by all tests. init() clears only Settings.INI in it.
    QTemporaryDir m_dir;
    QString path() const { return m_dir.filePath(QStringLiteral("Settings.INI")); }
    // Opened without the Text flag, so line ends and NUL bytes go to disk as given. The file is
    // closed on return, before the code under test opens it.
    void writeFile(const QByteArray &content)
    {
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // Gives an empty array for a missing file as well as for an empty one.
    QByteArray readFile()
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // TEST_DATA has to be a string literal supplied by the build; the compiler joins it with the
    // slash.
    static QByteArray fixture(const char *name)
    {
        QFile f(QStringLiteral(TEST_DATA "/") + QLatin1String(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Latin-1 turns each byte of the fixture into one character, so reading it cannot fail on any
    // byte. The flags decide whether a byte order mark goes in front.
    static QByteArray encoded(QStringConverter::Encoding encoding, QStringConverter::Flags flags)
    {
        QStringEncoder encoder(encoding, flags);
        return encoder(QString::fromLatin1(fixture("settings-before.ini")));
    }
    // The one line a write that leaves the file alone prints.
    static void expectNotSaved(const QString &file)
    {
        // Only the start of the line is fixed: the warning text, the file and a colon. The reason
        // after it is left open. The path is escaped because its dots would otherwise match any
        // character.
        const QString start = ini::NotSavedWarning + QStringLiteral(": ") + file + QStringLiteral(": ");
        // Accepts one such message and fails the test if none comes. A second one meets the
        // failOnWarning() set in init().
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(start)));
    }
    // A socket node: it exists, but opening it fails even for root, and a
    // rename would silently put a file in its place.
    static bool makeSocket(const QString &file)
    {
        const QByteArray name = QFile::encodeName(file);
        sockaddr_un address{};
        // The zeroed structure also supplies the NUL that ends the copied name.
        address.sun_family = AF_UNIX;
        // Uses >= so that one byte stays free for that NUL. The name has to fit sun_path, which is
        // short, so a very long temporary path gives false.
        if (size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // bind() is what creates the node in the file system. It stays after the descriptor is
        // closed, until init() removes it for the next test.
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }

private slots:
    void init()
    {
        if (QFileInfo(path()).isDir())
            QDir(path()).removeRecursively();
        else
            QFile::remove(path());
        coretest::failOnWarnings();
    }

    void shouldReadValues_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Shared by the first rows: CRLF line ends, an empty value, and a value with blanks around
        // it and one inside.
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
        // Without skipping the three BOM bytes the first line would not begin with [ and the
        // section would be missed.
        QTest::newRow("UTF-8 BOM before the first section")
            << QByteArray("\xEF\xBB\xBF[General]\nPort=7\n") << "General"
            << "Port"
            << "7";
        QTest::newRow("the first of duplicate keys") << QByteArray("[General]\nPort=7\nPort=8\n") << "General"
                                                     << "Port"
                                                     << "7";
        QTest::newRow("lines ended by CR alone") << QByteArray("[General]\rPort=7\r") << "General"
                                                 << "Port"
                                                 << "7";
        QTest::newRow("keys under a section line without ] are in no section")
            << QByteArray("[General]\nPort=7\n[Sound\nSound1=a.wav\n") << "Sound"
            << "Sound1"
            << "?";
        // The length is given because the literal holds a NUL, where the plain constructor would
        // stop. 18 bytes are 10 for the section line, 7 for the key line and the NUL.
        QTest::newRow("a file with a NUL byte gives the default")
            << QByteArray("[General]\nPort=7\n\0\n", 18) << "General"
            << "Port"
            << "?";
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
        // "?" stands in none of the files, so getting it back means the default was used, while an
        // empty result means the key was there without a value.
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
        // A new file gets LF line ends and no blank line before the section. Unlike a file that
        // cannot be read, a missing one is no reason to refuse the write.
        QCOMPARE(readFile(), QByteArray("[General]\nPort=7\n"));
        QCOMPARE(ReadIniValue(path(), ini::General, ini::Port, ini::Missing), QStringLiteral("7"));
    }

    void shouldKeepCommentsAndOtherKeysWhenPortIsWritten()
    {
        writeFile(fixture("settings-before.ini"));
        // Section and key are given in lower case: they only pick the line, and the result is
        // compared with the fixture byte for byte.
        WriteIniValue(path(), QStringLiteral("general"), QStringLiteral("port"), QStringLiteral("12"));
        QCOMPARE(readFile(), fixture("settings-after.ini"));
    }

    void shouldKeepWindowsLineEnds()
    {
        QByteArray before = fixture("settings-before.ini");
        // Done in memory, so one pair of fixtures serves both kinds of line end.
        before.replace("\n", "\r\n");
        writeFile(before);
        WriteIniValue(path(), ini::General, ini::Port, QStringLiteral("12"));
        QByteArray after = fixture("settings-after.ini");
        after.replace("\n", "\r\n");
        QCOMPARE(readFile(), after);
    }

    // Every row writes [General] Port=12; the file must change in that value
    // alone, or gain that one key line (or section and key) and nothing else.
    void shouldChangeOnlyTheValueItWrites_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("after");
        QTest::newRow("UTF-8 BOM") << QByteArray("\xEF\xBB\xBF[General]\r\nPort=3\r\n")
                                   << QByteArray("\xEF\xBB\xBF[General]\r\nPort=12\r\n");
        QTest::newRow("spaces around =") << QByteArray("[General]\nPort = 3\nB = two\n")
                                         << QByteArray("[General]\nPort = 12\nB = two\n");
        // Only the 3 is replaced; the tab before = and the two blanks on either side of the value
        // stay.
        QTest::newRow("tab and trailing blanks")
            << QByteArray("[General]\nPort\t=  3  \n") << QByteArray("[General]\nPort\t=  12  \n");
        // The new value goes after the blank that follows =, not directly after the sign.
        QTest::newRow("empty value") << QByteArray("[General]\nPort = \n") << QByteArray("[General]\nPort = 12\n");
        // Changing the second line instead would have no effect for a reader, which stops at the
        // first.
        QTest::newRow("duplicate keys: the first, which reading returns")
            << QByteArray("[General]\nPort=1\nPort=2\n") << QByteArray("[General]\nPort=12\nPort=2\n");
        QTest::newRow("names in the file's own spelling")
            << QByteArray("[GENERAL]\nPORT=3\n") << QByteArray("[GENERAL]\nPORT=12\n");
        QTest::newRow("CRLF") << QByteArray("; TAVO\r\n\r\n[General]\r\nPort=3\r\n\r\n[Sound]\r\n")
                              << QByteArray("; TAVO\r\n\r\n[General]\r\nPort=12\r\n\r\n[Sound]\r\n");
        QTest::newRow("no line end after the last line")
            << QByteArray("[General]\nPort=3") << QByteArray("[General]\nPort=12");
        // The byte E4 alone is not valid UTF-8. It survives only if the other lines are carried
        // over as bytes and not decoded and encoded again.
        QTest::newRow("8-bit bytes elsewhere")
            << QByteArray("[Sound]\nSound1=C:\\Kl\xE4nge\\ok.wav\n[General]\nPort=3\n")
            << QByteArray("[Sound]\nSound1=C:\\Kl\xE4nge\\ok.wav\n[General]\nPort=12\n");
        QTest::newRow("a key before any section is not the key")
            << QByteArray("Port=1\n[General]\nPort=3\n") << QByteArray("Port=1\n[General]\nPort=12\n");
        QTest::newRow("section line with a comment after ]")
            << QByteArray("[General] ; reader\nPort=3\n") << QByteArray("[General] ; reader\nPort=12\n");
        // The new line goes after the last key of the section and before the blank line that sets
        // off the next one.
        QTest::newRow("key missing, LF") << QByteArray("[General]\nA=1\n\n[Sound]\nSound1=a.wav\n")
                                         << QByteArray("[General]\nA=1\nPort=12\n\n[Sound]\nSound1=a.wav\n");
        QTest::newRow("key missing, CRLF")
            << QByteArray("[General]\r\nA=1\r\n\r\n[Sound]\r\nSound1=a.wav\r\n")
            << QByteArray("[General]\r\nA=1\r\nPort=12\r\n\r\n[Sound]\r\nSound1=a.wav\r\n");
        // A line end, CRLF like the one already in the file, goes between the old last line and
        // the new one. The file still ends without one.
        QTest::newRow("key missing, no line end after the last line")
            << QByteArray("[General]\r\nA=1") << QByteArray("[General]\r\nA=1\r\nPort=12");
        QTest::newRow("key missing in an empty section")
            << QByteArray("[General]\n[Sound]\n") << QByteArray("[General]\nPort=12\n[Sound]\n");
        QTest::newRow("section missing") << QByteArray("; cues\n[Sound]\nSound1=a.wav\n")
                                         << QByteArray("; cues\n[Sound]\nSound1=a.wav\n[General]\nPort=12\n");
        // Needs three parts: a line end for the old last line, the section line, and the key line,
        // which ends the file without a line end as before.
        QTest::newRow("section missing, CRLF, no line end after the last line")
            << QByteArray("[Sound]\r\nSound1=a.wav") << QByteArray("[Sound]\r\nSound1=a.wav\r\n[General]\r\nPort=12");
        // Same result as for a missing file, LF included.
        QTest::newRow("empty file") << QByteArray() << QByteArray("[General]\nPort=12\n");
    }
    void shouldChangeOnlyTheValueItWrites()
    {
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, after);
        writeFile(before);
        WriteIniValue(path(), ini::General, ini::Port, QStringLiteral("12"));
        QCOMPARE(readFile(), after);
        // Reading back shows that reader and writer agree on the line: with Port=1 and Port=2 both
        // must take the first.
        QCOMPARE(ReadIniValue(path(), ini::General, ini::Port, ini::Missing), QStringLiteral("12"));
    }

    // Files whose text cannot be taken apart safely, or where the key's place
    // is unclear: the write leaves every byte and says why on stderr.
    void shouldLeaveAFileItCannotReadSafelyUntouched_data()
    {
        QTest::addColumn<QByteArray>("before");
        // The explicit length carries the bytes past the NUL at index 17 into the array.
        QTest::newRow("a NUL byte") << QByteArray("[General]\nPort=3\n\0\n[Sound]\n; cues\nSound1=a.wav\n", 44);
        QTest::newRow("UTF-16 with its BOM") << encoded(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
        // Nothing at the start marks the encoding here. ASCII characters take two bytes in UTF-16,
        // one of them NUL, and that can still give it away.
        QTest::newRow("UTF-16 without a BOM") << encoded(QStringConverter::Utf16LE, QStringConverter::Flag::Default);
        QTest::newRow("UTF-32 with its BOM") << encoded(QStringConverter::Utf32BE, QStringConverter::Flag::WriteBom);
        // It is unclear whether Port=3 belongs to General, so neither changing that line nor
        // adding a second [General] would be sure to be right.
        QTest::newRow("the section's own line lacks ]") << QByteArray("[General\nPort=3\n[Sound]\nSound1=a.wav\n");
        // Here the section itself is well formed; the broken line above it is enough to refuse the
        // write.
        QTest::newRow("a section line before the section lacks ]")
            << QByteArray("[Sound\nSound1=a.wav\n[General]\nPort=3\n");
        QTest::newRow("a section line lacks ] and the section is missing") << QByteArray("[Sound\nSound1=a.wav\n");
        // Without = this may be a mistyped Port, so adding Port=12 beside it would be a guess.
        QTest::newRow("a line in the section is neither key nor comment") << QByteArray("[General]\nPort 3\n");
        // The text around the filler is 19 bytes, so the file is 19 bytes over the limit.
        QTest::newRow("larger than the limit")
            << QByteArray("[General]\nPort=3\n;" + QByteArray(ini::MaxFileBytes, 'x') + "\n");
    }
    void shouldLeaveAFileItCannotReadSafelyUntouched()
    {
        QFETCH(QByteArray, before);
        writeFile(before);
        expectNotSaved(path());
        WriteIniValue(path(), ini::General, ini::Port, QStringLiteral("12"));
        QCOMPARE(readFile(), before);
    }

    // Root opens any file whatever its mode, so the unopenable file is a node
    // that no one can open as a file.
    void shouldLeaveWhatItCannotOpenInPlace_data()
    {
        QTest::addColumn<bool>("directory");
        QTest::newRow("a directory") << true;
        QTest::newRow("a socket") << false;
    }
    void shouldLeaveWhatItCannotOpenInPlace()
    {
        QFETCH(bool, directory);
        // A failed setup stops the row here, for instance when the path is too long for a socket
        // name.
        QVERIFY(directory ? QDir().mkdir(path()) : makeSocket(path()));
        expectNotSaved(path());
        WriteIniValue(path(), ini::General, ini::Port, QStringLiteral("12"));
        const QFileInfo node(path());
        QVERIFY(node.exists());
        // Writing a new file and renaming it over the socket would leave a regular file here.
        QVERIFY(!node.isFile());
        QCOMPARE(node.isDir(), directory);
        // ReadIniValue() gives the default and must stay silent: the one announced warning was
        // used up by the write.
        QCOMPARE(ReadIniValue(path(), ini::General, ini::Port, ini::Missing), ini::Missing);
    }

    // Read at start: the defaults and one line that says why; and the file
    // is never written, without a second line.
    void shouldNeverWriteAFileItCouldNotReadAtStart_data()
    {
        QTest::addColumn<QString>("kind");
        // Opening a FIFO for reading normally waits until someone opens it for writing, so a plain
        // open at start would hang the program.
        QTest::newRow("a FIFO no one writes to") << "fifo";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("larger than the limit") << "large";
        QTest::newRow("a NUL byte") << "nul";
    }
    void shouldNeverWriteAFileItCouldNotReadAtStart()
    {
        QFETCH(QString, kind);
        const QByteArray large = "[General]\nPort=3\n;" + QByteArray(ini::MaxFileBytes, 'x') + "\n";
        // 17 bytes of text and the NUL.
        const QByteArray nul("[General]\nPort=3\n\0\n", 18);
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir().mkdir(path()));
        else
            writeFile(kind == QLatin1String("large") ? large : nul);
        const QString start = ini::NotReadWarning + QStringLiteral(": ") + path() + QStringLiteral(": ");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(start)));
        // The one expected warning belongs to this call. The write further down must print
        // nothing, or init()'s failOnWarning() fails the row.
        const SettingsFile settings = SettingsFile::read(path());
        QVERIFY(!settings.fault().isEmpty());
        // Port=3 stands in the large and the NUL file, yet the default must come back: nothing of
        // a refused file is used.
        QCOMPARE(settings.value(ini::General, ini::Port, ini::Missing), ini::Missing);
        settings.write(ini::General, ini::Port, QStringLiteral("12"));
        const QFileInfo node(path());
        // For the FIFO both this and the next check expect false, so it must be neither a file nor
        // a folder.
        QCOMPARE(node.isFile(), kind == QLatin1String("large") || kind == QLatin1String("nul"));
        QCOMPARE(node.isDir(), kind == QLatin1String("folder"));
        // Asked only for regular files, because readFile() on the FIFO would itself wait for a
        // writer.
        if (node.isFile())
            QCOMPARE(readFile(), kind == QLatin1String("large") ? large : nul);
    }

    void shouldSayWhenTheFileCannotBeCreated()
    {
        // A path below a regular file cannot be created by anyone, root included.
        const QString plain = m_dir.filePath(QStringLiteral("plain"));
        {
            QFile f(plain);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            f.write("text");
        }
        const QString under = plain + QStringLiteral("/Settings.INI");
        expectNotSaved(under);
        WriteIniValue(under, ini::General, ini::Port, QStringLiteral("12"));
        QVERIFY(QFileInfo(plain).isFile());
        // Still the four bytes of "text", so the failed write did not touch the file in the way.
        QCOMPARE(QFileInfo(plain).size(), 4);
    }

    // The disk refuses the new copy part of the way through: the old file
    // stays byte for byte, nothing is left beside it, and one line says why.
    void shouldLeaveTheFileAsItWasWhenTheNewCopyCannotBeWrittenWhole_data() { coretest::addDiskFaultRows(); }
    void shouldLeaveTheFileAsItWasWhenTheNewCopyCannotBeWrittenWhole()
    {
        coretest::DiskFaultRow row;
        // Larger than a block, so that a cut copy would show as one.
        const QByteArray before = fixture("settings-before.ini") + "; " + QByteArray(6000, 'c') + "\n";
        if (row.cannotRun())
            QSKIP(coretest::NoSmallFileSystem);
        const QString file = row.full ? row.disk.filePath(QStringLiteral("Settings.INI")) : path();
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(before) == before.size());
        }
        const QStringList around = QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden);
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QLatin1Char('^') +
                                                QRegularExpression::escape(ini::NotSavedWarning + QStringLiteral(": ") +
                                                                           file + QStringLiteral(": ")) +
                                                QStringLiteral(".*") + QRegularExpression::escape(row.why) + '$'));
        if (row.full) {
            QVERIFY(row.disk.fill());
            WriteIniValue(file, ini::General, ini::Port, QStringLiteral("12"));
        } else {
            const coretest::FileSizeLimit limit(4096);
            QVERIFY(limit.isSet());
            WriteIniValue(file, ini::General, ini::Port, QStringLiteral("12"));
        }
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QStringList after = QDir(QFileInfo(file).path()).entryList(QDir::Files | QDir::Hidden);
        after.removeOne(QStringLiteral(".filler"));
        QCOMPARE(after, around);
    }

    void shouldWriteAValueWithoutTheBlanksAroundIt()
    {
        writeFile("[General]\nPort = 3\n");
        // The second round writes over a value already written, which would show blanks piling up
        // from one write to the next.
        for (int time = 0; time < 2; ++time) {
            // The value comes down to 7. The blank after = in the result is the file's own.
            WriteIniValue(path(), ini::General, ini::Port, QStringLiteral(" 7\t\n"));
            QCOMPARE(readFile(), QByteArray("[General]\nPort = 7\n"));
        }
    }

    void shouldWriteLineBreaksAsSpaces()
    {
        WriteIniValue(path(), ini::General, ini::Port, QStringLiteral("1\r\n2\n3\r"));
        // Each CR and each LF becomes one space, so CRLF gives two: "1  2 3" and a last space,
        // which is trimmed as a blank at the end.
        QCOMPARE(ReadIniValue(path(), ini::General, ini::Port, ini::Missing), QStringLiteral("1  2 3"));
        // A break kept in the value would split the key line and leave 2 and 3 on lines of their
        // own, neither key nor comment.
        QCOMPARE(readFile().count('\n'), 2); // section line and key line only
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_core_settings.moc"
