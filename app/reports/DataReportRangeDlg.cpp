/*
 * Shows a caller's report choice as three linked check lists and a set of range rows, and sends
 * what the user does back to it. List clicks and the select and reset buttons go straight to
 * m_choice, and showList then copies its lines and checks into the trees, so the choice holds the
 * state and the trees mirror it. The range rows work differently: the range mode is passed on at
 * once, but combo items and numbers stay in the controls until onOk calls readRange. ShowModal
 * must open the choice before the first showing, because the constructor puts no lines in the
 * lists.
 */
#include "app/reports/DataReportRangeDlg.h"

#include "app/controls/CheckControls.h"
#include "app/controls/ReportRangeRows.h"
#include "app/reports/DataReportRangeChoice.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <algorithm>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/settings.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valnum.h>

namespace {

// The lines of list `which` (0 addresses, 1 endpoints, 2 handshakes).
const std::vector<datareportrange::SListItem>& rangeDlgLines(const CDataReportRangeChoice& choice, int which)
{
    return which == 0 ? choice.GetAddressItems() : which == 1 ? choice.GetEndpointItems() : choice.GetHandshakeItems();
}

int rangeDlgChosenLine(const CDataReportRangeChoice& choice, int which)
{
    return which == 0 ? choice.GetSelectedAddress()
                      : which == 1 ? choice.GetSelectedEndpoint() : choice.GetSelectedHandshake();
}

// The line of a tree item (its place among the root's children); -1 for
// none.
int rangeDlgLineOf(const CCheckTreeCtrl& tree, const wxTreeItemId& item)
{
    // The root is tested too, because a tree that holds no lines may have none to walk from.
    if (!item.IsOk() || !tree.GetRootItem().IsOk())
        return -1;
    wxTreeItemIdValue cookie;
    int line = 0;
    for (wxTreeItemId child = tree.GetFirstChild(tree.GetRootItem(), cookie); child.IsOk();
         child = tree.GetNextChild(tree.GetRootItem(), cookie), ++line)
        if (child == item)
            return line;
    return -1;
}

// The handles come back in the order of the root's children, so index i is line i of the matching
// list in the choice; showList depends on that.
std::vector<wxTreeItemId> rangeDlgItems(const CCheckTreeCtrl& tree)
{
    std::vector<wxTreeItemId> items;
    if (!tree.GetRootItem().IsOk())
        return items;
    wxTreeItemIdValue cookie;
    for (wxTreeItemId child = tree.GetFirstChild(tree.GetRootItem(), cookie); child.IsOk();
         child = tree.GetNextChild(tree.GetRootItem(), cookie))
        items.push_back(child);
    return items;
}

// The width list `which` needs to show its widest possible line whole: the
// indent, the check box, the text and the vertical scroll bar, with room
// to spare (the tree's own margins).
int rangeDlgListWidth(CCheckTreeCtrl& tree, int which)
{
    // Measured with the tree's own font over the possible lines, not the current ones, so the
    // width still fits after another address brings longer lines.
    int widest = 0;
    for (const CString& line : datareportrange::PossibleLines(which))
        widest = std::max(widest, tree.GetTextExtent(platform::wx::ToWx(line)).x);
    constexpr int kCheckBox = 16;
    return tree.GetIndent() + tree.GetSpacing() + kCheckBox + widest +
           wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, &tree) + 12;
}

} // namespace

