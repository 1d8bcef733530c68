#pragma once

#include "sim/tagmodel.h"

#include <QString>

#include <optional>

namespace tavo::sim {

// A tag described in one word, as --tag and the terminal's "tag add" take it:
// ITEM[,ITEM...], each item one of
//   serial=HHHHHH      the serial number as the console shows it
//   manufacturer=HH    the manufacturer code
//   password=HH        the password (FF: none)
//   NN=HEX             a page's contents as the console shows them (01 02 03 08..12)
//   locked=NN          the page starts locked
//   nowrite            the tag answers writes as programmed and keeps its old contents
// Keys either case, no spaces; each thing given once (03= gives the
// manufacturer code and the serial number, 01= the password).
//
// The base tag with the items applied; nothing when the items are wrong, and
// then error says why, starting with the item at fault.
std::optional<TagModel> tagFromItems(const QString &items, const TagModel &base, QString *error = nullptr);

// The items, in one line, for messages and help.
QString tagItemNames();

} // namespace tavo::sim
