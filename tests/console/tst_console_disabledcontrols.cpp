// How disabled controls look, from grabs of the real window: greyed, so the
// operator sees the enable and disable steps, and still readable.

#include "console/mainwindow.h"
#include "tests/console/consoletestkit.h"

#include <QHash>
#include <QImage>
#include <QtTest>

#include <memory>

using tavo::console::MainWindow;
namespace ctl = tavo::console::ctl;
namespace step = tavo::console::step;

namespace {
// The text drawn on a control, as told apart from its background: the most
// common colour of the grab, frame edges left out.
struct Ink {
    QRgb background = 0;
    int pixels = 0;    // clearly off the background
    int darkest = 255; // grey level of the darkest of them
};

constexpr int Clearly = 40;

// Works in two passes over the counted colours: the first finds the background, the second adds up
// what stands clearly off it. The second needs the final background, so the two cannot be merged.
// With no ink at all, pixels stays 0 and darkest stays 255.
Ink inkOf(QWidget *widget)
{
    const QImage image = widget->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect inside = image.rect().adjusted(4, 4, -4, -4);
    QHash<QRgb, int> counts;
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x)
            ++counts[image.pixel(x, y)];
    Ink ink;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most) {
            most = it.value();
            ink.background = it.key();
        }
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QRgb c = it.key();
        // The channel that differs most decides. On a background of grey 192, a stroke of grey 128
        // is 64 off and counts, while a soft edge of grey 170 is 22 off and does not.
        const int off =
            std::max({std::abs(qRed(c) - qRed(ink.background)), std::abs(qGreen(c) - qGreen(ink.background)),
                      std::abs(qBlue(c) - qBlue(ink.background))});
        if (off >= Clearly) {
            ink.pixels += it.value();
            ink.darkest = std::min(ink.darkest, qGray(c));
        }
    }
    return ink;
}

QString describe(const Ink &ink)
{
    return QStringLiteral("%1 pixels off rgb(%2,%3,%4), darkest grey %5")
        .arg(ink.pixels)
        .arg(qRed(ink.background))
        .arg(qGreen(ink.background))
        .arg(qBlue(ink.background))
        .arg(ink.darkest);
}
} // namespace

class DisabledControlsTest : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_window = kit::shownWindow();
        QVERIFY(m_window);
    }
    void cleanup() { m_window.reset(); }

    void shouldShowTheReadPasswordInTheDisabledBox()
    {
        MainWindow &w = *m_window;
        w.apply(step::text(ctl::txtPWD, "A5")); // as a read of page 01 leaves it
        kit::click(w, ctl::optRead);
        QWidget *box = w.control(ctl::txtPWD);
        QVERIFY(!box->isEnabled());
        const Ink disabled = inkOf(box);
        QCOMPARE(QColor(disabled.background), QColor(192, 192, 192));
        QVERIFY2(disabled.pixels >= 20, qPrintable(describe(disabled)));

        // Ticking SELECT runs its rule, which enables the box, so the same text is now grabbed in
        // its enabled look for comparison.
        kit::click(w, ctl::chkSelect);
        QVERIFY(box->isEnabled());
        const Ink enabled = inkOf(box);
        // Grey levels run from 0 for black to 255 for white. If the enabled text reaches 0, no
        // pixel of the disabled text may be darker than 60.
        QVERIFY2(disabled.darkest >= enabled.darkest + 60,
                 qPrintable(describe(disabled) + QStringLiteral(" against ") + describe(enabled)));
    }

    void shouldDrawADisabledControlGreyedAndReadable_data()
    {
        QTest::addColumn<QString>("control");
        for (const QString &name : {ctl::lblADR, ctl::lblSelect, ctl::lblData, ctl::lblPage, ctl::lblPWD, ctl::Label2,
                                    ctl::cmdWrite, ctl::txtData2})
            QTest::newRow(qPrintable(name)) << name;
    }
    void shouldDrawADisabledControlGreyedAndReadable()
    {
        QFETCH(QString, control);
        MainWindow &w = *m_window;
        // A control that is hidden at start has to be shown before it is grabbed, and txtData2
        // needs a text, since an empty box has no ink to measure.
        w.apply({step::show(control), step::text(ctl::txtData2, "7E")});
        w.apply(step::enable(control));
        const Ink enabled = inkOf(w.control(control));
        w.apply(step::disable(control));
        const Ink disabled = inkOf(w.control(control));
        const QString both = describe(disabled) + QStringLiteral(" against ") + describe(enabled);
        // This asks that the disabled text is still there, the next check that it is greyer. The
        // second alone would not do: a control drawn blank has 255 as its darkest and would pass
        // it.
        QVERIFY2(disabled.pixels >= 10, qPrintable(both));
        QVERIFY2(disabled.darkest >= enabled.darkest + 60, qPrintable(both));
    }

private:
    std::unique_ptr<MainWindow> m_window;
};

QTEST_MAIN(DisabledControlsTest)
#include "tst_console_disabledcontrols.moc"