CDataReportRangeDlg::CDataReportRangeDlg(wxWindow* parent, CDataReportRangeChoice& choice)
    : wxDialog(parent, wxID_ANY, "Data Report Range Selection"), m_choice(choice)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    struct SGroup
    {
        const char* title;
        int listId, selectAllId, resetAllId;
    };
    // The order of these rows is the list index used throughout: the same g picks the m_lists
    // slot, the width and the argument of onSelection.
    const SGroup groups[3] = {{"Device Address ", kAddressListId, kAddressSelectAllId, kAddressResetAllId},
                              {"Endpoint ", kEndpointListId, kEndpointSelectAllId, kEndpointResetAllId},
                              {"HandShake", kHandshakeListId, kHandshakeSelectAllId, kHandshakeResetAllId}};
    for (int g = 0; g < 3; ++g) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, groups[g].title);
        auto* tree = new CCheckTreeCtrl(box->GetStaticBox(), groups[g].listId, wxDefaultPosition,
                                        wxSize(g == 1 ? 210 : 170, 200),
                                        wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_SINGLE | wxTR_NO_BUTTONS);
        // 170 or 210 is a floor and a wider measured width wins: for the endpoints a measured 230
        // gives 230, while 190 still gives 210.
        tree->SetMinSize(wxSize(std::max(rangeDlgListWidth(*tree, g), g == 1 ? 210 : 170), 200));
        m_lists[size_t(g)] = tree;
        box->Add(tree, 1, wxEXPAND | wxALL, 4);
        auto* buttons = new wxBoxSizer(wxHORIZONTAL);
        buttons->Add(new wxButton(box->GetStaticBox(), groups[g].selectAllId, "Select All"), 1, wxRIGHT, 4);
        buttons->Add(new wxButton(box->GetStaticBox(), groups[g].resetAllId, "Reset All"), 1);
        box->Add(buttons, 0, wxEXPAND | wxALL, 4);
        lists->Add(box, 1, wxEXPAND | wxALL, 4);
        // g is captured by value, so each tree keeps reporting its own index after the loop has
        // ended.
        tree->Bind(wxEVT_TREE_SEL_CHANGED, [this, g](wxTreeEvent& e) { onSelection(g, e); });
    }
    top->Add(lists, 1, wxEXPAND | wxALL, 4);

    auto* range = new wxStaticBoxSizer(wxVERTICAL, this, " Range ");
    auto* grid = new wxFlexGridSizer(4, wxSize(6, 6));
    m_range = reportrangerows::MakeRows(range->GetStaticBox(), grid, 90, wxIntegerValidator<unsigned long>());
    range->Add(grid, 0, wxALL, 6);
    top->Add(range, 0, wxEXPAND | wxALL, 8);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, "OK"));
    buttons->AddButton(new wxButton(this, wxID_CANCEL, "Cancel"));
    buttons->Realize();
    top->Add(buttons, 0, wxALIGN_RIGHT | wxALL, 8);
    SetSizerAndFit(top);

    // One handler serves the three trees, which share this command id; onToggle tells them apart
    // by the event's object.
    Bind(EVT_CHECK_TREE_TOGGLE, &CDataReportRangeDlg::onToggle, this, CCheckTreeCtrl::kToggleCommandId);
    const struct
    {
        int id;
        void (CDataReportRangeChoice::*set)(bool);
        bool value;
    } allButtons[] = {{kAddressSelectAllId, &CDataReportRangeChoice::SetAllAddresses, true},
                      {kAddressResetAllId, &CDataReportRangeChoice::SetAllAddresses, false},
                      {kEndpointSelectAllId, &CDataReportRangeChoice::SetAllEndpoints, true},
                      {kEndpointResetAllId, &CDataReportRangeChoice::SetAllEndpoints, false},
                      {kHandshakeSelectAllId, &CDataReportRangeChoice::SetAllHandshakes, true},
                      {kHandshakeResetAllId, &CDataReportRangeChoice::SetAllHandshakes, false}};
    // The setter and its value are copied into each handler, because the table is a local that is
    // gone by the time a button is pressed.
    for (const auto& b : allButtons)
        Bind(
            wxEVT_BUTTON,
            [this, set = b.set, value = b.value](wxCommandEvent&) {
                (m_choice.*set)(value);
                // A change to one group can alter checks in the others, so all three lists are
                // shown again whichever button was pressed.
                for (int g = 0; g < 3; ++g)
                    showList(g);
            },
            b.id);
    // Choosing in a combo only switches the mode and its radio button here; the item itself is
    // picked up by readRange.
    m_range.fromCursor->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { setMode(datareportrange::kCursorRange); });
    m_range.toCursor->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { setMode(datareportrange::kCursorRange); });
    m_range.fromItem->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { setMode(datareportrange::kNumberRange); });
    m_range.toItem->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { setMode(datareportrange::kNumberRange); });
    for (wxTextCtrl* edit : {m_range.fromNumber, m_range.toNumber})
        edit->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) {
            setMode(datareportrange::kNumberRange);
            // Without Skip the edit's own focus handling, such as showing the caret, would not
            // run.
            e.Skip();
        });
    // A radio button's index is its mode value: 0 all samples, 1 cursors, 2 item numbers.
    // Reordering either breaks this, setMode and readRange.
    for (int i = 0; i < 3; ++i)
        m_range.radios[size_t(i)]->Bind(wxEVT_RADIOBUTTON, [this, i](wxCommandEvent&) { m_choice.SetRangeMode(i); });
    // Takes the place of the dialog's standard OK handling, which closes once the validators pass;
    // onOk can also keep the dialog open over a number out of range.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent&) { EndModal(wxID_CANCEL); });
}

