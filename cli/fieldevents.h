#pragma once

#include "cli/tagimage.h"

#include <QList>

#include <optional>

namespace tavo::cli {

// What one continuous-read cycle says of the reader's field: a tag by name,
// an empty field (the reader's no-tag reply), or nothing either way (no
// reply, a bad block check or tag CRC, a status that names no tag, the line
// closed).
struct Sighting {
    enum class Kind { Tag, Empty, Unknown };
    Kind kind = Kind::Unknown;
    TagIdentity tag; // Kind::Tag
};

// A tag came into the field, or left it; why it is taken to have left.
struct FieldEvent {
    enum class Kind { Arrived, Left };
    enum class Departure { None, NoTag, OtherTag, NoAnswer };
    Kind kind = Kind::Arrived;
    TagIdentity tag;
    Departure departure = Departure::None; // Left
};

// A tag's stays in the field, one arrival and one departure each, from the
// cycles' sightings. A stay ends at the first cycle that says the tag is not
// there (the reader reports no tag, or another tag answers), or after
// MissesBeforeLeaving cycles in a row that say nothing of the field: one lost
// or garbled reply is no departure, but a reader that has not vouched for
// the tag for a second or more is not taken to still see it.
class FieldStays {
public:
    static constexpr int MissesBeforeLeaving = 5;

    // The events this cycle makes: none, an arrival, a departure, or a
    // departure and then the arrival of the tag that took its place.
    QList<FieldEvent> seen(const Sighting &sighting);
    std::optional<TagIdentity> inField() const { return m_inField; }

private:
    QList<FieldEvent> left(FieldEvent::Departure why);

    std::optional<TagIdentity> m_inField;
    int m_misses = 0;
};

} // namespace tavo::cli
