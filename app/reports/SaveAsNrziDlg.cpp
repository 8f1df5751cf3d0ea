#include "app/reports/SaveAsNrziDlg.h"

#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <algorithm>
#include <climits>

namespace {

CSaveAsNrziDialog* g_nrziCreating = nullptr;
wxWeakRef<wxWindow> g_nrziOpenControls;

// The controls below the chooser: they edit the dialog's options and follow
// the chooser's file type.
class CNrziControlsPanel : public wxPanel
{
public:
    CNrziControlsPanel(wxWindow* parent, CSaveAsNrziDialog* dialog) : wxPanel(parent), m_pDialog(dialog)
    {
        if (m_pDialog)
            m_options.CopyFrom(m_pDialog->m_options);
        m_range = nrzidialog::RangeControls(m_pDialog ? m_pDialog->m_offer : nrzidialog::SRangeOffer{});
        nrzidialog::PrepareOptions(m_options, m_range);
        build();
        // The chooser tells its extra controls of no change of file type:
        // look every tenth of a second.
        m_typeWatch.SetOwner(this);
        Bind(wxEVT_TIMER, &CNrziControlsPanel::onTypeWatch, this);
        m_typeWatch.Start(100);
    }

    // The options as the controls hold them.
    const CNrziExportOptions& Options()
    {
        store();
        return m_options;
    }
    int FileType() const
    {
        // The GTK chooser answers with the file type shown now.
        auto* chooser = dynamic_cast<wxFileDialog*>(GetParent());
        const int index = chooser ? chooser->GetFilterIndex() : wxNOT_FOUND;
        return index == 1 ? nrzidialog::kBinaryType : nrzidialog::kTextType;
    }

private:
    template <typename T>
    T* find(int id) const
    {
        return dynamic_cast<T*>(FindWindow(id));
    }
    wxChoice* list(int id, const std::vector<nrzidialog::SListEntry>& entries, int data)
    {
        auto* choice = new wxChoice(this, id);
        int selected = wxNOT_FOUND;
        for (const auto& e : entries) {
            const int at = choice->Append(wxString(e.text.c_str()));
            if (e.data == data)
                selected = at;
        }
        if (selected == wxNOT_FOUND && !entries.empty())
            selected = 0;
        if (selected != wxNOT_FOUND)
            choice->SetSelection(selected);
        return choice;
    }

