/*
 * Builds the timing analyzer settings page, passes user input to a CTAPageLogic object and shows
 * the state that object reports. Radio clicks end in one handler on the page, which calls
 * showState afterwards; text edits reach the logic through handlers of their own. While the page
 * itself writes texts, m_loading is set so that those writes are not taken for user input. Export
 * and print ask the same logic object for their text, so they do not read the controls. The logic
 * has to exist before the handlers can run and has to outlive them, which fixes the order of steps
 * in the constructor and destructor.
 */
#include "app/sequencer/AnalTAPage.h"

#include "app/controls/MorvenalFileDialog.h"
#include "app/controls/NumericEdit.h"
#include "app/sequencer/PagePrinting.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"
#include "platform/wx/Text.h"

#include <wx/bookctrl.h>
#include <wx/button.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

using namespace tapage;

namespace {

// Position i is the pattern index handed to m_logic, and the two tables below use the same order.
// Reordering one table alone would pair an edit with another pattern's label.
constexpr int kPatternIds[kPatternCount] = {CAnalTAPage::idFullDPlus, CAnalTAPage::idFullDMinus, CAnalTAPage::idRcv,
                                            CAnalTAPage::idHighDPlus, CAnalTAPage::idHighDMinus};
constexpr int kLabelIds[kPatternCount] = {CAnalTAPage::idFullDPlusLabel, CAnalTAPage::idFullDMinusLabel,
                                          CAnalTAPage::idRcvLabel, CAnalTAPage::idHighDPlusLabel,
                                          CAnalTAPage::idHighDMinusLabel};
// The D+ and D- captions occur twice: the group box around them tells full/low speed from high
// speed.
constexpr const char* kLabels[kPatternCount] = {"D+ Pattern :", "D- Pattern :", "RCV Pattern :", "D+ Pattern :",
                                                "D- Pattern :"};

// localtime_r fills the caller's own struct, so the result does not depend on the static buffer
// that localtime shares between calls.
std::tm localNow()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

// The one page of the settings.
class CTAPrintout : public wxPrintout
{
public:
    CTAPrintout(const wxString& title, std::vector<SPrintText> texts) : wxPrintout(title), m_texts(std::move(texts)) {}
    // The print framework asks this before a page is drawn; false for page 2 ends the job after
    // the one page.
    bool HasPage(int page) override { return page == 1; }
    void GetPageInfo(int* minPage, int* maxPage, int* from, int* to) override
    {
        *minPage = *maxPage = *from = *to = 1;
    }
    bool OnPrintPage(int) override
    {
        // Without a device context there is nothing to draw on, and returning false tells the
        // framework to stop the job.
        wxDC* dc = GetDC();
        if (!dc)
            return false;
        // The mapping has to be in place before the first DrawText, because the x and y of the
        // texts are passed on unscaled.
        pageprint::UseSixHundredthsOfAnInch(*this, *dc);
        dc->SetFont(pageprint::PrintFont());
        dc->SetTextForeground(*wxBLACK);
        // With a transparent background a text does not blank out a neighbour that its box
        // overlaps.
        dc->SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        for (const SPrintText& text : m_texts)
            dc->DrawText(platform::wx::ToWx(static_cast<const char*>(text.text)), text.x, text.y);
        return true;
    }

private:
    std::vector<SPrintText> m_texts;
};

} // namespace

