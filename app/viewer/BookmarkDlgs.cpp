#include "app/viewer/BookmarkDlgs.h"

#include "app/model/BookmarkList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/Vocabulary.h"
#include "app/sequencer/MnemonicSet.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <cstdlib>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/dcclient.h>
#include <wx/listbox.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

using platform::wx::FromWx;
using platform::wx::ToWx;

namespace bookmarkdlgs {

std::vector<SListedBookmark> ListedBookmarks(const CBookmarkList& bookmarks, int levelMask)
{
    std::vector<SListedBookmark> listed;
    for (int i = 0; i < bookmarks.GetCount(); ++i) {
        if (bookmarks.IsHidden(i))
            continue;
        SListedBookmark entry;
        entry.comment = bookmarks.GetAt(i, entry.position);
        bool shown = false;
        switch (entry.position.GetItemKind()) {
        case kTraceKindTransfer:
            shown = levelMask >= 15;
            break;
        case kTraceKindSplit:
            shown = levelMask >= 7;
            break;
        case kTraceKindTransaction:
            shown = levelMask >= 3;
            break;
        case kTraceKindPacket:
            shown = levelMask >= 1;
            break;
        case kTraceKindNone:
            shown = false;
            break;
        default:
            shown = true;
            break;
        }
        if (shown)
            listed.push_back(entry);
    }
    return listed;
}

int LevelMaskOf(const CDisplaySettings& settings)
{
    int mask = 1;
    if (settings.IsTransactionLevelVisible())
        mask |= 2;
    if (settings.IsSplitLevelVisible())
        mask |= 4;
    if (settings.IsTransferLevelVisible())
        mask |= 8;
    return mask;
}

std::vector<int> OfferedKinds(const std::array<UINT, 5>& counts)
{
    std::vector<int> kinds;
    for (int k = 0; k < 5; ++k)
        if (counts[static_cast<size_t>(k)] != 0)
            kinds.push_back(k);
    return kinds;
}

} // namespace bookmarkdlgs

namespace {

wxSizer* okCancel(wxDialog& dialog)
{
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(&dialog, wxID_OK));
    buttons->AddButton(new wxButton(&dialog, wxID_CANCEL));
    buttons->Realize();
    return buttons;
}

} // namespace

// --- Bookmark Comment --------------------------------------------------------------------

CBookmarkCommentDlg::CBookmarkCommentDlg(wxWindow* parent)
    : wxDialog(parent, kDialogId, "Bookmark Comment")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(new wxStaticText(this, wxID_ANY, "Bookmark Comment :"), 0, wxLEFT | wxRIGHT | wxTOP, 10);
    m_edit = new wxTextCtrl(this, kCommentId, wxEmptyString, wxDefaultPosition, wxSize(300, -1));
    top->Add(m_edit, 0, wxEXPAND | wxALL, 10);
    top->Add(okCancel(*this), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
}

void CBookmarkCommentDlg::SetComment(const CString& comment)
{
    m_strComment = comment;
    m_edit->ChangeValue(ToWx(comment));
}

bool CBookmarkCommentDlg::OnOK()
{
    m_strComment = CString(FromWx(m_edit->GetValue()));
    if (m_strComment.IsEmpty()) {
        platform::ShowMessageBox("Bookmark must have a comment", "No Comment Warning", MB_ICONEXCLAMATION);
        return false;
    }
    if (IsModal())
        EndModal(wxID_OK);
    return true;
}

// --- Go To Bookmark ------------------------------------------------------------------------

