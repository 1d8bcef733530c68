/*
 * Checks the text and the file handling of a tag image: toJson and parseImage have to agree with
 * each other, and loadImage and saveImage have to refuse or fail without harm to what is on disk.
 * The parsing tests mostly build their input with imageText, which swaps parts of an otherwise
 * well-formed text, while the saving tests take their contents from sample or a short literal. The
 * file tests share m_dir and so use different names in it, except the disk fault test, which needs
 * a place of its own. A refusal is checked by its reason as well as by the return value.
 */
#include "cli/tagimage.h"
#include "tests/core/filefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace tavo::cli;

namespace {
// An image's text with one member replaced; the rest as a dump writes it.
QByteArray imageText(const QByteArray &pages = R"("02": {"data": "5A", "locked": false},
                                                  "03": {"data": "1C123456", "locked": true},
                                                  "08": {"data": "8584838281", "locked": false})",
                     const QByteArray &head = R"("format": "tavo-tag-image", "version": 1)",
                     const QByteArray &tag = R"({"manufacturer": "1C", "serial": "123456"})")
{
    // All three parts are pasted in as raw JSON, so a caller can pass a wrong type, such as null
    // for the tag.
    return "{" + head + R"(, "taken": "2027-01-03T09:30:00.123Z", "reader": "1.4", "tag": )" + tag + R"(, "pages": {)" +
           pages + "}}";
}

TagImage sample()
{
    // Page 01 is the tag's password, and the round-trip test expects holdsPassword() to be true of
    // this image.
    TagImage image{.taken = QStringLiteral("2027-01-03T09:30:00.123Z"),
                   .reader = QStringLiteral("1.4"),
                   .tag = {QStringLiteral("1C"), QStringLiteral("123456")}};
    image.pages.insert(QStringLiteral("01"), {QStringLiteral("3C"), false});
    image.pages.insert(QStringLiteral("02"), {QStringLiteral("5A"), false});
    // Page 03 has to be the manufacturer and the serial run together, 1C and 123456, because
    // parseImage refuses a page 03 that names another tag.
    image.pages.insert(QStringLiteral("03"), {QStringLiteral("1C123456"), true});
    image.pages.insert(QStringLiteral("12"), {QStringLiteral("1255667788"), true});
    return image;
}

// A file that cannot be opened gives an empty array, so a comparison with a non-empty text fails
// for a missing file too.
QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

