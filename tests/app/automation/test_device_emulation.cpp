// The device-emulation objects called as the bus calls them, on a program
// in simulation with a board it can attach: the project files of each
// kind and the scripts they load, the project format every export
// writes, and the emulated device compiled into the board and switched on
// and off as the board's access log shows.
#include "AutomationBoard.h"

#include "app/automation/AutomationCodes.h"
#include "app/automation/DeviceEmulation.h"
#include "app/automation/UsbGeneralServices.h"
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "platform/MessageBox.h"
#include "support/TestHosts.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace {

using namespace automation;
using automationtest::CAutomationBoard;

// A full-speed device of vendor 0x1D50 with one interrupt IN endpoint.
constexpr const char* kEmulationScript = "project\ntitle \"Scripted Mouse\"\n"
                                         "devices { device {\n"
                                         "  speed full address 0\n"
                                         "  device_descriptor { idVendor 0x1D50 idProduct 24600 }\n"
                                         "  configuration 1 { interface 0 { alternate_setting {\n"
                                         "    endpoint 0x81 { endpoint_descriptor { bmAttributes 3 wMaxPacketSize 8 } }\n"
                                         "  } } }\n"
                                         "} }\n";

class DeviceEmulationObjects : public testing::Test
{
protected:
    std::string Path(const std::string& name) const { return m_board.Temp().Path(name); }
    std::string Write(const std::string& name, const std::string& text) const { return m_board.Temp().Write(name, text); }
    // A project of the kind, with its title.
    template <class Doc>
    std::string Project(const std::string& name, const char* title) const
    {
        Doc doc;
        doc.ResetToDefaultDevice();
        doc.SetEmulationTitle(title);
        EXPECT_TRUE(doc.SaveFile(Path(name).c_str()));
        return Path(name);
    }
    void Attach()
    {
        ASSERT_EQ(m_services.GetDeviceIDList(2), automationtest::kBoardId);
        ASSERT_EQ(m_services.AttachToDevice(automationtest::kBoardId), StatusOk);
    }
    // The values written to the emulation's enable register (37, 0).
    std::vector<std::string> EnableWrites() const
    {
        std::vector<std::string> writes;
        for (const std::string& line : m_board.board->Core().LogText())
            if (line.rfind("write (37, 0) ", 0) == 0)
                writes.push_back(line.substr(14));
        return writes;
    }
    static std::string Title(CDeviceEmulation& object) { return object.GetDocument().GetEmulationTitle().str(); }

    testsupport::CModelHost m_model;
    platform::ScriptedMessageBoxes m_boxes;
    CAutomationBoard m_board;
    CUsbGeneralServices m_services{m_board.host};
    CDeviceEmulationEasyMode m_easy{m_board.host};
    CDeviceEmulationAdvanceMode m_advanced{m_board.host};
};

