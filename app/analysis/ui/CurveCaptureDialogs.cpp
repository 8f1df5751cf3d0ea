#include "app/analysis/ui/CurveCaptureDialogs.h"

#include "app/analysis/ui/MeasureWindowHost.h"
#include "app/controls/EscapeKey.h"
#include "app/controls/MorvenalFileDialog.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/wx/Text.h"

#include <wx/aui/tabmdi.h>
#include <wx/button.h>
#include <wx/docview.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

namespace {

// The prompt's colour, and the colour its dark phase shows (its text then
// disappears into the window).
const wxColour kPromptColour(255, 0, 0);

EMeasureDocument templateOf(ECurveKind kind)
{
    return kind == ECurveKind::VBusDroop ? EMeasureDocument::VBusDroopCurve : EMeasureDocument::InrushCurve;
}

} // namespace

CCurveCaptureDlg::CCurveCaptureDlg(wxWindow* parent, IMeasureWindowHost& app, IHwClock& clock, ECurveKind kind,
                                   const char* caption)
    : wxDialog(parent, wxID_ANY, caption), m_app(app),
      m_run(CCurveCaptureRun::Make(kind, app.GetAnalyzerHardware(), app.GetRunEngine(), clock, *this)),
      m_poll(this, wxID_HIGHEST + 1), m_flash(this, wxID_HIGHEST + 2)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* file = new wxBoxSizer(wxHORIZONTAL);
    file->Add(new wxStaticText(this, IDC_OUTPUT_LABEL, "Output File"), 0, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 8);
    const std::string path = platform::PathJoin(m_app.GetUserDataDir().str(), m_run->DefaultFileName());
    m_pOutput = new wxTextCtrl(this, IDC_OUTPUT_FILE, wxString::FromUTF8(path), wxDefaultPosition, wxSize(320, -1));
    file->Add(m_pOutput, 1, wxALIGN_CENTRE_VERTICAL | wxRIGHT, 4);
    // As narrow as its dots allow: a fixed narrow width leaves the theme's
    // padding no room for the label.
    m_pBrowse = new wxButton(this, IDC_BROWSE, "...", wxDefaultPosition, wxDefaultSize, wxBU_EXACTFIT);
    file->Add(m_pBrowse, 0, wxALIGN_CENTRE_VERTICAL);
    top->Add(file, 0, wxALL | wxEXPAND, 10);
    // The prompt keeps its place while hidden, so that the window does not
    // change its size when it shows.
    m_pPrompt = new wxStaticText(this, IDC_PROMPT, m_run->PromptText());
    m_pPrompt->SetForegroundColour(kPromptColour);
    m_pPrompt->SetFont(m_pPrompt->GetFont().Bold());
    top->Add(m_pPrompt, 0, wxLEFT | wxRIGHT | wxEXPAND, 10);
    m_pRunButton = new wxButton(this, IDC_RUN, "&Run");
    top->Add(m_pRunButton, 0, wxALL | wxALIGN_CENTRE_HORIZONTAL, 10);
    SetSizerAndFit(top);
    m_pPrompt->Hide();
    m_pRunButton->SetDefault();

    m_pBrowse->Bind(wxEVT_BUTTON, &CCurveCaptureDlg::onBrowse, this);
    m_pRunButton->Bind(wxEVT_BUTTON, &CCurveCaptureDlg::onRun, this);
    Bind(wxEVT_TIMER, &CCurveCaptureDlg::onPoll, this, m_poll.GetId());
    Bind(wxEVT_TIMER, &CCurveCaptureDlg::onFlash, this, m_flash.GetId());
    // No Cancel button: Escape closes the window as its close box does.
    escapekey::CloseOnEscape(this);
}

CCurveCaptureDlg::~CCurveCaptureDlg()
{
    m_poll.Stop();
    m_flash.Stop();
}

// --- ICurveCaptureHost ------------------------------------------------------------------

int CCurveCaptureDlg::GetBusyCount() const
{
    return m_app.GetBusyCount();
}

bool CCurveCaptureDlg::IsFixedSpeedBoard() const
{
    return m_app.IsFixedSpeedBoard() != FALSE;
}

