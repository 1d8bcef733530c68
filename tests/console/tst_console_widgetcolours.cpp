// The program's own colours on single controls: a background of the window's
// always comes with the scheme's text, whatever palette the control would
// take from around it.

#include "console/display.h"
#include "console/widgetcolours.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace colours = tavo::console::colours;
using tavo::console::Rgb;

namespace {
using MakeControl = std::function<QWidget *(QWidget *parent)>;

QColor toColor(Rgb c) { return QColor(c.r, c.g, c.b); }

// Light text on dark grounds, as a dark desktop theme gives.
QPalette darkPalette()
{
    QPalette p(QColor(53, 53, 53));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(role, QColor(240, 240, 240));
    return p;
}
} // namespace

Q_DECLARE_METATYPE(MakeControl)
Q_DECLARE_METATYPE(Rgb)

class WidgetColoursTest : public QObject {
    Q_OBJECT

private slots:
    void shouldGiveEveryBackgroundTheSchemesText_data()
    {
        QTest::addColumn<MakeControl>("make");
        QTest::addColumn<QPalette::ColorRole>("textRole");
        QTest::addColumn<Rgb>("background");
        QTest::newRow("a command button on yellow")
            << MakeControl([](QWidget *p) -> QWidget * { return new QPushButton(p); }) << QPalette::ButtonText
            << colours::Yellow;
        QTest::newRow("the port selector on green")
            << MakeControl([](QWidget *p) -> QWidget * { return new QComboBox(p); }) << QPalette::Text
            << colours::Green;
        QTest::newRow("the port selector's button on red")
            << MakeControl([](QWidget *p) -> QWidget * { return new QComboBox(p); }) << QPalette::ButtonText
            << colours::Red;
        QTest::newRow("a text box on white") << MakeControl([](QWidget *p) -> QWidget * { return new QLineEdit(p); })
                                             << QPalette::Text << colours::White;
        QTest::newRow("the response box on white")
            << MakeControl([](QWidget *p) -> QWidget * { return new QPlainTextEdit(p); }) << QPalette::Text
            << colours::White;
        QTest::newRow("a label on light grey") << MakeControl([](QWidget *p) -> QWidget * { return new QLabel(p); })
                                               << QPalette::WindowText << colours::LightGrey;
    }
    void shouldGiveEveryBackgroundTheSchemesText()
    {
        QFETCH(MakeControl, make);
        QFETCH(QPalette::ColorRole, textRole);
        QFETCH(Rgb, background);
        QWidget dark;
        dark.setPalette(darkPalette());
        QWidget *control = make(&dark);
        tavo::console::setBackground(control, background);
        const QPalette own = tavo::console::ownPalette();
        for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
            QCOMPARE(control->palette().color(group, textRole), own.color(group, textRole));
        QCOMPARE(tavo::console::background(control), background);
    }

    void shouldKeepATextColourOfTheControlsOwn()
    {
        QWidget dark;
        dark.setPalette(darkPalette());
        auto *clock = new QLineEdit(&dark);
        tavo::console::setForeground(clock, colours::DarkBlue);
        tavo::console::setBackground(clock, colours::LightGrey);
        QCOMPARE(clock->palette().color(QPalette::Active, QPalette::Text), toColor(colours::DarkBlue));
        QCOMPARE(clock->palette().color(QPalette::Disabled, QPalette::Text), toColor(tavo::console::DisabledText));
    }
};

QTEST_MAIN(WidgetColoursTest)
#include "tst_console_widgetcolours.moc"
