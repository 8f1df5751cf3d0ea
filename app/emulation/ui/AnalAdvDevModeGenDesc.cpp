/*
 * Builds the page's controls in code and keeps three document tables, three lists and the edits
 * beside them in step. A click or key in a list is posted to PickRow, which loads the entry into
 * the edits; typing in an edit goes the other way, through onFieldChanged, onTypeBits or
 * onRequestCode, into the document and back into the list's rows. A list's row number is used
 * directly as the index into the matching table, so after an entry is added or deleted the list is
 * filled anew. Values set by the code go through ChangeValue and SetSelection, which send no
 * events, so loading an entry never writes back. Once OnRelease has cleared the document pointer,
 * the handlers return without doing anything.
 */
#include "app/emulation/ui/AnalAdvDevModeGenDesc.h"

#include "app/controls/NumericEdit.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/AnalAdvDevModeTables.h"
#include "app/emulation/DevEmGenDescRules.h"
#include "platform/wx/Text.h"

#include <algorithm>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

using namespace devemgendesc;

namespace {

// Type codes handed to CNumericEdit::Initialize through Edit.
constexpr int kBinary = 4;
constexpr int kHex = 2;

// The first column's images: a green disc for a defined entry, a hollow
// grey ring for one that is not.
wxBitmap GenDescImage(bool defined)
{
    wxBitmap bitmap(16, 16);
    wxMemoryDC dc(bitmap);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    if (defined) {
        dc.SetPen(wxPen(wxColour(0, 128, 0)));
        dc.SetBrush(wxBrush(wxColour(0, 170, 0)));
    } else {
        dc.SetPen(wxPen(wxColour(128, 128, 128), 2));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
    }
    // A radius of 6 around (8, 8) spans 2 to 14, which leaves room inside the 16 pixels for the
    // ring's 2-pixel pen.
    dc.DrawCircle(8, 8, 6);
    // The bitmap must be released from the DC before a mask is made from it or it is copied out.
    dc.SelectObject(wxNullBitmap);
    // White becomes transparent, so the row's own background shows around the disc and through the
    // middle of the ring. The bitmap takes ownership of the mask.
    bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
    return bitmap;
}

// Makes a numeric edit that its parent window owns and deletes. The initial text is set with
// ChangeValue, so no text event is sent for it.
CNumericEdit* Edit(wxWindow* parent, int id, int type, int digits, int width, const char* initial = "")
{
    auto* edit = new CNumericEdit(parent, id, "", wxDefaultPosition, wxSize(width, -1));
    edit->Initialize(type, digits);
    edit->ChangeValue(initial);
    return edit;
}

} // namespace

// --- the lists --------------------------------------------------------------------------------

CDevModeGenDescList::CDevModeGenDescList(wxWindow* parent, int id, CAnalAdvDevModeGenDesc* page, EList list)
    : wxListCtrl(parent, id, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL), m_pPage(page),
      m_list(list)
{
    // The rows' clicks and keys reach the list's inner window.
    wxWindow* rows = GetTargetWindow() ? GetTargetWindow() : static_cast<wxWindow*>(this);
    rows->Bind(wxEVT_LEFT_DOWN, &CDevModeGenDescList::onLeftDown, this);
    rows->Bind(wxEVT_KEY_DOWN, &CDevModeGenDescList::onKeyDown, this);
}

// The list allows a single selection, so the first selected item found is the selected one. The
// result is -1 when no row is selected, and callers test for a negative row before using it as an
// index.
int CDevModeGenDescList::GetSelectedRow() const
{
    return static_cast<int>(GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED));
}

// The click is turned into a position within the full width of the list before the widths are
// compared: with columns 100 and 80 wide and the list scrolled by 90, a click at x = 30 counts as
// 120 and lies in the second column. The namespace qualifier on the call is needed, since the bare
// name would find this method instead.
int CDevModeGenDescList::ColumnAt(const wxPoint& point) const
{
    std::vector<int> widths;
    for (int column = 0; column < GetColumnCount(); ++column)
        widths.push_back(GetColumnWidth(column));
    // The list may be scrolled sideways.
    return devemgendesc::ColumnAt(widths, CalcUnscrolledPosition(point).x);
}

