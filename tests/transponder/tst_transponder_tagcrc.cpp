/*
 * Pins the tag CRC, which takes hex text and gives four hex digits with the low byte first. Known
 * answers cover normal and odd input, and a second test checks that data followed by its own CRC
 * comes to 0000. Each data slot feeds rows to the test slot of the same name, which runs once per
 * row.
 */
#include "transponder/tagcrc.h"

#include <QTest>

using tavo::transponder::TagCrc;

class TagCrcTest : public QObject {
    Q_OBJECT
private slots:
    void shouldComputeTheTagCrc_data();
    void shouldComputeTheTagCrc();
    void shouldGiveZeroOverBytesFollowedByTheirOwnCrc_data();
    void shouldGiveZeroOverBytesFollowedByTheirOwnCrc();
};

void TagCrcTest::shouldComputeTheTagCrc_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("crc");

    QTest::newRow("123456789") << "313233343536373839"
                               << "B126";
    QTest::newRow("empty gives the start register") << ""
                                                    << "9137";
    QTest::newRow("0C") << "0C"
                        << "5B4F";
    QTest::newRow("08 register padded from three digits") << "08"
                                                          << "7F09";
    // The start register is 3791, printed low byte first as 9137 in the empty row. Byte 91 cancels
    // its low half and leaves 0037, so the result is 3700 and the leading zeros must be kept.
    QTest::newRow("91 register padded from two digits") << "91"
                                                        << "3700";
    QTest::newRow("page 11 select and zero block") << "2F0000000000000000"
                                                   << "2966";
    QTest::newRow("page 11 lock and zero block") << "2E0000000000000000"
                                                 << "D42B";
    QTest::newRow("page 08 lock address") << "22"
                                          << "2787";
    QTest::newRow("odd digit left out") << "0C5"
                                        << "5B4F";
    // The c is read as 0, so this equals the CRC of byte 00 in the next row.
    QTest::newRow("a letter outside 0-9/A-F counts as 0") << "0c"
                                                          << "3785";
    QTest::newRow("zero byte") << "00"
                               << "3785";
}

void TagCrcTest::shouldComputeTheTagCrc()
{
    QFETCH(QString, hex);
    QFETCH(QString, crc);
    QCOMPARE(TagCrc(hex), crc);
}

void TagCrcTest::shouldGiveZeroOverBytesFollowedByTheirOwnCrc_data()
{
    QTest::addColumn<QString>("hex");
    QTest::newRow("0C") << "0C";
    QTest::newRow("tag answer") << "FF00123456780E";
    QTest::newRow("123456789") << "313233343536373839";
}

void TagCrcTest::shouldGiveZeroOverBytesFollowedByTheirOwnCrc()
{
    QFETCH(QString, hex);
    // This holds only while the CRC text is low byte first, because each half then cancels the
    // matching half of the register.
    QCOMPARE(TagCrc(hex + TagCrc(hex)), QStringLiteral("0000"));
}

QTEST_APPLESS_MAIN(TagCrcTest)
#include "tst_transponder_tagcrc.moc"