// The tag image's file: what a dump writes is what a restore reads, and a
// file that is no image says why before anything is sent.
class TestTagImage : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void shouldReadBackWhatItWrites()
    {
        const TagImage image = sample();
        QString why;
        const std::optional<TagImage> read = parseImage(toJson(image), &why);
        // The optional must hold a value before the lines below dereference it; on failure
        // QVERIFY2 leaves the test and prints the parser's reason.
        QVERIFY2(read, qPrintable(why));
        QCOMPARE(read->taken, image.taken);
        QCOMPARE(read->reader, image.reader);
        QCOMPARE(read->tag, image.tag);
        QCOMPARE(read->pages, image.pages);
        QVERIFY(read->holdsPassword());
        // The members in the order the format gives them, format first.
        QVERIFY(toJson(image).startsWith("{\n  \"format\": \"tavo-tag-image\",\n  \"version\": 1,"));
    }

    void shouldTakeLowerCaseHexAsTheConsoleDoes()
    {
        QString why;
        // The digits are stored in upper case whatever the file has: 85848382af is read as
        // 85848382AF.
        const std::optional<TagImage> read =
            parseImage(imageText(R"("08": {"data": "85848382af", "locked": false})"), &why);
        QVERIFY2(read, qPrintable(why));
        QCOMPARE(read->pages.value(QStringLiteral("08")).data, QStringLiteral("85848382AF"));
    }

    void shouldSayWhyATextIsNoImage_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("why");
        QTest::newRow("not JSON") << QByteArray("{\"format\": ") << "not JSON";
        QTest::newRow("an array") << QByteArray("[]") << "not a tag image";
        // An empty first argument replaces the default pages, so these rows have an empty pages
        // object and their fault lies in the head or the tag.
        QTest::newRow("another format") << imageText({}, R"("format": "other", "version": 1)") << "not a tag image";
        QTest::newRow("another version") << imageText({}, R"("format": "tavo-tag-image", "version": 2)")
                                         << "version this program does not know";
        // The text "1" is not converted to the number 1; the wrong JSON type counts as an unknown
        // version.
        QTest::newRow("the version as text")
            << imageText({}, R"("format": "tavo-tag-image", "version": "1")") << "version this program does not know";
        QTest::newRow("no tag") << imageText({}, R"("format": "tavo-tag-image", "version": 1)", "null") << "no tag";
        // A serial one digit short makes the whole tag member unusable and gets the same reason as
        // a tag of null.
        QTest::newRow("a serial of five digits") << imageText({}, R"("format": "tavo-tag-image", "version": 1)",
                                                              R"({"manufacturer": "1C", "serial": "12345"})")
                                                 << "no tag";
        QTest::newRow("an unknown page") << imageText(R"("04": {"data": "00", "locked": false})")
                                         << "unknown page '04'";
        // Page names are compared as text, so "8" does not stand for "08".
        QTest::newRow("a page as a number")
            << imageText(R"("8": {"data": "8584838281", "locked": false})") << "unknown page '8'";
        QTest::newRow("data too short") << imageText(R"("08": {"data": "85848382", "locked": false})")
                                        << "page 08: data must be 10 hex digits";
        QTest::newRow("data not hex") << imageText(R"("02": {"data": "5G", "locked": false})")
                                      << "page 02: data must be 2 hex digits";
        // 90 is 0x5A, the value page 02 has elsewhere, yet only a string of hex digits is
        // accepted.
        QTest::newRow("data as a number")
            << imageText(R"("02": {"data": 90, "locked": false})") << "page 02: data must be 2 hex digits";
        QTest::newRow("no lock state") << imageText(R"("02": {"data": "5A"})") << "page 02: locked must be";
        QTest::newRow("page 03 is another tag") << imageText(R"("03": {"data": "15A1B2C3", "locked": true})")
                                                << "page 03 holds 15A1B2C3, not the tag's 1C 123456";
    }
    void shouldSayWhyATextIsNoImage()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        QString reason;
        QVERIFY(!parseImage(text, &reason));
        // The expected text is only a part of the reason, which may say more around it.
        QVERIFY2(reason.contains(why), qPrintable(reason));
    }

    void shouldReadOnlyARegularFileOfAtMostAMebibyte_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("a folder") << "folder";
        // This one opens without trouble but has no end, so a load that simply read to the end
        // would never return.
        QTest::newRow("a link to /dev/zero") << "zero";
        QTest::newRow("larger than 1 MiB") << "large";
        QTest::newRow("missing") << "missing";
    }
    void shouldReadOnlyARegularFileOfAtMostAMebibyte()
    {
        QFETCH(QString, kind);
        const QString path = m_dir.filePath(kind);
        // The kind serves as the file name too. "missing" has no branch here, so nothing is made
        // under that name.
        if (kind == QLatin1String("folder")) {
            QVERIFY(QDir().mkpath(path));
        } else if (kind == QLatin1String("zero")) {
            QVERIFY(QFile::link(QStringLiteral("/dev/zero"), path));
        } else if (kind == QLatin1String("large")) {
            // The file closes at the end of this block, which flushes its buffer before loadImage
            // looks at it.
            QFile f(path);
            // An image but for its size: a long member the reader would never need.
            const QByteArray text = imageText().replace("\"reader\": \"1.4\"",
                                                        "\"reader\": \"" + QByteArray(image::MaxFileBytes, 'x') + '"');
            // Checking the length written makes sure that the refusal below is not that of a file
            // cut short.
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(text) == text.size());
        }
        QString why;
        QVERIFY(!loadImage(path, &why));
        QVERIFY2(why.startsWith(path + QStringLiteral(": ")), qPrintable(why));
    }

    void shouldWriteAWholeImageBesideNoHalfOne()
    {
        const QString path = m_dir.filePath(QStringLiteral("tag.json"));
        QString why;
        // The third argument is the leave to replace an existing file; the fourth makes the file
        // private to its owner.
        QVERIFY2(saveImage(path, toJson(sample()), false, false, &why), qPrintable(why));
        QCOMPARE(contents(path), toJson(sample()));
        // Without leave, an existing file stays as it is.
        QVERIFY(!saveImage(path, "other", false, false, &why));
        QVERIFY2(why.contains(QStringLiteral("--force")), qPrintable(why));
        QCOMPARE(contents(path), toJson(sample()));
        QVERIFY2(saveImage(path, "other", true, false, &why), qPrintable(why));
        QCOMPARE(contents(path), QByteArray("other"));
        // Nothing is left beside it.
        QCOMPARE(QDir(m_dir.path()).entryList({QStringLiteral(".tag.json*")}, QDir::Files | QDir::Hidden),
                 QStringList());
    }

    void shouldKeepAnImageWithThePasswordFromOtherUsers()
    {
        // The mask is set so that the expected modes do not depend on the shell that runs the
        // test: 0666 less 022 is 0644. It belongs to the whole process, so it is put back after
        // the two saves.
        const mode_t mask = ::umask(022);
        const QString open = m_dir.filePath(QStringLiteral("open.json"));
        const QString secret = m_dir.filePath(QStringLiteral("secret.json"));
        QString why;
        QVERIFY(saveImage(open, "{}", true, false, &why));
        QVERIFY(saveImage(secret, "{}", true, true, &why));
        ::umask(mask);
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(open).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0644));
        QCOMPARE(::stat(QFile::encodeName(secret).constData(), &st), 0);
        // The mask alone would have left the file readable by group and others, so 0600 must come
        // from the fourth argument.
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
    }

    // The disk refuses the image part of the way through: an earlier image
    // under that name stays as it was, and nothing is left beside it.
    void shouldLeaveTheEarlierImageWhenTheNewOneCannotBeWrittenWhole_data() { coretest::addDiskFaultRows(); }
    void shouldLeaveTheEarlierImageWhenTheNewOneCannotBeWrittenWhole()
    {
        coretest::DiskFaultRow row;
        if (row.cannotRun())
            QSKIP(coretest::NoSmallFileSystem);
        const QTemporaryDir own;
        // The full-disk row has to write on the small file system itself, while a file size limit
        // works in an ordinary folder.
        const QString path = (row.full ? row.disk.path() : own.path()) + QStringLiteral("/tag.json");
        const QByteArray earlier = toJson(sample());
        QString why;
        QVERIFY(saveImage(path, earlier, true, false, &why));
        // With 16 KiB added the new image is well past the 4096 bytes allowed below, while the
        // earlier one fits.
        const QByteArray large(16 * 1024, ' ');
        if (row.full) {
            // The disk is filled only now, since the earlier image had to find room first.
            QVERIFY(row.disk.fill());
            QVERIFY(!saveImage(path, earlier + large, true, false, &why));
        } else {
            const coretest::FileSizeLimit limit(4096);
            QVERIFY(limit.isSet());
            QVERIFY(!saveImage(path, earlier + large, true, false, &why));
        }
        QCOMPARE(why, row.why);
        QCOMPARE(contents(path), earlier);
        QStringList beside = QDir(QFileInfo(path).path()).entryList(QDir::Files | QDir::Hidden);
        // The filler is no leftover of saveImage; where there is none, removeOne changes nothing.
        beside.removeOne(QStringLiteral(".filler"));
        QCOMPARE(beside, QStringList{QFileInfo(path).fileName()});
    }
};

QTEST_GUILESS_MAIN(TestTagImage)
#include "tst_cli_tagimage.moc"
