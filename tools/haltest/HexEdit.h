// The hexadecimal entry field of the test tool's dialogs: a text control
// whose key presses pass the key table (HexKeys.h), which shows typed
// letters as capitals when asked, limits what is typed to a number of
// characters, has no context menu, and shows black on white (the menu
// colour behind it while read-only or disabled).
#pragma once

#include <wx/textctrl.h>

namespace brenlow {

class CHexEdit : public wxTextCtrl
{
public:
    // style: wxTE_MULTILINE for the multi-line fields, wxTE_CENTRE.
    CHexEdit(wxWindow* parent, int id, bool capitals, int limit, long style = 0);

    bool Enable(bool enable = true) override;
    void SetEditable(bool editable) override;

private:
    void OnKeyDown(wxKeyEvent& event);
    void OnChar(wxKeyEvent& event);
    void ApplyColours();

    bool m_capitals;
    int m_limit;
};

} // namespace brenlow