TEST_F(DeviceEmulationObjects, EachObjectLoadsItsOwnKindByTheLowerCasedExtension)
{
    const std::string easy = Project<CAnalAdvDevModeDoc>("Easy.ADM", "Stored Easy");
    const std::string advanced = Project<CAnalAdvAdvDevModeDoc>("Advanced.Ade", "Stored Advanced");
    const std::string other = Write("notes.dat", "anything");
    const std::string damaged = Write("damaged.adm", std::string("\x01\x00\x00", 3));
    struct Case
    {
        CDeviceEmulation* object;
        std::string path;
        long code;
        const char* title;
    };
    const Case cases[] = {
        {&m_easy, easy, StatusOk, "Stored Easy"},
        {&m_easy, advanced, StatusBadArgument, "Stored Easy"},
        {&m_easy, other, StatusBadArgument, "Stored Easy"},
        {&m_easy, Path("missing.adm"), StatusBadArgument, "Stored Easy"},
        {&m_easy, damaged, StatusEmulationFile, "Stored Easy"},
        {&m_easy, m_board.Temp().Root(), StatusBadArgument, "Stored Easy"},
        {&m_advanced, advanced, StatusOk, "Stored Advanced"},
        {&m_advanced, easy, StatusBadArgument, "Stored Advanced"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(c.object->Load(c.path), c.code);
        EXPECT_EQ(Title(*c.object), c.title);
    }
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(DeviceEmulationObjects, AScriptBuildsTheDocumentAndARefusedOneAsksNobodyInAProgramForScripts)
{
    ASSERT_EQ(m_easy.Load(Write("mouse.txt", kEmulationScript)), StatusOk);
    EXPECT_EQ(Title(m_easy), "Scripted Mouse");
    ASSERT_NE(m_easy.GetDocument().GetFirstDevice(), nullptr);
    EXPECT_EQ(m_easy.GetDocument().GetFirstDevice()->GetDeviceDescriptor()->GetVendorId(), 0x1D50);
    ASSERT_EQ(m_advanced.Load(Write("MOUSE2.TXT", kEmulationScript)), StatusOk);
    EXPECT_EQ(Title(m_advanced), "Scripted Mouse");

    // A script past the size that asks goes on unasked.
    const std::string big = Write("big.txt", std::string(CAnalAdvDevModeDoc::kBigScriptBytes, ' ') + kEmulationScript);
    EXPECT_EQ(m_easy.Load(big), StatusOk);
    // Refused: no question, no error log, the document kept.
    EXPECT_EQ(m_easy.Load(Write("broken.txt", "devices { device { speed")), StatusScriptImport);
    EXPECT_EQ(m_easy.Load(Path("absent.txt")), StatusBadArgument);
    EXPECT_EQ(Title(m_easy), "Scripted Mouse");
    EXPECT_EQ(m_boxes.Count(), 0u);
    EXPECT_FALSE(std::filesystem::exists(Path("broken_Errors.txt")));
    EXPECT_EQ(m_board.host.waitCursor, 0);

    // A program a user sees asks as its windows do.
    m_board.host.automationMode = FALSE;
    m_boxes.SetFallbackAnswer(IDNO);
    EXPECT_EQ(m_easy.Load(Path("broken.txt")), StatusScriptImport);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().text.rfind("Compile Error!", 0), 0u);
    EXPECT_EQ(m_easy.Load(big), StatusScriptImport);
    EXPECT_EQ(m_boxes.Count(), 2u);
    EXPECT_EQ(m_board.host.waitCursor, 0);
}

TEST_F(DeviceEmulationObjects, ExportWritesTheProjectFormatWhateverTheExtension)
{
    ASSERT_EQ(m_advanced.Load(Write("mouse.txt", kEmulationScript)), StatusOk);
    const std::string target = Path("exported.txt");
    Write("exported.txt", "old text");
    ::chmod(target.c_str(), 0640);
    ASSERT_EQ(m_advanced.Export(target), StatusOk);
    CAnalAdvAdvDevModeDoc readBack;
    ASSERT_TRUE(readBack.LoadFile(target.c_str()));
    EXPECT_EQ(readBack.GetEmulationTitle().str(), "Scripted Mouse");
    struct stat info = {};
    ASSERT_EQ(::stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0640u);

}

TEST_F(DeviceEmulationObjects, PathsAreCheckedAsEveryObjectsAreBeforeAnythingIsReadOrWritten)
{
    const std::string project = Project<CAnalAdvDevModeDoc>("kept.adm", "Kept");
    ASSERT_EQ(m_easy.Load(project), StatusOk);
    const std::string pipe = Path("pipe.adm");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    // The working folder is the temporary one: a relative path would be
    // taken from it.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(m_board.Temp().Root());
    struct Case
    {
        const char* what;
        std::string path;
    };
    const Case loads[] = {{"relative", "kept.adm"}, {"relative script", "mouse.txt"}, {"absent", Path("absent.adm")},
                          {"pipe", pipe}, {"folder", m_board.Temp().Root()}, {"empty", ""}};
    Write("mouse.txt", kEmulationScript);
    for (const Case& c : loads) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_easy.Load(c.path), StatusBadArgument);
    }
    const Case exports[] = {{"relative", "rel.adm"}, {"no folder", Path("no/such/folder/x.adm")},
                            {"pipe", pipe}, {"folder", m_board.Temp().Root()}, {"empty", ""}};
    for (const Case& c : exports) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(m_easy.Export(c.path), StatusBadArgument);
    }
    std::filesystem::current_path(before);
    EXPECT_FALSE(std::filesystem::exists(Path("rel.adm")));
    EXPECT_EQ(Title(m_easy), "Kept");
    EXPECT_EQ(m_boxes.Count(), 0u);
}

TEST_F(DeviceEmulationObjects, ActivationCompilesIntoTheBoardAndSwitchesTheEnableBit)
{
    // Without a live board nothing is written and the call succeeds.
    m_board.host.otgSelector = 3;
    EXPECT_EQ(m_easy.ActivateDevice(TRUE), StatusOk);
    EXPECT_EQ(m_board.host.otgSelector, 0);
    EXPECT_EQ(m_board.host.waitCursor, 0);

    ASSERT_NO_FATAL_FAILURE(Attach());
    ASSERT_EQ(m_easy.Load(Write("mouse.txt", kEmulationScript)), StatusOk);
    m_board.board->Core().ClearLog();
    ASSERT_EQ(m_easy.ActivateDevice(TRUE), StatusOk) << m_easy.GetDocument().GetEmulationTitle().str();
    ASSERT_FALSE(EnableWrites().empty());
    EXPECT_EQ(EnableWrites().back(), "01");
    m_board.board->Core().ClearLog();
    ASSERT_EQ(m_easy.ActivateDevice(FALSE), StatusOk);
    EXPECT_EQ(EnableWrites(), std::vector<std::string>{"00"});
    // Each switch lets a visible program show the device's new state.
    EXPECT_EQ(m_board.host.emulationSwitches, 3);

    // A device the board cannot hold is refused before anything is written.
    ASSERT_EQ(m_easy.Load(Write("five.txt", "devices { device { speed full\n"
                                            "  configuration 4 { interface 0 { alternate_setting { } } }\n"
                                            "} }\n")),
              StatusOk);
    m_board.board->Core().ClearLog();
    EXPECT_EQ(m_easy.ActivateDevice(TRUE), StatusEmulationCompile);
    EXPECT_TRUE(EnableWrites().empty());
    // The enable register cannot be read.
    m_board.board->Core().FailAccess(1);
    EXPECT_EQ(m_easy.ActivateDevice(FALSE), StatusEmulationSwitch);
    EXPECT_EQ(m_board.host.waitCursor, 0);
    // A refused switch too: what the board holds now is shown.
    EXPECT_EQ(m_board.host.emulationSwitches, 5);
}

} // namespace
