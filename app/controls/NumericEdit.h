// CNumericEdit: the numeric edit of most value fields. It admits only the
// characters of its entry type (0 decimal, 1 float, 2 hexadecimal, 3
// hexadecimal with X, 4 binary, 5 binary with X, 6 name; any other type,
// such as 7, is free text), can be coloured, and has a context menu that
// besides the usual edit commands shows a hexadecimal field as binary digits
// ("&Binary Mode") or a binary field as hexadecimal digits ("&HEX Mode") in
// the Binary Format dialog.
#pragma once

#include "common/MorvenalEdit.h"

#include <optional>
#include <vector>

namespace numericedit {

// Command ids of the context menu.
enum ECommand : int
{
    kUndo = 199,
    kCut = 768,
    kCopy = 769,
    kPaste = 770,
    kClear = 771,
    kSelectAll = 29696,
    kBinaryMode = 29697,
    kHexMode = 29698
};

// What the context menu's enabling depends on.
struct SEditState
{
    int entryType = 5;
    bool canUndo = false;
    bool hasSelection = false;
    bool clipboardHasText = false;
    bool empty = true;
    bool wholeTextSelected = false;
};

// One item of the context menu; command 0 is a separator.
struct SMenuItem
{
    int command = 0;
    const char* text = "";
    bool enabled = false;
};

// The context menu's items in their order, enabled by the state.
std::vector<SMenuItem> ContextMenuItems(const SEditState& state);

// How the mode commands open the Binary Format dialog.
struct SModeRequest
{
    bool hexadecimal = false;  // the dialog edits hexadecimal digits
    int length = 0;            // the dialog field's length in digits
    int fieldType = 5;         // the dialog field's entry type
};
// The dialog request of "&Binary Mode" (hexadecimal field) or "&HEX Mode"
// (binary field) for a field of the type and text length; nothing for any
// other command or a type the command does not belong to.
std::optional<SModeRequest> ModeRequest(int command, int entryType, int textLength);

} // namespace numericedit

class CNumericEdit : public CMorvenalEdit
{
public:
    CNumericEdit();
    CNumericEdit(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);
    bool Create(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
                const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0);

    // The state the context menu is enabled by.
    numericedit::SEditState EditState() const;
    // Carries out a context-menu command; false for a command of another
    // owner.
    bool RunMenuCommand(int command);

private:
    void Bindings();
    void OnContextMenu(wxContextMenuEvent& event);
    void RunModeDialog(const numericedit::SModeRequest& request);
};