    void build()
    {
        using namespace nrzidialog;
        auto* top = new wxBoxSizer(wxVERTICAL);
        auto* hint = new wxStaticText(this, CSaveAsNrziDialog::IDC_HINT, kFormatHint);
        hint->SetForegroundColour(*wxBLUE);
        top->Add(hint, 0, wxALL, 4);

        auto* format = new wxBoxSizer(wxHORIZONTAL);
        auto* boxes = new wxBoxSizer(wxVERTICAL);
        auto box = [&](int id, const char* label, bool value) {
            auto* c = new wxCheckBox(this, id, label);
            c->SetValue(value);
            boxes->Add(c, 0, wxBOTTOM, 2);
            return c;
        };
        box(CSaveAsNrziDialog::IDC_NRZI, "NRZI", m_options.m_nNrzi != 0);
        box(CSaveAsNrziDialog::IDC_IGNORE_STUFFING, "Ignore Bit Stuffing", m_options.m_nIgnoreBitStuffing != 0);
        box(CSaveAsNrziDialog::IDC_IGNORE_IDLE, "Ignore Idle Time", m_options.m_nIdleTime != 0);
        box(CSaveAsNrziDialog::IDC_CAPTION, "Caption", m_options.m_nCaption != 0);
        format->Add(boxes, 0, wxALL, 4);

        auto* textBox = new wxStaticBoxSizer(new wxStaticBox(this, CSaveAsNrziDialog::IDC_TEXT_FORMAT, "Text Format"),
                                             wxVERTICAL);
        const int base = m_options.m_nTextBase == 0 || m_options.m_nTextBase == 1 ? m_options.m_nTextBase : 2;
        const int baseIds[3] = {CSaveAsNrziDialog::IDC_PACKET_BASE, CSaveAsNrziDialog::IDC_TRANSACTION_BASE,
                                CSaveAsNrziDialog::IDC_NO_BASE};
        const char* baseNames[3] = {"Packet base", "Transaction base", "None"};
        for (int i = 0; i < 3; ++i) {
            auto* r = new wxRadioButton(textBox->GetStaticBox()->GetParent(), baseIds[i], baseNames[i],
                                        wxDefaultPosition, wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
            r->SetValue(i == base);
            textBox->Add(r);
        }
        format->Add(textBox, 0, wxALL, 4);

        auto* radixBox =
            new wxStaticBoxSizer(new wxStaticBox(this, CSaveAsNrziDialog::IDC_RADIX, "Radix"), wxVERTICAL);
        auto* binary = new wxRadioButton(this, CSaveAsNrziDialog::IDC_BINARY, "Binary", wxDefaultPosition,
                                         wxDefaultSize, wxRB_GROUP);
        auto* hex = new wxRadioButton(this, CSaveAsNrziDialog::IDC_HEX, "Hex");
        (m_options.m_nRadix == 1 ? hex : binary)->SetValue(true);
        radixBox->Add(binary);
        radixBox->Add(hex);
        format->Add(radixBox, 0, wxALL, 4);
        top->Add(format);

        auto* grid = new wxFlexGridSizer(5, wxSize(6, 4));
        auto* all = new wxRadioButton(this, CSaveAsNrziDialog::IDC_ALL, "All Samples", wxDefaultPosition,
                                      wxDefaultSize, wxRB_GROUP);
        grid->Add(all, 0, wxALIGN_CENTER_VERTICAL);
        for (int i = 0; i < 4; ++i)
            grid->AddSpacer(0);
        auto* cursors = new wxRadioButton(this, CSaveAsNrziDialog::IDC_CURSORS, "From");
        grid->Add(cursors, 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(list(CSaveAsNrziDialog::IDC_FROM_CURSOR, m_range.cursors, m_options.m_nFirstStartCursor & 0xFF));
        grid->Add(new wxStaticText(this, wxID_ANY, "To"), 0, wxALIGN_CENTER_VERTICAL);
        grid->Add(list(CSaveAsNrziDialog::IDC_TO_CURSOR, m_range.cursors, m_options.m_nFirstEndCursor & 0xFF));
        grid->AddSpacer(0);
        auto* numbers = new wxRadioButton(this, CSaveAsNrziDialog::IDC_NUMBERS, "From");
        grid->Add(numbers, 0, wxALIGN_CENTER_VERTICAL);
        auto* fromBox = new wxBoxSizer(wxHORIZONTAL);
        fromBox->Add(list(CSaveAsNrziDialog::IDC_FROM_LEVEL, m_range.levels, m_options.m_nSecondStartKind));
        fromBox->Add(new wxStaticText(this, wxID_ANY, "No"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
        fromBox->Add(new wxSpinCtrl(this, CSaveAsNrziDialog::IDC_FROM_NUMBER, "", wxDefaultPosition, wxDefaultSize,
                                    wxSP_ARROW_KEYS, 0, INT_MAX, m_options.m_nStartNumber),
                     0, wxLEFT, 4);
        grid->Add(fromBox);
        grid->Add(new wxStaticText(this, wxID_ANY, "To"), 0, wxALIGN_CENTER_VERTICAL);
        auto* toBox = new wxBoxSizer(wxHORIZONTAL);
        toBox->Add(list(CSaveAsNrziDialog::IDC_TO_LEVEL, m_range.levels, m_options.m_nSecondEndKind));
        toBox->Add(new wxStaticText(this, wxID_ANY, "No"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT, 4);
        toBox->Add(new wxSpinCtrl(this, CSaveAsNrziDialog::IDC_TO_NUMBER, "", wxDefaultPosition, wxDefaultSize,
                                  wxSP_ARROW_KEYS, 0, INT_MAX, m_options.m_nEndNumber),
                   0, wxLEFT, 4);
        grid->Add(toBox);
        grid->AddSpacer(0);
        auto* selected = new wxRadioButton(this, CSaveAsNrziDialog::IDC_SELECTED, "Selected Samples");
        grid->Add(selected, 0, wxALIGN_CENTER_VERTICAL);
        top->Add(grid, 0, wxALL, 6);

        for (int id : {CSaveAsNrziDialog::IDC_CURSORS, CSaveAsNrziDialog::IDC_FROM_CURSOR,
                       CSaveAsNrziDialog::IDC_TO_CURSOR})
            FindWindow(id)->Enable(m_range.cursorRange);
        for (int id : {CSaveAsNrziDialog::IDC_NUMBERS, CSaveAsNrziDialog::IDC_FROM_LEVEL,
                       CSaveAsNrziDialog::IDC_TO_LEVEL, CSaveAsNrziDialog::IDC_FROM_NUMBER,
                       CSaveAsNrziDialog::IDC_TO_NUMBER})
            FindWindow(id)->Enable(m_range.numberRange);
        selected->Enable(m_range.selected);
        wxRadioButton* const kinds[] = {all, cursors, numbers, selected};
        kinds[std::clamp(m_options.m_nRange, 0, 3)]->SetValue(true);

        SetSizerAndFit(top);

        Bind(wxEVT_CHECKBOX, [this](wxCommandEvent& e) {
            e.Skip();
            store();
            apply();
        });
        Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& e) {
            e.Skip();
            const bool warn = e.GetId() == CSaveAsNrziDialog::IDC_SELECTED && m_pDialog &&
                              nrzidialog::WarnsOfExtraSamples(m_pDialog->m_offer.levelMask);
            store();
            apply();
            if (warn)
                platform::ShowMessageBox(nrzidialog::kExtraSamplesWarning, nullptr, MB_OK | MB_ICONINFORMATION);
        });
        apply();
    }

    // Stores every control's value in the options.
    void store()
    {
        auto checked = [this](int id) {
            auto* c = find<wxCheckBox>(id);
            return c && c->GetValue() ? 1 : 0;
        };
        auto radio = [this](int id) {
            auto* r = find<wxRadioButton>(id);
            return r && r->GetValue();
        };
        auto data = [this](int id, const std::vector<nrzidialog::SListEntry>& entries, int fallback) {
            auto* c = find<wxChoice>(id);
            const int at = c ? c->GetSelection() : wxNOT_FOUND;
            return at >= 0 && at < static_cast<int>(entries.size()) ? entries[static_cast<size_t>(at)].data
                                                                    : fallback;
        };
        auto number = [this](int id, int fallback) {
            auto* s = find<wxSpinCtrl>(id);
            return s ? s->GetValue() : fallback;
        };
        CNrziExportOptions& o = m_options;
        o.m_nNrzi = checked(CSaveAsNrziDialog::IDC_NRZI);
        o.m_nIgnoreBitStuffing = checked(CSaveAsNrziDialog::IDC_IGNORE_STUFFING);
        o.m_nIdleTime = checked(CSaveAsNrziDialog::IDC_IGNORE_IDLE);
        o.m_nCaption = checked(CSaveAsNrziDialog::IDC_CAPTION);
        o.m_nTextBase = radio(CSaveAsNrziDialog::IDC_PACKET_BASE)        ? 0
                        : radio(CSaveAsNrziDialog::IDC_TRANSACTION_BASE) ? 1
                                                                         : 2;
        o.m_nRadix = radio(CSaveAsNrziDialog::IDC_HEX) ? 1 : 0;
        o.m_nRange = radio(CSaveAsNrziDialog::IDC_CURSORS)    ? 1
                     : radio(CSaveAsNrziDialog::IDC_NUMBERS)  ? 2
                     : radio(CSaveAsNrziDialog::IDC_SELECTED) ? 3
                                                              : 0;
        o.m_nFirstStartCursor = data(CSaveAsNrziDialog::IDC_FROM_CURSOR, m_range.cursors, -1);
        o.m_nFirstEndCursor = data(CSaveAsNrziDialog::IDC_TO_CURSOR, m_range.cursors, -1);
        o.m_nSecondStartKind = data(CSaveAsNrziDialog::IDC_FROM_LEVEL, m_range.levels, -1);
        o.m_nSecondEndKind = data(CSaveAsNrziDialog::IDC_TO_LEVEL, m_range.levels, -1);
        o.m_nStartNumber = number(CSaveAsNrziDialog::IDC_FROM_NUMBER, o.m_nStartNumber);
        o.m_nEndNumber = number(CSaveAsNrziDialog::IDC_TO_NUMBER, o.m_nEndNumber);
    }

    // Enables the format controls by the rules of the file type.
    void apply()
    {
        m_nType = FileType();
        const nrzidialog::SFormatControls c = nrzidialog::FormatControls(m_nType, m_options);
        auto enable = [this](int id, bool on) {
            if (wxWindow* w = FindWindow(id))
                w->Enable(on);
        };
        enable(CSaveAsNrziDialog::IDC_IGNORE_STUFFING, c.ignoreStuffing);
        enable(CSaveAsNrziDialog::IDC_TEXT_FORMAT, c.textFormat);
        for (int id : {CSaveAsNrziDialog::IDC_PACKET_BASE, CSaveAsNrziDialog::IDC_TRANSACTION_BASE,
                       CSaveAsNrziDialog::IDC_NO_BASE})
            enable(id, c.textFormat);
        enable(CSaveAsNrziDialog::IDC_CAPTION, c.caption);
        enable(CSaveAsNrziDialog::IDC_RADIX, c.radix);
        enable(CSaveAsNrziDialog::IDC_BINARY, c.binary);
        enable(CSaveAsNrziDialog::IDC_HEX, c.hex);
        if (c.radixChoice == 0 && m_options.m_nRadix == 1) {
            if (auto* b = find<wxRadioButton>(CSaveAsNrziDialog::IDC_BINARY))
                b->SetValue(true);
            m_options.m_nRadix = 0;
        }
    }

    void onTypeWatch(wxTimerEvent&)
    {
        if (FileType() != m_nType) {
            store();
            apply();
        }
    }

    CSaveAsNrziDialog* m_pDialog;
    CNrziExportOptions m_options;
    nrzidialog::SRangeControls m_range;
    int m_nType = nrzidialog::kTextType;
    wxTimer m_typeWatch;
};

} // namespace

CSaveAsNrziDialog::CSaveAsNrziDialog(wxWindow* parent)
    : CMorvenalFileDialog(FALSE, nullptr, "New", OFN_HIDEREADONLY, nrzidialog::kFilter, parent, kTemplateId)
{
    RegisterTemplate(kTemplateId, &CSaveAsNrziDialog::createControls);
    SetTitle(nrzidialog::kTitle);
}

CSaveAsNrziDialog::~CSaveAsNrziDialog() = default;

INT_PTR CSaveAsNrziDialog::DoModal()
{
    // The chooser's own question would name the chosen file, which a binary
    // NRZI export does not write: the files the export replaces are asked
    // about here, and No shows the chooser again with the answer given.
    for (;;) {
        g_nrziCreating = this;
        const INT_PTR result = CMorvenalFileDialog::DoModal();
        g_nrziCreating = nullptr;
        if (result != IDOK)
            return result;
        std::vector<CString> existing;
        for (const CString& file : nrzidialog::FilesWritten(GetChosenPath(), IsTextFile(), m_options.m_nNrzi != 0))
            if (platform::FileExists(file.str()))
                existing.push_back(file);
        if (existing.empty() ||
            platform::ShowMessageBox(nrzidialog::ReplaceQuestion(existing), nrzidialog::kTitle,
                                     MB_YESNO | MB_ICONEXCLAMATION) == IDYES)
            return IDOK;
        const CString path = GetPathName();
        SetInitialFolder(platform::PathFolder(path.str()).c_str());
        SetFileName(platform::PathFileName(path.str()).c_str());
    }
}

wxWindow* CSaveAsNrziDialog::createControls(wxWindow* parent)
{
    auto* panel = new CNrziControlsPanel(parent, g_nrziCreating);
    g_nrziOpenControls = panel;
    return panel;
}

wxWindow* CSaveAsNrziDialog::GetOpenControls()
{
    return g_nrziOpenControls.get();
}

CString CSaveAsNrziDialog::GetChosenPath() const
{
    CString path = GetPathName();
    const int slash = path.ReverseFind('/');
    const CString name = slash < 0 ? path : path.Mid(slash + 1);
    if (!path.IsEmpty() && name.Find('.') < 0)
        path += IsTextFile() ? ".txt" : ".bin";
    return path;
}

void CSaveAsNrziDialog::OnFileNameOK(wxWindow* dialog)
{
    auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
    if (auto* panel = dynamic_cast<CNrziControlsPanel*>(chooser ? chooser->GetExtraControl() : nullptr))
        m_options.CopyFrom(panel->Options());
    CMorvenalFileDialog::OnFileNameOK(dialog);
}