int CCurveCaptureDlg::GetAnalyzerSpeed() const
{
    return m_app.GetAnalyzerSpeed();
}

CString CCurveCaptureDlg::GetSimulationDir() const
{
    return m_app.GetSimulationDir();
}

void CCurveCaptureDlg::ShowMessage(const CString& text)
{
    platform::ShowMessageBox(text.c_str());
}

void CCurveCaptureDlg::HideStatusProgress()
{
    m_app.HideProgress();
}

void CCurveCaptureDlg::ShowPrompt()
{
    m_bLit = true;
    m_pPrompt->Show();
    // The window grows by the prompt's lines.
    GetSizer()->Fit(this);
    m_flash.Start(curvecapture::kFlashMs);
}

void CCurveCaptureDlg::StartTimer(int ms)
{
    m_poll.Start(ms);
}

void CCurveCaptureDlg::StopTimer()
{
    m_poll.Stop();
}

void CCurveCaptureDlg::Finish()
{
    m_poll.Stop();
    m_flash.Stop();
    if (IsModal())
        EndModal(wxID_OK);
}

void CCurveCaptureDlg::Cancel()
{
    m_poll.Stop();
    m_flash.Stop();
    if (IsModal())
        EndModal(wxID_CANCEL);
}

void CCurveCaptureDlg::OpenCurve(ECurveKind kind, const CString& path, bool maximize)
{
    wxDocManager* docs = wxDocManager::GetDocumentManager();
    if (!docs)
        return;
    // The windows of the kind close first: one of them may show the file
    // that was just replaced.
    wxDocTemplate* curves = m_app.GetMeasureTemplate(templateOf(kind));
    std::vector<wxDocument*> open;
    for (wxDocument* doc : docs->GetDocumentsVector())
        if (curves && doc->GetDocumentTemplate() == curves)
            open.push_back(doc);
    for (wxDocument* doc : open)
        docs->CloseDocument(doc, true);
    wxDocument* doc = m_app.OpenMeasureDocument(templateOf(kind), wxString::FromUTF8(path.str()), 0);
    if (!maximize || !doc)
        return;
    // Its window comes to the front of the documents area.
    if (wxView* view = doc->GetFirstView())
        if (auto* child = dynamic_cast<wxAuiMDIChildFrame*>(view->GetFrame())) {
            child->Activate();
            child->Maximize(true);
        }
}

// --- events -------------------------------------------------------------------------------

void CCurveCaptureDlg::onBrowse(wxCommandEvent&)
{
    // The chooser asks before it replaces a file.
    const std::string extension = std::string(m_run->FileExtension()).substr(2);
    CMorvenalFileDialog dialog(FALSE, extension.c_str(), nullptr, OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                               m_run->FileFilter(), this);
    if (dialog.DoModal() != IDOK)
        return;
    m_pOutput->ChangeValue(wxString::FromUTF8(dialog.GetPathName().str()));
}

void CCurveCaptureDlg::onRun(wxCommandEvent&)
{
    m_run->Run(CString(m_pOutput->GetValue().utf8_string()));
}

void CCurveCaptureDlg::onPoll(wxTimerEvent&)
{
    m_run->Tick();
}

void CCurveCaptureDlg::onFlash(wxTimerEvent&)
{
    // The text shows and hides in turn; its place stays.
    m_bLit = !m_bLit;
    m_pPrompt->SetForegroundColour(m_bLit ? kPromptColour : GetBackgroundColour());
    m_pPrompt->Refresh();
}

// --- the two captures -----------------------------------------------------------------------

CInrushCurrentDlg::CInrushCurrentDlg(wxWindow* parent, IMeasureWindowHost& app, IHwClock& clock)
    : CCurveCaptureDlg(parent, app, clock, ECurveKind::Inrush, "Inrush Current Measurement")
{
}

CVBusDroopDlg::CVBusDroopDlg(wxWindow* parent, IMeasureWindowHost& app, IHwClock& clock)
    : CCurveCaptureDlg(parent, app, clock, ECurveKind::VBusDroop, "VBus Droop Measurement")
{
}