int CDataReportRangeDlg::ShowModal()
{
    m_choice.Open();
    showChoice();
    return wxDialog::ShowModal();
}

void CDataReportRangeDlg::showChoice()
{
    // Selecting the first entry matches Open, which has chosen the first of each. With no entries
    // the combo has no selection, and readRange then skips it.
    auto fill = [](wxChoice* combo, const std::vector<datareportrange::SComboItem>& items) {
        combo->Clear();
        for (const datareportrange::SComboItem& item : items)
            combo->Append(wxString::FromUTF8(item.text.c_str()));
        if (!items.empty())
            combo->SetSelection(0);
    };
    fill(m_range.fromCursor, m_choice.GetCursorItems());
    fill(m_range.toCursor, m_choice.GetCursorItems());
    fill(m_range.fromItem, m_choice.GetLevelItems());
    fill(m_range.toItem, m_choice.GetLevelItems());
    const bool cursors = m_choice.CanChooseCursors();
    for (wxWindow* w : {static_cast<wxWindow*>(m_range.fromCursor), static_cast<wxWindow*>(m_range.toCursor),
                        static_cast<wxWindow*>(m_range.radios[1])})
        w->Enable(cursors);
    const bool numbers = m_choice.CanChooseNumbers();
    for (wxWindow* w : {static_cast<wxWindow*>(m_range.fromItem), static_cast<wxWindow*>(m_range.toItem),
                        static_cast<wxWindow*>(m_range.fromNumber), static_cast<wxWindow*>(m_range.toNumber),
                        static_cast<wxWindow*>(m_range.radios[2])})
        w->Enable(numbers);
    m_range.radios[0]->SetValue(true);
    // ChangeValue, unlike SetValue, sends no text event, so filling the edits does not look like
    // typing.
    m_range.fromNumber->ChangeValue(wxString::Format("%u", m_choice.GetItemNumber(true)));
    m_range.toNumber->ChangeValue(wxString::Format("%u", m_choice.GetItemNumber(false)));
    for (int g = 0; g < 3; ++g)
        showList(g);
}

// Rebuilding only on a difference matters for the toggled tree, which is still inside its own
// click: its lines are unchanged, so its items survive and only their checks are set.
void CDataReportRangeDlg::showList(int which)
{
    CCheckTreeCtrl& tree = *m_lists[size_t(which)];
    const std::vector<datareportrange::SListItem>& lines = rangeDlgLines(m_choice, which);
    std::vector<wxTreeItemId> items = rangeDlgItems(tree);
    bool same = items.size() == lines.size();
    for (size_t i = 0; same && i < lines.size(); ++i)
        same = tree.GetItemText(items[i]) == wxString::FromUTF8(lines[i].text.c_str());
    // Deleting and selecting items raises selection events. While this flag is set onSelection
    // drops them, so they are not taken for the user's choice and do not call back into showList.
    m_bShowing = true;
    if (!same) {
        tree.DeleteAllItems();
        items.clear();
        for (const datareportrange::SListItem& line : lines)
            items.push_back(tree.InsertItem(wxString::FromUTF8(line.text.c_str())));
    }
    // Here items and lines have equal length, either because they matched or because the tree was
    // just rebuilt, so one index serves both.
    for (size_t i = 0; i < lines.size(); ++i)
        tree.SetCheck(items[i], lines[i].check);
    const int chosen = rangeDlgChosenLine(m_choice, which);
    if (chosen >= 0 && size_t(chosen) < items.size() && tree.GetSelection() != items[size_t(chosen)])
        tree.SelectItem(items[size_t(chosen)]);
    m_bShowing = false;
}

