/*
 * Builds the search dialog and keeps its controls in step with a CSearchChoices model, which
 * decides what is checked, enabled and shown. The constructor creates the controls and files them
 * in maps by id; ShowModal then calls OnInitDialog, which makes the model from m_pCriterion and
 * fills the controls. Most handlers pass a change to the model and redraw through showStates
 * (checks, colours, enabling) and showCategory (visible panels). m_bFilling keeps the dialog's own
 * updates from being handled as user input. onOk hands the typed values to the model, programs the
 * board where needed and only then closes. The criterion, pointers and other inputs must be set
 * before ShowModal.
 */
#include "app/search/SearchDlg.h"

#include "app/controls/CheckControls.h"
#include "app/controls/NumericEdit.h"
#include "common/XMorvenalEdit.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/settings.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using platform::wx::FromWx;
using platform::wx::ToWx;
using namespace searchdlg;

namespace {

// With the root hidden and no lines or buttons, a tree control looks like a flat list. The entries
// are children of that hidden root, which fillList, showStates and indexOf rely on.
constexpr long kListStyle = wxTR_HIDE_ROOT | wxTR_NO_LINES | wxTR_SINGLE | wxTR_NO_BUTTONS;
const wxSize kListSize(230, 250);

// The category groups, in the order of "Search For", with their captions.
struct SGroup
{
    // Key of the group's panel in m_panels, compared with the model's selected category.
    int category;
    // Serves as window id, as key in m_lists and as the id under which the model returns the
    // entries.
    int listId;
    const char* caption;
};
// The data pattern category has no row here, since its panel holds no check list; the constructor
// builds it separately after these.
constexpr SGroup kGroups[] = {{kPacketsEvents, kPacketsList, "Search Items"},
                              {kOtgEvents, kOtgList, "Search Items"},
                              {kTransactions, kTransactionsList, "Search Items"},
                              {kProtocolErrors, kErrorsList, "Search Items (Packet Level)"},
                              {kMnemonics, kMnemonicsList, "Search Items"}};

} // namespace

