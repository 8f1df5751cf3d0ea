/*
 * Decides by key code whether a press may reach a hexadecimal field. HexKeyPasses folds small
 * letters to capitals and scans the table from the top, taking the verdict of the first range that
 * holds the code.
 */
#include "tools/haltest/HexKeys.h"

#include <wx/defs.h>

namespace brenlow {

namespace {

// Both ends of a range are included. The present ranges don't overlap, but a new one that does
// must stand above the row it is to override. Refusing rows give the same result as having no row;
// they spell the refusal out.
const SKeyRow kRows[] = {
    {'0', '9', true, "digits"},
    {'A', 'F', true, "hexadecimal letters"},
    {'X', 'X', true, "the X of a 0x prefix"},
    {'G', 'W', false, "other letters"},
    {'Y', 'Z', false, "other letters"},
    {WXK_NUMPAD0, WXK_NUMPAD9, true, "keypad digits"},
    {WXK_F1, WXK_F24, true, "function keys"},
    {WXK_MULTIPLY, WXK_DIVIDE, false, "keypad operators"},
    {WXK_NUMPAD_EQUAL, WXK_NUMPAD_DIVIDE, false, "keypad operators"},
    {WXK_BACK, WXK_TAB, true, "Backspace and Tab"},
    {WXK_RETURN, WXK_RETURN, true, "Enter"},
    {WXK_ESCAPE, WXK_ESCAPE, true, "Escape"},
    {WXK_SPACE, WXK_SPACE, true, "the space bar"},
    {WXK_DELETE, WXK_DELETE, true, "Delete"},
    {'!', '/', false, "punctuation"},
    {':', '@', false, "punctuation"},
    {'[', '`', false, "punctuation"},
    {'{', '~', false, "punctuation"},
    {WXK_SHIFT, WXK_CONTROL, true, "Shift, Alt and Ctrl"},
    {WXK_CAPITAL, WXK_DOWN, true, "Caps Lock and the cursor keys"},
    {WXK_INSERT, WXK_INSERT, true, "Insert"},
    {WXK_PAGEUP, WXK_PAGEDOWN, true, "Page Up and Page Down"},
    {WXK_NUMPAD_ENTER, WXK_NUMPAD_ENTER, true, "keypad Enter"},
    {WXK_NUMPAD_HOME, WXK_NUMPAD_DELETE, true, "keypad cursor and editing keys"},
    // The context-menu keys stay out: the fields have no context menu.
    {WXK_MENU, WXK_MENU, false, "the menu key"},
    {WXK_WINDOWS_MENU, WXK_WINDOWS_MENU, false, "the menu key"},
};

} // namespace

std::span<const SKeyRow> HexKeyRows()
{
    return kRows;
}

// Only the key code counts, not the modifiers held with it. For example 'g' becomes 'G', falls in
// the 'G' to 'W' row and is refused, while 'x' becomes 'X' and passes.
bool HexKeyPasses(int keyCode)
{
    if (keyCode >= 'a' && keyCode <= 'z')
        keyCode -= 'a' - 'A';
    for (const SKeyRow& row : kRows)
        if (keyCode >= row.first && keyCode <= row.last)
            return row.passes;
    return false;
}

} // namespace brenlow
