// The texts of the AT command decoder as table rows: one row per field id
// (name, description, default layout), one row per named value of a field
// (the values are the command and response texts, held one character a
// byte) and one row per format id with its name.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 21500 to 21510, in order.
std::span<const SFieldRow> ATCommandFieldRows();
// The six option lists in the order the spec appends them: the command
// prefix, the escape sequence, the repeat prefix, the dial modifiers, the
// command bodies and the responses. Option numbers run from 0 to 333, each
// used once; 66, 294 and 295 name no value.
std::span<const SOptionListRows> ATCommandOptionLists();
// Formats 0 to 322 in order: the & commands, the \ and % commands, the
// letter and dial commands, the symbol commands, the responses, the
// hands-free and headset, identification and fax commands, and the three
// catch-all formats.
std::span<const SFormatRow> ATCommandFormatRows();
