#pragma once

#include "console/controls.h"
#include "console/displaystate.h"
#include "transponder/operationrunner.h"

#include <QMap>
#include <QStringList>
#include <QTest>

// Outcomes judged by what the operator would see: the steps go to a window
// nothing has touched yet, and what it then shows is compared with what is
// expected, property by property. The order of the steps counts only where a
// message box stands between them, since the box holds the window still
// until it is closed.
namespace shownwindow {

struct Seen {
    // The window once the steps are through: the properties they leave set,
    // in any order (every other property stays untouched), the cues played,
    // in the order heard, and step::clock() when the clock is on.
    tavo::console::Steps after;
    // The message boxes, in the order they open.
    tavo::console::Steps boxes;
    // Where it matters: what stood when each of the first boxes opened, in
    // the same form as `after`.
    QList<tavo::console::Steps> behind;
};

// A moment of the window in words: "control.property" -> value, the cues so
// far, and whether the clock is on.
struct Picture {
    QMap<QString, QString> values;
    QStringList cues;
    bool clock = false;
};

// "control.property" and the value, from the step's readable form.
inline QString propertyOf(const tavo::console::SetProperty &set)
{
    return tavo::console::describe(set).section(QStringLiteral(" = "), 0, 0);
}
inline QString valueOf(const tavo::console::SetProperty &set) { return tavo::console::describe(set).section(QStringLiteral(" = "), 1); }

inline Picture pictureOf(const tavo::console::DisplayState &window)
{
    Picture p;
    for (const tavo::console::SetProperty &set : window.properties())
        p.values.insert(propertyOf(set), valueOf(set));
    for (tavo::console::Cue cue : window.cues())
        p.cues << tavo::console::describe(tavo::console::step::cue(cue));
    p.clock = window.clockStarted();
    return p;
}

inline Picture pictureOf(const tavo::console::Steps &steps)
{
    tavo::console::DisplayState window;
    window.apply(steps);
    return pictureOf(window);
}

inline QStringList differences(const QString &when, const Picture &shown, const Picture &expected)
{
    const QString untouched = QStringLiteral("untouched");
    QStringList out;
    QStringList keys = shown.values.keys() + expected.values.keys();
    keys.removeDuplicates();
    keys.sort();
    for (const QString &key : keys) {
        const QString is = shown.values.value(key, untouched);
        const QString was = expected.values.value(key, untouched);
        if (is != was)
            out << QStringLiteral("%1%2 is %3, expected %4").arg(when, key, is, was);
    }
    const QString none = QStringLiteral("none");
    if (shown.cues != expected.cues)
        out << QStringLiteral("%1cues played: %2, expected %3")
                   .arg(when, shown.cues.isEmpty() ? none : shown.cues.join(QStringLiteral(", ")),
                        expected.cues.isEmpty() ? none : expected.cues.join(QStringLiteral(", ")));
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    if (shown.clock != expected.clock)
        out << QStringLiteral("%1clock is %2, expected %3").arg(when, onOff(shown.clock), onOff(expected.clock));
    return out;
}

// What the steps show against what is expected, one line per difference;
// empty when they agree.
inline QStringList differences(const tavo::console::Steps &steps, const Seen &expected)
{
    tavo::console::DisplayState window;
    QList<Picture> behind;
    window.setMessageShown([&](tavo::console::Icon, const QString &) { behind << pictureOf(window); });
    window.apply(steps);

    QStringList out;
    QStringList given;
    for (const tavo::console::Step &s : expected.after) {
        const auto *set = std::get_if<tavo::console::SetProperty>(&s);
        if (set && given.contains(propertyOf(*set)))
            out << QStringLiteral("the expectation gives %1 twice").arg(propertyOf(*set));
        if (set)
            given << propertyOf(*set);
    }
    out << differences(QString(), pictureOf(window), pictureOf(expected.after));
    QStringList boxes;
    for (const tavo::console::ShowMessage &box : window.messages())
        boxes << tavo::console::describe(box);
    QStringList expectedBoxes;
    for (const tavo::console::Step &box : expected.boxes)
        expectedBoxes << tavo::console::describe(box);
    if (boxes != expectedBoxes)
        out << QStringLiteral("message boxes: [%1], expected [%2]")
                   .arg(boxes.join(QStringLiteral(", ")), expectedBoxes.join(QStringLiteral(", ")));
    for (qsizetype i = 0; i < expected.behind.size() && i < behind.size(); ++i)
        out << differences(QStringLiteral("when box %1 opened: ").arg(i + 1), behind.at(i),
                           pictureOf(expected.behind.at(i)));
    return out;
}

inline tavo::console::Steps each(tavo::console::Step (*make)(const QString &), const QStringList &controls)
{
    tavo::console::Steps out;
    for (const QString &control : controls)
        out << make(control);
    return out;
}
inline tavo::console::Steps visible(const QStringList &controls) { return each(tavo::console::step::show, controls); }
inline tavo::console::Steps hidden(const QStringList &controls) { return each(tavo::console::step::hide, controls); }
inline tavo::console::Steps enabled(const QStringList &controls) { return each(tavo::console::step::enable, controls); }

// A tag's answer decoded: the Sound1 cue, the link green, the response line,
// and the clock on.
inline tavo::console::Steps answerShown(const QString &line)
{
    using namespace tavo;
using namespace tavo::core;
    return {step::cue(Cue::Success), step::colour(ctl::cmbComms, colours::Green), step::text(ctl::txtResp, line),
            step::clock()};
}

// What a plan shows before anything is sent: the continuous read's PWD
// heading hidden, refused or not, and a refusal's box.
inline Seen planShown() { return {{tavo::console::step::hide(tavo::console::ctl::lblPassWord)}}; }
inline Seen refusedWith(tavo::console::Icon icon, const QString &message)
{
    Seen seen = planShown();
    seen.boxes = {tavo::console::step::message(icon, message)};
    return seen;
}

// The one reaction to a missing reply: the box opens over the red link and
// the timeout line with Sound3 already sounding, and the clock comes on only
// once it is closed.
inline Seen timeoutShown()
{
    using namespace tavo;
    const QString timeout = QStringLiteral(" Timeout - No response");
    const Steps behind{step::colour(ctl::cmbComms, colours::Red), step::text(ctl::txtResp, timeout),
                       step::cue(Cue::NoReply)};
    return {behind + Steps{step::clock()}, {step::message(Icon::Critical, timeout)}, {behind}};
}

} // namespace shownwindow

