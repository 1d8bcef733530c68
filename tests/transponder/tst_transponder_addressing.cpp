#include "transponder/addressing.h"
#include "transponder/tagcrc.h"

#include <QTest>

using tavo::transponder::isKnownPage;
using tavo::transponder::PageAddress;
using tavo::transponder::PageGroup;
using tavo::transponder::pageGroup;
using tavo::transponder::PageMode;
using tavo::transponder::ReverseHexBytes;
using tavo::transponder::TagCrc;

class AddressingTest : public QObject {
    Q_OBJECT
private slots:
    void shouldGiveEachPageItsAddressByte_data();
    void shouldGiveEachPageItsAddressByte();
    void shouldOfferTheModeNamesAsTheirNumbers();
    void shouldTellTheKnownPagesAndTheirGroups_data();
    void shouldTellTheKnownPagesAndTheirGroups();
    void shouldReverseTheByteOrder_data();
    void shouldReverseTheByteOrder();
    void shouldComputeTheTagCrc_data();
    void shouldComputeTheTagCrc();
    void shouldGiveZeroOverBytesFollowedByTheirOwnCrc_data();
    void shouldGiveZeroOverBytesFollowedByTheirOwnCrc();
};

void AddressingTest::shouldGiveEachPageItsAddressByte_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("pageAfter");

    // Page 08 pins the mode arithmetic: 8 times 4 is 32, hex 20, and modes 0 to 3 add themselves
    // to give 20 to 23.
    QTest::newRow("08 read") << "08" << 0 << "20"
                             << "08";
    QTest::newRow("08 write") << "08" << 1 << "21"
                              << "08";
    QTest::newRow("08 lock") << "08" << 2 << "22"
                             << "08";
    QTest::newRow("08 select") << "08" << 3 << "23"
                               << "08";
    // A mode outside 0 to 3 is not added as a number: 7 and -1 both end at 23, the select address,
    // so the result cannot run into another page's range.
    QTest::newRow("08 mode 7 counts as select") << "08" << 7 << "23"
                                                << "08";
    QTest::newRow("08 mode -1 counts as select") << "08" << -1 << "23"
                                                 << "08";
    QTest::newRow("01 read") << "01" << 0 << "04"
                             << "01";
    QTest::newRow("01 select") << "01" << 3 << "07"
                               << "01";
    QTest::newRow("02 lock") << "02" << 2 << "0A"
                             << "02";
    QTest::newRow("03 read") << "03" << 0 << "0C"
                             << "03";
    QTest::newRow("04 select") << "04" << 3 << "13"
                               << "04";
    QTest::newRow("06 read") << "06" << 0 << "18"
                             << "06";
    QTest::newRow("07 select") << "07" << 3 << "1F"
                               << "07";
    QTest::newRow("09 write") << "09" << 1 << "25"
                              << "09";
    // Shows that the page text is decimal: 10 times 4 is 40, hex 28, plus 2 for lock gives 2A.
    // Read as hex, the page would have given 42.
    QTest::newRow("10 lock") << "10" << 2 << "2A"
                             << "10";
    QTest::newRow("11 select") << "11" << 3 << "2F"
                               << "11";
    QTest::newRow("12 read") << "12" << 0 << "30"
                             << "12";
    QTest::newRow("28 read") << "28" << 0 << "70"
                             << "28";
    QTest::newRow("29 select") << "29" << 3 << "77"
                               << "29";
    QTest::newRow("30 lock") << "30" << 2 << "7A"
                             << "30";
    // A one-character page gets a leading zero before it is looked up, and the padded text is left
    // in the caller's string.
    QTest::newRow("1 padded and written back") << "1" << 0 << "04"
                                               << "01";
    QTest::newRow("8 padded and written back") << "8" << 1 << "21"
                                               << "08";
    // A page the tag lacks falls back to page 01's addresses 04, 05 and 06, with select stopping
    // at 06 instead of page 01's own 07. The address alone therefore does not show that the page
    // was unknown.
    for (const char *page : {"05", "13", "27", "99", "AB", "", "08 ", "8a", "ab"}) {
        // One zero goes in front of a text shorter than two characters, so the empty page becomes
        // "0" and not "00". Longer texts such as "08 " are left as they are, without trimming.
        const QString after = QString::fromLatin1(page).size() < 2 ? QStringLiteral("0") + page : QString(page);
        QTest::addRow("'%s' read", page) << page << 0 << "04" << after;
        QTest::addRow("'%s' write", page) << page << 1 << "05" << after;
        QTest::addRow("'%s' lock", page) << page << 2 << "06" << after;
        QTest::addRow("'%s' select stays 06", page) << page << 3 << "06" << after;
    }
}

void AddressingTest::shouldGiveEachPageItsAddressByte()
{
    QFETCH(QString, page);
    QFETCH(int, mode);
    QFETCH(QString, address);
    QFETCH(QString, pageAfter);

    // The call has to come before the check of page, since PageAddress changes the string it is
    // given.
    QCOMPARE(PageAddress(page, mode), address);
    QCOMPARE(page, pageAfter);
}

void AddressingTest::shouldOfferTheModeNamesAsTheirNumbers()
{
    // Not const, because PageAddress may write the padded page back into it.
    QString page = QStringLiteral("09");
    QCOMPARE(PageAddress(page, PageMode::Read), QStringLiteral("24"));
    QCOMPARE(PageAddress(page, PageMode::Write), QStringLiteral("25"));
    QCOMPARE(PageAddress(page, PageMode::Lock), QStringLiteral("26"));
    QCOMPARE(PageAddress(page, PageMode::Select), QStringLiteral("27"));
}

