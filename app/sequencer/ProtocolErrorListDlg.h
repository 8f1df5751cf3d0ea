// The "Protocol Errors" dialog: the protocol errors of one trace item, one
// line each ("Error # 45 - No Status Stage"), and the description of the
// one selected under a heading line. The caller gives the errors as
// indices into its tables of names and descriptions, and the number of its
// first error code (the offset that turns an index into the number shown).
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <span>
#include <vector>
#include <wx/dialog.h>

class wxListBox;
class wxSplitterWindow;
class wxTextCtrl;

class CProtocolErrorListDlg : public wxDialog
{
public:
    static constexpr int kDialogId = 629;
    static constexpr int kListId = 1001;
    static constexpr int kDescriptionId = 1002;
    static constexpr const char* kHeading =
        "------------------------------------ Protocol Error Description ------------------------------------ \r\n";

    explicit CProtocolErrorListDlg(wxWindow* parent);

    // The errors as indices into the name and description tables; nothing
    // is kept unless all three are given.
    void SetErrors(const std::vector<WORD>& indices, std::span<const char* const> names,
                   std::span<const char* const> descriptions);
    // The number of index 0 (39 for split errors, 43 for transfer errors).
    int m_nNumberOffset = 0;

    // The lines of the list, as shown.
    static CString ItemText(int number, const char* name);

    bool TransferDataToWindow() override;

private:
    void showDescription(int item);
    void onMotion(wxMouseEvent& event);

    std::vector<WORD> m_indices;
    std::vector<const char*> m_names;
    std::vector<const char*> m_descriptions;
    wxSplitterWindow* m_splitter = nullptr;
    wxListBox* m_list = nullptr;
    wxTextCtrl* m_description = nullptr;
};