// Only creates, places and binds the controls. Values and states come from OnInitDialog, so
// handlers bound here can meet a null m_choices and have to test for it.
CSearchDlg::CSearchDlg(wxWindow* parent, BOOL)
    : wxDialog(parent, kDialogId, "Search", wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);

    // Left: Search For, direction, start.
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* searchFor = new wxStaticBoxSizer(wxVERTICAL, this, "Search For");
    m_lists[kSearchForList] =
        new CCheckTreeCtrl(searchFor->GetStaticBox(), kSearchForList, wxDefaultPosition, wxSize(170, 160), kListStyle);
    searchFor->Add(m_lists[kSearchForList], 1, wxEXPAND | wxALL, 4);
    left->Add(searchFor, 1, wxEXPAND | wxALL, 4);
    auto* direction = new wxStaticBoxSizer(wxHORIZONTAL, this, "Search Direction");
    // wxRB_GROUP starts a new set of exclusive buttons, and the buttons after it without the flag
    // belong to the same set. The other radio sets below follow the same pattern.
    m_radios[kForward] = new wxRadioButton(direction->GetStaticBox(), kForward, "&Forward", wxDefaultPosition,
                                           wxDefaultSize, wxRB_GROUP);
    m_radios[kBackward] = new wxRadioButton(direction->GetStaticBox(), kBackward, "&Backward");
    direction->Add(m_radios[kForward], 0, wxALL, 4);
    direction->Add(m_radios[kBackward], 0, wxALL, 4);
    left->Add(direction, 0, wxEXPAND | wxALL, 4);
    auto* from = new wxStaticBoxSizer(wxVERTICAL, this, "Search From");
    const std::pair<int, const char*> fromRadios[] = {
        {kFromStartEnd, "&Start/End"}, {kFromTrigger, "&Trig-Pointer"}, {kFromX, "&X-Pointer"}, {kFromY, "&Y-Pointer"}};
    for (const auto& [id, text] : fromRadios) {
        m_radios[id] = new wxRadioButton(from->GetStaticBox(), id, text, wxDefaultPosition, wxDefaultSize,
                                         id == kFromStartEnd ? wxRB_GROUP : 0);
        from->Add(m_radios[id], 0, wxALL, 2);
    }
    left->Add(from, 0, wxEXPAND | wxALL, 4);
    top->Add(left, 0, wxEXPAND);

    // Middle: one panel per category, one shown at a time.
    auto* middle = new wxBoxSizer(wxVERTICAL);
    for (const SGroup& g : kGroups) {
        auto* panel = new wxPanel(this, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* group = new wxStaticBoxSizer(wxVERTICAL, panel, g.caption);
        // The error list is 130 high instead of 250 because its panel also holds a second box,
        // with the tree of the other levels.
        m_lists[g.listId] = new CCheckTreeCtrl(group->GetStaticBox(), g.listId, wxDefaultPosition,
                                               g.category == kProtocolErrors ? wxSize(230, 130) : kListSize, kListStyle);
        group->Add(m_lists[g.listId], 1, wxEXPAND | wxALL, 4);
        sizer->Add(group, 1, wxEXPAND | wxALL, 4);
        // Both are kept because showCategory hides this group in the basic view, and a nested
        // sizer can only be hidden through the sizer that contains it.
        if (g.category == kProtocolErrors) {
            m_errorsSizer = sizer;
            m_errorsGroup = group;
        }
        if (g.category == kPacketsEvents) {
            m_fields = new wxPanel(panel, wxID_ANY);
            auto* fieldsGroup = new wxStaticBoxSizer(wxVERTICAL, m_fields, "Packet Fields");
            auto* grid = new wxFlexGridSizer(2, 4, 6);
            // Each row gives the control id, the label, the entry type of the edit and the longest
            // text it accepts, so the end point takes up to four characters and the other two take
            // three.
            const std::tuple<int, const char*, int, int> fields[] = {
                {kAddressEdit, "Device Address :", 3, 2}, {kFrameEdit, "Frame Number :", 3, 3},
                {kEndpointEdit, "End Point :", 5, 4}};
            for (const auto& [id, text, type, length] : fields) {
                m_fieldLabels[id] = new wxStaticText(fieldsGroup->GetStaticBox(), wxID_ANY, text);
                auto* edit = new CNumericEdit(fieldsGroup->GetStaticBox(), id, wxEmptyString, wxDefaultPosition,
                                              wxSize(70, -1));
                edit->m_nEntryType = type;
                edit->SetMaxLength(static_cast<unsigned long>(length));
                // The id is copied into the lambda by an init capture, since the loop's binding is
                // gone by the time the focus leaves. Skipping the event lets the control finish
                // its own focus handling.
                edit->Bind(wxEVT_KILL_FOCUS, [this, id = id](wxFocusEvent& event) {
                    leaveField(id);
                    event.Skip();
                });
                m_fieldEdits[id] = edit;
                grid->Add(m_fieldLabels[id], 0, wxALIGN_CENTER_VERTICAL);
                grid->Add(edit);
            }
            fieldsGroup->Add(grid, 0, wxALL, 4);
            m_fields->SetSizer(fieldsGroup);
            sizer->Add(m_fields, 0, wxEXPAND | wxALL, 4);
        }
        if (g.category == kProtocolErrors) {
            auto* other = new wxStaticBoxSizer(wxVERTICAL, panel, "Search Items (Other Levels)");
            // This tree is held in m_tree and not in m_lists, so filling, redrawing and toggling
            // treat it separately from the flat lists. Unlike them it has buttons, because its
            // items have two levels.
            m_tree = new CCheckTreeCtrl(other->GetStaticBox(), kErrorTree, wxDefaultPosition, wxSize(230, 130),
                                        wxTR_HIDE_ROOT | wxTR_HAS_BUTTONS | wxTR_SINGLE);
            const wxColour text(255, 255, 255);
            const wxColour back(0x0A, 0x32, 0x6D);
            // Both labels are created up front; showCategory shows the one whose id the model's
            // TreeLabel returns and hides the other.
            m_notSaved = new wxStaticText(other->GetStaticBox(), kNotSavedLabel, kNotSavedText);
            m_noItems = new wxStaticText(other->GetStaticBox(), kNoItemsLabel, kNoItemsText);
            for (wxStaticText* label : {m_notSaved, m_noItems}) {
                label->SetForegroundColour(text);
                label->SetBackgroundColour(back);
                other->Add(label, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
            }
            other->Add(m_tree, 1, wxEXPAND | wxALL, 4);
            sizer->Add(other, 1, wxEXPAND | wxALL, 4);
        }
        panel->SetSizer(sizer);
        m_panels[g.category] = panel;
        // The category panels share one sizer. A hidden window takes no space in it, so the panel
        // that showCategory leaves visible gets the whole area.
        middle->Add(panel, 1, wxEXPAND);
    }

    // Look For: the data pattern and the payload length.
    auto* lookPanel = new wxPanel(this, wxID_ANY);
    auto* look = new wxStaticBoxSizer(wxVERTICAL, lookPanel, "Look For");
    wxWindow* lookBox = look->GetStaticBox();
    m_match = new wxChoice(lookBox, kMatchCombo);
    // The position of a text in the choice is passed to the model as the match mode, so the order
    // of kMatchModeTexts is part of the meaning.
    for (const char* text : kMatchModeTexts)
        m_match->Append(text);
    look->Add(m_match, 0, wxEXPAND | wxALL, 4);
    auto* patternGroup = new wxStaticBoxSizer(wxVERTICAL, lookBox, "Data Pattern");
    wxWindow* patternBox = patternGroup->GetStaticBox();
    auto* patternRow = new wxBoxSizer(wxHORIZONTAL);
    patternRow->Add(new wxStaticText(patternBox, 3077, "Data Pattern :"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_pattern = new CXMorvenalEdit(patternBox, kPatternEdit, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
    patternRow->Add(m_pattern, 1, wxEXPAND);
    patternGroup->Add(patternRow, 0, wxEXPAND | wxALL, 4);
    auto* radixRow = new wxBoxSizer(wxHORIZONTAL);
    const std::pair<int, const char*> radixes[] = {{kHex, "Hex"}, {kBinary, "Binary"}, {kAscii, "ASCII"}};
    for (const auto& [id, text] : radixes) {
        m_radios[id] = new wxRadioButton(patternBox, id, text, wxDefaultPosition, wxDefaultSize,
                                         id == kHex ? wxRB_GROUP : 0);
        radixRow->Add(m_radios[id], 0, wxRIGHT, 8);
    }
    patternGroup->Add(radixRow, 0, wxALL, 4);
    look->Add(patternGroup, 0, wxEXPAND | wxALL, 4);
    auto* andOr = new wxBoxSizer(wxHORIZONTAL);
    m_radios[kAnd] = new wxRadioButton(lookBox, kAnd, "And", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_radios[kOr] = new wxRadioButton(lookBox, kOr, "Or");
    andOr->Add(m_radios[kAnd], 0, wxRIGHT, 8);
    andOr->Add(m_radios[kOr]);
    look->Add(andOr, 0, wxALL, 4);
    auto* lengthGroup = new wxStaticBoxSizer(wxHORIZONTAL, lookBox, "Data Length");
    lengthGroup->Add(new wxStaticText(lengthGroup->GetStaticBox(), 3080, "Data Payload Length:"), 0,
                     wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    m_length = new wxTextCtrl(lengthGroup->GetStaticBox(), kLengthEdit, wxEmptyString, wxDefaultPosition,
                              wxSize(60, -1));
    // Limits the typing to four characters, but not to digits: onOk still has to deal with text
    // that is no number.
    m_length->SetMaxLength(4);
    lengthGroup->Add(m_length);
    lengthGroup->Add(new wxStaticText(lengthGroup->GetStaticBox(), 3085, "Byte(s)"), 0,
                     wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
    look->Add(lengthGroup, 0, wxEXPAND | wxALL, 4);
    lookPanel->SetSizer(look);
    m_panels[kDataPattern] = lookPanel;
    middle->Add(lookPanel, 1, wxEXPAND | wxALL, 4);
    top->Add(middle, 1, wxEXPAND);

    // Search Domain.
    m_domain = new wxPanel(this, wxID_ANY);
    auto* domain = new wxStaticBoxSizer(wxVERTICAL, m_domain, "Search Domain");
    const std::pair<int, const char*> boxes[] = {{kPort1, "Port&1"},
                                                 {kPort2, "Port&2"},
                                                 {kHighSpeed, "&High Speed Traffic"},
                                                 {kFullSpeed, "F&ull  Speed Traffic"},
                                                 {kLowSpeed, "&Low  Speed Traffic"}};
    for (const auto& [id, text] : boxes) {
        m_boxes[id] = new wxCheckBox(domain->GetStaticBox(), id, text);
        domain->Add(m_boxes[id], 0, wxALL, 4);
        // A click goes straight to the model without a redraw, as the box already shows its new
        // state. The test covers clicks when no criterion was set and the model was never made.
        m_boxes[id]->Bind(wxEVT_CHECKBOX, [this, id = id](wxCommandEvent& event) {
            if (m_choices)
                m_choices->SetBoxChecked(id, event.IsChecked());
        });
    }
    m_domain->SetSizer(domain);
    top->Add(m_domain, 0, wxEXPAND | wxALL, 4);

    // Buttons.
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    buttons->Add(new wxButton(this, wxID_OK, "&OK"), 0, wxEXPAND | wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "&Cancel"), 0, wxEXPAND | wxALL, 4);
    buttons->Add(new wxButton(this, kResetAll, "&Reset All"), 0, wxEXPAND | wxALL, 4);
    // The Check All and Mnemonics buttons are visible only in the advanced view; showCategory
    // switches them along with the label of the advance button.
    m_checkAll = new wxButton(this, kCheckAll, kCheckAllText);
    buttons->Add(m_checkAll, 0, wxEXPAND | wxALL, 4);
    m_advance = new wxButton(this, kAdvance, kAdvanceText);
    buttons->Add(m_advance, 0, wxEXPAND | wxALL, 4);
    m_mnemonicsButton = new wxButton(this, kMnemonicsButton, "&Mnemonics");
    buttons->Add(m_mnemonicsButton, 0, wxEXPAND | wxALL, 4);
    top->Add(buttons, 0, wxEXPAND | wxALL, 4);
    SetSizer(top);

    // One handler on the dialog serves the check lists and the tree; onToggle tells them apart by
    // the object that sent the event.
    Bind(EVT_CHECK_TREE_TOGGLE, &CSearchDlg::onToggle, this);
    m_lists[kSearchForList]->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { onCategorySelected(); });
    m_lists[kPacketsList]->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent& event) {
        showPacketFields(indexOf(*m_lists[kPacketsList], event.GetItem()));
    });
    // The packet fields follow the mouse as well as the selection, so pointing at an entry is
    // enough to see its fields. Off the items the last fields stay. The event is skipped so that
    // the tree still gets its own mouse handling.
    m_lists[kPacketsList]->Bind(wxEVT_MOTION, [this](wxMouseEvent& event) {
        int flags = 0;
        const wxTreeItemId item = m_lists[kPacketsList]->HitTest(event.GetPosition(), flags);
        if (item.IsOk())
            showPacketFields(indexOf(*m_lists[kPacketsList], item));
        event.Skip();
    });
    m_radios[kForward]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onDirection(true); });
    m_radios[kBackward]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onDirection(false); });
    for (int id : {kFromStartEnd, kFromTrigger, kFromX, kFromY})
        m_radios[id]->Bind(wxEVT_RADIOBUTTON, [this, id](wxCommandEvent&) {
            // Turns the button id into the position the model works with: kFromX is third, so it
            // calls SetSearchFrom(2). The table in OnInitDialog must keep the same order, or a
            // stored start would select another button.
            static constexpr int kFrom[] = {kFromStartEnd, kFromTrigger, kFromX, kFromY};
            for (int i = 0; i < 4; ++i)
                if (kFrom[i] == id && m_choices)
                    m_choices->SetSearchFrom(i);
        });
    m_radios[kHex]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onRadix(RadixHexX); });
    m_radios[kBinary]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onRadix(RadixBinX); });
    m_radios[kAscii]->Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent&) { onRadix(RadixASCII); });
    m_match->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { onMatchMode(); });
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onResetAll(); }, kResetAll);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onCheckAll(); }, kCheckAll);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onAdvance(); }, kAdvance);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onMnemonics(); }, kMnemonicsButton);
    // The event is not skipped, so wxDialog's default closing does not run and onOk can leave the
    // dialog open after a refusal.
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { onOk(); }, wxID_OK);
}