// Works out the row and the column while the mouse event still exists, then defers the pick. A
// click below the last row hits no item and is ignored.
void CDevModeGenDescList::onLeftDown(wxMouseEvent& event)
{
    // Without Skip the list itself would not see the click and would not select the row.
    event.Skip();
    int flags = 0;
    const long row = HitTest(event.GetPosition(), flags);
    if (row < 0)
        return;
    const bool toggle = ColumnAt(event.GetPosition()) == 0;
    // After the list has selected the row itself.
    CallAfter([this, row, toggle] { m_pPage->PickRow(m_list, static_cast<int>(row), toggle); });
}

// Every key picks the selected row again, not just Space, so that moving with the arrow keys loads
// the newly selected entry into the edits. Space additionally flips the defined flag.
void CDevModeGenDescList::onKeyDown(wxKeyEvent& event)
{
    event.Skip();
    const bool space = event.GetKeyCode() == WXK_SPACE;
    // The row is read inside the deferred call because the key may still move the selection after
    // this handler returns. The key code is taken beforehand, as the event is gone by then.
    CallAfter([this, space] {
        const int row = GetSelectedRow();
        if (row >= 0)
            m_pPage->PickRow(m_list, row, space);
    });
}

// --- the page ---------------------------------------------------------------------------------

CAnalAdvDevModeGenDesc::CAnalAdvDevModeGenDesc(wxWindow* parent, CAnalAdvDevModeDoc* doc)
    : CDevEmPage(parent), m_pDoc(doc)
{
    // The images must be added in the order of kImageDefined (0) and kImageUndefined (1), since
    // rows refer to them by these indexes.
    m_images = std::make_unique<wxImageList>(16, 16, true, 2);
    m_images->Add(GenDescImage(true));
    m_images->Add(GenDescImage(false));

    auto* top = new wxBoxSizer(wxHORIZONTAL);
    // Sets up one list and registers it under its EList value, so m_lists and m_columns do not
    // depend on the order in which the lists are created. The column table is copied because
    // fitColumns needs it again whenever texts change.
    auto makeList = [&](wxStaticBoxSizer* group, CDevModeGenDescList* list, const auto& columns, int height) {
        for (const SColumn& column : columns)
            list->AppendColumn(column.heading, wxLIST_FORMAT_LEFT, column.width);
        m_columns[list->GetList()] = {std::begin(columns), std::end(columns)};
        // SetImageList leaves ownership with the page, which lets the three lists share one image
        // list; the destructor has to detach it again.
        list->SetImageList(m_images.get(), wxIMAGE_LIST_SMALL);
        list->SetMinSize(wxSize(-1, height));
        group->Add(list, 1, wxEXPAND | wxALL, 3);
        m_lists[list->GetList()] = list;
    };
    // The buttons get no handlers here. Their click events travel up to the page, which tells them
    // apart by id.
    auto buttons = [&](wxStaticBoxSizer* group, int addId, int deleteId) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        row->Add(new wxButton(group->GetStaticBox(), addId, "Add"), 0, wxRIGHT, 4);
        row->Add(new wxButton(group->GetStaticBox(), deleteId, "Delete"), 0);
        group->Add(row, 0, wxALL, 3);
    };
    // The minimum label width lines the controls up in a column. The optional last window sits
    // right behind the control, so that fixed index bits read on from the typed ones.
    auto labelled = [](wxSizer* sizer, wxWindow* parent, const char* text, wxWindow* control, wxWindow* after = nullptr) {
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        auto* label = new wxStaticText(parent, wxID_ANY, text);
        label->SetMinSize(wxSize(110, -1));
        row->Add(label, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        row->Add(control, 0, wxALIGN_CENTER_VERTICAL);
        if (after)
            row->Add(after, 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 2);
        sizer->Add(row, 0, wxALL, 2);
    };

    // The class requests, on the left.
    auto* requests = new wxStaticBoxSizer(wxVERTICAL, this, "Class Requests");
    wxWindow* rBox = requests->GetStaticBox();
    makeList(requests, new CDevModeClassReqList(rBox, ID_REQUEST_LIST, this), kRequestColumns, 190);
    m_pRequestName = new wxTextCtrl(rBox, ID_REQUEST_NAME, "", wxDefaultPosition, wxSize(150, -1));
    labelled(requests, rBox, "Request Name", m_pRequestName);
    m_pDirection = new wxChoice(rBox, ID_DIRECTION);
    for (const char* entry : kDirectionEntries)
        m_pDirection->Append(entry);
    // Starts with a real choice, so that adding a request before anything is picked does not pass
    // -1 as the direction.
    m_pDirection->SetSelection(0);
    labelled(requests, rBox, "Direction", m_pDirection);
    m_pRecipient = new wxChoice(rBox, ID_RECIPIENT);
    for (const char* entry : kRecipientEntries)
        m_pRecipient->Append(entry);
    m_pRecipient->SetSelection(0);
    labelled(requests, rBox, "Recipient", m_pRecipient);
    m_pRequestCode = Edit(rBox, ID_REQUEST_CODE, kBinary, kRequestCodeBits, 60, "00000");
    // The edit holds the leading digits of the code; the static text beside it shows the trailing
    // ones, which come from the row number and cannot be typed.
    m_pRequestIndexBits = new wxStaticText(rBox, ID_REQUEST_INDEX_BITS, "000");
    labelled(requests, rBox, "Request Code (Bin)", m_pRequestCode, m_pRequestIndexBits);
    m_pRequestData = Edit(rBox, ID_REQUEST_DATA, kHex, 256, 220);
    labelled(requests, rBox, "Request Data (Hex)", m_pRequestData);
    buttons(requests, ID_ADD_REQUEST, ID_DELETE_REQUEST);
    top->Add(requests, 1, wxEXPAND | wxALL, 5);

    // The strings and independent descriptors, on the right.
    auto* right = new wxBoxSizer(wxVERTICAL);
    auto* strings = new wxStaticBoxSizer(wxVERTICAL, this, "String Descriptors");
    wxWindow* sBox = strings->GetStaticBox();
    makeList(strings, new CDevModeStringList(sBox, ID_STRING_LIST, this), kStringColumns, 140);
    m_pStringValue = new wxTextCtrl(sBox, ID_STRING_VALUE, "", wxDefaultPosition, wxSize(220, -1));
    m_pStringValue->SetMaxLength(256);
    labelled(strings, sBox, "String Value", m_pStringValue);
    buttons(strings, ID_ADD_STRING, ID_DELETE_STRING);
    right->Add(strings, 1, wxEXPAND | wxBOTTOM, 5);
    auto* independents = new wxStaticBoxSizer(wxVERTICAL, this, "Independent Descriptors");
    wxWindow* iBox = independents->GetStaticBox();
    makeList(independents, new CDevModeIndDescList(iBox, ID_IND_LIST, this), kIndependentColumns, 100);
    m_pTypeBits = Edit(iBox, ID_TYPE_BITS, kBinary, kTypeBits, 70, "000000");
    m_pTypeIndexBits = new wxStaticText(iBox, ID_TYPE_INDEX_BITS, "00");
    labelled(independents, iBox, "Type (Bin)", m_pTypeBits, m_pTypeIndexBits);
    m_pIndValue = Edit(iBox, ID_IND_VALUE, kHex, 256, 220);
    labelled(independents, iBox, "Value (Hex)", m_pIndValue);
    buttons(independents, ID_ADD_IND, ID_DELETE_IND);
    right->Add(independents, 1, wxEXPAND);
    top->Add(right, 1, wxEXPAND | wxALL, 5);
    SetSizer(top);

    using L = CDevModeGenDescList;
    const std::pair<int, L::EList> adds[] = {{ID_ADD_STRING, L::kStrings}, {ID_ADD_IND, L::kIndependents},
                                             {ID_ADD_REQUEST, L::kRequests}};
    // The list value is captured through an initializer because a structured binding cannot be
    // captured directly before C++20.
    for (const auto& [id, list] : adds)
        Bind(wxEVT_BUTTON, [this, list = list](wxCommandEvent&) { add(list); }, id);
    const std::pair<int, L::EList> deletes[] = {{ID_DELETE_STRING, L::kStrings}, {ID_DELETE_IND, L::kIndependents},
                                                {ID_DELETE_REQUEST, L::kRequests}};
    for (const auto& [id, list] : deletes)
        Bind(wxEVT_BUTTON, [this, list = list](wxCommandEvent&) { remove(list); }, id);
    // These two edits have handlers of their own because their bits are applied to the document as
    // a whole, whereas the fields below change just the selected entry.
    m_pTypeBits->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onTypeBits(); });
    m_pRequestCode->Bind(wxEVT_TEXT, [this](wxCommandEvent&) { onRequestCode(); });
    // One handler serves these edits and the choices, and uses the control's id to find the field.
    // The casts give the initializer list a single element type.
    for (wxTextCtrl* edit : {static_cast<wxTextCtrl*>(m_pStringValue), static_cast<wxTextCtrl*>(m_pIndValue),
                             m_pRequestName, static_cast<wxTextCtrl*>(m_pRequestData)})
        edit->Bind(wxEVT_TEXT, [this](wxCommandEvent& e) { onFieldChanged(e.GetId()); });
    for (wxChoice* choice : {m_pDirection, m_pRecipient})
        choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { onFieldChanged(e.GetId()); });

    // Filling the lists leaves the document as it was.
    FillLists();
}

