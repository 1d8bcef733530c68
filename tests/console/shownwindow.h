#pragma once

#include "console/display.h"
#include "tests/console/displaystate.h"

#include <QMap>
#include <QStringList>
#include <QTest>

#include <algorithm>
#include <utility>

// Steps judged by what the operator would see: they go to a window nothing
// has touched yet, and what it then shows is compared with what is expected,
// property by property. The order of the steps counts only where a message
// box stands between them, since the box holds the window still until it is
// closed.
namespace shownwindow {

using tavo::console::Step;
using tavo::console::Steps;

struct Seen {
    // The window once the steps are through: the properties they leave set,
    // in any order (every other property stays untouched), the cues played,
    // in the order heard, and step::clock() when the clock is on.
    Steps after;
    // The message boxes, in the order they open.
    Steps boxes;
    // Where it matters: what stood when each of the first boxes opened, in
    // the same form as `after`.
    QList<Steps> behind;
};

// A moment of the window: the value of every property a step set, the cues
// so far, and whether the clock is on.
struct Picture {
    QMap<std::pair<QString, tavo::console::Prop>, tavo::console::PropValue> values;
    QList<tavo::console::Cue> cues;
    bool clock = false;
};

inline Picture pictureOf(const tavo::console::DisplayState &window)
{
    Picture p;
    for (const tavo::console::SetProperty &set : window.properties())
        p.values.insert({set.control, set.prop}, set.value);
    p.cues = window.cues();
    p.clock = window.clockStarted();
    return p;
}

inline Picture pictureOf(const Steps &steps)
{
    tavo::console::DisplayState window;
    window.apply(steps);
    return pictureOf(window);
}

inline QString cuesText(const QList<tavo::console::Cue> &cues)
{
    QStringList out;
    for (tavo::console::Cue cue : cues)
        out << tavo::console::describe(tavo::console::step::cue(cue));
    return out.isEmpty() ? QStringLiteral("none") : out.join(QStringLiteral(", "));
}

inline QStringList differences(const QString &when, const Picture &shown, const Picture &expected)
{
    using tavo::console::describe;
    using tavo::console::SetProperty;
    QStringList out;
    auto keys = shown.values.keys() + expected.values.keys();
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    for (const auto &key : keys) {
        const auto is = shown.values.constFind(key);
        const auto was = expected.values.constFind(key);
        if (is == shown.values.cend())
            out << when + describe(SetProperty{key.first, key.second, *was}) +
                       QStringLiteral(" expected, but untouched");
        else if (was == expected.values.cend())
            out << when + describe(SetProperty{key.first, key.second, *is}) + QStringLiteral(", expected untouched");
        else if (*is != *was)
            out << when + describe(SetProperty{key.first, key.second, *is}) + QStringLiteral(", expected ") +
                       describe(SetProperty{key.first, key.second, *was});
    }
    if (shown.cues != expected.cues)
        out << QStringLiteral("%1cues played: %2, expected %3")
                   .arg(when, cuesText(shown.cues), cuesText(expected.cues));
    const auto onOff = [](bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); };
    if (shown.clock != expected.clock)
        out << QStringLiteral("%1clock is %2, expected %3").arg(when, onOff(shown.clock), onOff(expected.clock));
    return out;
}

// What the steps show against what is expected, one line per difference;
// empty when they agree.
inline QStringList differences(const Steps &steps, const Seen &expected)
{
    tavo::console::DisplayState window;
    QList<Picture> behind;
    window.setMessageShown([&](tavo::console::Icon, const QString &) { behind << pictureOf(window); });
    window.apply(steps);

    QStringList out;
    QList<std::pair<QString, tavo::console::Prop>> given;
    for (const Step &s : expected.after) {
        const auto *set = std::get_if<tavo::console::SetProperty>(&s);
        if (set && given.contains(std::pair{set->control, set->prop}))
            out << QStringLiteral("the expectation sets this twice: ") + tavo::console::describe(s);
        if (set)
            given << std::pair{set->control, set->prop};
    }
    out << differences(QString(), pictureOf(window), pictureOf(expected.after));
    QStringList boxes;
    for (const tavo::console::ShowMessage &box : window.messages())
        boxes << tavo::console::describe(box);
    QStringList expectedBoxes;
    for (const Step &box : expected.boxes)
        expectedBoxes << tavo::console::describe(box);
    if (boxes != expectedBoxes)
        out << QStringLiteral("message boxes: [%1], expected [%2]")
                   .arg(boxes.join(QStringLiteral(", ")), expectedBoxes.join(QStringLiteral(", ")));
    for (qsizetype i = 0; i < expected.behind.size() && i < behind.size(); ++i)
        out << differences(QStringLiteral("when box %1 opened: ").arg(i + 1), behind.at(i),
                           pictureOf(expected.behind.at(i)));
    return out;
}

inline Steps each(Step (*make)(const QString &), const QStringList &controls)
{
    Steps out;
    for (const QString &control : controls)
        out << make(control);
    return out;
}
inline Steps visible(const QStringList &controls) { return each(tavo::console::step::show, controls); }
inline Steps hidden(const QStringList &controls) { return each(tavo::console::step::hide, controls); }
inline Steps enabled(const QStringList &controls) { return each(tavo::console::step::enable, controls); }

} // namespace shownwindow

Q_DECLARE_METATYPE(shownwindow::Seen)

#define VERIFY_SHOWN(steps, expected)                                                                                  \
    do {                                                                                                               \
        const QStringList differences_ = shownwindow::differences((steps), (expected));                                \
        QVERIFY2(differences_.isEmpty(), qPrintable(differences_.join(QLatin1Char('\n'))));                            \
    } while (false)
