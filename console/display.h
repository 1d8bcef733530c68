#pragma once

#include "console/controls.h"
#include "link/linkstate.h"

#include <QList>
#include <QString>

#include <variant>

// What the console shows, as steps: controls addressed by their names and
// changed only through steps. The view turns what happened (an outcome, a
// cycle, the reader check) into a list of steps and the panel rules turn the
// operator's choices into theirs; the window applies them in order. What the
// window will show can so be compared without a window, and the window has
// one place that changes it.
namespace tavo::console {

struct Rgb {
    int r = 0;
    int g = 0;
    int b = 0;
    friend bool operator==(const Rgb &, const Rgb &) = default;
};

namespace colours {
inline constexpr Rgb Red{255, 0, 0};
inline constexpr Rgb Green{0, 255, 0};
inline constexpr Rgb Yellow{255, 255, 0};
inline constexpr Rgb White{255, 255, 255};
inline constexpr Rgb LightGrey{192, 192, 192};
inline constexpr Rgb LightBlue{192, 192, 255};
inline constexpr Rgb DarkBlue{0, 0, 192};
inline constexpr Rgb Blue{0, 0, 255};
inline constexpr Rgb Grey{128, 128, 128};
} // namespace colours

// The cues by what they mean; each plays the file of its key in the settings
// file's [Sound] section (Sound1, Sound3, Sound4).
enum class Cue { Success = 1, NoReply = 3, BadReply = 4 };
enum class Icon { Critical, Information };
enum class Prop { Text, Visible, Enabled, Background, Ticked };

using PropValue = std::variant<QString, bool, Rgb>;

struct SetProperty {
    QString control;
    Prop prop = Prop::Text;
    PropValue value;
    friend bool operator==(const SetProperty &, const SetProperty &) = default;
};
struct PlayCue {
    Cue cue = Cue::Success;
    friend bool operator==(const PlayCue &, const PlayCue &) = default;
};
struct ShowMessage {
    Icon icon = Icon::Critical;
    QString text;
    friend bool operator==(const ShowMessage &, const ShowMessage &) = default;
};
// Switches the clock timer Timer1 on.
struct StartClock {
    friend bool operator==(const StartClock &, const StartClock &) = default;
};
// Moves the keyboard focus to a control, when that control can take it.
struct MoveFocus {
    QString control;
    friend bool operator==(const MoveFocus &, const MoveFocus &) = default;
};

using link::LinkState;

// The port selector shows the state of the line: by its colour, and to
// assistive technology in words.
struct ShowLink {
    LinkState state = LinkState::NoReply;
    friend bool operator==(const ShowLink &, const ShowLink &) = default;
};

using Step = std::variant<SetProperty, PlayCue, ShowMessage, StartClock, MoveFocus, ShowLink>;
using Steps = QList<Step>;

// The port selector cmbComms is the link indicator: the colour that shows
// the state of the line is decided here, once.
inline Rgb linkColour(LinkState state)
{
    switch (state) {
    case LinkState::Answered: return colours::Green;
    case LinkState::BadReply: return colours::Yellow;
    case LinkState::NoReply: break;
    }
    return colours::Red;
}

// The four command buttons say which command is chosen, and the continuous
// read's button whether it runs; the colours that show it are decided here.
enum class CommandState { NotChosen, Chosen, Running };

inline Rgb commandColour(CommandState state)
{
    switch (state) {
    case CommandState::Chosen: return colours::Yellow;
    case CommandState::Running: return colours::Green;
    case CommandState::NotChosen: break;
    }
    return colours::LightBlue;
}

namespace step {
inline Step text(const QString &control, const QString &value) { return SetProperty{control, Prop::Text, value}; }
inline Step show(const QString &control) { return SetProperty{control, Prop::Visible, true}; }
inline Step hide(const QString &control) { return SetProperty{control, Prop::Visible, false}; }
inline Step enable(const QString &control) { return SetProperty{control, Prop::Enabled, true}; }
inline Step disable(const QString &control) { return SetProperty{control, Prop::Enabled, false}; }
inline Step tick(const QString &control) { return SetProperty{control, Prop::Ticked, true}; }
inline Step untick(const QString &control) { return SetProperty{control, Prop::Ticked, false}; }
inline Step colour(const QString &control, Rgb rgb) { return SetProperty{control, Prop::Background, rgb}; }
inline Step cue(Cue c) { return PlayCue{c}; }
inline Step message(Icon icon, const QString &text) { return ShowMessage{icon, text}; }
inline Step clock() { return StartClock{}; }
inline Step focus(const QString &control) { return MoveFocus{control}; }
inline Step link(LinkState state) { return ShowLink{state}; }
inline Step command(const QString &button, CommandState state) { return colour(button, commandColour(state)); }
} // namespace step

// Readable form of a step, for test failure messages and debugging.
QString describe(const Step &s);

} // namespace tavo::console
