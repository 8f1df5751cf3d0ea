/*
 * Builds the controls that the save prompt shows below its files and turns what the user picked
 * into export options. DoModal records the running dialog in a pointer shared by the static
 * callbacks; when the registered createControls is called, it finds the dialog there and lets
 * buildControls make the radix buttons and the range part. A change of the file type is stored in
 * the options, and the radix controls enable themselves from that value. On OK the controls are
 * read back into the options before the base class goes on, so the caller finds the result in
 * Options once DoModal has returned.
 */
#include "payloadreport/PayLoadSaveDlg.h"

#include "platform/wx/Text.h"

#include <algorithm>
#include <cstdlib>

#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/valtext.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

IMPLEMENT_DYNAMIC(CPayLoadFileDialog, CXFileDialog)
IMPLEMENT_DYNAMIC(CPayLoadSaveDlg, CPayLoadFileDialog)

// No initial folder (the chooser's default) and the first file type, at
// every prompt: nothing is carried from one prompt to the next.
CPayLoadFileDialog::CPayLoadFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                                       LPCTSTR lpszFilter, wxWindow* pParentWnd, int nTemplateID)
    : CXFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags, lpszFilter, pParentWnd, nTemplateID, "")
{
}

CString CPayLoadFileDialog::GetLowerCasePathName() const
{
    CString path = GetPathName();
    path.MakeLower();
    return path;
}

// --- the range ---------------------------------------------------------------------------

namespace {

constexpr const char* kPayLoadCursorNames[3] = {"T-Cursor", "X-Cursor", "Y-Cursor"};

} // namespace