Q_DECLARE_METATYPE(shownwindow::Seen)
Q_DECLARE_METATYPE(tavo::link::Exchange)
Q_DECLARE_METATYPE(tavo::transponder::Panel)

#define VERIFY_SHOWN(steps, expected)                                                                                  \
    do {                                                                                                               \
        const QStringList differences_ = shownwindow::differences((steps), (expected));                                \
        QVERIFY2(differences_.isEmpty(), qPrintable(differences_.join(QLatin1Char('\n'))));                            \
    } while (false)

namespace shownwindow {

// The current row of an operation's plan table (panel, title, frame, shown):
// a refusal shows what the row lists and sends nothing; otherwise the request
// carries the row's title and frame and waits the operation's time.
inline void verifyPlan(tavo::transponder::Planner plan)
{
    QFETCH(tavo::transponder::Panel, panel);
    QFETCH(QString, title);
    QFETCH(QString, frame);
    QFETCH(Seen, shown);

    const tavo::transponder::Plan planned = plan(panel);
    VERIFY_SHOWN(planned.before + planned.refusal, shown);
    QCOMPARE(planned.request.has_value(), shown.boxes.isEmpty());
    if (planned.request) {
        QCOMPARE(planned.request->title, title);
        QCOMPARE(planned.request->frame, frame);
        QCOMPARE(planned.request->waitMs, 500);
    }
}

// The current row of an operation's reply table (asked, now, exchange, shown):
// the reply to what was asked, decoded against the window as it is now.
inline void verifyOutcome(tavo::transponder::Planner plan, tavo::transponder::Decoder decode)
{
    QFETCH(tavo::transponder::Panel, asked);
    QFETCH(tavo::transponder::Panel, now);
    QFETCH(tavo::link::Exchange, exchange);
    QFETCH(Seen, shown);

    const tavo::transponder::Plan planned = plan(asked);
    QVERIFY(planned.request);
    VERIFY_SHOWN(decode(planned, now, exchange), shown);
}

} // namespace shownwindow