CSearchDlg::~CSearchDlg() = default;

// Only stores the flags; they reach the model when OnInitDialog runs, so a call after the dialog
// has opened has no effect until the next opening. Any nonzero BOOL counts as true.
void CSearchDlg::SetPointerAvailability(BOOL x, BOOL y, BOOL trigger)
{
    m_bPointerX = x != FALSE;
    m_bPointerY = y != FALSE;
    m_bPointerTrigger = trigger != FALSE;
}

// Returns null for an id that is not in the map. The tree of the other levels is not filed there,
// so it cannot be fetched this way.
CCheckTreeCtrl* CSearchDlg::GetList(int id) const
{
    const auto it = m_lists.find(id);
    return it == m_lists.end() ? nullptr : it->second;
}

wxCheckBox* CSearchDlg::GetBox(int id) const
{
    const auto it = m_boxes.find(id);
    return it == m_boxes.end() ? nullptr : it->second;
}

// The same map holds the direction, start, radix and And/Or buttons, so their ids have to differ
// from one another.
wxRadioButton* CSearchDlg::GetRadio(int id) const
{
    const auto it = m_radios.find(id);
    return it == m_radios.end() ? nullptr : it->second;
}

wxPanel* CSearchDlg::GetCategoryPanel(int category) const
{
    const auto it = m_panels.find(category);
    return it == m_panels.end() ? nullptr : it->second;
}

