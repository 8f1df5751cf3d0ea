// Trace > Save As NRZI as a user reaches it: the chooser with the export's
// controls, the file type and the NRZI box deciding what is offered, by
// real clicks, and the text file written; the D+ and D- line files of a
// full- and a low-speed trace read back by sigrok-cli as written; the
// choices kept after a Cancel at the long-time question; the question
// before the line files that exist are replaced.
#include "app/reports/SaveAsNrziDlg.h"
#include "app/viewer/TransfersView.h"
#include "platform/MessageBox.h"
#include "support/FileChooser.h"
#include "support/FrameCommands.h"
#include "support/NrziTraffic.h"
#include "support/ScriptedTraceFile.h"
#include "support/TestHosts.h"
#include "support/TraceShellFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <wx/checkbox.h>
#include <wx/radiobut.h>

namespace {

class SaveAsNrziWindow : public testsupport::CTraceShellTest
{
protected:
    // A control of the export's area below the open chooser.
    static wxWindow* NrziControl(int id)
    {
        wxWindow* panel = CSaveAsNrziDialog::GetOpenControls();
        return panel ? panel->FindWindow(id) : nullptr;
    }
    static bool Checked(int id)
    {
        auto* box = dynamic_cast<wxCheckBox*>(NrziControl(id));
        return box && box->GetValue();
    }
    // The chooser's Binary File type, and the export's controls following it.
    static bool ChooseBinary(GtkWidget* chooser)
    {
        if (!testsupport::PumpUntil([] { return NrziControl(CSaveAsNrziDialog::IDC_NRZI) &&
                                                NrziControl(CSaveAsNrziDialog::IDC_NRZI)->IsShownOnScreen(); }))
            return false;
        testsupport::ChooseFileType(chooser, "Binary File");
        return testsupport::PumpUntil([] { return !NrziControl(CSaveAsNrziDialog::IDC_CAPTION)->IsEnabled(); });
    }
    // A box of the export's area set as wanted by a real click.
    static void SetBox(int id, bool on)
    {
        if (Checked(id) != on)
            testsupport::ClickControl(NrziControl(id));
        EXPECT_TRUE(testsupport::PumpUntil([&] { return Checked(id) == on; }, 3000)) << id;
    }
    static std::string ReadFile(const std::filesystem::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Trace > Save As NRZI of the trace in front, the chooser answered by
    // steps.
    void SaveAsNrzi(std::function<void(GtkWidget*)> steps)
    {
        testsupport::WhenFileChooserOpen(std::move(steps));
        ASSERT_TRUE(testsupport::ChooseMenu(m_frame, {"Trace", "Save As NRZI"}));
    }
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

// A full- and a low-speed trace saved as binary NRZI with idle time: the
// D+ and D- files, as written, are read by sigrok-cli's bus decoders back
// to every packet with its CRC (each packet ends in its end of packet).
TEST_F(SaveAsNrziWindow, LineFilesOfFullAndLowSpeedTracesReadBackInSigrok)
{
    struct Case
    {
        void (*script)(capture_test::CCaptureBuilder&);
        int speed;
        const char* trace;
    };
    for (const Case& c : {Case{testsupport::NrziFullSpeedTraffic, 1, "full.smp"},
                          Case{testsupport::NrziLowSpeedTraffic, 2, "low.smp"}}) {
        SCOPED_TRACE(c.trace);
        const std::filesystem::path trace = m_home->Root() / c.trace;
        testsupport::CTraceHost host;
        host.hardware.SetSimulationMode(TRUE);
        host.quiet = true;
        ASSERT_FALSE(capture_test::WriteScriptedTrace(trace, c.script, 100000, &host).empty());
        ASSERT_NE(Open(trace), nullptr);
        const std::filesystem::path folder = m_home->Root() / ("lines-" + std::to_string(c.speed));
        std::filesystem::create_directories(folder);
        platform::ScriptedMessageBoxes boxes{IDOK, IDOK};
        bool chosen = false;
        SaveAsNrzi([&](GtkWidget* chooser) {
            chosen = ChooseBinary(chooser);
            SetBox(CSaveAsNrziDialog::IDC_IGNORE_IDLE, false);
            EXPECT_TRUE(Checked(CSaveAsNrziDialog::IDC_NRZI));
            testsupport::AcceptName(chooser, folder.string(), "Lines.bin");
        });
        ASSERT_TRUE(testsupport::PumpUntil([&] { return boxes.Count() == 2; }, 30000));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(boxes.Last().text, "D+ Data saved in LinesD+.bin and D- Data saved in LinesD-.bin file.");
        capture_test::CCaptureBuilder script;
        c.script(script);
        testsupport::ExpectSigrokReadsLineFiles((folder / "LinesD+.bin").string(), (folder / "LinesD-.bin").string(),
                                                c.speed, testsupport::NrziWirePackets(script), folder.string());
    }
}

// Cancel at "Saving data may takes long time" writes nothing, and Save As
// NRZI opens again with the choices the user made.
TEST_F(SaveAsNrziWindow, TheChoicesStayAfterCancelAtTheLongTimeQuestion)
{
    ASSERT_NE(Open(), nullptr);
    const std::filesystem::path folder = m_home->Root() / "kept";
    std::filesystem::create_directories(folder);
    platform::ScriptedMessageBoxes boxes{IDCANCEL};
    bool chosen = false;
    SaveAsNrzi([&](GtkWidget* chooser) {
        chosen = ChooseBinary(chooser);
        EXPECT_TRUE(Checked(CSaveAsNrziDialog::IDC_IGNORE_IDLE)) << "ticked the first time";
        SetBox(CSaveAsNrziDialog::IDC_IGNORE_IDLE, false);
        SetBox(CSaveAsNrziDialog::IDC_IGNORE_STUFFING, true);
        testsupport::AcceptName(chooser, folder.string(), "Export.bin");
    });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return boxes.Count() == 1; }, 30000));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(boxes.Last().text, "Saving data may takes long time");
    testsupport::PumpFor(300);
    EXPECT_TRUE(std::filesystem::is_empty(folder)) << "nothing written";