// Works in a fixed order: the logic, the controls, the handlers that use both, and last
// UpdateFromSettings, which reaches through the control pointers and so needs them all set.
CAnalTAPage::CAnalTAPage(wxWindow* parent, const STAPageSettings& settings)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL)
    , m_settings(settings)
{
    // Copied to a local so that the callback holds the view pointer itself. The page does not own
    // the view, which must stay alive as long as the logic may call back; nullptr makes the
    // callback do nothing.
    IProtocolAnalyzerControls* view = settings.advancedView;
    // Without an analyzerSpeed callback the logic sees the constant speed code 1 (full/low).
    m_logic = std::make_unique<CTAPageLogic>(
        settings.fields, settings.mode, settings.analyzerSpeed ? settings.analyzerSpeed : [] { return BYTE(1); },
        settings.timingFilePath, settings.setModified, [view](bool on) {
            if (view)
                view->EnableProtocolAnalyzerControls(on);
        });

    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* analyzers = new wxBoxSizer(wxHORIZONTAL);
    // wxRB_GROUP starts a group that the next two buttons join. The array positions must match the
    // values GetAnalyzerRadio returns, since showState uses them as an index.
    m_analyzers[radioTiming] = new wxRadioButton(this, idTiming, "Timing Analyzer", wxDefaultPosition,
                                                 wxDefaultSize, wxRB_GROUP);
    m_analyzers[radioProtocol] = new wxRadioButton(this, idProtocol, "Protocol Analyzer");
    m_analyzers[radioBoth] = new wxRadioButton(this, idBoth, "Both Analyzers");
    for (wxRadioButton* radio : m_analyzers)
        analyzers->Add(radio, 0, wxALL, 6);
    top->Add(analyzers, 0, wxALL, 4);

    auto* trigger = new wxStaticBoxSizer(wxVERTICAL, this, "Trigger");
    wxStaticBox* triggerBox = trigger->GetStaticBox();
    // A second wxRB_GROUP keeps the trigger choice apart, so that picking a trigger does not clear
    // the analyzer choice.
    m_definedTrigger = new wxRadioButton(triggerBox, idDefinedTrigger, "Define Trigger On Data Capture and Trigger Page",
                                         wxDefaultPosition, wxDefaultSize, wxRB_GROUP);
    // In easy mode the caption given above stays; the other modes take theirs from the logic's
    // DefinedTriggerText.
    if (settings.mode != modeEasy)
        m_definedTrigger->SetLabel(DefinedTriggerText(settings.mode));
    m_patternTrigger = new wxRadioButton(triggerBox, idPatternTrigger, "Trigger On Timing Analyzer Patterns");
    trigger->Add(m_definedTrigger, 0, wxALL, 4);
    trigger->Add(m_patternTrigger, 0, wxALL, 4);

    auto* groups = new wxBoxSizer(wxHORIZONTAL);
    auto* full = new wxStaticBoxSizer(new wxStaticBox(triggerBox, idFullGroup, "Full/Low Speed Patterns"), wxVERTICAL);
    auto* high = new wxStaticBoxSizer(new wxStaticBox(triggerBox, idHighGroup, "High Speed Patterns"), wxVERTICAL);
    m_fullGroup = full->GetStaticBox();
    m_highGroup = high->GetStaticBox();
    for (int i = 0; i < kPatternCount; ++i) {
        // The row's controls are children of the box whose sizer lays them out, so box and sizer
        // must be picked by the same test.
        wxStaticBox* box = IsHighSpeedPattern(i) ? m_highGroup : m_fullGroup;
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        m_labels[static_cast<size_t>(i)] = new wxStaticText(box, kLabelIds[i], kLabels[i], wxDefaultPosition,
                                                            wxSize(100, -1));
        auto* edit = new CNumericEdit(box, kPatternIds[i], "", wxDefaultPosition, wxSize(110, -1));
        edit->Initialize(5, PatternWidth(i));
        m_patterns[static_cast<size_t>(i)] = edit;
        row->Add(m_labels[static_cast<size_t>(i)], 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
        row->Add(edit, 0, wxALIGN_CENTER_VERTICAL);
        (IsHighSpeedPattern(i) ? high : full)->Add(row, 0, wxALL, 3);
        // Runs on each text change, so the logic also receives half-typed patterns. The index and
        // the edit are captured by value because the loop variables are gone when the event
        // arrives.
        edit->Bind(wxEVT_TEXT, [this, i, edit](wxCommandEvent&) {
            if (!m_loading)
                m_logic->PatternChanged(i, CString(edit->GetValue().ToStdString().c_str()));
        });
        // On leaving the edit, the text is replaced by what the logic makes of it. Skip lets the
        // control finish its own focus handling, and ChangeValue sends no wxEVT_TEXT, so the
        // correction does not come back as another edit.
        edit->Bind(wxEVT_KILL_FOCUS, [this, i, edit](wxFocusEvent& event) {
            event.Skip();
            edit->ChangeValue(platform::wx::ToWx(static_cast<const char*>(m_logic->PatternLeft(i))));
        });
    }
    groups->Add(full, 0, wxALL, 4);
    groups->Add(high, 0, wxALL | wxALIGN_TOP, 4);
    trigger->Add(groups, 0, wxALL, 2);
    top->Add(trigger, 0, wxALL, 6);

    auto* output = new wxStaticBoxSizer(wxHORIZONTAL, this, "Timing Analyzer Output File ");
    m_output = new wxTextCtrl(output->GetStaticBox(), idOutputFile, "", wxDefaultPosition, wxSize(380, -1));
    m_browse = new wxButton(output->GetStaticBox(), idBrowse, "...", wxDefaultPosition, wxSize(40, -1));
    output->Add(m_output, 1, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    output->Add(m_browse, 0, wxALL | wxALIGN_CENTER_VERTICAL, 4);
    top->Add(output, 0, wxALL, 6);

    // Shown; they do nothing.
    auto* enable = new wxStaticBoxSizer(wxHORIZONTAL, this, "Enable");
    enable->Add(new wxButton(enable->GetStaticBox(), idEnableTiming, "Timing Analyzer"), 0, wxALL, 4);
    enable->Add(new wxButton(enable->GetStaticBox(), idEnableProtocol, "Protocol Analyzer"), 0, wxALL, 4);
    enable->Add(new wxButton(enable->GetStaticBox(), idEnableBoth, "Both"), 0, wxALL, 4);
    top->Add(enable, 0, wxALL, 6);
    SetSizer(top);
    // A sheet shorter than the page (the project window tiled with a run's
    // two windows) scrolls it: laid out below its least size, the framed
    // groups would be given negative heights.
    SetScrollRate(10, 10);

    // Command events travel up from the radio buttons through their boxes, so one handler on the
    // page serves both groups. Other ids are skipped and go on to the parent. A choice can change
    // which controls are enabled, hence the showState at the end.
    Bind(wxEVT_RADIOBUTTON, [this](wxCommandEvent& event) {
        switch (event.GetId()) {
        case idTiming: m_logic->ChooseAnalyzer(radioTiming); break;
        case idProtocol: m_logic->ChooseAnalyzer(radioProtocol); break;
        case idBoth: m_logic->ChooseAnalyzer(radioBoth); break;
        case idDefinedTrigger: m_logic->ChooseTrigger(false); break;
        case idPatternTrigger: m_logic->ChooseTrigger(true); break;
        default: event.Skip(); return;
        }
        showState();
    });
    m_output->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!m_loading)
            m_logic->OutputChanged(CString(m_output->GetValue().ToStdString().c_str()));
    });
    m_browse->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { chooseOutputFile(); });
    UpdateFromSettings();
}

