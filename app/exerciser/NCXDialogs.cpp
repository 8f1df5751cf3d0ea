#include "app/exerciser/NCXDialogs.h"

#include "platform/CString.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/imaglist.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

// --- Save Confirm ----------------------------------------------------------------------------

CNCXSaveConfirmDlg::CNCXSaveConfirmDlg(wxWindow* parent) : wxDialog(parent, IDD, kCaption)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, kText), 0, wxALL, 10);
    m_pDontShow = new wxCheckBox(this, IDC_DONT_SHOW, "&Don't show this message again");
    m_pAlwaysSave = new wxCheckBox(this, IDC_ALWAYS_SAVE, "&Always save and show ZUV");
    top->Add(m_pDontShow, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    top->Add(m_pAlwaysSave, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, wxID_YES, "&Yes"), 0, wxRIGHT, 8);
    buttons->Add(new wxButton(this, wxID_NO, "&No"));
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 10);
    SetSizerAndFit(top);
    SetEscapeId(wxID_NO);
    SetAffirmativeId(wxID_YES);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        readControls();
        EndModal(wxID_YES);
    }, wxID_YES);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        readControls();
        EndModal(wxID_NO);
    }, wxID_NO);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) {
        readControls();
        EndModal(wxID_NO);
    });
    m_pAlwaysSave->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onAlwaysSave(); });
    m_pDontShow->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { onDontShow(); });
}

void CNCXSaveConfirmDlg::readControls()
{
    m_bDontShow = m_pDontShow->GetValue() ? TRUE : FALSE;
    m_bAlwaysSave = m_pAlwaysSave->GetValue() ? TRUE : FALSE;
}

void CNCXSaveConfirmDlg::onAlwaysSave()
{
    readControls();
    if (m_bAlwaysSave) {
        m_pDontShow->SetValue(true);
        m_bDontShow = TRUE;
    }
}

void CNCXSaveConfirmDlg::onDontShow()
{
    readControls();
    if (!m_bDontShow) {
        m_pAlwaysSave->SetValue(false);
        m_bAlwaysSave = FALSE;
    }
}

// --- ZUV Assignment Warning --------------------------------------------------------------------

CNCXAssignWarningDlg::CNCXAssignWarningDlg(wxWindow* parent) : wxDialog(parent, IDD, kCaption)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    m_pLabel = new wxStaticText(this, IDC_LABEL, kText);
    m_pLabel->SetForegroundColour(wxColour(0, 0, 255));
    m_pLabel->Wrap(340);
    top->Add(m_pLabel, 0, wxALL, 10);
    m_pList = new wxListCtrl(this, IDC_LIST, wxDefaultPosition, wxSize(350, 160), wxLC_REPORT | wxLC_SINGLE_SEL);
    m_pList->AppendColumn("Status", wxLIST_FORMAT_CENTRE, 43);
    m_pList->AppendColumn("Dev. Addr.", wxLIST_FORMAT_CENTRE, 70);
    m_pList->AppendColumn("Message", wxLIST_FORMAT_LEFT, 233);
    auto* images = new wxImageList(16, 16, true, 2);
    images->Add(wxArtProvider::GetBitmap(wxART_TICK_MARK, wxART_OTHER, wxSize(16, 16)));
    images->Add(wxArtProvider::GetBitmap(wxART_WARNING, wxART_OTHER, wxSize(16, 16)));
    m_pList->AssignImageList(images, wxIMAGE_LIST_SMALL);
    top->Add(m_pList, 1, wxEXPAND | wxLEFT | wxRIGHT, 10);
    m_pDontShow = new wxCheckBox(this, IDC_DONT_SHOW, "&Don't show this message again");
    top->Add(m_pDontShow, 0, wxALL, 10);
    top->Add(new wxButton(this, wxID_OK, "Close"), 0, wxALIGN_RIGHT | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(top);
    SetEscapeId(wxID_OK);
    // The check box is read whichever way the dialog closes.
    m_pDontShow->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { m_bDontShow = m_pDontShow->GetValue() ? TRUE : FALSE; });
}

void CNCXAssignWarningDlg::SetData(const CByteArray* addresses, const CByteArray* complete)
{
    m_pAddresses = addresses;
    m_pComplete = complete;
}

CString CNCXAssignWarningDlg::AddressText(int address)
{
    CString text;
    text.Format("0x%.2X ", address);
    return text;
}

bool CNCXAssignWarningDlg::TransferDataToWindow()
{
    m_pList->DeleteAllItems();
    const INT_PTR count = m_pAddresses ? m_pAddresses->GetSize() : 0;
    for (INT_PTR i = 0; i < count; ++i) {
        const int address = (*m_pAddresses)[i];
        const bool ok = m_pComplete && i < m_pComplete->GetSize() && (*m_pComplete)[i] != 0;
        const long row = m_pList->InsertItem(static_cast<long>(i), "", ok ? 0 : 1);
        m_pList->SetItem(row, 1, AddressText(address).c_str());
        m_pList->SetItem(row, 2, ok ? kTextOk : kTextIncomplete);
        m_pList->SetItemData(row, address);
    }
    if (count == 0)
        m_pLabel->SetLabel(kTextNone);
    return wxDialog::TransferDataToWindow();
}