    bool shown = false;
    bool idleIgnored = true;
    bool stuffingIgnored = false;
    SaveAsNrzi([&](GtkWidget* chooser) {
        shown = testsupport::PumpUntil([] { return NrziControl(CSaveAsNrziDialog::IDC_IGNORE_IDLE) &&
                                                   NrziControl(CSaveAsNrziDialog::IDC_IGNORE_IDLE)->IsShownOnScreen(); });
        idleIgnored = Checked(CSaveAsNrziDialog::IDC_IGNORE_IDLE);
        stuffingIgnored = Checked(CSaveAsNrziDialog::IDC_IGNORE_STUFFING);
        gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
    });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return shown; }, 30000));
    EXPECT_FALSE(idleIgnored) << "\"Ignore Idle Time\" as the user left it";
    EXPECT_TRUE(stuffingIgnored) << "\"Ignore Bit Stuffing\" as the user left it";
}

// A binary NRZI export writes NameD+.bin and NameD-.bin: when they exist
// the user is asked about them (No shows the chooser again, Yes replaces
// them); a text file that exists is asked about by its own name.
TEST_F(SaveAsNrziWindow, ReplacingAsksAboutTheFilesTheExportWrites)
{
    ASSERT_NE(Open(), nullptr);
    const std::filesystem::path folder = m_home->Root() / "replace";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "ExportD+.bin") << "old";
    std::ofstream(folder / "ExportD-.bin") << "old";
    platform::ScriptedMessageBoxes boxes{IDNO, IDYES, IDOK, IDOK};
    bool again = false;
    std::string nameAgain;
    SaveAsNrzi([&](GtkWidget* chooser) {
        ChooseBinary(chooser);
        // No to the question: the chooser comes again with the name given.
        testsupport::WhenFileChooserOpen([&](GtkWidget* second) {
            again = true;
            gchar* name = gtk_file_chooser_get_current_name(GTK_FILE_CHOOSER(second));
            nameAgain = name ? name : "";
            g_free(name);
            testsupport::AcceptName(second, folder.string(), "Export.bin");
        });
        testsupport::AcceptName(chooser, folder.string(), "Export.bin");
    });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return boxes.Count() == 4; }, 60000)) << boxes.Count();
    EXPECT_TRUE(again);
    EXPECT_EQ(nameAgain, "Export.bin");
    const std::string question = "ExportD+.bin and ExportD-.bin already exist.\nDo you want to replace them?";
    EXPECT_EQ(boxes.Requests()[0].text, question);
    EXPECT_EQ(boxes.Requests()[1].text, question);
    EXPECT_EQ(boxes.Requests()[2].text, "Saving data may takes long time");
    EXPECT_NE(ReadFile(folder / "ExportD+.bin"), "old");
    EXPECT_EQ(ReadFile(folder / "ExportD+.bin").size(), ReadFile(folder / "ExportD-.bin").size());
    EXPECT_FALSE(std::filesystem::exists(folder / "Export.bin"));

    // A text file of that name: asked about by its name; No, then Cancel in
    // the chooser, leaves it.
    std::ofstream(folder / "Export.txt") << "old";
    boxes.Clear();
    boxes.Answer(IDNO);
    bool cancelled = false;
    SaveAsNrzi([&](GtkWidget* chooser) {
        testsupport::ChooseFileType(chooser, "Text File");
        testsupport::WhenFileChooserOpen([&](GtkWidget* second) {
            cancelled = true;
            gtk_dialog_response(GTK_DIALOG(second), GTK_RESPONSE_CANCEL);
        });
        testsupport::AcceptName(chooser, folder.string(), "Export.txt");
    });
    ASSERT_TRUE(testsupport::PumpUntil([&] { return cancelled; }, 30000));
    testsupport::PumpFor(300);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, "Export.txt already exists.\nDo you want to replace it?");
    EXPECT_EQ(ReadFile(folder / "Export.txt"), "old");
}