// Works on its own copy of info, which the fill methods correct where a stored choice is not
// offered, so that m_info agrees with what is shown. The index of a button in m_radios is the
// range kind it stands for; choose and ReadBack rely on that pairing.
CPayLoadRangeDlg::CPayLoadRangeDlg(wxWindow* parent, const CPayLoadRangeInfo& info, bool x, bool y, bool t,
                                   bool selection)
    : wxPanel(parent, idDialog), m_info(info)
{
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Range");
    wxStaticBox* box = group->GetStaticBox();
    box->SetId(idRangeGroup);
    // wxRB_GROUP on the first button alone puts all four into one group, so choosing one clears
    // the others.
    m_radios[0] = new wxRadioButton(box, idAll, "All Samples", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    m_radios[1] = new wxRadioButton(box, idCursors, "From");
    m_radios[2] = new wxRadioButton(box, idNumbers, "From");
    m_radios[3] = new wxRadioButton(box, idSelection, "Selected Samples");
    m_fromCursor = new wxChoice(box, idFromCursor);
    m_toCursor = new wxChoice(box, idToCursor);
    m_fromType = new wxChoice(box, idFromType);
    m_toType = new wxChoice(box, idToType);
    const wxTextValidator digits(wxFILTER_DIGITS);
    m_fromNumber = new wxTextCtrl(box, idFromNumber, wxString::Format("%lu", static_cast<unsigned long>(info.m_dwFromNumber)),
                                  wxDefaultPosition, wxSize(70, -1), wxTE_CENTRE, digits);
    m_toNumber = new wxTextCtrl(box, idToNumber, wxString::Format("%lu", static_cast<unsigned long>(info.m_dwToNumber)),
                                wxDefaultPosition, wxSize(70, -1), wxTE_CENTRE, digits);

    group->Add(m_radios[0], 0, wxALL, 3);
    auto* cursors = new wxBoxSizer(wxHORIZONTAL);
    cursors->Add(m_radios[1], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    cursors->Add(m_fromCursor, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    cursors->Add(new wxStaticText(box, wxID_ANY, "To"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    cursors->Add(m_toCursor, 0, wxALIGN_CENTER_VERTICAL);
    group->Add(cursors, 0, wxALL, 3);
    auto* numbers = new wxBoxSizer(wxHORIZONTAL);
    numbers->Add(m_radios[2], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    numbers->Add(m_fromType, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    numbers->Add(new wxStaticText(box, wxID_ANY, "No"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    numbers->Add(m_fromNumber, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 8);
    numbers->Add(new wxStaticText(box, wxID_ANY, "To"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    numbers->Add(m_toType, 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    numbers->Add(new wxStaticText(box, wxID_ANY, "No"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    numbers->Add(m_toNumber, 0, wxALIGN_CENTER_VERTICAL);
    group->Add(numbers, 0, wxALL, 3);
    group->Add(m_radios[3], 0, wxALL, 3);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(group, 0, wxEXPAND);
    SetSizerAndFit(top);

    fillCursors(m_fromCursor, m_fromCursorData, m_info.m_nFromCursor, x, y, t);
    fillCursors(m_toCursor, m_toCursorData, m_info.m_nToCursor, x, y, t);
    fillTypes(m_fromType, m_fromTypeData, m_info.m_nFromType);
    fillTypes(m_toType, m_toTypeData, m_info.m_nToType);
    // Both type lists are filled from the same offers, so when one is empty the other is too.
    if (m_fromTypeData.empty()) {
        // Nothing numbered to offer.
        for (wxWindow* w : {static_cast<wxWindow*>(m_radios[2]), static_cast<wxWindow*>(m_fromType),
                            static_cast<wxWindow*>(m_toType), static_cast<wxWindow*>(m_fromNumber),
                            static_cast<wxWindow*>(m_toNumber)})
            w->Enable(false);
    }
    m_radios[3]->Enable(selection);
    // An out-of-range kind must not index past the four buttons: 7 becomes 3, -1 becomes 0.
    int kind = std::clamp(m_info.m_nRangeKind, 0, 3);
    // A stored kind whose button is disabled, such as 3 without a selection, falls back to all
    // samples, which is not disabled here. The fallback is stored as well as shown.
    if (!m_radios[kind]->IsEnabled())
        kind = 0;
    m_radios[kind]->SetValue(true);
    m_info.m_nRangeKind = kind;

    // Going into a range's lists or numbers chooses that range.
    for (wxChoice* list : {m_fromCursor, m_toCursor}) {
        // Skip lets the control do its own focus handling after the range has been chosen.
        list->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { choose(CPayLoadRangeInfo::rangeCursors), e.Skip(); });
        list->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { choose(CPayLoadRangeInfo::rangeCursors), e.Skip(); });
    }
    for (wxChoice* list : {m_fromType, m_toType}) {
        list->Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& e) { choose(CPayLoadRangeInfo::rangeNumbers), e.Skip(); });
        list->Bind(wxEVT_CHOICE, [this](wxCommandEvent& e) { choose(CPayLoadRangeInfo::rangeNumbers), e.Skip(); });
    }
    for (wxTextCtrl* field : {m_fromNumber, m_toNumber})
        field->Bind(wxEVT_SET_FOCUS, [this, field](wxFocusEvent& e) {
            choose(CPayLoadRangeInfo::rangeNumbers);
            // Selecting is put off until the focus event has been handled, so that the control's
            // own caret placement does not undo it.
            field->CallAfter([field] { field->SelectAll(); });
            e.Skip();
        });
}

// Lists the offered cursors and keeps in data the cursor code of each entry, since entry positions
// shift when a cursor is left out. With only x and y offered, data is {1, 2}; a stored 0 is not in
// it, so the first entry is selected and stored becomes 1. With nothing offered, stored keeps its
// value.
void CPayLoadRangeDlg::fillCursors(wxChoice* list, std::vector<int>& data, int& stored, bool x, bool y, bool t)
{
    list->Clear();
    data.clear();
    // In code order (0 T, 1 X, 2 Y), which is not the order of the parameters; it must match
    // kPayLoadCursorNames.
    const bool offered[3] = {t, x, y};
    for (int c = 0; c < 3; ++c)
        if (offered[c]) {
            list->Append(kPayLoadCursorNames[c]);
            data.push_back(c);
        }
    const auto found = std::find(data.begin(), data.end(), stored);
    if (found != data.end()) {
        list->SetSelection(static_cast<int>(found - data.begin()));
    } else if (!data.empty()) {
        list->SetSelection(0);
        stored = data.front();
    }
}

// Lists the offered types of B, then those of A, under one common numbering: a B type is its own
// index, an A type its index plus the count of B names. A type is offered only when its offer
// array reaches that far and holds a nonzero value there.
void CPayLoadRangeDlg::fillTypes(wxChoice* list, std::vector<int>& data, int& stored)
{
    list->Clear();
    data.clear();
    const int b = static_cast<int>(m_info.m_typeNamesB.GetSize());
    for (int i = 0; i < b; ++i)
        if (i < m_info.m_typeOfferB.GetSize() && m_info.m_typeOfferB[i]) {
            list->Append(platform::wx::ToWx(m_info.m_typeNamesB[i].str()));
            data.push_back(i);
        }
    for (int i = 0; i < static_cast<int>(m_info.m_typeNamesA.GetSize()); ++i)
        if (i < m_info.m_typeOfferA.GetSize() && m_info.m_typeOfferA[i]) {
            list->Append(platform::wx::ToWx(m_info.m_typeNamesA[i].str()));
            // Counted from all B names, offered or not, so a type's number does not depend on the
            // offers: with 3 B names, A type 1 is stored as 4.
            data.push_back(i + b);
        }
    const auto found = std::find(data.begin(), data.end(), stored);
    if (found != data.end()) {
        list->SetSelection(static_cast<int>(found - data.begin()));
    } else if (!data.empty()) {
        list->SetSelection(0);
        // Only a stored type that is no longer offered is replaced; the caller's m_info field
        // changes through the reference.
        stored = data.front();
    }
}

// Setting one button clears the rest of its group. A disabled range is never chosen, so the kind
// read back is one the user could pick.
void CPayLoadRangeDlg::choose(int kind)
{
    if (m_radios[kind]->IsEnabled())
        m_radios[kind]->SetValue(true);
}

// Turns a list's selected entry back into its code. Without a selection (wxNOT_FOUND is -1), as in
// an empty list, the fallback is returned, which ReadBack uses to keep the stored value.
int CPayLoadRangeDlg::dataOf(const wxChoice* list, const std::vector<int>& data, int fallback)
{
    const int at = list->GetSelection();
    return at >= 0 && at < static_cast<int>(data.size()) ? data[static_cast<size_t>(at)] : fallback;
}

// Reads all fields, not just those of the chosen range, so the values of the other ranges are kept
// too.
const CPayLoadRangeInfo& CPayLoadRangeDlg::ReadBack()
{
    for (int k = 0; k < 4; ++k)
        if (m_radios[k]->GetValue())
            m_info.m_nRangeKind = k;
    m_info.m_nFromCursor = dataOf(m_fromCursor, m_fromCursorData, m_info.m_nFromCursor);
    m_info.m_nToCursor = dataOf(m_toCursor, m_toCursorData, m_info.m_nToCursor);
    m_info.m_nFromType = dataOf(m_fromType, m_fromTypeData, m_info.m_nFromType);
    m_info.m_nToType = dataOf(m_toType, m_toTypeData, m_info.m_nToType);
    // An empty field gives 0; the validator lets only digits be typed, so no sign or other text
    // has to be handled.
    m_info.m_dwFromNumber = static_cast<DWORD>(std::strtoul(m_fromNumber->GetValue().utf8_str(), nullptr, 10));
    m_info.m_dwToNumber = static_cast<DWORD>(std::strtoul(m_toNumber->GetValue().utf8_str(), nullptr, 10));
    return m_info;
}

// --- the save dialog ------------------------------------------------------------------------

namespace {

// The dialog whose DoModal is running, or null. The template callback and the GTK handler receive
// no dialog, so they look it up here.
CPayLoadSaveDlg*& openSaveDialog()
{
    static CPayLoadSaveDlg* open = nullptr;
    return open;
}

#ifdef __WXGTK__
// The chooser's file type changed: the radix is for text files only.
void payLoadSaveFilterChanged(GObject* chooser, GParamSpec*, gpointer)
{
    CPayLoadSaveDlg* dialog = openSaveDialog();
    if (!dialog || !GTK_IS_FILE_CHOOSER(chooser))
        return;
    // Filters are compared by pointer; the position in the chooser's list plus 1 gives the file
    // type, so the first filter is type 1.
    GtkFileFilter* shown = gtk_file_chooser_get_filter(GTK_FILE_CHOOSER(chooser));
    GSList* filters = gtk_file_chooser_list_filters(GTK_FILE_CHOOSER(chooser));
    const int index = shown ? g_slist_index(filters, shown) : -1;
    // Only the list's links belong to the caller; the filters stay with the chooser and must not
    // be released here.
    g_slist_free(filters);
    // The update runs later, outside the GTK notification. It goes through the panel's event queue
    // and looks the dialog up again, because the prompt may have ended by then.
    if (index >= 0 && dialog->GetExtraPanel())
        dialog->GetExtraPanel()->CallAfter([index] {
            if (CPayLoadSaveDlg* d = openSaveDialog(); d && d->GetExtraPanel())
                d->Options().m_nFileType = index + 1, d->GetExtraPanel()->UpdateWindowUI(wxUPDATE_UI_RECURSE);
        });
}
#endif

} // namespace

CPayLoadSaveDlg::CPayLoadSaveDlg(wxWindow* parent)
    : CPayLoadFileDialog(FALSE, nullptr, "New", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_EXPLORER | OFN_ENABLETEMPLATE,
                         kFilter, parent, kTemplateId)
{
    SetTitle(kTitle);
    // Ties the template number passed to the base class to the function that makes the extra
    // controls.
    RegisterTemplate(kTemplateId, &CPayLoadSaveDlg::createControls);
    m_options.m_nFileType = CPayLoadExportOptions::fileText;
}

// Keeps the shared pointer from outliving the dialog it names.
CPayLoadSaveDlg::~CPayLoadSaveDlg()
{
    if (openSaveDialog() == this)
        openSaveDialog() = nullptr;
}

CPayLoadSaveDlg* CPayLoadSaveDlg::Open()
{
    return openSaveDialog();
}

// Must be called before DoModal: the flags are handed to the range part when it is built and are
// not looked at again. The same holds for EnableSelectedSamples.
void CPayLoadSaveDlg::SetCursorAvailability(bool x, bool y, bool t)
{
    m_bCursorX = x;
    m_bCursorY = y;
    m_bCursorT = t;
}

// The pointer has to be set before the base class runs, since createControls depends on it. The
// former value is put back afterwards, so a prompt opened from within another one leaves the outer
// one registered.
INT_PTR CPayLoadSaveDlg::DoModal()
{
    CPayLoadSaveDlg* before = openSaveDialog();
    openSaveDialog() = this;
    const INT_PTR result = CPayLoadFileDialog::DoModal();
    openSaveDialog() = before;
    m_chooser = nullptr;
    return result;
}

// Without a running dialog the chooser still gets a panel, an empty one.
wxWindow* CPayLoadSaveDlg::createControls(wxWindow* parent)
{
    CPayLoadSaveDlg* dialog = openSaveDialog();
    return dialog ? dialog->buildControls(parent) : new wxPanel(parent);
}

wxWindow* CPayLoadSaveDlg::buildControls(wxWindow* parent)
{
    // The windows belong to their parent, not to this object; m_panel and m_range are weak
    // references that turn null when the windows are destroyed.
    m_chooser = parent;
    auto* panel = new wxPanel(parent);
    m_panel = panel;
    auto* hint = new wxStaticText(panel, idHint, kHint);
    hint->SetForegroundColour(*wxBLUE);

    auto* format = new wxStaticBoxSizer(wxVERTICAL, panel, "Text Format");
    format->GetStaticBox()->SetId(idTextFormat);
    auto* radix = new wxStaticBoxSizer(wxVERTICAL, format->GetStaticBox(), "Radix");
    radix->GetStaticBox()->SetId(idRadix);
    wxWindow* radixBox = radix->GetStaticBox();
    auto* hex = new wxRadioButton(radixBox, idHex, "Hex", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    auto* binary = new wxRadioButton(radixBox, idBinary, "Binary");
    auto* ascii = new wxRadioButton(radixBox, idAscii, "ASCII");
    wxRadioButton* radios[3] = {hex, binary, ascii};
    // The position in radios is the stored radix value, and readBack uses the same order. A value
    // outside 0 to 2 is brought to the nearest one.
    radios[std::clamp(m_options.m_nRadix, 0, 2)]->SetValue(true);
    for (wxRadioButton* r : radios)
        radix->Add(r, 0, wxALL, 3);
    format->Add(radix, 0, wxALL, 3);
    // The radix is for text files: the controls follow the file type shown.
    for (wxWindow* w : {static_cast<wxWindow*>(format->GetStaticBox()), radixBox, static_cast<wxWindow*>(hex),
                        static_cast<wxWindow*>(binary), static_cast<wxWindow*>(ascii)})
        w->Bind(wxEVT_UPDATE_UI,
                [this](wxUpdateUIEvent& e) { e.Enable(m_options.m_nFileType != CPayLoadExportOptions::fileBinary); });

    auto* range = new CPayLoadRangeDlg(panel, m_options.m_rangeInfo, m_bCursorX, m_bCursorY, m_bCursorT, m_bSelection);
    m_range = range;

    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(format, 0, wxALL, 4);
    row->Add(range, 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(hint, 0, wxALL, 4);
    top->Add(row, 0);
    panel->SetSizerAndFit(top);

#ifdef __WXGTK__
    // The handler gets no user data; it finds the dialog through openSaveDialog.
    if (GtkWidget* chooser = static_cast<GtkWidget*>(parent->GetHandle()); chooser && GTK_IS_FILE_CHOOSER(chooser))
        g_signal_connect(chooser, "notify::filter", G_CALLBACK(payLoadSaveFilterChanged), nullptr);
#endif
    // The signal tells only of later changes, so the type shown at the start is taken over here.
    typeChanged(static_cast<int>(GetSelectedFilter()));
    return panel;
}

// Any number other than the binary type, 0 included, counts as text.
void CPayLoadSaveDlg::typeChanged(int fileType)
{
    m_options.m_nFileType = fileType == CPayLoadExportOptions::fileBinary ? CPayLoadExportOptions::fileBinary
                                                                          : CPayLoadExportOptions::fileText;
    // Sends the update events at once, down to the child controls, instead of waiting for idle
    // time.
    if (wxWindow* panel = m_panel.get())
        panel->UpdateWindowUI(wxUPDATE_UI_RECURSE);
}

// Needs the live controls: once the panel is gone, the options keep the values they had.
void CPayLoadSaveDlg::readBack()
{
    wxWindow* panel = m_panel.get();
    if (!panel)
        return;
    const int ids[3] = {idHex, idBinary, idAscii};
    for (int i = 0; i < 3; ++i)
        if (auto* r = dynamic_cast<wxRadioButton*>(panel->FindWindow(ids[i])); r && r->GetValue())
            m_options.m_nRadix = i;
    if (CPayLoadRangeDlg* range = m_range.get())
        m_options.m_rangeInfo = range->ReadBack();
}

// The file type is taken from the chooser's filter index, not from the last notification, and the
// controls are read before the base class gets to finish the prompt.
void CPayLoadSaveDlg::OnFileNameOK(wxWindow* dialog)
{
    m_options.m_nFileType = GetFilterIndex() == CPayLoadExportOptions::fileBinary ? CPayLoadExportOptions::fileBinary
                                                                                 : CPayLoadExportOptions::fileText;
    readBack();
    CPayLoadFileDialog::OnFileNameOK(dialog);
}
