/*
 * Runs the dump and diff commands against an emulated reader and checks the exit status, both
 * output streams, the file left behind and the requests that reached the reader. Each test builds
 * its own Rig, adds a reader, writes the settings file and only then runs the program, so no tag
 * state carries over from one test to another. Images are read back through the program's own
 * parser, by imageOf for printed ones and loadImage for files. Expected messages are mostly built
 * from the program's own texts, so rewording those does not break the tests.
 */
#include "cli/clitexts.h"
#include "cli/tagimage.h"
#include "tests/cli/clirun.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <sys/stat.h>

using namespace clitest;
namespace exitcode = tavo::cli::exitcode;
namespace texts = tavo::cli::texts;
using tavo::cli::TagImage;

namespace {
// The tag both tests start from: a password, a page of its own, a lock.
void setUpTag(VirtualReader &reader)
{
    // The same byte as the 3C the tests pass to --password; change one and the other must follow.
    reader.model().setPassword(0x3C);
    reader.model().setPageText(8, QStringLiteral("8584838281"));
    // Only the lock of page 09 is set here, not its text, so the dump test checks no data for that
    // page.
    reader.model().setLocked(9, true);
}

// Gives nothing when the text does not parse and logs the parser's reason, so the caller's QVERIFY
// fails with the cause already in the test output.
std::optional<TagImage> imageOf(const QString &text)
{
    QString why;
    std::optional<TagImage> image = tavo::cli::parseImage(text.toUtf8(), &why);
    if (!image)
        qWarning("no image: %s", qPrintable(why));
    return image;
}
} // namespace