// The model and the controls are set up anew at each opening, before the modal loop can deliver
// any input.
int CSearchDlg::ShowModal()
{
    OnInitDialog();
    return wxDialog::ShowModal();
}

// Without a criterion no model is made: the dialog still opens, the handlers that need the model
// do nothing, and OK ends it as a cancel.
void CSearchDlg::OnInitDialog()
{
    if (!m_pCriterion)
        return;
    STraceFacts facts = ReadTraceFacts(m_pInventory);
    facts.saved = m_bSaved;
    // A search on the board is possible only while an engine is present and the trace has not been
    // saved. onOk tests the same two flags before it programs the board.
    facts.hardwareSearch = m_bEngine && !m_bSaved;
    m_choices = std::make_unique<CSearchChoices>(*m_pCriterion, facts, m_nBoardType, m_dwLevelMask, m_pMnemonics);
    m_choices->SetPointerAvailability(m_bPointerX, m_bPointerY, m_bPointerTrigger, m_bTraceView);
    m_choices->Open();

    const CSearchPattern& c = *m_pCriterion;
    // The pattern is kept as binary digits; it is shown in the radix it was
    // entered in.
    m_pattern->Initialize(RadixBinX, 0, 0, FALSE, BitTextMsbLeft);
    m_pattern->SetWindowTextA(c.m_strPattern.c_str());
    const int radix = c.m_nOption;
    // Options 4 and 5 select binary, 7 and 8 ASCII, and any other value hex. An option of 5, for
    // example, checks the Binary button and leaves the digits as they were set.
    const int radio = radix == 4 || radix == 5 ? kBinary : radix == 7 || radix == 8 ? kAscii : kHex;
    m_radios[radio]->SetValue(true);
    // Binary needs no branch, because the edit was initialized with binary digits just above. The
    // conversion has to come after the text is set, or there would be nothing to convert.
    if (radio == kHex)
        m_pattern->ChangeFormatToHex(0);
    else if (radio == kAscii)
        m_pattern->ChangeFormatToAscii(0);
    m_radios[c.m_nCombination == CSearchPattern::CombineOr ? kOr : kAnd]->SetValue(true);
    m_length->ChangeValue(wxString::Format("%d", c.m_nLength));
    m_match->SetSelection(m_choices->MatchMode());
    m_fieldEdits[kAddressEdit]->ChangeValue(ToWx(c.m_strAddress));
    m_fieldEdits[kFrameEdit]->ChangeValue(ToWx(c.m_strFrame));
    m_fieldEdits[kEndpointEdit]->ChangeValue(ToWx(c.m_strEndpoint));
    m_radios[m_choices->IsForward() ? kForward : kBackward]->SetValue(true);
    m_radios[kFromStartEnd]->SetLabel(m_choices->StartLabel());
    static constexpr int kFrom[] = {kFromStartEnd, kFromTrigger, kFromX, kFromY};
    // The loop index is the model's start position, translated to a button by kFrom.
    for (int i = 0; i < 4; ++i) {
        m_radios[kFrom[i]]->Enable(m_choices->IsSearchFromEnabled(i));
        if (i == m_choices->SearchFrom())
            m_radios[kFrom[i]]->SetValue(true);
    }
    m_advance->Enable(m_choices->IsAdvanceEnabled());

    // Filling the lists can raise selection events, which must not reach the model. The flag is a
    // plain bool and does not nest: showStates and showCategory clear it when they finish, so they
    // are called after this guarded stretch and not inside it.
    m_bFilling = true;
    for (const auto& [id, list] : m_lists)
        fillList(list, m_choices->List(id));
    fillTree();
    m_bFilling = false;
    showStates();
    showCategory();
}

