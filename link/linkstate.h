#pragma once

namespace tavo::link {

// What the last open or exchange says about the line to the reader. A front
// end decides how it shows: the console colours its port selector by it.
enum class LinkState {
    Answered, // the reader answered in good form
    BadReply, // a bad block check, or an unexpected port error
    NoReply,  // no reply, or a port that cannot be used
};

} // namespace tavo::link