// The lists are child windows and are destroyed by the base class, after m_images has already been
// freed. Detaching the image list first keeps them from holding a dangling pointer in between.
CAnalAdvDevModeGenDesc::~CAnalAdvDevModeGenDesc()
{
    for (CDevModeGenDescList* list : m_lists)
        list->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

void CAnalAdvDevModeGenDesc::OnSetActive()
{
    // The document's tables may have been replaced (a default device, an
    // import).
    FillLists();
}

// Refilling drops the selection, and the first row then receives the focus but not the selection.
// Typing in a field therefore changes no entry until a row is picked again.
void CAnalAdvDevModeGenDesc::OnApply()
{
    FillLists();
    for (CDevModeGenDescList* list : m_lists)
        if (list->GetItemCount() > 0)
            list->SetItemState(0, wxLIST_STATE_FOCUSED, wxLIST_STATE_FOCUSED);
}

// Lets the page outlive its document. The pointer is cleared first, so anything triggered while
// the lists are emptied already finds no document, and updateButtons then disables the Add
// buttons.
void CAnalAdvDevModeGenDesc::OnRelease()
{
    m_pDoc = nullptr;
    for (CDevModeGenDescList* list : m_lists)
        list->DeleteAllItems();
    updateButtons();
}

void CAnalAdvDevModeGenDesc::markModified()
{
    if (m_pDoc)
        m_pDoc->SetModifiedFlag(TRUE);
}

// Overwrites an existing row or appends one when the row equals the item count. Column 0 holds
// just the icon, so texts are shifted by one: texts[0] goes to column 1 and texts[3] to column 4.
// Code that writes single cells must keep to the same shift.
void CAnalAdvDevModeGenDesc::setRow(CDevModeGenDescList* list, long row, bool defined,
                                    const std::vector<CString>& texts)
{
    if (row >= list->GetItemCount())
        list->InsertItem(row, "", defined ? kImageDefined : kImageUndefined);
    else
        list->SetItemImage(row, defined ? kImageDefined : kImageUndefined);
    for (size_t column = 0; column < texts.size(); ++column)
        list->SetItem(row, static_cast<int>(column + 1), platform::wx::ToWx(texts[column]));
}

// Lets ColumnWidth choose each width from the column's definition, the texts now in the list, the
// icon width and a measuring function. It reads the texts back from the list, so rows have to be
// written before it is called.
void CAnalAdvDevModeGenDesc::fitColumns(CDevModeGenDescList::EList which)
{
    CDevModeGenDescList* list = m_lists[which];
    const std::vector<SColumn>& columns = m_columns[which];
    int imageWidth = 0, imageHeight = 0;
    if (m_images && m_images->GetImageCount() > 0)
        m_images->GetSize(0, imageWidth, imageHeight);
    const auto measure = [list](const CString& text) { return list->GetTextExtent(platform::wx::ToWx(text)).x; };
    for (size_t column = 0; column < columns.size() && static_cast<int>(column) < list->GetColumnCount(); ++column) {
        std::vector<CString> texts;
        for (long row = 0; row < list->GetItemCount(); ++row)
            texts.push_back(CString(platform::wx::FromWx(list->GetItemText(row, static_cast<int>(column)))));
        const int width = ColumnWidth(columns[column], texts, imageWidth, measure);
        // This runs on each keystroke in a field, so columns whose width has not changed are left
        // alone.
        if (list->GetColumnWidth(static_cast<int>(column)) != width)
            list->SetColumnWidth(static_cast<int>(column), width);
    }
}

// Rebuilds one list from its table, showing entries up to the table's maximum. The selection is
// lost and the edits keep their contents, so callers must not rely on a selected row afterwards.
// Without a document the list stays empty.
void CAnalAdvDevModeGenDesc::fillList(CDevModeGenDescList::EList which)
{
    CDevModeGenDescList* list = m_lists[which];
    list->DeleteAllItems();
    if (!m_pDoc)
        return;
    long row = 0;
    switch (which) {
    case CDevModeGenDescList::kStrings:
        for (size_t i = 0; i < m_pDoc->GetStrings().size() && i < static_cast<size_t>(kMaxStrings); ++i)
            if (const auto& entry = m_pDoc->GetStrings()[i])
                setRow(list, row++, entry->m_bDefined != 0, StringRow(*entry));
        break;
    case CDevModeGenDescList::kIndependents:
        for (size_t i = 0; i < m_pDoc->GetIndependents().size() && i < static_cast<size_t>(kMaxIndependents); ++i)
            if (const auto& entry = m_pDoc->GetIndependents()[i])
                setRow(list, row++, entry->m_bDefined != 0, IndependentRow(*entry));
        break;
    case CDevModeGenDescList::kRequests:
        for (size_t i = 0; i < m_pDoc->GetRequests().size() && i < static_cast<size_t>(kMaxRequests); ++i)
            if (const auto& entry = m_pDoc->GetRequests()[i])
                setRow(list, row++, entry->m_bDefined != 0, RequestRow(*entry));
        break;
    }
    fitColumns(which);
}

void CAnalAdvDevModeGenDesc::FillLists()
{
    for (auto which : {CDevModeGenDescList::kIndependents, CDevModeGenDescList::kStrings, CDevModeGenDescList::kRequests})
        fillList(which);
    updateButtons();
}

// An Add button is enabled while there is a document and its table is below the maximum, so this
// must run after each change to a table's size. The buttons are looked up by id and used at once,
// which means they must exist before the first FillLists.
void CAnalAdvDevModeGenDesc::updateButtons()
{
    const bool has = m_pDoc != nullptr;
    FindWindow(ID_ADD_STRING)->Enable(has && m_pDoc->GetStrings().size() < static_cast<size_t>(kMaxStrings));
    FindWindow(ID_ADD_IND)->Enable(has && m_pDoc->GetIndependents().size() < static_cast<size_t>(kMaxIndependents));
    FindWindow(ID_ADD_REQUEST)->Enable(has && m_pDoc->GetRequests().size() < static_cast<size_t>(kMaxRequests));
}

// ChangeValue matters here: SetValue would send text events, and onTypeBits and onRequestCode
// would then apply the zeros to the document. The Direction and Recipient choices and the lists'
// selections are not touched.
void CAnalAdvDevModeGenDesc::ClearEdits()
{
    m_pTypeBits->ChangeValue("000000");
    m_pTypeIndexBits->SetLabel("00");
    m_pRequestCode->ChangeValue("00000");
    m_pRequestIndexBits->SetLabel("000");
    for (wxTextCtrl* edit : {static_cast<wxTextCtrl*>(m_pIndValue), m_pStringValue, m_pRequestName,
                             static_cast<wxTextCtrl*>(m_pRequestData)})
        edit->ChangeValue("");
}

// Loads an entry into the edits and, on request, flips its defined flag. The call arrives
// deferred, so the document may have been released or the row deleted since the click; both are
// checked again. Loading alone does not mark the document modified.
void CAnalAdvDevModeGenDesc::PickRow(CDevModeGenDescList::EList which, int row, bool toggle)
{
    CDevModeGenDescList* list = m_lists[which];
    if (!m_pDoc || row < 0 || row >= list->GetItemCount())
        return;
    const size_t index = static_cast<size_t>(row);
    DWORD* defined = nullptr;
    switch (which) {
    case CDevModeGenDescList::kIndependents: {
        auto& entry = *m_pDoc->GetIndependents()[index];
        m_pIndValue->ChangeValue(platform::wx::ToWx(entry.m_strValue));
        // The type is written as eight binary digits and the leading ones go into the edit. With
        // six of them, a type of 0x45 is 01000101 and the edit shows 010001.
        m_pTypeBits->ChangeValue(platform::wx::ToWx(BinaryText(entry.m_nType, 8).Left(kTypeBits)));
        // The trailing bits shown are the row number, not bits of the stored type: with two
        // digits, row 1 shows 01.
        m_pTypeIndexBits->SetLabel(platform::wx::ToWx(BinaryText(static_cast<unsigned>(row), kTypeIndexBits)));
        defined = &entry.m_bDefined;
        break;
    }
    case CDevModeGenDescList::kStrings: {
        auto& entry = *m_pDoc->GetStrings()[index];
        m_pStringValue->ChangeValue(platform::wx::ToWx(entry.m_strText));
        defined = &entry.m_bDefined;
        break;
    }
    case CDevModeGenDescList::kRequests: {
        auto& entry = *m_pDoc->GetRequests()[index];
        // The choices and the code are taken from the row's display texts, where 1 is the
        // direction, 2 the recipient and 3 the request code. A change to the order in RequestRow
        // has to be followed here and in onRequestCode.
        const std::vector<CString> texts = RequestRow(entry);
        m_pRequestName->ChangeValue(platform::wx::ToWx(entry.m_strName));
        m_pRequestData->ChangeValue(platform::wx::ToWx(entry.m_strData));
        m_pRequestCode->ChangeValue(platform::wx::ToWx(texts[3].Left(kRequestCodeBits)));
        m_pRequestIndexBits->SetLabel(platform::wx::ToWx(BinaryText(static_cast<unsigned>(row), kRequestIndexBits)));
        m_pRecipient->SetSelection(RecipientEntryOf(texts[2]));
        m_pDirection->SetSelection(DirectionEntryOf(texts[1]));
        defined = &entry.m_bDefined;
        break;
    }
    }
    // The flag is a DWORD: any nonzero value becomes 0, and 0 becomes 1. The pointer leads into
    // the document's entry, so this changes the document directly and only the icon is left to
    // update.
    if (toggle && defined) {
        *defined = *defined ? 0 : 1;
        list->SetItemImage(row, *defined ? kImageDefined : kImageUndefined);
        markModified();
    }
}

// Applies the typed bits to the document, then rewrites the type cell of all rows, since the bits
// are not tied to the selected entry. Column 1 takes the first text because of the icon column.
// The document is marked modified even when the list is empty.
void CAnalAdvDevModeGenDesc::onTypeBits()
{
    if (!m_pDoc)
        return;
    ApplyTypeBits(*m_pDoc, platform::wx::FromWx(m_pTypeBits->GetValue()));
    CDevModeGenDescList* list = m_lists[CDevModeGenDescList::kIndependents];
    for (long row = 0; row < list->GetItemCount(); ++row)
        list->SetItem(row, 1, platform::wx::ToWx(IndependentRow(*m_pDoc->GetIndependents()[static_cast<size_t>(row)])[0]));
    markModified();
}

// Works like onTypeBits for the class requests: the code is text 3 of a row and so belongs in
// column 4.
void CAnalAdvDevModeGenDesc::onRequestCode()
{
    if (!m_pDoc)
        return;
    ApplyRequestCodeBits(*m_pDoc, platform::wx::FromWx(m_pRequestCode->GetValue()));
    CDevModeGenDescList* list = m_lists[CDevModeGenDescList::kRequests];
    for (long row = 0; row < list->GetItemCount(); ++row)
        list->SetItem(row, 4, platform::wx::ToWx(RequestRow(*m_pDoc->GetRequests()[static_cast<size_t>(row)])[3]));
    markModified();
}

// Writes one field into the selected entry and refreshes its row. With no row selected it returns
// before marking the document modified, and the edits then simply hold input for the next Add.
void CAnalAdvDevModeGenDesc::onFieldChanged(int id)
{
    if (!m_pDoc)
        return;
    auto selected = [this](CDevModeGenDescList::EList which) { return m_lists[which]->GetSelectedRow(); };
    switch (id) {
    case ID_STRING_VALUE: {
        const int row = selected(CDevModeGenDescList::kStrings);
        if (row < 0)
            return;
        auto& entry = *m_pDoc->GetStrings()[static_cast<size_t>(row)];
        entry.m_strText = platform::wx::FromWx(m_pStringValue->GetValue());
        // Rewriting the row in place, rather than refilling the list, keeps it selected so that
        // the next keystroke still finds its entry.
        setRow(m_lists[CDevModeGenDescList::kStrings], row, entry.m_bDefined != 0, StringRow(entry));
        fitColumns(CDevModeGenDescList::kStrings);
        break;
    }
    case ID_IND_VALUE: {
        const int row = selected(CDevModeGenDescList::kIndependents);
        if (row < 0)
            return;
        auto& entry = *m_pDoc->GetIndependents()[static_cast<size_t>(row)];
        entry.m_strValue = platform::wx::FromWx(m_pIndValue->GetValue());
        setRow(m_lists[CDevModeGenDescList::kIndependents], row, entry.m_bDefined != 0, IndependentRow(entry));
        fitColumns(CDevModeGenDescList::kIndependents);
        break;
    }
    // The remaining ids are the fields of a class request. A choice with nothing selected returns
    // -1, which would turn into 255 as a BYTE; both choices store 0 in that case.
    default: {
        const int row = selected(CDevModeGenDescList::kRequests);
        if (row < 0)
            return;
        auto& entry = *m_pDoc->GetRequests()[static_cast<size_t>(row)];
        if (id == ID_REQUEST_NAME)
            entry.m_strName = platform::wx::FromWx(m_pRequestName->GetValue());
        else if (id == ID_REQUEST_DATA)
            entry.m_strData = platform::wx::FromWx(m_pRequestData->GetValue());
        else if (id == ID_DIRECTION)
            entry.m_nDirection = static_cast<BYTE>(m_pDirection->GetSelection() == 1 ? 1 : 0);
        else if (id == ID_RECIPIENT)
            entry.m_nRecipient = static_cast<BYTE>(std::max(0, m_pRecipient->GetSelection()));
        setRow(m_lists[CDevModeGenDescList::kRequests], row, entry.m_bDefined != 0, RequestRow(entry));
        fitColumns(CDevModeGenDescList::kRequests);
        break;
    }
    }
    markModified();
}

// A new string starts with a preset text, while independent descriptors and requests are made from
// what the edits hold at the moment. If nothing was added, the list, the buttons and the modified
// flag stay as they were.
void CAnalAdvDevModeGenDesc::add(CDevModeGenDescList::EList which)
{
    if (!m_pDoc)
        return;
    bool added = false;
    switch (which) {
    case CDevModeGenDescList::kStrings:
        added = AddString(*m_pDoc);
        // Shows the preset text in the edit as well, without a text event that would write it into
        // a string still selected in the list.
        if (added)
            m_pStringValue->ChangeValue(kNewStringText);
        break;
    case CDevModeGenDescList::kIndependents:
        added = AddIndependent(*m_pDoc, platform::wx::FromWx(m_pIndValue->GetValue()),
                               platform::wx::FromWx(m_pTypeBits->GetValue()));
        break;
    case CDevModeGenDescList::kRequests:
        added = AddRequest(*m_pDoc, platform::wx::FromWx(m_pRequestName->GetValue()),
                           platform::wx::FromWx(m_pRequestData->GetValue()),
                           platform::wx::FromWx(m_pRequestCode->GetValue()), m_pDirection->GetSelection(),
                           m_pRecipient->GetSelection());
        break;
    }
    if (!added)
        return;
    fillList(which);
    updateButtons();
    markModified();
}

// Deletes the selected entry, or does nothing if no row is selected. Later entries move up by one,
// so with row 1 deleted the former row 2 becomes row 1 and its index bits change with it; the list
// is therefore filled again.
void CAnalAdvDevModeGenDesc::remove(CDevModeGenDescList::EList which)
{
    if (!m_pDoc)
        return;
    const int row = m_lists[which]->GetSelectedRow();
    if (row < 0)
        return;
    // The lambda is generic because the three tables hold different entry types. It takes the
    // table by reference, so the document's own table shrinks.
    auto erase = [row](auto& entries) {
        if (static_cast<size_t>(row) < entries.size())
            entries.erase(entries.begin() + row);
    };
    switch (which) {
    case CDevModeGenDescList::kStrings: erase(m_pDoc->GetStrings()); break;
    case CDevModeGenDescList::kIndependents: erase(m_pDoc->GetIndependents()); break;
    case CDevModeGenDescList::kRequests: erase(m_pDoc->GetRequests()); break;
    }
    fillList(which);
    // An Add button that was disabled at the maximum becomes available again here.
    updateButtons();
    markModified();
}
