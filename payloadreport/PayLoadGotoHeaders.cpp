/*
 * Turns the group headers into table texts and shows them in a list control. Columns and Rows
 * apply the same shown filter, so a row's cells line up with the captions. Fill writes these texts
 * and keeps each group's first row in m_firstRows, in list order; a selection looks up that array
 * and passes the row to the callback.
 */
#include "payloadreport/PayLoadGotoHeaders.h"

#include <wx/listctrl.h>
#include <wx/sizer.h>

namespace payloadgoto {

namespace {

// An index beyond the setting's flag array counts as hidden, so a document with more parameters
// than flags reads nothing out of range.
bool shown(const CTallyraSetting& setting, int index)
{
    return index < static_cast<int>(setting.m_paramFlags.GetSize()) && setting.IsParamShown(index);
}

} // namespace

std::vector<std::string> Columns(const CTallyraDoc& doc, const CTallyraSetting& setting)
{
    std::vector<std::string> columns;
    for (int p = 0; p < doc.GetMaxParam(); ++p)
        if (shown(setting, p))
            columns.push_back(doc.GetParamCaption(p).str());
    return columns;
}

std::vector<std::vector<std::string>> Rows(const CTallyraDoc& doc, const CTallyraSetting& setting,
                                           const CPayLoadDrawItemList& groupHeaders)
{
    std::vector<std::vector<std::string>> rows;
    for (const auto& header : groupHeaders) {
        std::vector<std::string> cells;
        for (int p = 0; p < doc.GetMaxParam(); ++p) {
            if (!shown(setting, p))
                continue;
            // A header holding fewer IDs than the document has parameters asks for the name of -1,
            // which keeps the cell count equal to the column count.
            const int value =
                p < static_cast<int>(header->m_paramIDs.GetSize()) ? static_cast<int>(header->m_paramIDs[p]) : -1;
            cells.push_back(doc.GetParamName(p, value).str());
        }
        rows.push_back(std::move(cells));
    }
    return rows;
}

} // namespace payloadgoto

CPayLoadGotoHeadersDlg::CPayLoadGotoHeadersDlg(wxWindow* parent, std::function<void(int row)> chosen)
    : wxDialog(parent, wxID_ANY, "Go To Header(s)", wxDefaultPosition, wxSize(420, 300),
               wxCAPTION | wxSYSTEM_MENU | wxRESIZE_BORDER | wxCLOSE_BOX),
      m_chosen(std::move(chosen))
{
    m_pList = new wxListCtrl(this, idList, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pList, 1, wxEXPAND);
    SetSizer(sizer);
    // A click or the keyboard picks a group: the view goes there.
    m_pList->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent& e) {
        const long row = e.GetIndex();
        // Fill inserts an item before it stores that item's first row, so an index may briefly
        // have no entry here.
        if (row < 0 || row >= static_cast<long>(m_firstRows.size()))
            return;
        m_nChosenRow = m_firstRows[static_cast<size_t>(row)];
        if (m_chosen)
            m_chosen(m_nChosenRow);
    });
    // Closing only hides the window, so the filled list and the chosen row are kept.
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { Hide(); });
}

void CPayLoadGotoHeadersDlg::Fill(const CTallyraDoc& doc, const CTallyraSetting& setting,
                                  const CPayLoadDrawItemList& groupHeaders)
{
    // Drops the columns as well as the items, because the shown parameters can differ between two
    // fills.
    m_pList->ClearAll();
    const std::vector<std::string> columns = payloadgoto::Columns(doc, setting);
    for (size_t c = 0; c < columns.size(); ++c) {
        // Pixels: a caption of 8 bytes gets 108.
        const int width = static_cast<int>(columns[c].size()) + 100;
        m_pList->InsertColumn(static_cast<long>(c), wxString::FromUTF8(columns[c].c_str()), wxLIST_FORMAT_LEFT, width);
    }
    m_firstRows.clear();
    const auto rows = payloadgoto::Rows(doc, setting, groupHeaders);
    for (size_t r = 0; r < rows.size(); ++r) {
        // The first cell is the item's own label and the rest are set as sub-items; with no shown
        // parameter there is no rows[r][0] to read.
        const long item = m_pList->InsertItem(static_cast<long>(r), rows[r].empty() ? wxString() : wxString::FromUTF8(rows[r][0].c_str()));
        for (size_t c = 1; c < rows[r].size(); ++c)
            m_pList->SetItem(item, static_cast<int>(c), wxString::FromUTF8(rows[r][c].c_str()));
        m_firstRows.push_back(groupHeaders[r]->m_nFirstRow);
    }
}
