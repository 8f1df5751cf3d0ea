// The texts of the HDLC-like framing decoder as table rows: one row per
// field id with its name, description and default layout. The flag,
// address, control and FCS descriptions are RFC 1662's own sentences, with
// their line breaks.
#pragma once

#include "decoders/DecoderTables.h"

#include <span>

// Ids 5500 to 5507, in order.
std::span<const SFieldRow> HDLCFieldRows();
