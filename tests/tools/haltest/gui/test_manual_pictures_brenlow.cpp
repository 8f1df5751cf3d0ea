// The picture of the test tool's main window for the user manual
// (support/ManualPictures.h): connected to a simulated USB board by a real
// click on "Connect to hardware", pictured, then left with Exit.
#include "tools/haltest/ConnectionDlg.h"

#include "devselect/gui/GuiSteps.h"
#include "support/ManualPictures.h"
#include "tools/haltest/BrenlowLab.h"

#include <wx/stattext.h>

namespace {

using ManualPictures = brenlowtest::BrenlowLab;

TEST_F(ManualPictures, TheHalTestToolConnectedToABoard)
{
    auto board = Plug("1-1", haltest::ScanBoard(haltest::kAnalyzer, devtest::kMacFree));
    AnswerUsb(devtest::kMacFree);
    auto* dialog = new brenlow::CConnectionDlg(nullptr, Folders(), &m_ui);
    auto status = [&] {
        return static_cast<wxStaticText*>(dialog->FindWindow(brenlow::kIdStatus))->GetLabelText();
    };
    int step = 0;
    testsupport::Stepper steps([&] {
        if (!testsupport::ShownModal<brenlow::CConnectionDlg>())
            return false;
        if (step == 0) {
            devtest::ClickCentre(dialog->FindWindow(brenlow::kIdConnect));
            step = 1;
            return false;
        }
        if (!status().StartsWith("Connected to Device"))
            return false;
        testsupport::SaveManualPicture(dialog, "brenlow");
        devtest::ClickCentre(dialog->FindWindow(wxID_OK));
        step = 2;
        return true;
    });
    EXPECT_EQ(dialog->ShowModal(), wxID_OK);
    EXPECT_EQ(step, 2) << status();
    dialog->Destroy();
}

} // namespace