// Rows are inserted in the order of the entries, so the position of a row is the index of its
// entry; showStates and onToggle depend on that. Only the text is set here, and checks and colours
// need a showStates afterwards. Callers hold m_bFilling during the call.
void CSearchDlg::fillList(CCheckTreeCtrl* list, const std::vector<SEntry>& entries)
{
    list->DeleteAllItems();
    const wxTreeItemId root = list->AddRoot(wxString());
    for (const SEntry& e : entries)
        list->InsertItem(ToWx(e.text), root);
}

// Two levels are built below the hidden root, in the model's order, so that a root position and a
// child position together identify an entry in onToggle.
void CSearchDlg::fillTree()
{
    m_tree->DeleteAllItems();
    const wxTreeItemId root = m_tree->AddRoot(wxString());
    for (const STreeRoot& level : m_choices->Tree()) {
        const wxTreeItemId item = m_tree->InsertItem(ToWx(level.text), root);
        for (const SEntry& child : level.children)
            m_tree->InsertItem(ToWx(child.text), item);
        m_tree->Expand(item);
    }
}

// Copies the model's state into the existing rows and controls. Rows and entries are walked side
// by side and matched by position alone, and the walk stops at the shorter of the two. It adds and
// removes no rows, so a changed set of entries needs fillList or fillTree first.
void CSearchDlg::showStates()
{
    m_bFilling = true;
    const wxColour grey = wxSystemSettings::GetColour(wxSYS_COLOUR_GRAYTEXT);
    const wxColour normal = wxSystemSettings::GetColour(wxSYS_COLOUR_LISTBOXTEXT);
    for (const auto& [id, list] : m_lists) {
        const std::vector<SEntry>& entries = m_choices->List(id);
        wxTreeItemIdValue cookie;
        wxTreeItemId item = list->GetFirstChild(list->GetRootItem(), cookie);
        for (const SEntry& e : entries) {
            if (!item.IsOk())
                break;
            list->SetCheck(item, e.state);
            list->SetItemText(item, ToWx(e.text));
            // Grey only marks an entry as disabled to the eye; the row can still be clicked, and
            // the model decides what the click does.
            list->SetItemTextColour(item, e.enabled ? normal : grey);
            item = list->GetNextChild(list->GetRootItem(), cookie);
        }
    }
    wxTreeItemIdValue cookie;
    wxTreeItemId item = m_tree->GetFirstChild(m_tree->GetRootItem(), cookie);
    for (const STreeRoot& level : m_choices->Tree()) {
        if (!item.IsOk())
            break;
        m_tree->SetCheck(item, level.state);
        // The children need a cookie of their own, because the outer cookie is still in use to
        // reach the next level after this loop.
        wxTreeItemIdValue childCookie;
        wxTreeItemId child = m_tree->GetFirstChild(item, childCookie);
        for (const SEntry& e : level.children) {
            if (!child.IsOk())
                break;
            m_tree->SetCheck(child, e.state);
            child = m_tree->GetNextChild(item, childCookie);
        }
        item = m_tree->GetNextChild(m_tree->GetRootItem(), cookie);
    }
    m_tree->Enable(m_choices->IsTreeEnabled());
    for (const auto& [id, box] : m_boxes) {
        box->SetValue(m_choices->IsBoxChecked(id));
        box->Enable(m_choices->IsBoxEnabled(id));
    }
    // One answer governs the pattern edit and its three radix buttons, so they are enabled or
    // greyed together.
    const bool pattern = m_choices->IsPatternEnabled();
    m_pattern->Enable(pattern);
    for (int id : {kHex, kBinary, kAscii})
        m_radios[id]->Enable(pattern);
    m_length->Enable(m_choices->IsLengthEnabled());
    for (int id : {kAnd, kOr})
        m_radios[id]->Enable(m_choices->IsCombinationEnabled());
    // The caption comes from the model, so it has to be fetched again after each change of state.
    m_checkAll->SetLabel(m_choices->CheckAllCaption());
    m_bFilling = false;
}

