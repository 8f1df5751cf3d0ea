// The script generator's wizard in its dialog host, opened from an owner of
// the test's own through the entry class: the steps moved by real clicks,
// Back on the first step disabled, and Finish writing a script that
// compiles before the dialog ends.
#include "asl/generator/WeftworkData.h"
#include "asl/generator/WeftworkDlg.h"
#include "asl/generator/WeftworkDoc.h"
#include "asl/generator/WeftworkView.h"
#include "asl/generator/WizardPages.h"
#include "asl/generator/WizardRules.h"
#include "support/DialogTestSupport.h"
#include "support/FrameCommands.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

using testsupport::ClickControl;
using testsupport::PumpFor;
using testsupport::PumpUntil;

namespace {

// A frame of the test's own whose button runs the entry class.
class CGeneratorOwner : public wxFrame
{
public:
    CGeneratorOwner() : wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(20, 20), wxSize(240, 110))
    {
        m_pButton = new wxButton(this, wxID_ANY, "Script Generator");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_pButton, 0, wxALL, 20);
        SetSizer(sizer);
        m_pButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { result = CWeftworkeratorCtrl().ShowScriptGnr(); });
        Show();
        PumpUntil([this] { return IsShownOnScreen(); });
        PumpFor(100);
    }
    wxButton* m_pButton = nullptr;
    int result = -1;
};

void Type(wxWindow* control, const std::string& text)
{
    ClickControl(control);
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    PumpFor(50);
    sim.Text(text.c_str());
    PumpFor(150);
}

} // namespace

TEST(GeneratorDialogHost, TheWizardRunsInADialogAndFinishWritesTheScript)
{
    testsupport::TempFolder folder;
    const std::filesystem::path before = std::filesystem::current_path();
    // A new script goes to the current folder.
    std::filesystem::current_path(folder.Root());
    auto* owner = new CGeneratorOwner;
    std::vector<int> steps;
    std::vector<bool> backEnabled;
    std::string finishText, caption;
    const bool ran = testsupport::WithModalDialog<CWeftworkDlg>(
        [&](CWeftworkDlg& d) {
            caption = d.GetTitle().utf8_str();
            CWeftworkForm* form = d.GetForm();
            PumpUntil([&] { return form->GetNextButton()->IsShownOnScreen(); });
            backEnabled.push_back(form->GetBackButton()->IsEnabled());
            Type(form->GetPage(weftwork::StepDefinition)->FindWindow(weftwork::CDefProtocolPage::IdName), "Hosted");
            for (int i = 0; i < 4; ++i) {
                ClickControl(form->GetNextButton());
                PumpFor(200);
                steps.push_back(form->GetStep());
                backEnabled.push_back(form->GetBackButton()->IsEnabled());
            }
            finishText = form->GetNextButton()->GetLabel().utf8_str();
            ClickControl(form->GetBackButton());
            PumpFor(150);
            steps.push_back(form->GetStep());
            ClickControl(form->GetNextButton());
            PumpFor(150);
            testsupport::SaveWindowCapture(&d, "generator-dialog.png");
            ClickControl(form->GetNextButton());
            PumpUntil([&] { return !d.IsModal(); });
        },
        [&] { ClickControl(owner->m_pButton); }, 30000);
    std::filesystem::current_path(before);
    EXPECT_TRUE(ran);
    EXPECT_EQ(caption, "Script Generator");
    EXPECT_EQ(steps, (std::vector<int>{weftwork::StepExtraction, weftwork::StepOptions, weftwork::StepRanges,
                                       weftwork::StepStatements, weftwork::StepRanges}));
    // Back stays off on the extraction step, as in the document window.
    EXPECT_EQ(backEnabled, (std::vector<bool>{false, false, true, true, true}));
    EXPECT_EQ(finishText, "&Finish");
    EXPECT_EQ(owner->result, wxID_OK);
    const std::string script = folder.Path("Hosted.asl");
    ASSERT_TRUE(std::filesystem::exists(script));
    CWeftworkData model;
    model.LoadAndCompileScript(CString(script), CString(), 0);
    EXPECT_EQ(model.GetErrorHandler()->GetNumberOfErrors(), 0);
    testsupport::DestroyAndWait(owner);
}