CGoToBookmarkDlg::CGoToBookmarkDlg(wxWindow* parent, CBookmarkList* bookmarks)
    : wxDialog(parent, kDialogId, "Go To Bookmark", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      m_pBookmarks(bookmarks)
{
    m_posSelected.Reset();
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Bookmarks");
    m_list = new wxListBox(group->GetStaticBox(), kListId, wxDefaultPosition, wxSize(320, 200), 0, nullptr,
                           wxLB_SINGLE | wxLB_HSCROLL | wxLB_ALWAYS_SB);
    group->Add(m_list, 1, wxEXPAND | wxALL, 6);
    top->Add(group, 1, wxEXPAND | wxALL, 8);
    top->Add(okCancel(*this), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    m_list->Bind(wxEVT_LISTBOX_DCLICK, [this](wxCommandEvent&) { OnOK(); });
}

int CGoToBookmarkDlg::ShowModal()
{
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CGoToBookmarkDlg::OnInitDialog()
{
    m_list->Clear();
    m_arrPositions.clear();
    if (!m_pBookmarks)
        return;
    const int mask = m_nLevelMask >= 0        ? m_nLevelMask
                     : m_pDisplaySettings ? bookmarkdlgs::LevelMaskOf(*m_pDisplaySettings)
                                          : 15;
    for (const bookmarkdlgs::SListedBookmark& entry : bookmarkdlgs::ListedBookmarks(*m_pBookmarks, mask)) {
        m_list->Append(ToWx(entry.comment));
        m_arrPositions.push_back(entry.position);
    }
    // Nothing is chosen until the user chooses; the toolkit selects the
    // first row when the list takes the focus as the dialog opens.
    m_list->SetSelection(wxNOT_FOUND);
    CallAfter([this] { m_list->SetSelection(wxNOT_FOUND); });
}

void CGoToBookmarkDlg::OnOK()
{
    m_posSelected = CTracePosition();
    m_posSelected.Reset();
    const int selected = m_list->GetSelection();
    if (selected >= 0 && selected < static_cast<int>(m_arrPositions.size()))
        m_posSelected = m_arrPositions[static_cast<size_t>(selected)];
    m_arrPositions.clear();
    if (IsModal())
        EndModal(wxID_OK);
}

// --- Go To ---------------------------------------------------------------------------------

CGoToDlg::CGoToDlg(wxWindow* parent)
    : wxDialog(parent, kDialogId, " Go To")
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    grid->Add(new wxStaticText(this, wxID_ANY, "Go to "), 0, wxALIGN_CENTER_VERTICAL);
    m_kinds = new wxChoice(this, kKindId);
    grid->Add(m_kinds, 1, wxEXPAND);
    grid->Add(new wxStaticText(this, wxID_ANY, "Number :"), 0, wxALIGN_CENTER_VERTICAL);
    m_number = new wxTextCtrl(this, kNumberId, "0", wxDefaultPosition, wxSize(140, -1), 0,
                              wxTextValidator(wxFILTER_DIGITS));
    grid->Add(m_number, 1, wxEXPAND);
    top->Add(grid, 0, wxEXPAND | wxALL, 10);
    m_moveX = new wxCheckBox(this, kMoveXId, "Move X-Cursor");
    top->Add(m_moveX, 0, wxLEFT | wxRIGHT, 10);
    top->Add(okCancel(*this), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnOK(); }, wxID_OK);
    m_kinds->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { OnKindChanged(); });
}

void CGoToDlg::SetObjectCount(int kind, UINT count)
{
    if (kind >= 0 && kind < 5)
        m_anCount[static_cast<size_t>(kind)] = count;
}

int CGoToDlg::ShowModal()
{
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CGoToDlg::OnInitDialog()
{
    m_kinds->Clear();
    for (int kind : bookmarkdlgs::OfferedKinds(m_anCount))
        m_kinds->Append(g_szItemKinds[kind], reinterpret_cast<void*>(static_cast<intptr_t>(kind)));
    if (m_kinds->GetCount() > 0) {
        m_kinds->SetSelection(0);
        OnKindChanged();
    }
}

void CGoToDlg::OnKindChanged()
{
    const int selected = m_kinds->GetSelection();
    if (selected < 0)
        return;
    m_nKind = static_cast<int>(reinterpret_cast<intptr_t>(m_kinds->GetClientData(static_cast<unsigned>(selected))));
    m_nMaxNumber = m_anCount[static_cast<size_t>(m_nKind)] - 1;
}

bool CGoToDlg::OnOK()
{
    OnKindChanged();
    const std::string text = FromWx(m_number->GetValue());
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 10);
    const bool number = !text.empty() && end && *end == '\0';
    if (!number || m_kinds->GetSelection() < 0 || value > m_nMaxNumber) {
        CString message;
        message.Format("Please enter an integer between 0 and %u.", m_nMaxNumber);
        platform::ShowMessageBox(message.c_str(), nullptr, MB_ICONEXCLAMATION);
        m_number->SetFocus();
        return false;
    }
    m_nNumber = static_cast<UINT>(value);
    m_bMoveXCursor = m_moveX->GetValue() ? TRUE : FALSE;
    if (IsModal())
        EndModal(wxID_OK);
    return true;
}

// --- Mnemonics List ------------------------------------------------------------------------

CMnemonicsListDlg::CMnemonicsListDlg(wxWindow* parent, const CMnemonicSet* mnemonics)
    : wxDialog(parent, kDialogId, "Mnemonics List"), m_pMnemonics(mnemonics)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Mnemonics");
    m_list = new wxCheckListBox(group->GetStaticBox(), kListId, wxDefaultPosition, wxSize(260, 170), 0, nullptr,
                                wxLB_HSCROLL);
    group->Add(m_list, 1, wxEXPAND | wxALL, 6);
    top->Add(group, 1, wxEXPAND | wxALL, 8);
    top->Add(okCancel(*this), 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);
}

void CMnemonicsListDlg::SetMnemonics(const WORD* ids, WORD count)
{
    m_pMnemonicIds = ids;
    m_nMnemonicIds = count;
}

int CMnemonicsListDlg::ShowModal()
{
    OnInitDialog();
    return wxDialog::ShowModal();
}

void CMnemonicsListDlg::OnInitDialog()
{
    m_list->Clear();
    if (!m_pMnemonicIds || m_nMnemonicIds == 0)
        return;
    for (int i = 0; i < 8; ++i)
        m_list->Append(m_pMnemonics ? ToWx(m_pMnemonics->GetName(i)) : wxString());
    for (WORD i = 0; i < m_nMnemonicIds; ++i)
        if (m_pMnemonicIds[i] < 8)
            m_list->Check(m_pMnemonicIds[i], true);
    // The marks are shown, not changed.
    m_list->Disable();
}
