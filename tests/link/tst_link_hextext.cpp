/*
 * Checks the functions that work on text and bytes without an open port: block check and framing,
 * hex conversion, slicing, the verdict on received bytes, and the way from the port selector's
 * text to a device path. Functions ending in _data supply the rows for the test of the same name.
 * The two verdicts differ in strictness: judgeReply() looks at the byte count and the check, while
 * isCompleteFrame() also wants the start byte and the exact length. Port numbers below 1 stand for
 * no port, which ties portNumber() to deviceForPort().
 */
#include "core/settings.h"
#include "link/exchange.h"
#include "link/hextext.h"
#include "link/portnames.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tavo::link;

Q_DECLARE_METATYPE(tavo::link::ExchangeOutcome)

class TestHexText : public QObject {
    Q_OBJECT

private slots:
    // The block check is the xor of the payload's bytes, written as two upper-case hex digits.
    // Malformed text gives a value too rather than an error, as the last rows show.
    void shouldComputeTheBlockCheck_data()
    {
        QTest::addColumn<QString>("hex");
        QTest::addColumn<QString>("expected");
        QTest::newRow("version payload") << "0103"
                                         << "02";
        QTest::newRow("empty gives two zeros") << ""
                                               << "00";
        QTest::newRow("read page 3 payload") << "0DC8013278007C01E0010802010C"
                                             << "15";
        // 0A xor 03 = 09. The leading zero matters because a one-digit check would leave the frame
        // with an odd number of digits.
        QTest::newRow("below 10 hex keeps its zero") << "0A03"
                                                     << "09";
        QTest::newRow("all bits") << "FF00"
                                  << "FF";
        // The pairs are 01 and 03, giving 02; the lone F has no partner and is left out.
        QTest::newRow("odd length drops the last digit") << "0103F"
                                                         << "02";
        // The digit 1 counts as usual and the lower-case a as 0, so the byte is 10, not 1A.
        QTest::newRow("lower case counts as zero") << "1a"
                                                   << "10";
        // The second pair, a space and 4, is read as 04: 12 xor 04 = 16.
        QTest::newRow("a space counts as zero") << "12 4"
                                                << "16";
    }
    void shouldComputeTheBlockCheck()
    {
        QFETCH(QString, hex);
        QFETCH(QString, expected);
        QCOMPARE(BlockCheck(hex), expected);
    }

    // BuildFrame() puts 01 in front and the block check behind. The length byte is not added: it
    // is the first byte of the payload, so the caller must supply it.
    void shouldBuildFrames_data()
    {
        QTest::addColumn<QString>("payload");
        QTest::addColumn<QString>("frame");
        QTest::newRow("version query") << "0103"
                                       << "01010302";
        // The length 0D counts the 13 bytes after it, without the check DD.
        QTest::newRow("read page 08") << "0DC80132AA004A01E00108020120"
                                      << "010DC80132AA004A01E00108020120DD";
    }
    void shouldBuildFrames()
    {
        QFETCH(QString, payload);
        QFETCH(QString, frame);
        QCOMPARE(BuildFrame(payload), frame);
    }

    void shouldConvertBetweenBytesAndHex()
    {
        // The size is given because the zero byte would otherwise end the string after 0A.
        const QByteArray bytes("\x0A\x00\xFF", 3);
        QCOMPARE(BytesToHex(bytes), QStringLiteral("0A00FF"));
        QCOMPARE(HexToBytes(QStringLiteral("0A00FF")), bytes);
        QCOMPARE(BytesToHex({}), QString());
        QCOMPARE(HexToBytes(QString()), QByteArray());
        QCOMPARE(HexToBytes(QStringLiteral("ABC")), QByteArray("\xAB")); // a trailing half byte is dropped
    }

