// Which keys the hexadecimal entry fields let through, as a table of key
// code ranges (the toolkit's key codes of key presses: letters as capitals).
// Plain logic; the field (HexEdit.h) drops a press the table refuses.
#pragma once

#include <span>

namespace brenlow {

struct SKeyRow
{
    int first;
    int last;
    bool passes;
    const char* what;
};

// The rows, the first that holds a key code deciding; a code no row holds
// is dropped.
std::span<const SKeyRow> HexKeyRows();

// Whether a key press reaches a hexadecimal field.
bool HexKeyPasses(int keyCode);

} // namespace brenlow