// Members are destroyed before the base class, which would otherwise delete the child windows. A
// focus event sent at that point would call PatternLeft on a logic object that is already gone.
CAnalTAPage::~CAnalTAPage()
{
    // The edits lose the focus as they go: while the rules still live.
    DestroyChildren();
}

// FindWindow searches nested children too, so it also finds the controls that sit inside the group
// boxes.
wxWindow* CAnalTAPage::GetControl(int id) const
{
    return FindWindow(id);
}

// Load must come first, since the texts and radio states below are read from the logic and not
// from m_settings.
void CAnalTAPage::UpdateFromSettings()
{
    m_loading = true;
    m_logic->Load();
    for (int i = 0; i < kPatternCount; ++i)
        m_patterns[static_cast<size_t>(i)]->ChangeValue(
            platform::wx::ToWx(static_cast<const char*>(m_logic->GetPatternText(i))));
    m_output->ChangeValue(platform::wx::ToWx(static_cast<const char*>(m_logic->GetOutputText())));
    m_loading = false;
    showState();
}

// Setting a radio button from code sends no wxEVT_RADIOBUTTON, so the radio handler can call this
// without starting itself again. Selecting one button clears the others of its group.
void CAnalTAPage::showState()
{
    m_analyzers[static_cast<size_t>(m_logic->GetAnalyzerRadio())]->SetValue(true);
    (m_logic->GetTriggerRadio() ? m_patternTrigger : m_definedTrigger)->SetValue(true);
    const SControls controls = m_logic->GetControls();
    m_output->Enable(controls.outputFile);
    m_browse->Enable(controls.outputFile);
    m_patternTrigger->Enable(controls.patternTrigger);
    m_fullGroup->Enable(controls.fullSpeed);
    m_highGroup->Enable(controls.highSpeed);
    for (int i = 0; i < kPatternCount; ++i) {
        const bool on = IsHighSpeedPattern(i) ? controls.highSpeed : controls.fullSpeed;
        m_patterns[static_cast<size_t>(i)]->Enable(on);
        m_labels[static_cast<size_t>(i)]->Enable(on);
    }
}

