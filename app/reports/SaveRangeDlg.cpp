#include "app/reports/SaveRangeDlg.h"

#include "app/reports/ItemNumberCheck.h"
#include "platform/MessageBox.h"

#include <wx/choice.h>
#include <wx/filedlg.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include <algorithm>
#include <climits>

namespace {

// The dialog whose controls are being made (the chooser calls the creator
// while its DoModal runs).
CSaveRangeDlg* g_creating = nullptr;
// The range controls of the open chooser.
wxWeakRef<wxWindow> g_openControls;

wxChoice* MakeChoice(wxWindow* parent, int id, const char* const* names, int count, int selected)
{
    auto* choice = new wxChoice(parent, id);
    for (int i = 0; i < count; ++i)
        choice->Append(names[i]);
    choice->SetSelection(std::clamp(selected, 0, count - 1));
    return choice;
}

} // namespace

CString SSaveRangeChoice::CheckNumbers(const std::array<int, 5>& itemCounts) const
{
    if (kind != Numbers)
        return CString();
    for (const auto& [level, number] : {std::pair{fromLevel, fromNumber}, std::pair{toLevel, toNumber}}) {
        const int count = itemCounts[static_cast<size_t>(std::clamp(level, 0, 4))];
        if (!itemnumbercheck::NamesAnItem(number, count))
            return itemnumbercheck::Refusal(count);
    }
    return CString();
}

CSaveRangeDlg::CSaveRangeDlg(int mode, wxWindow* parent)
    : CMorvenalFileDialog(FALSE, mode == TextFile ? "txt" : "smp", "New", OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                          mode == TextFile ? "Text File (*.txt)|*.txt||" : "Sample File (*.smp)|*.smp||", parent,
                          kTemplateId)
    , m_nMode(mode)
{
    RegisterTemplate(kTemplateId, &CSaveRangeDlg::createControls);
}

CSaveRangeDlg::~CSaveRangeDlg() = default;

INT_PTR CSaveRangeDlg::DoModal()
{
    while (true) {
        g_creating = this;
        const INT_PTR result = CMorvenalFileDialog::DoModal();
        g_creating = nullptr;
        if (result != IDOK)
            return result;
        const CString problem = m_choice.CheckNumbers(m_itemCounts);
        if (problem.IsEmpty())
            return result;
        platform::ShowMessageBox(problem, nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
}

wxWindow* CSaveRangeDlg::createControls(wxWindow* parent)
{
    auto* panel = new wxPanel(parent);
    const CSaveRangeDlg* dlg = g_creating;
    const SSaveRangeChoice choice = dlg ? dlg->m_choice : SSaveRangeChoice{};
    auto* grid = new wxFlexGridSizer(5, wxSize(6, 4));

    auto* all = new wxRadioButton(panel, IDC_ALL, "All Samples", wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    grid->Add(all, 0, wxALIGN_CENTER_VERTICAL);
    for (int i = 0; i < 4; ++i)
        grid->AddSpacer(0);

    auto* cursors = new wxRadioButton(panel, IDC_CURSORS, "From");
    grid->Add(cursors, 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(MakeChoice(panel, IDC_FROM_CURSOR, SSaveRangeChoice::kCursorNames, 3, choice.fromCursor));
    grid->Add(new wxStaticText(panel, wxID_ANY, "To"), 0, wxALIGN_CENTER_VERTICAL);
    grid->Add(MakeChoice(panel, IDC_TO_CURSOR, SSaveRangeChoice::kCursorNames, 3, choice.toCursor));
    grid->AddSpacer(0);

    auto* numbers = new wxRadioButton(panel, IDC_NUMBERS, "From");
    grid->Add(numbers, 0, wxALIGN_CENTER_VERTICAL);
    auto* fromBox = new wxBoxSizer(wxHORIZONTAL);
    fromBox->Add(MakeChoice(panel, IDC_FROM_LEVEL, SSaveRangeChoice::kLevelNames, 5, choice.fromLevel));
    fromBox->Add(new wxSpinCtrl(panel, IDC_FROM_NUMBER, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0,
                                INT_MAX, choice.fromNumber),
                 0, wxLEFT, 4);
    grid->Add(fromBox);
    grid->Add(new wxStaticText(panel, wxID_ANY, "To"), 0, wxALIGN_CENTER_VERTICAL);
    auto* toBox = new wxBoxSizer(wxHORIZONTAL);
    toBox->Add(MakeChoice(panel, IDC_TO_LEVEL, SSaveRangeChoice::kLevelNames, 5, choice.toLevel));
    toBox->Add(new wxSpinCtrl(panel, IDC_TO_NUMBER, "", wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, INT_MAX,
                              choice.toNumber),
               0, wxLEFT, 4);
    grid->Add(toBox);
    grid->AddSpacer(0);

    auto* selected = new wxRadioButton(panel, IDC_SELECTED, "Selected Samples");
    selected->Enable(dlg && dlg->m_bOfferSelected);
    grid->Add(selected, 0, wxALIGN_CENTER_VERTICAL);

    wxRadioButton* const kinds[] = {all, cursors, numbers, selected};
    int kind = std::clamp(choice.kind, 0, 3);
    if (!kinds[kind]->IsEnabled())
        kind = SSaveRangeChoice::AllSamples;
    kinds[kind]->SetValue(true);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(grid, 0, wxALL, 6);
    panel->SetSizerAndFit(top);
    g_openControls = panel;
    return panel;
}

wxWindow* CSaveRangeDlg::GetOpenRangeControls()
{
    return g_openControls.get();
}

void CSaveRangeDlg::OnFileNameOK(wxWindow* dialog)
{
    auto* chooser = dynamic_cast<wxFileDialog*>(dialog);
    wxWindow* panel = chooser ? chooser->GetExtraControl() : nullptr;
    if (panel) {
        auto radio = [panel](int id) {
            auto* r = dynamic_cast<wxRadioButton*>(panel->FindWindow(id));
            return r && r->GetValue();
        };
        auto pick = [panel](int id, int fallback) {
            auto* c = dynamic_cast<wxChoice*>(panel->FindWindow(id));
            return c && c->GetSelection() != wxNOT_FOUND ? c->GetSelection() : fallback;
        };
        auto number = [panel](int id, int fallback) {
            auto* s = dynamic_cast<wxSpinCtrl*>(panel->FindWindow(id));
            return s ? s->GetValue() : fallback;
        };
        SSaveRangeChoice& c = m_choice;
        c.kind = radio(IDC_CURSORS)    ? SSaveRangeChoice::Cursors
                 : radio(IDC_NUMBERS)  ? SSaveRangeChoice::Numbers
                 : radio(IDC_SELECTED) ? SSaveRangeChoice::SelectedSamples
                                       : SSaveRangeChoice::AllSamples;
        c.fromCursor = pick(IDC_FROM_CURSOR, c.fromCursor);
        c.toCursor = pick(IDC_TO_CURSOR, c.toCursor);
        c.fromLevel = pick(IDC_FROM_LEVEL, c.fromLevel);
        c.toLevel = pick(IDC_TO_LEVEL, c.toLevel);
        c.fromNumber = number(IDC_FROM_NUMBER, c.fromNumber);
        c.toNumber = number(IDC_TO_NUMBER, c.toNumber);
    }
    CMorvenalFileDialog::OnFileNameOK(dialog);
}
