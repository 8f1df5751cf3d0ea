/*
 * Turns an engine's error list or a packet's protocol errors into a plain table of headings,
 * column shares and text rows, and shows that table in a two-column list. Building the table needs
 * no window; the dialog builds it afresh whenever its list is filled. The error list and the
 * packet are only borrowed, so they have to be set before DoModal and stay alive until the list is
 * filled.
 */
#include "app/hld/UDDRuntimeErrorDlg.h"

#include "asl/ErrorHandler.h"
#include "asl/UDDPacket.h"

#include <wx/button.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>

SUDDErrorTable UDDErrorTable(BYTE mode, const CErrorHandler* errors, const CUDDPacket* packet)
{
    SUDDErrorTable table;
    if (mode == 1) {
        table.caption = "Runtime Error";
        table.firstColumn = "Description";
        table.secondColumn = "Line";
        table.firstShare = 890;
        table.secondShare = 100;
        // The pointer is tested in the loop condition, so headings and widths are set even when
        // there is nothing to list.
        for (int i = 0; errors && i < errors->GetNumberOfErrors(); ++i) {
            CString line;
            line.Format("%i", errors->GetErrorLineNumber(i));
            table.rows.emplace_back(errors->GetErrorString(i), line);
        }
        return table;
    }
    table.caption = "Protocol Error";
    table.firstColumn = "Description";
    table.secondColumn = "FieldName";
    table.firstShare = 690;
    table.secondShare = 300;
    for (int i = 0; packet && i < packet->GetNumberOfProtocolError(); ++i)
        table.rows.emplace_back(packet->GetProtocolErrorDescription(i), packet->GetProtocolErrorFieldName(i));
    return table;
}

CUDDRuntimeErrorDlg::CUDDRuntimeErrorDlg(BYTE mode, wxWindow* parent)
    : wxDialog(parent, IDD, "Runtime Error", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_nMode(mode)
{
    m_pList = new wxListCtrl(this, IDC_ERROR_LIST, wxDefaultPosition, wxSize(420, 180),
                             wxLC_REPORT | wxLC_SINGLE_SEL);
    auto* close = new wxButton(this, wxID_CANCEL, "Close");
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pList, 1, wxEXPAND | wxALL, 7);
    sizer->Add(close, 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 7);
    SetSizerAndFit(sizer);
    // Escape now does the same as the Close button.
    SetEscapeId(wxID_CANCEL);
}

CUDDRuntimeErrorDlg::~CUDDRuntimeErrorDlg() = default;

void CUDDRuntimeErrorDlg::OnInitDialog()
{
    const SUDDErrorTable table = UDDErrorTable(m_nMode, m_pErrors, m_pPacket);
    SetTitle(table.caption.c_str());
    // ClearAll removes the columns as well as the rows; without it a second filling would add
    // another pair of columns.
    m_pList->ClearAll();
    const int width = m_pList->GetSize().GetWidth();
    // Integer per mille: in a list 420 pixels wide, shares 890 and 100 give columns of 373 and 42
    // pixels.
    m_pList->InsertColumn(0, table.firstColumn.c_str(), wxLIST_FORMAT_LEFT, width * table.firstShare / 1000);
    m_pList->InsertColumn(1, table.secondColumn.c_str(), wxLIST_FORMAT_LEFT, width * table.secondShare / 1000);
    long i = 0;
    for (const auto& [first, second] : table.rows) {
        const long row = m_pList->InsertItem(i++, first.c_str());
        m_pList->SetItem(row, 1, second.c_str());
    }
}

int CUDDRuntimeErrorDlg::DoModal()
{
    // ShowModal returns only once the dialog is closed, so the rows must be in place before it.
    OnInitDialog();
    return ShowModal();
}
