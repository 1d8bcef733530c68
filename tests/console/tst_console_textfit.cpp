// Every text of the window whole, with this system's fonts and with wider
// ones in place of Arial and the other sans serifs: a system without
// Liberation Sans shows Arial in whatever its fontconfig picks.

#include "console/consoletexts.h"
#include "console/mainwindow.h"
#include "console/messages.h"
#include "core/logbook.h"
#include "link/linktexts.h"
#include "tests/console/consoletestkit.h"
#include "tests/console/textfit.h"
#include "transponder/tagtexts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>

namespace ctl = tavo::console::ctl;
namespace step = tavo::console::step;

namespace {
// The texts the operations and the clock put into the window, the longest
// of each kind.
const QList<tavo::console::Step> &laterTexts()
{
    static const QList<tavo::console::Step> steps{
        step::text(ctl::cmdContRead, tavo::console::texts::ContReadStop),
        step::text(ctl::cmdContRead, tavo::console::texts::ContReadRestart),
        step::text(ctl::lblReader, tavo::link::texts::ReaderName),
        step::text(ctl::txtVersion, tavo::link::texts::ReaderVersion.arg("1.4")),
        step::text(ctl::txtVersion, tavo::link::texts::BadChecksum),
        step::text(ctl::txtVersion, tavo::core::timeOfDay()),
        step::text(ctl::txtPWD, QStringLiteral("FF")),
        step::text(ctl::txtData2, QStringLiteral("FF")),
        step::text(ctl::txtData10, QStringLiteral("0123456789")),
        step::text(ctl::txtSerialNo, QStringLiteral("A1B2C3")),
        step::text(ctl::txtCode, QStringLiteral("15")),
        step::text(ctl::cmbReadPage, QStringLiteral("12")),
        step::text(ctl::cmbComms, QStringLiteral("50")),
    };
    return steps;
}
} // namespace

class TextFitTest : public QObject {
    Q_OBJECT

private slots:
    void init() { kit::failOnWarnings(); }
    void cleanup() { tavo::console::setMessageHandler({}); }

    void shouldShowEveryTextWhole_data() { kit::addFontRows(); }
    void shouldShowEveryTextWhole()
    {
        QFETCH(QString, family);
        QVERIFY2(family.isEmpty() || QFontDatabase::hasFamily(family), qPrintable(family + " is not installed"));
        const kit::SansSerifAs substitution(family);
        auto w = kit::shownWindow();
        QVERIFY(w);
        if (!family.isEmpty())
            QCOMPARE(QFontInfo(w->control(ctl::cmdRead)->font()).family(), family);
        const QStringList cutAtStart = kit::cutTexts(w.get());
        QVERIFY2(cutAtStart.isEmpty(), qPrintable(cutAtStart.join(QLatin1Char('\n'))));

        QStringList cutLater;
        for (const tavo::console::Step &s : laterTexts()) {
            w->apply(s);
            cutLater << kit::cutTexts(w.get());
        }
        QVERIFY2(cutLater.isEmpty(), qPrintable(cutLater.join(QLatin1Char('\n'))));

        // A message box with the longest line of any.
        QStringList cutInBox{QStringLiteral("no box")};
        QTimer::singleShot(0, this, [&cutInBox] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                cutInBox = kit::cutTexts(box);
                box->close();
            }
        });
        tavo::console::showMessage(w.get(), tavo::console::Icon::Critical, tavo::transponder::texts::NotHex);
        QVERIFY2(cutInBox.isEmpty(), qPrintable(cutInBox.join(QLatin1Char('\n'))));
    }
};

QTEST_MAIN(TextFitTest)
#include "tst_console_textfit.moc"