// Shows the panel of the selected category and whatever the basic or advanced view adds to it.
// Checks and enabling are left to showStates, so a caller that changes both must call both.
void CSearchDlg::showCategory()
{
    const int selected = m_choices->Selected();
    const bool advanced = m_choices->IsAdvanced();
    for (const auto& [category, panel] : m_panels)
        panel->Show(category == selected);
    // The search domain belongs to the list categories and disappears for the data pattern.
    m_domain->Show(selected != kDataPattern);
    // The group is a sizer and not a window, so it is hidden through its parent sizer; that takes
    // the box and the list inside it along.
    m_errorsSizer->Show(m_errorsGroup, advanced, true);
    m_lists[kMnemonicsList]->Show(advanced);
    m_checkAll->Show(advanced);
    m_mnemonicsButton->Show(advanced);
    m_advance->SetLabel(advanced ? kAdvancedText : kAdvanceText);
    const int label = m_choices->TreeLabel();
    m_notSaved->Show(label == kNotSavedLabel);
    m_noItems->Show(label == kNoItemsLabel);
    // -1 is what indexOf returns when nothing is found. Passing it drops the fields of an entry
    // pointed at earlier, until the next selection or mouse move picks one.
    showPacketFields(-1);

    // The chosen category is the selected item of Search For.
    m_bFilling = true;
    CCheckTreeCtrl* list = m_lists[kSearchForList];
    wxTreeItemIdValue cookie;
    wxTreeItemId item = list->GetFirstChild(list->GetRootItem(), cookie);
    for (const SEntry& e : m_choices->SearchFor()) {
        if (!item.IsOk())
            break;
        // Selecting an item raises a selection event that leads to onCategorySelected and from
        // there back to this method. The flag stops that loop, and the comparison avoids selecting
        // an item that is already selected.
        if (e.code == selected && list->GetSelection() != item)
            list->SelectItem(item);
        item = list->GetNextChild(list->GetRootItem(), cookie);
    }
    m_bFilling = false;
    // The visible panels may have changed, so the children are arranged again and the dialog is
    // then resized to fit them.
    Layout();
    Fit();
}

