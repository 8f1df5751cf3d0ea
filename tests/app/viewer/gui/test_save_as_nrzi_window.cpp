// Trace > Save As NRZI as a user reaches it: the chooser with the export's
// controls, the file type and the NRZI box deciding what is offered, by
// real clicks, and the text file written.
#include "app/reports/SaveAsNrziDlg.h"
#include "app/viewer/TransfersView.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <wx/checkbox.h>
#include <wx/radiobut.h>

namespace {

class SaveAsNrziWindow : public testsupport::CTraceShellTest
{
};

} // namespace

TEST_F(SaveAsNrziWindow, FileTypeAndNrziDecideTheControlsAndTheTextIsWritten)
{
    ASSERT_NE(Open(), nullptr);
    const std::filesystem::path folder = m_home->Root() / "nrzi";
    std::filesystem::create_directories(folder);
    bool opened = false;
    bool binaryDisablesText = false;
    bool textEnablesAgain = false;
    bool hexOffWithNrzi = false;
    bool hexOnWithoutNrzi = false;
    bool stuffingFollowsNrzi = false;
    testsupport::WhenFileChooserOpen([&](GtkWidget* chooser) {
        wxWindow* panel = CSaveAsNrziDialog::GetOpenControls();
        auto win = [&](int id) { return panel ? panel->FindWindow(id) : nullptr; };
        opened = panel && testsupport::PumpUntil([&] { return win(CSaveAsNrziDialog::IDC_NRZI)->IsShownOnScreen(); });
        if (!opened) {
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
            return;
        }
        // The binary type disables every text and radix control.
        testsupport::ChooseFileType(chooser, "Binary File");
        binaryDisablesText = testsupport::PumpUntil([&] {
            return !win(CSaveAsNrziDialog::IDC_HEX)->IsEnabled() && !win(CSaveAsNrziDialog::IDC_BINARY)->IsEnabled() &&
                   !win(CSaveAsNrziDialog::IDC_CAPTION)->IsEnabled() &&
                   !win(CSaveAsNrziDialog::IDC_PACKET_BASE)->IsEnabled() &&
                   !win(CSaveAsNrziDialog::IDC_NO_BASE)->IsEnabled();
        });
        // Back to text with NRZI checked: the bits are line levels, no hex.
        testsupport::ChooseFileType(chooser, "Text File");
        textEnablesAgain = testsupport::PumpUntil([&] {
            return win(CSaveAsNrziDialog::IDC_BINARY)->IsEnabled() && win(CSaveAsNrziDialog::IDC_CAPTION)->IsEnabled();
        });
        hexOffWithNrzi = !win(CSaveAsNrziDialog::IDC_HEX)->IsEnabled() &&
                         dynamic_cast<wxRadioButton*>(win(CSaveAsNrziDialog::IDC_BINARY))->GetValue();
        // A click on NRZI takes it off: hex is offered, bit stuffing not.
        testsupport::ClickControl(win(CSaveAsNrziDialog::IDC_NRZI));
        hexOnWithoutNrzi = testsupport::PumpUntil([&] { return win(CSaveAsNrziDialog::IDC_HEX)->IsEnabled(); });
        stuffingFollowsNrzi = !win(CSaveAsNrziDialog::IDC_IGNORE_STUFFING)->IsEnabled();
        testsupport::ClickControl(win(CSaveAsNrziDialog::IDC_HEX));
        testsupport::AcceptName(chooser, folder.string(), "Export.txt");
    });
    ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "Save As NRZI"}));
    ASSERT_TRUE(opened) << "the export's controls are below the chooser";
    EXPECT_TRUE(binaryDisablesText);
    EXPECT_TRUE(textEnablesAgain);
    EXPECT_TRUE(hexOffWithNrzi);
    EXPECT_TRUE(hexOnWithoutNrzi);
    EXPECT_TRUE(stuffingFollowsNrzi);

    std::ifstream in(folder / "Export.txt", std::ios::binary);
    ASSERT_TRUE(in.good());
    std::ostringstream text;
    text << in.rdbuf();
    const std::string file = text.str();
    EXPECT_EQ(file.rfind("Tarvenel  -  Ostrelva Software \r\n\r\nRaw Data File For \"example.smp\" : \r\n", 0), 0u)
        << file.substr(0, 120);
    EXPECT_NE(file.find(" Time Stamp\tSpeed\tPacketType\tPacket\r\n"), std::string::npos);
    // The example trace starts at high speed; hexadecimal fields.
    EXPECT_NE(file.find("\tH\t"), std::string::npos);
    EXPECT_NE(file.find("PID = "), std::string::npos);
}
