// "Go To Header(s)": a modeless list of the report's groups, one row per
// group with the names of its shown parameters' values; picking a row moves
// the payload view to that group. The list's texts are plain logic
// (payloadgoto::); the window is CPayLoadGotoHeadersDlg.
#pragma once

#include "payloadreport/PayLoadRowBuilder.h"
#include "payloadreport/TallyraDoc.h"
#include "payloadreport/TallyraSetting.h"

#include <functional>
#include <string>
#include <vector>

#include <wx/dialog.h>

class wxListCtrl;

namespace payloadgoto {

// The captions of the shown parameters, in index order.
std::vector<std::string> Columns(const CTallyraDoc& doc, const CTallyraSetting& setting);
// One row per group header: the names of its shown parameters' values.
std::vector<std::vector<std::string>> Rows(const CTallyraDoc& doc, const CTallyraSetting& setting,
                                           const CPayLoadDrawItemList& groupHeaders);

} // namespace payloadgoto

class CPayLoadGotoHeadersDlg : public wxDialog
{
public:
    static constexpr int idList = 1003;

    // chosen: called with the first row of the group the user picked.
    CPayLoadGotoHeadersDlg(wxWindow* parent, std::function<void(int row)> chosen);

    // Fills the list from the builder's group headers.
    void Fill(const CTallyraDoc& doc, const CTallyraSetting& setting, const CPayLoadDrawItemList& groupHeaders);
    int GetChosenRow() const { return m_nChosenRow; }
    wxListCtrl* GetList() const { return m_pList; }

private:
    wxListCtrl* m_pList = nullptr;
    std::vector<int> m_firstRows;
    int m_nChosenRow = 0;
    std::function<void(int)> m_chosen;
};