// Address and end point appear together, the frame number independently of them. If the entry has
// neither, the whole box is hidden.
void CSearchDlg::showPacketFields(int entry)
{
    const SPacketFields fields = FieldsOfPacketEntry(entry);
    for (int id : {kAddressEdit, kEndpointEdit}) {
        m_fieldLabels[id]->Show(fields.addressEndpoint);
        m_fieldEdits[id]->Show(fields.addressEndpoint);
    }
    m_fieldLabels[kFrameEdit]->Show(fields.frame);
    m_fieldEdits[kFrameEdit]->Show(fields.frame);
    m_fields->Show(fields.frame || fields.addressEndpoint);
    m_fields->Layout();
    // The parent is laid out too, so that the list above takes or gives up the room when the box
    // disappears or returns.
    if (m_fields->GetParent())
        m_fields->GetParent()->Layout();
}

// Counts the direct children of the root until it meets the wanted one: the third child gives 2. A
// nested item, or an invalid one such as an empty selection, gives -1.
int CSearchDlg::indexOf(CCheckTreeCtrl& list, wxTreeItemId wanted)
{
    wxTreeItemIdValue cookie;
    int n = 0;
    for (wxTreeItemId item = list.GetFirstChild(list.GetRootItem(), cookie); item.IsOk();
         item = list.GetNextChild(list.GetRootItem(), cookie), ++n)
        if (item == wanted)
            return n;
    return -1;
}

void CSearchDlg::onToggle(wxCommandEvent& event)
{
    auto* list = dynamic_cast<CCheckTreeCtrl*>(event.GetEventObject());
    // Toggles are ignored before the model exists and while the dialog sets checks itself.
    if (!m_choices || m_bFilling || !list)
        return;
    const wxTreeItemId hit = list->GetHitItem();
    // Any state other than kChecked is passed on as unchecked.
    const bool checked = list->GetCheck(hit) == kChecked;
    if (list == m_tree) {
        // The parent tells the two levels apart. A level itself is reported with child -1; for an
        // item below it the siblings before it are counted, so the second item of the third level
        // gives SetTreeChecked(2, 1, checked).
        const wxTreeItemId parent = m_tree->GetItemParent(hit);
        if (parent == m_tree->GetRootItem()) {
            m_choices->SetTreeChecked(indexOf(*m_tree, hit), -1, checked);
        } else {
            int child = 0;
            wxTreeItemIdValue cookie;
            for (wxTreeItemId item = m_tree->GetFirstChild(parent, cookie); item.IsOk() && item != hit;
                 item = m_tree->GetNextChild(parent, cookie))
                ++child;
            m_choices->SetTreeChecked(indexOf(*m_tree, parent), child, checked);
        }
        // The redraw takes the states from the model, so a click the model did not follow, or one
        // that changed other rows too, ends up shown correctly.
        showStates();
        return;
    }
    const int index = indexOf(*list, hit);
    if (list->GetId() == kSearchForList) {
        if (index >= 0 && static_cast<size_t>(index) < m_choices->SearchFor().size()) {
            // The row position is only an index into SearchFor; the category is the code stored in
            // that entry.
            m_choices->SetCategoryChecked(m_choices->SearchFor()[static_cast<size_t>(index)].code, checked);
            showStates();
            showCategory();
        }
        return;
    }
    const bool taken = m_choices->SetEntryChecked(list->GetId(), index, checked);
    // The list is redrawn before the message, so the user already sees what the model kept while
    // reading that the check was not taken.
    showStates();
    if (!taken)
        AfxMessageBox(kTruncatedText, MB_OK);
}

void CSearchDlg::onCategorySelected()
{
    if (!m_choices || m_bFilling)
        return;
    CCheckTreeCtrl* list = m_lists[kSearchForList];
    const int index = indexOf(*list, list->GetSelection());
    // Nothing selected gives -1, and a position beyond the entries has no code to select.
    if (index < 0 || static_cast<size_t>(index) >= m_choices->SearchFor().size())
        return;
    m_choices->Select(m_choices->SearchFor()[static_cast<size_t>(index)].code);
    showStates();
    showCategory();
}

void CSearchDlg::onDirection(bool forward)
{
    if (!m_choices)
        return;
    // The direction is set first, because the label of the start button is asked for again
    // afterwards. Its width may change with the text, hence the new layout.
    m_choices->SetForward(forward);
    m_radios[kFromStartEnd]->SetLabel(m_choices->StartLabel());
    Layout();
}

// Only the edit changes its format; the model is not told. onOk later reads the digits and the
// radix from the edit itself.
void CSearchDlg::onRadix(int radix)
{
    switch (radix) {
    case RadixHexX:
        m_pattern->ChangeFormatToHex(0);
        break;
    case RadixBinX:
        m_pattern->ChangeFormatToBin(0);
        break;
    default:
        m_pattern->ChangeFormatToAscii(0);
        break;
    }
}