// The one table of which pages the tag has (a read or lock of any other is
// refused), and the group the operations and the window take each page for;
// the operations' own tests show what each group is sent and shown.
void AddressingTest::shouldTellTheKnownPagesAndTheirGroups_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<bool>("knownPage");
    QTest::addColumn<PageGroup>("group");

    QTest::newRow("01") << "01" << true << PageGroup::Password;
    QTest::newRow("02") << "02" << true << PageGroup::Byte;
    QTest::newRow("03") << "03" << true << PageGroup::Identity;
    for (const char *page : {"08", "09", "10"})
        QTest::newRow(page) << page << true << PageGroup::Data;
    for (const char *page : {"11", "12"})
        QTest::newRow(page) << page << true << PageGroup::Long;
    for (const char *page : {"04", "06", "07", "28", "29", "30"})
        QTest::newRow(page) << page << true << PageGroup::None;
    for (const char *page : {"05", "13", "27", "31", "99", "00", "AB", "0A", "8", "1", "", "08 ", " 8", "1A"})
        QTest::addRow("'%s'", page) << page << false << PageGroup::None;
}

void AddressingTest::shouldTellTheKnownPagesAndTheirGroups()
{
    QFETCH(QString, page);
    QFETCH(bool, knownPage);
    QFETCH(PageGroup, group);
    QCOMPARE(isKnownPage(page), knownPage);
    QCOMPARE(pageGroup(page), group);
}

void AddressingTest::shouldReverseTheByteOrder_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("reversed");

    QTest::newRow("five bytes") << "0A1B2C3D4E"
                                << "4E3D2C1B0A";
    QTest::newRow("three bytes") << "0A1B2C"
                                 << "2C1B0A";
    QTest::newRow("one byte") << "AB"
                              << "AB";
    QTest::newRow("empty") << ""
                           << "";
    // Pairs are taken from the end: "ABC" yields BC, and the single A left over is dropped.
    QTest::newRow("odd length drops the first digit") << "ABC"
                                                      << "BC";
    QTest::newRow("one digit gives nothing") << "A"
                                             << "";
}

void AddressingTest::shouldReverseTheByteOrder()
{
    QFETCH(QString, hex);
    QFETCH(QString, reversed);
    QCOMPARE(ReverseHexBytes(hex), reversed);
}

void AddressingTest::shouldComputeTheTagCrc_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("crc");

    // The usual check text, the ASCII digits 1 to 9, as hex bytes.
    QTest::newRow("123456789") << "313233343536373839"
                               << "B126";
    QTest::newRow("empty gives the start register") << ""
                                                    << "9137";
    QTest::newRow("0C") << "0C"
                        << "5B4F";
    // The result is four digits with the low byte first. The register here is 097F, which shows as
    // 97F without its leading zero; unpadded, the swapped bytes would come out wrong instead of as
    // 7F09.
    QTest::newRow("08 register padded from three digits") << "08"
                                                          << "7F09";
    // The same with two leading zeros: register 0037 gives 3700.
    QTest::newRow("91 register padded from two digits") << "91"
                                                        << "3700";
    QTest::newRow("page 11 select and zero block") << "2F0000000000000000"
                                                   << "2966";
    QTest::newRow("page 11 lock and zero block") << "2E0000000000000000"
                                                 << "D42B";
    QTest::newRow("page 08 lock address") << "22"
                                          << "2787";
    // The trailing 5 makes no whole byte, so the CRC equals that of 0C alone.
    QTest::newRow("odd digit left out") << "0C5"
                                        << "5B4F";
    // Lower case is not read as hex: the c counts as 0, which gives the same CRC as the zero byte
    // in the next row. Callers have to pass upper-case digits.
    QTest::newRow("a letter outside 0-9/A-F counts as 0") << "0c"
                                                          << "3785";
    QTest::newRow("zero byte") << "00"
                               << "3785";
}

void AddressingTest::shouldComputeTheTagCrc()
{
    QFETCH(QString, hex);
    QFETCH(QString, crc);
    QCOMPARE(TagCrc(hex), crc);
}

void AddressingTest::shouldGiveZeroOverBytesFollowedByTheirOwnCrc_data()
{
    QTest::addColumn<QString>("hex");
    QTest::newRow("0C") << "0C";
    // Six content bytes and the status 0E, the stretch of a reply that the tag CRC covers.
    QTest::newRow("tag answer") << "FF00123456780E";
    QTest::newRow("123456789") << "313233343536373839";
}

void AddressingTest::shouldGiveZeroOverBytesFollowedByTheirOwnCrc()
{
    QFETCH(QString, hex);
    // Running the CRC over data and its own CRC leaves zero only while TagCrc returns its bytes in
    // the order the register consumes them, low byte first. Swapping the two bytes in the output
    // would break this.
    QCOMPARE(TagCrc(hex + TagCrc(hex)), QStringLiteral("0000"));
}

// No application object is created, as nothing here needs an event loop. The .moc include has to
// follow the class, because Q_OBJECT is used in a .cpp file.
QTEST_APPLESS_MAIN(AddressingTest)
#include "tst_transponder_addressing.moc"