// dump and diff against a virtual reader: the image a tag gives, the files it
// goes to, and the tag told apart from an image page by page.
class TestDump : public QObject {
    Q_OBJECT

private slots:
    void shouldDumpTheTagAsTheConsoleShowsIt_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("withPassword");
        QTest::newRow("without the password") << QStringList{} << false;
        QTest::newRow("with the password") << QStringList{"--with-password"} << true;
        // Expects just what the first row does: the printed image is JSON with or without the
        // option.
        QTest::newRow("--json adds nothing") << QStringList{"--json"} << false;
    }
    void shouldDumpTheTagAsTheConsoleShowsIt()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, withPassword);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        setUpTag(reader);
        rig.writeIni();
        // The row's options go last, after the arguments common to all rows.
        const Run run = rig.run(
            QStringList{"dump", "--password", "3C", "--device", reader.linkPath(), "--settings", rig.iniPath()} +
            options);
        QCOMPARE(run.exitCode, exitcode::Success);
        QCOMPARE(run.err, QString());
        const std::optional<TagImage> image = imageOf(run.out);
        QVERIFY(image);
        QCOMPARE(image->reader, QStringLiteral("1.4"));
        // Anchored at both ends: a UTC time with exactly three digits of milliseconds and a
        // closing Z, and nothing around it.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                     .match(image->taken)
                     .hasMatch(),
                 qPrintable(image->taken));
        // Page 03 holds 15A1B2C3; the tag's text is the same digits with a blank after the first
        // byte.
        QCOMPARE(image->tag.text(), QStringLiteral("15 A1B2C3"));
        QCOMPARE(image->holdsPassword(), withPassword);
        // value() gives a default PageImage for a page the image lacks, so this line alone cannot
        // tell a missing page from an empty one; the count of pages below does.
        QCOMPARE(image->pages.value(QStringLiteral("01")).data, withPassword ? QStringLiteral("3C") : QString());
        QCOMPARE(image->pages.value(QStringLiteral("02")), (tavo::cli::PageImage{"5A", false}));
        QCOMPARE(image->pages.value(QStringLiteral("03")), (tavo::cli::PageImage{"15A1B2C3", true}));
        QCOMPARE(image->pages.value(QStringLiteral("08")), (tavo::cli::PageImage{"8584838281", false}));
        QCOMPARE(image->pages.value(QStringLiteral("09")).locked, true);
        QCOMPARE(image->pages.value(QStringLiteral("12")), (tavo::cli::PageImage{"1255667788", false}));
        // Page 01 holds the password, 3C. Without --with-password it is left out altogether, which
        // makes seven pages of eight.
        QCOMPARE(image->pages.size(), withPassword ? 8 : 7);
    }

    // A file holding the password is its owner's alone; an existing one is
    // replaced only with --force, and refused before anything is sent.
    void shouldWriteTheImageToItsFile()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        setUpTag(reader);
        rig.writeIni();
        const QString file = rig.path(QStringLiteral("tag.json"));
        const QStringList args{"dump",     "--password",      "3C",         "--with-password", "--output", file,
                               "--device", reader.linkPath(), "--settings", rig.iniPath()};
        QCOMPARE(rig.run(args).exitCode, exitcode::Success);
        struct stat st {};
        // The mask drops the file type bits that st_mode also carries, leaving the permissions to
        // compare.
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, mode_t(0600));
        QString why;
        QVERIFY2(tavo::cli::loadImage(file, &why), qPrintable(why));

        // Forgets what the first dump sent, so that the empty list checked below speaks for the
        // refused run alone.
        reader.clearRequests();
        const Run again = rig.run(args);
        QCOMPARE(again.exitCode, exitcode::Usage);
        QCOMPARE(again.err, texts::Program + QStringLiteral(": ") + texts::ImageExists.arg(file) + '\n');
        QVERIFY(reader.requests().isEmpty());

        // The tag must differ from the image already on disk, or a --force that wrote nothing
        // would pass: page 08 goes from 8584838281 to 0011223344.
        reader.model().setPageText(8, QStringLiteral("0011223344"));
        QCOMPARE(rig.run(args + QStringList{"--force"}).exitCode, exitcode::Success);
        QCOMPARE(tavo::cli::loadImage(file, &why)->pages.value(QStringLiteral("08")).data,
                 QStringLiteral("0011223344"));
    }

    // A page that cannot be read ends the dump with that read's status and
    // the page named; no image is printed or written.
    void shouldGiveNoImageOfATagItCannotReadWhole_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("page");
        // No fault is set in this row; the tag's password is simply not given. The dump gets past
        // the pages before 08 and stops there, while a missing tag or a bad CRC already shows at
        // 01.
        QTest::newRow("a guarded page without the password") << QStringList{} << "" << exitcode::TagRefused << "08";
        QTest::newRow("no tag") << QStringList{"--password", "3C"} << "no tag" << exitcode::NoTag << "01";
        QTest::newRow("a bad tag CRC") << QStringList{"--password", "3C"} << "crc" << exitcode::BadReply << "01";
    }
    void shouldGiveNoImageOfATagItCannotReadWhole()
    {
        QFETCH(QStringList, options);
        QFETCH(QString, fault);
        QFETCH(int, exitCode);
        QFETCH(QString, page);
        Rig rig;
        VirtualReader &reader = rig.addReader();
        setUpTag(reader);
        if (fault == QLatin1String("no tag"))
            reader.model().takeTag();
        else if (fault == QLatin1String("crc"))
            reader.setFault(Fault::Crc);
        rig.writeIni();
        const QString file = rig.path(QStringLiteral("tag.json"));
        const Run run =
            rig.run(QStringList{"dump", "--output", file, "--device", reader.linkPath(), "--settings", rig.iniPath()} +
                    options);
        QCOMPARE(run.exitCode, exitCode);
        // The second argument is left empty, so the check is on the page named and not on any
        // detail that goes with it.
        QVERIFY2(run.err.contains(texts::PageUnread.arg(page, QString())), qPrintable(run.err));
        QCOMPARE(run.out, QString());
        QVERIFY(!QFileInfo::exists(file));
    }

    // Dumps the tag, then compares it with that file three times over: unchanged, changed in two
    // pages, and with another tag in its place. The file is never rewritten, so every difference
    // comes from the reader's side.
    void shouldTellTheTagFromTheImagePageByPage()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        setUpTag(reader);
        rig.writeIni();
        const QString file = rig.path(QStringLiteral("tag.json"));
        const QStringList line{"--password", "3C", "--device", reader.linkPath(), "--settings", rig.iniPath()};
        QCOMPARE(rig.run(QStringList{"dump", "--output", file} + line).exitCode, exitcode::Success);
        const Run same = rig.run(QStringList{"diff", file} + line);
        QCOMPARE(same.exitCode, exitcode::Success);
        QCOMPARE(same.out, QString());

        // One change of data and one of lock, since diff reports both kinds. In the expected lines
        // the tag's value comes first and the image's second: 0811223344 against 8584838281,
        // locked against unlocked.
        reader.model().setPageText(8, QStringLiteral("0811223344"));
        reader.model().setLocked(10, true);
        const Run changed = rig.run(QStringList{"diff", file} + line);
        QCOMPARE(changed.exitCode, exitcode::Differs);
        QCOMPARE(changed.lines(), (QStringList{texts::PageDiffers.arg("08", "0811223344", "8584838281"),
                                               texts::PageDiffers.arg("10", "locked", "unlocked")}));

        const QJsonObject o =
            QJsonDocument::fromJson(rig.run(QStringList{"diff", file, "--json"} + line).out.toUtf8()).object();
        // The default is true so that a missing "same" fails the test instead of passing as false.
        QCOMPARE(o.value("same").toBool(true), false);
        QCOMPARE(o.value("exitCode").toInt(), exitcode::Differs);
        const QJsonObject differences = o.value("differences").toObject();
        QCOMPARE(differences.keys(), (QStringList{"08", "10"}));
        QCOMPARE(differences.value("08").toObject().value("tag").toObject().value("data").toString(),
                 QStringLiteral("0811223344"));

        // Another tag laid down: which tag it is, is a difference too.
        VirtualReader &other = rig.addReader(2);
        // The tag's text follows from page 03, so 1C123456 is reported as 1C 123456. This reader
        // did not go through setUpTag and other pages may differ as well, hence only the first
        // line is checked.
        other.model().setPageText(3, QStringLiteral("1C123456"));
        const Run another = rig.run({"diff", file, "--device", other.linkPath(), "--settings", rig.iniPath()});
        QCOMPARE(another.exitCode, exitcode::Differs);
        QCOMPARE(another.lines().value(0), texts::TagDiffers.arg("1C 123456", "15 A1B2C3"));
    }

    // The file is checked before the reader is used: the run ends as a usage error and the reader
    // has received no request.
    void shouldRefuseAFileThatIsNoImageBeforeOpeningTheLine()
    {
        Rig rig;
        VirtualReader &reader = rig.addReader();
        rig.writeIni();
        const QString file = rig.path(QStringLiteral("notes.txt"));
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("not an image\n") > 0);
        // Closing flushes the text to disk, where the program run next has to find it.
        f.close();
        const Run run = rig.run({"diff", file, "--device", reader.linkPath(), "--settings", rig.iniPath()});
        QCOMPARE(run.exitCode, exitcode::Usage);
        QVERIFY2(run.err.contains(file + QStringLiteral(": not JSON")), qPrintable(run.err));
        QVERIFY(reader.requests().isEmpty());
    }
};

// Supplies main() with an application object that needs no display. The moc file included after it
// is required because a Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestDump)
#include "tst_cli_dump.moc"