void CSearchDlg::onMatchMode()
{
    if (!m_choices)
        return;
    // The position in the choice is the mode itself. The redraw follows because the mode can
    // decide which of the pattern, length and And/Or controls are enabled.
    m_choices->SetMatchMode(m_match->GetSelection());
    showStates();
}

void CSearchDlg::onResetAll()
{
    if (!m_choices)
        return;
    m_choices->ResetAll();
    showStates();
    showCategory();
}

void CSearchDlg::onCheckAll()
{
    if (!m_choices)
        return;
    // The redraw brings the new checks as well as the button's caption, which the model supplies.
    m_choices->CheckAll();
    showStates();
}

void CSearchDlg::onAdvance()
{
    if (!m_choices)
        return;
    // Only visibility is updated here, through showCategory; the checks and the enabled states are
    // not redrawn.
    m_choices->ToggleAdvance();
    showCategory();
}

void CSearchDlg::onMnemonics()
{
    // The tests run from left to right, so an opener that was not set ends the method before it is
    // called. Leaving that dialog with anything but OK changes nothing here.
    if (!m_openMnemonics || m_openMnemonics(this) != wxID_OK || !m_choices)
        return;
    // The names may have changed; each entry keeps its check.
    m_choices->RefreshMnemonicNames();
    m_bFilling = true;
    // The refill creates new rows without checks or colours, and showStates puts them back from
    // the model.
    fillList(m_lists[kMnemonicsList], m_choices->List(kMnemonicsList));
    m_bFilling = false;
    showStates();
}

// Any id other than the address and the frame is treated as the end point. The text is written
// back only if normalizing changed it, and ChangeValue does so without raising a text event.
void CSearchDlg::leaveField(int id)
{
    CNumericEdit* edit = m_fieldEdits[id];
    const CString text(FromWx(edit->GetValue()));
    CString normal = id == kAddressEdit ? NormalizeAddress(text)
                     : id == kFrameEdit ? NormalizeFrame(text)
                                        : NormalizeEndpoint(text);
    if (normal != text)
        edit->ChangeValue(ToWx(normal));
}

// Works in stages, and each refusal returns with the dialog still open: the model takes the
// values, the board is programmed if it is needed, and only then is the copy written and the
// dialog closed.
void CSearchDlg::onOk()
{
    if (!m_choices || !m_pCriterion) {
        EndModal(wxID_CANCEL);
        return;
    }
    SPatternInput pattern;
    // The digits are read as binary whatever radix is shown, which is the form OnInitDialog puts
    // into the edit. The radix goes along separately.
    pattern.bits = m_pattern->GetDataFromEngine(RadixBinX);
    pattern.radix = m_pattern->GetRadix();
    long length = 0;
    const wxString lengthText = m_length->GetValue();
    // An empty field means 0. Text that is not wholly a number, such as "12a", becomes -1, which
    // no real length can be, so Take can tell it from a typed length.
    if (!lengthText.IsEmpty() && !lengthText.ToLong(&length))
        length = -1;
    const int combination = m_radios[kOr]->GetValue() ? CSearchPattern::CombineOr : CSearchPattern::CombineAnd;
    // The result is the id of the control whose value was refused, which selects the message
    // below.
    const int refused = m_choices->Take(pattern, static_cast<int>(length), combination,
                                        CString(FromWx(m_fieldEdits[kAddressEdit]->GetValue())),
                                        CString(FromWx(m_fieldEdits[kFrameEdit]->GetValue())),
                                        CString(FromWx(m_fieldEdits[kEndpointEdit]->GetValue())));
    if (refused == kPatternEdit) {
        AfxMessageBox(kEmptyPatternText, MB_OK);
        return;
    }
    if (refused == kLengthEdit) {
        AfxMessageBox(kLengthRangeText, MB_OK);
        // With the focus set and the text selected, the user can type a new length over the
        // refused one.
        m_length->SetFocus();
        m_length->SelectAll();
        return;
    }
    if (m_bEngine && !m_bSaved && m_prepareHardware) {
        // The trace is still on the board: the board is programmed now, and
        // a criterion it cannot take keeps the dialog open.
        const int failed = m_prepareHardware(*m_pCriterion);
        // Zero means success. One code has a message of its own, and any other failure is reported
        // as too many patterns.
        if (failed) {
            AfxMessageBox(failed == kHardwareDataFailed ? kHardwareNotFoundText : kTooManyPatternsText,
                          MB_ICONEXCLAMATION);
            return;
        }
    }
    // The copy is written only after every check has passed, so a refused OK or a cancel leaves it
    // as it was.
    if (m_pCopy)
        *m_pCopy = *m_pCriterion;
    EndModal(wxID_OK);
}