// Refreshes selections and enabled states only; the texts stay as they are until
// UpdateFromSettings runs.
void CAnalTAPage::OnSetActive()
{
    showState();
}

void CAnalTAPage::chooseOutputFile()
{
    CMorvenalFileDialog dialog(TRUE, "*.tas", nullptr, OFN_HIDEREADONLY, "Timing Analyzer Sample Files (*.tas)|*.tas||",
                               this);
    dialog.SetTitle("Select Timing Analyzer Output File");
    if (dialog.DoModal() != IDOK)
        return;
    // The path as chosen: file names differ by case here.
    const CString path = dialog.GetPathName();
    m_loading = true;
    m_output->ChangeValue(platform::wx::ToWx(static_cast<const char*>(path)));
    m_loading = false;
    // ChangeValue above sends no text event, so the logic has to be told here. It gets the
    // dialog's path directly, not a copy read back from the control.
    m_logic->OutputChanged(path);
}

void CAnalTAPage::WriteSettingsText(const CString& path)
{
    const CString text = m_logic->SettingsText(localNow());
    CFileException error;
    // The failure comes back in error and is thrown on with the path. Export and ExportPageText
    // both catch it, each reporting it in its own way.
    if (!platform::WriteFileReplacing(path, static_cast<const char*>(text), static_cast<size_t>(text.GetLength()),
                                      &error))
        AfxThrowFileException(error.m_cause, error.m_lOsError, path);
}

void CAnalTAPage::Export()
{
    CMorvenalFileDialog dialog(FALSE, "*.txt", nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                               "Text File (*.txt)|*.txt||", this);
    dialog.SetTitle("Export");
    if (dialog.DoModal() != IDOK)
        return;
    // Only file errors become a message box here; other exceptions pass on to the caller.
    try {
        WriteSettingsText(dialog.GetPathName());
    } catch (const CFileException& error) {
        platform::ShowMessageBox(error.GetErrorMessage(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    }
}

void CAnalTAPage::PrintSettings()
{
    // The time is taken before the print dialog opens, so it is that of the command and not of the
    // moment the user confirms.
    CTAPrintout printout(platform::wx::ToWx(static_cast<const char*>(platform::GetApplicationTitle())),
                         m_logic->PrintTexts(localNow()));
    const pageprint::EPrintResult result = pageprint::PrintWithToolkit(this, printout, true);
    // A null message means that there is nothing to tell the user.
    if (const char* message = pageprint::PrintMessage(result))
        platform::ShowMessageBox(message, nullptr, MB_OK | MB_ICONEXCLAMATION);
}

bool CAnalTAPage::CanDoPageCommand(pagecmd::ECommand command) const
{
    return command == pagecmd::Print || command == pagecmd::Export;
}

// Only Print acts here. Export text goes through ExportPageText, which gets its path from the
// caller.
void CAnalTAPage::DoPageCommand(pagecmd::ECommand command)
{
    if (command == pagecmd::Print)
        PrintSettings();
}

// Counterpart of Export without any dialog: the caller supplies the path and learns of a file
// error from the result.
bool CAnalTAPage::ExportPageText(const CString& path)
{
    try {
        WriteSettingsText(path);
    } catch (const CFileException&) {
        return false;
    }
    return true;
}

// The sheet, as parent window, owns the page and deletes it. The handler stays bound to the sheet,
// so it holds a weak reference, which turns null when the page goes first.
CAnalTAPage* AddTimingAnalyzerPage(wxBookCtrlBase* sheet, const STAPageSettings& settings)
{
    auto* page = new CAnalTAPage(sheet, settings);
    wxWeakRef<CAnalTAPage> alive(page);
    sheet->Bind(wxEVT_BOOKCTRL_PAGE_CHANGED, [sheet, alive](wxBookCtrlEvent& event) {
        const int now = event.GetSelection();
        // The selection is -1 when no page is chosen; it must be tested before the cast, which
        // would turn it into a huge index.
        if (alive && now >= 0 && sheet->GetPage(static_cast<size_t>(now)) == alive.get())
            alive->OnSetActive();
        event.Skip();
    });
    sheet->AddPage(page, "Timing Analyzer");
    return page;
}