    void shouldOnlyCallWholeUpperCaseBytesHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("hex");
        QTest::newRow("frame") << "01010302" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("odd length") << "010" << false;
        // Fourteen characters, so the length is even and the space alone makes this fail.
        QTest::newRow("space in the password place") << "0868320F0422 5" << false;
        QTest::newRow("lower case") << "0a" << false;
        QTest::newRow("letter past F") << "0G" << false;
    }
    void shouldOnlyCallWholeUpperCaseBytesHex()
    {
        QFETCH(QString, text);
        QFETCH(bool, hex);
        QCOMPARE(isHexText(text), hex);
    }

    // Positions count from 1, and a range reaching past the end gives what is there, or an empty
    // string.
    void shouldSliceShortTextsWithoutFailing()
    {
        QCOMPARE(midText(QStringLiteral("010203"), 7, 1), QString());
        // The seventh character of 01021403 is the 0 of its last byte.
        QCOMPARE(midText(QStringLiteral("01021403"), 7, 1), QStringLiteral("0"));
        QCOMPARE(midText(QString(), 1, 5), QString());
        QCOMPARE(midText(QStringLiteral("AB"), 0, 1), QString());
        // The numbers are the first and the last byte, not a start and a count: bytes 2 to 3 of
        // 0102030405 are 0203.
        QCOMPARE(hexBytes(QStringLiteral("0102030405"), 2, 3), QStringLiteral("0203"));
        QCOMPARE(hexBytes(QStringLiteral("0102"), 2, 13), QStringLiteral("02"));
        QCOMPARE(hexBytes(QStringLiteral("0102"), 5, 13), QString());
    }

    void shouldJudgeReplies_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<ExchangeOutcome>("outcome");
        QTest::newRow("none") << QByteArray() << ExchangeOutcome::NoReply;
        QTest::newRow("one byte") << QByteArray("\x01") << ExchangeOutcome::NoReply;
        QTest::newRow("two bytes") << QByteArray("\x01\x01") << ExchangeOutcome::NoReply;
        // The smallest reply that can be judged: the check covers just the middle byte, so 05 has
        // to be followed by 05.
        QTest::newRow("three bytes, third equals second") << QByteArray("\x09\x05\x05") << ExchangeOutcome::Answered;
        QTest::newRow("three bytes, wrong check") << QByteArray("\x01\x05\x06") << ExchangeOutcome::BadBlockCheck;
        QTest::newRow("no tag") << QByteArray("\x01\x01\x03\x02") << ExchangeOutcome::Answered;
        // 09 xor 03 = 0A fits, and that is enough, although the start is 7E and the length 09
        // promises more bytes.
        QTest::newRow("start byte and length not examined")
            << QByteArray("\x7E\x09\x03\x0A", 4) << ExchangeOutcome::Answered;
        // The stray byte moves the start byte into the check: 01 xor 01 xor 03 = 03, not 02.
        QTest::newRow("stray byte in front") << QByteArray("\xFF\x01\x01\x03\x02") << ExchangeOutcome::BadBlockCheck;
    }
    void shouldJudgeReplies()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(ExchangeOutcome, outcome);
        const Exchange ex = judgeReply(bytes);
        QCOMPARE(ex.outcome, outcome);
        // A reply with a bad check keeps its bytes as hex; just NoReply comes without text, even
        // if one or two bytes arrived.
        QCOMPARE(ex.reply, outcome == ExchangeOutcome::NoReply ? QString() : BytesToHex(bytes));
    }

    // A complete frame has start byte 01, length + 3 bytes in all and a fitting check. An extra
    // byte is as wrong as a missing one.
    void shouldKnowACompleteFrame_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<bool>("complete");
        QTest::newRow("version reply") << "01011514" << true;
        QTest::newRow("no tag") << "01010302" << true;
        QTest::newRow("length zero") << "010000" << true;
        QTest::newRow("none") << "" << false;
        QTest::newRow("start and length only") << "0101" << false;
        QTest::newRow("fewer bytes than the length counts") << "01021514" << false;
        QTest::newRow("a byte after the frame") << "0101151455" << false;
        QTest::newRow("stray byte in front") << "FF01011514" << false;
        QTest::newRow("start byte not 01") << "7E010302" << false;
        QTest::newRow("bad block check") << "0101151B" << false;
        // 80 is 128 and must be read as unsigned; as a signed char it would be -128 and the count
        // of 131 bytes would never match. The zeros leave the check at 80.
        QTest::newRow("length byte above 127") << QString("0180") + QString("00").repeated(128) + "80" << true;
    }
    void shouldKnowACompleteFrame()
    {
        QFETCH(QString, bytes);
        QFETCH(bool, complete);
        QCOMPARE(isCompleteFrame(HexToBytes(bytes)), complete);
    }

    // The number at the front of the text is taken and rounded, with halves going to the even
    // neighbour. Text without a number, or with one too large, gives 0.
    void shouldReadThePortNumberFromTheSelectorText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("number");
        QTest::newRow("plain") << "3" << 3;
        QTest::newRow("two digits") << "12" << 12;
        QTest::newRow("leading blanks") << "  7" << 7;
        QTest::newRow("trailing text") << "7abc" << 7;
        QTest::newRow("question mark") << "?" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("rounded") << "3.6" << 4;
        QTest::newRow("half to even") << "2.5" << 2;
        QTest::newRow("huge") << "99999999999999" << 0;
    }
    void shouldReadThePortNumberFromTheSelectorText()
    {
        QFETCH(QString, text);
        QFETCH(int, number);
        QCOMPARE(portNumber(text), number);
    }

    // Port n falls back to /dev/ttyUSB(n-1) unless the settings map it, so 1 is ttyUSB0 and 50 is
    // ttyUSB49. A settings file that does not exist acts like one without mappings.
    void shouldMapPortNumbersToDevices()
    {
        QTemporaryDir dir;
        QFile f(dir.filePath(QStringLiteral("Settings.INI")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[ports]\ncom3=/dev/ttyACM0\nCOM4=\n");
        f.close();
        const tavo::core::SettingsFile ini = tavo::core::SettingsFile::read(f.fileName());
        QCOMPARE(deviceForPort(3, ini), QStringLiteral("/dev/ttyACM0"));
        QCOMPARE(deviceForPort(1, ini), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(deviceForPort(4, ini), QStringLiteral("/dev/ttyUSB3")); // an empty mapping maps nothing
        QCOMPARE(deviceForPort(50, tavo::core::SettingsFile::read(dir.filePath(QStringLiteral("none.ini")))),
                 QStringLiteral("/dev/ttyUSB49"));
        QCOMPARE(deviceForPort(0, ini), QString());
        QCOMPARE(deviceForPort(-2, ini), QString());
    }
};

QTEST_GUILESS_MAIN(TestHexText)
#include "tst_link_hextext.moc"
