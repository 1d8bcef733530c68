/*
 * Turns the sightings of successive read cycles into arrivals and departures, remembering the tag
 * in the field and its run of misses: left() closes a stay and clears both, and seen() opens the
 * next.
 */
#include "cli/fieldevents.h"

namespace tavo::cli {

QList<FieldEvent> FieldStays::left(FieldEvent::Departure why)
{
    QList<FieldEvent> events;
    if (m_inField)
        events.append({.kind = FieldEvent::Kind::Left, .tag = *m_inField, .departure = why});
    m_inField.reset();
    m_misses = 0;
    return events;
}

QList<FieldEvent> FieldStays::seen(const Sighting &sighting)
{
    switch (sighting.kind) {
    case Sighting::Kind::Empty: return left(FieldEvent::Departure::NoTag);
    case Sighting::Kind::Unknown:
        // Misses count only while a tag is in the field: four in a row pass silently, the fifth
        // ends the stay.
        if (m_inField && ++m_misses >= MissesBeforeLeaving)
            return left(FieldEvent::Departure::NoAnswer);
        return {};
    case Sighting::Kind::Tag: break;
    }
    m_misses = 0;
    if (m_inField == sighting.tag)
        return {};
    // Empty when no tag was in the field, so a first tag gives just its arrival.
    QList<FieldEvent> events = left(FieldEvent::Departure::OtherTag);
    m_inField = sighting.tag;
    events.append({.kind = FieldEvent::Kind::Arrived, .tag = sighting.tag});
    return events;
}

} // namespace tavo::cli