// The choice applies the check rules, and the tree's checks are then overwritten from it. An event
// from any other object matches none of the lists and does nothing.
void CDataReportRangeDlg::onToggle(wxCommandEvent& event)
{
    auto* tree = dynamic_cast<CCheckTreeCtrl*>(event.GetEventObject());
    for (int g = 0; g < 3; ++g) {
        if (tree != m_lists[size_t(g)])
            continue;
        const int line = rangeDlgLineOf(*tree, tree->GetHitItem());
        if (g == 0)
            m_choice.ToggleAddress(line);
        else if (g == 1)
            m_choice.ToggleEndpoint(line);
        else
            m_choice.ToggleHandshake(line);
        // Lists below the toggled one follow its line, so the tree's own
        // lines are only re-checked (it is inside its click).
        for (int h = 0; h < 3; ++h)
            showList(h);
    }
}

void CDataReportRangeDlg::onSelection(int which, wxTreeEvent& event)
{
    if (m_bShowing)
        return;
    const int line = rangeDlgLineOf(*m_lists[size_t(which)], event.GetItem());
    // The second test ignores an event for the line already chosen, which would otherwise fill the
    // lower lists again for nothing.
    if (line < 0 || line == rangeDlgChosenLine(m_choice, which))
        return;
    if (which == 0)
        m_choice.ChooseAddress(line, false);
    else if (which == 1)
        m_choice.ChooseEndpoint(line, false);
    else
        m_choice.ChooseHandshake(line, false);
    // A choice affects the lists below it, so those are shown first and the clicked one last: for
    // an address that is 1, 2, then 0.
    for (int g = which + 1; g < 3; ++g)
        showList(g);
    showList(which);
}

// Setting a radio button from code sends no event, so the choice has to be told separately. mode
// must be 0 to 2, as it indexes the radio buttons.
void CDataReportRangeDlg::setMode(int mode)
{
    m_choice.SetRangeMode(mode);
    m_range.radios[size_t(mode)]->SetValue(true);
}

void CDataReportRangeDlg::readRange()
{
    for (const bool from : {true, false}) {
        wxChoice* cursor = from ? m_range.fromCursor : m_range.toCursor;
        wxChoice* level = from ? m_range.fromItem : m_range.toItem;
        // ChooseCursor and ChooseLevel each switch the range mode as a side effect, so it is saved
        // and put back. With mode 1, reading the level would otherwise leave it at 2.
        const int mode = m_choice.GetRangeMode();
        if (cursor->GetSelection() != wxNOT_FOUND)
            m_choice.ChooseCursor(from, cursor->GetSelection());
        if (level->GetSelection() != wxNOT_FOUND)
            m_choice.ChooseLevel(from, level->GetSelection());
        m_choice.SetRangeMode(mode);
        m_choice.SetItemNumber(from, reportrangerows::NumberOf(*(from ? m_range.fromNumber : m_range.toNumber)));
    }
    // The radio buttons have the last word on the mode, whatever the calls above did to it.
    for (int i = 0; i < 3; ++i)
        if (m_range.radios[size_t(i)]->GetValue())
            m_choice.SetRangeMode(i);
}

// readRange has to run before CheckNumbers, which looks at the numbers held by the choice, not at
// the edits. List changes are already in the caller's choice by now and Cancel does not take them
// back, so the caller has to look at the result of ShowModal.
void CDataReportRangeDlg::onOk()
{
    if (!Validate() || !TransferDataFromWindow())
        return;
    readRange();
    bool failingFrom = true;
    const CString problem = m_choice.CheckNumbers(&failingFrom);
    if (!problem.IsEmpty()) {
        // The dialog stays open, with the focus on the edit whose number failed, so that it can be
        // corrected and OK pressed again.
        AfxMessageBox(problem, MB_OK);
        (failingFrom ? m_range.fromNumber : m_range.toNumber)->SetFocus();
        return;
    }
    EndModal(wxID_OK);
}
