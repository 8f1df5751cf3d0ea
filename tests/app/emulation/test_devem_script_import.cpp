// Device-emulation scripts imported into the documents: the file checks
// and their questions, the error log, the title, the device structure, the
// tables, the clock and the advanced kind's supported commands, each shown
// by small scripts against the document they give.
#include "app/capture/TransferList.h"
#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmScriptHost.h"
#include "app/model/DataBlock.h"
#include "app/model/DataBlockList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"
#include "platform/Archive.h"
#include "platform/MessageBox.h"
#include "platform/ReplaceFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Imports short scripts into device-emulation documents and compares the result with what the
// scripts say. The host hands out a log folder and records the log paths it is told to show; the
// fixture shares it with the documents, next to a temporary folder and scripted answers to message
// boxes. Tests usually go through Import, which compiles a script, loads defaults and walks the
// script over them, so whatever a script leaves out shows its default. Unreadable files and
// compile errors are tested on CompileScript directly. An answer has to be set before the call
// that raises its question.
class ScriptImportHost : public IDevEmScriptHost
{
public:
    std::string folder;
    std::vector<std::string> shown;
    std::string GetScriptLogFolder() const override { return folder; }
    void ShowScriptLog(const std::string& path) override { shown.push_back(path); }
};

class DevEmScriptImportFixture : public ::testing::Test
{
protected:
    // Compiles the script as the windows do: the file's checks and the
    // compile, the default full-speed device and tables (keeping the title
    // the compile set), then the walk. False when the compile refused it.
    bool Import(CAnalAdvDevModeDoc& doc, const std::string& text, const std::string& name = "script.txt")
    {
        // The host is set before compiling because a compile error already asks it for the log
        // folder.
        doc.SetScriptHost(&host);
        // A refused script returns here, before the defaults are loaded, so the document has not
        // been given a device or tables by this call.
        if (!doc.CompileScript(CString(folder.Write(name, text))))
            return false;
        const CString title = doc.GetEmulationTitle();
        doc.LoadDefaultDevice(1);
        doc.ClearTables();
        doc.InitDefaultTables();
        doc.SetEmulationTitle(title);
        // The walk comes last because it changes the defaults in place; loading them afterwards
        // would wipe out what the script had set.
        doc.ImportScript();
        return true;
    }

    // The endpoint of configuration 0, interface 0, alternate setting 0.
    static CUSBDesAlt* FirstAlternate(CAnalAdvDevModeDoc& doc)
    {
        CUSBDesCfg* cfg = doc.GetFirstDevice()->GetDeviceDescriptor()->GetConfiguration(0);
        // Gives the alternate setting itself, from which callers take the endpoint, or null when
        // configuration 0 or its interface 0 is missing.
        return cfg && cfg->GetInterface(0) ? cfg->GetInterface(0)->GetAlternate(0) : nullptr;
    }

    // A data-blocks file with blocks of these names.
    std::string DataBlocksFile(const std::vector<std::string>& names)
    {
        CDataBlockList blocks;
        // The blocks are all created first, so that GetAt finds one for every index the loop
        // names.
        blocks.AddEmpty(static_cast<int>(names.size()));
        for (size_t i = 0; i < names.size(); ++i)
            blocks.GetAt(static_cast<int>(i))->SetName(CString(names[i]));
        const std::string path = folder.Path("DataBlocks.dat");
        // EXPECT rather than ASSERT, because a fatal gtest assertion returns without a value and
        // cannot be used in a function that returns a string. The file name is fixed, so a second
        // call in the same test would replace the first file.
        EXPECT_TRUE(platform::SaveArchiveFile(path.c_str(), [&blocks](CArchive& ar) { blocks.SerializeFile(ar); }));
        return path;
    }

    testsupport::TempFolder folder;
    platform::ScriptedMessageBoxes boxes;
    // Documents receive this object's address. They are locals of the test bodies and so are gone
    // before the fixture and its host are destroyed.
    ScriptImportHost host;
};

TEST_F(DevEmScriptImportFixture, BigScriptsAskFromTheLimitOnAndUnreadableOnesAreRefused)
{
    // A valid script padded with a comment to the size wanted.
    const auto padded = [](size_t size) {
        // The opening text is 9 characters long, so a size of 1000 adds 991 of them. A size below
        // 9 would wrap around in the unsigned subtraction.
        std::string text = "project\n#";
        text.append(size - text.size(), 'x');
        return text;
    };
    {
        CAnalAdvDevModeDoc doc;
        // One byte below the limit must import without a question; the next block uses exactly the
        // limit, which must ask. Together they pin the comparison down to the byte.
        EXPECT_TRUE(Import(doc, padded(CAnalAdvDevModeDoc::kBigScriptBytes - 1)));
        EXPECT_EQ(boxes.Count(), 0u);
    }
    {
        CAnalAdvDevModeDoc doc;
        boxes.Answer(IDNO);
        EXPECT_FALSE(Import(doc, padded(CAnalAdvDevModeDoc::kBigScriptBytes)));
        ASSERT_EQ(boxes.Count(), 1u);
        EXPECT_EQ(boxes.Last().text,
                  "Too big script file, importing this file may take long time! \n Do you want to continue?");
        EXPECT_EQ(boxes.Last().caption, "Warning");
        EXPECT_EQ(boxes.Last().type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
        // Answering No stops before anything is compiled, so there is no script interface. The
        // same document then takes the file on Yes, which shows that declining does not spoil it.
        EXPECT_EQ(doc.GetScriptInterface(), nullptr);
        boxes.Answer(IDYES);
        EXPECT_TRUE(Import(doc, padded(CAnalAdvDevModeDoc::kBigScriptBytes)));
    }
    // Drops the boxes of the size question, so that the count below covers only the two failed
    // opens.
    boxes.Clear();
    CAnalAdvDevModeDoc doc;
    EXPECT_FALSE(doc.CompileScript(CString(folder.Path("missing.txt"))));
    // The path of a folder exists but cannot be read as a script, and it has to end in the same
    // refusal as a missing file.
    EXPECT_FALSE(doc.CompileScript(CString(folder.Root())));
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().text, "Can not Open Script file!");
    EXPECT_EQ(boxes.Last().caption, "Error");
    EXPECT_EQ(boxes.Last().type, static_cast<UINT>(MB_OK | MB_ICONINFORMATION));
}

TEST_F(DevEmScriptImportFixture, CompileErrorOffersTheLogNamedAfterTheFileInTheLogFolder)
{
    // A log folder the user removed is made again.
    host.folder = folder.Path("logs/LogFiles");
    // Both the folder and the file name contain an extra dot. Only the last extension may be cut,
    // so dev.v2.txt has to give dev.v2_Errors.txt.
    std::filesystem::create_directory(folder.Path("my.folder"));
    CAnalAdvDevModeDoc doc;
    doc.SetScriptHost(&host);
    const std::string path = folder.Write("my.folder/dev.v2.txt", "project\ndevices { device { speed 12 } }\n");

    boxes.Answer(IDNO);
    EXPECT_FALSE(doc.CompileScript(CString(path)));
    EXPECT_EQ(boxes.Last().text, "Compile Error! \n Do you want to see the error log?");
    EXPECT_EQ(boxes.Last().caption, "Compile Error");
    EXPECT_EQ(boxes.Last().type, static_cast<UINT>(MB_YESNO | MB_ICONQUESTION));
    // The host is told to show a log only after a Yes.
    EXPECT_TRUE(host.shown.empty());

    boxes.Answer(IDYES);
    EXPECT_FALSE(doc.CompileScript(CString(path)));
    const std::string log = host.folder + "/dev.v2_Errors.txt";
    ASSERT_EQ(host.shown, std::vector<std::string>{log});
    // Binary mode keeps the carriage return and line feed as they are in the file; text mode on
    // Windows would turn them into a single line feed.
    std::ifstream in(log, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), "line 2, column 26: \"speed\" takes a keyword value, found a decimal number\r\n");

    // A log that cannot be written is reported with the file error.
    host.folder = folder.Write("plain-file", "") + "/folder";
    // The log folder now lies beneath a plain file, where no directory can be created, so writing
    // the log must fail.
    host.shown.clear();
    boxes.Clear();
    boxes.Answer(IDYES);
    EXPECT_FALSE(doc.CompileScript(CString(path)));
    EXPECT_TRUE(host.shown.empty());
    // The first box is the compile question, the second the file error that follows the Yes. The
    // host is not asked to show a log that was not written.
    ASSERT_EQ(boxes.Count(), 2u);
    EXPECT_EQ(boxes.Last().caption, "Error");
    EXPECT_EQ(boxes.Last().type, static_cast<UINT>(MB_OK | MB_ICONSTOP));
    EXPECT_NE(boxes.Last().text.find("dev.v2_Errors.txt"), std::string::npos) << boxes.Last().text;
}

TEST_F(DevEmScriptImportFixture, TitleIsTheFileTitleUnlessTheScriptNamesOne)
{
    // Write puts the third case's script inside this folder, so the folder is made beforehand. Its
    // dot is there to catch a title cut at the wrong place.
    std::filesystem::create_directory(folder.Path("v1.0"));
    struct
    {
        const char* script;
        const char* file;
        const char* title;
    } const cases[] = {
        {"project\ntitle \"Named\"", "a.txt", "Named"},
        {"title \"Named\"", "a.txt", "a"},           // without the project line the title stays
        {"project", "v1.0/my.device.txt", "my.device"}, // a dot in the folder stays out of it
    };
    for (const auto& c : cases) {
        CAnalAdvDevModeDoc doc;
        ASSERT_TRUE(Import(doc, c.script, c.file)) << c.script;
        EXPECT_EQ(doc.GetEmulationTitle().str(), c.title) << c.script;
    }
}

TEST_F(DevEmScriptImportFixture, DeviceStructureFillsLevelsAndDefaultsTheMissingOnes)
{
    CAnalAdvDevModeDoc doc;
    ASSERT_TRUE(Import(doc, "devices { device {\n"
                            "  speed high address 9\n"
                            "  device_descriptor { idVendor 0x1D50 idProduct 24600 bNumConfigurations 2 }\n"
                            "  configuration 3 {\n"
                            "    configuration_descriptor { bMaxPower 0x32 }\n"
                            "    class_descriptor 0x0924\n"
                            "    interface 4 {\n"
                            "      alternate_setting {\n"
                            "        interface_descriptor { bAlternateSetting 1 bInterfaceClass 0xFF }\n"
                            "        endpoint 0x12 {\n"
                            "          endpoint_descriptor { bmAttributes 2 wMaxPacketSize 0x200 }\n"
                            "          emulation { data 4660 buffer_size 1024 ack_ratio 3 reply_time 0b1000\n"
                            "                      handshake stall loop_back true class_descriptor 0xAB }\n"
                            "          error crc error toggle error nosuch\n"
                            "        }\n"
                            "      }\n"
                            "      alternate_setting { }\n"
                            "    }\n"
                            "    interface 5\n"
                            "  }\n"
                            "  configuration 1\n"
                            "} }\n"));
    CUSBDev* device = doc.GetFirstDevice();
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(doc.GetSecondDevice(), nullptr);
    // The speed codes seen in these tests are 0 for high, 1 for full and 2 for low. The default
    // device has 1, so 0 can only come from the script.
    EXPECT_EQ(device->GetDeviceSpeed(), 0);
    EXPECT_EQ(doc.GetDeviceSpeed(), 0);
    EXPECT_EQ(device->GetDeviceAddress(), 9);
    EXPECT_EQ(device->GetDeviceMode(), 1);
    CUSBDesDev& dd = *device->GetDeviceDescriptor();
    // Descriptor words are stored low byte first: 0x1D50 lies as 50 then 1D at offsets 8 and 9,
    // and the product number follows at 10 and 11. The shift binds tighter than the OR, so no
    // parentheses are needed.
    EXPECT_EQ(dd.GetBytes()[8] | dd.GetBytes()[9] << 8, 0x1D50);
    EXPECT_EQ(dd.GetBytes()[10] | dd.GetBytes()[11] << 8, 24600);
    ASSERT_EQ(dd.GetConfigurationCount(), 2);

    CUSBDesCfg& cfg = *dd.GetConfiguration(0);
    // The value comes from the number after "configuration", as this script's
    // configuration_descriptor block does not give one. The index 0 is just the position in the
    // script.
    EXPECT_EQ(cfg.GetConfigurationValue(), 3);
    EXPECT_EQ(cfg.GetBytes()[8], 0x32);
    EXPECT_TRUE(cfg.IsClassDescriptorEnabled());
    // The leading zero has to survive: the descriptor is kept as text of whole bytes, not as a
    // number, which would print as 924.
    EXPECT_EQ(cfg.GetClassDescriptorText().str(), "0924");
    ASSERT_EQ(cfg.GetInterfaceCount(), 2);
    CUSBDesInt& first = *cfg.GetInterface(0);
    ASSERT_EQ(first.GetAlternateCount(), 2);
    CUSBDesAlt& alt = *first.GetAlternate(0);
    // Two sources meet here: the interface number is taken from the "interface 4" line, the
    // setting number from the descriptor block inside it.
    EXPECT_EQ(alt.GetInterfaceNumber(), 4);
    EXPECT_EQ(alt.GetAlternateSetting(), 1);
    EXPECT_EQ(alt.GetInterfaceClass(), 0xFF);
    ASSERT_EQ(alt.GetEndpointCount(), 1);
    CUSBDesEP& ep = *alt.GetEndpoint(0);
    EXPECT_EQ(ep.GetNumber(), 2); // the low four bits of 0x12
    EXPECT_EQ(ep.GetTransferType(), 2);
    EXPECT_EQ(ep.GetMaxPacketSize(), 0x200);
    // Data may be written in decimal but is kept as hex text: 4660 is 0x1234.
    EXPECT_EQ(ep.GetDataText().str(), "1234");
    EXPECT_EQ(ep.GetBufferSize(), 1024u);
    EXPECT_EQ(ep.GetAckTerminationRatio(), 3u);
    // Binary notation is accepted for plain numbers too; 0b1000 is 8.
    EXPECT_EQ(ep.GetReplyTime(), 8u);
    EXPECT_EQ(ep.GetHandshakeType(), 16u);
    EXPECT_TRUE(ep.GetLoopBack());
    EXPECT_TRUE(ep.IsClassDescriptorEnabled());
    EXPECT_EQ(ep.GetClassDescriptorText().str(), "AB");
    // The mask asks for sixteen error bits at once. "crc" and "toggle" account for the two
    // expected ones, and the unknown "nosuch" must neither add a bit nor stop the import.
    EXPECT_EQ(ep.TestErrorTypes(0xFFFF), 32u | 256u);

    // An empty alternate setting gets one endpoint; an interface without
    // alternate settings one of each, numbered; a bare configuration one of
    // every level.
    EXPECT_EQ(first.GetAlternate(1)->GetInterfaceNumber(), 4);
    EXPECT_EQ(first.GetAlternate(1)->GetEndpointCount(), 1);
    // The script writes "interface 5" without a block, so everything below it has to be made by
    // the import.
    CUSBDesInt& second = *cfg.GetInterface(1);
    ASSERT_EQ(second.GetAlternateCount(), 1);
    EXPECT_EQ(second.GetAlternate(0)->GetInterfaceNumber(), 5);
    EXPECT_EQ(second.GetAlternate(0)->GetEndpointCount(), 1);
    CUSBDesCfg& bare = *dd.GetConfiguration(1);
    EXPECT_EQ(bare.GetConfigurationValue(), 1);
    ASSERT_EQ(bare.GetInterfaceCount(), 1);
    ASSERT_EQ(bare.GetInterface(0)->GetAlternateCount(), 1);
    EXPECT_EQ(bare.GetInterface(0)->GetAlternate(0)->GetEndpointCount(), 1);
}

TEST_F(DevEmScriptImportFixture, DeviceSpeedAndSecondDevice)
{
    struct
    {
        const char* script;
        int speed;            // the first device's
        bool pair;            // a second device is there
        int secondAddress;    // of the second device, when there
        // In the pair case the first device stays at one configuration while the second gets two,
        // so a mix-up of the two nodes would show. In the last case a 2 would mean that the
        // ignored node was merged into the single device.
        int firstConfigs;
    } const cases[] = {
        // A device without configurations gets one of every level.
        {"devices { device { } }", 1, false, 0, 1},
        {"devices { device { speed low } }", 2, false, 0, 1},
        // An unknown keyword keeps the speed the document had.
        {"devices { device { speed superfast } }", 1, false, 0, 1},
        // A second device node fills the full-speed half of a pair ...
        {"devices { device { speed high_full } device { address 7 configuration 1 configuration 2 } }", 0, true, 7, 1},
        // ... and is ignored by a single device.
        {"devices { device { speed full } device { address 7 configuration 1 configuration 2 } }", 1, false, 0, 1},
    };
    for (const auto& c : cases) {
        CAnalAdvDevModeDoc doc;
        ASSERT_TRUE(Import(doc, c.script)) << c.script;
        ASSERT_NE(doc.GetFirstDevice(), nullptr) << c.script;
        EXPECT_EQ(doc.GetFirstDevice()->GetDeviceSpeed(), c.speed) << c.script;
        EXPECT_EQ(doc.GetFirstDevice()->GetDeviceDescriptor()->GetConfigurationCount(), c.firstConfigs) << c.script;
        CUSBDesCfg* cfg = doc.GetFirstDevice()->GetDeviceDescriptor()->GetConfiguration(0);
        ASSERT_NE(cfg, nullptr);
        ASSERT_EQ(cfg->GetInterfaceCount(), 1);
        ASSERT_EQ(cfg->GetInterface(0)->GetAlternateCount(), 1);
        EXPECT_EQ(cfg->GetInterface(0)->GetAlternate(0)->GetEndpointCount(), 1);
        // Fatal, because the block below uses the second device whenever the case expects a pair.
        ASSERT_EQ(doc.GetSecondDevice() != nullptr, c.pair) << c.script;
        if (c.pair) {
            EXPECT_EQ(doc.GetSecondDevice()->GetDeviceAddress(), c.secondAddress);
            // The number is fixed at 2 because the single pair case writes two configurations for
            // its second device.
            EXPECT_EQ(doc.GetSecondDevice()->GetDeviceDescriptor()->GetConfigurationCount(), 2);
        }
    }
}

TEST_F(DevEmScriptImportFixture, EndpointDataBlockNameMatchesWithoutRegardToCase)
{
    // The data-blocks file reaches the document through the environment passed to its constructor,
    // so it has to be written before the document is made.
    SProjectEnvironment environment;
    environment.dataBlocksFile = DataBlocksFile({"Alpha", "Bulk Reply"});
    struct
    {
        const char* data;
        // The quotes belong to the script text and mark a name rather than payload bytes. The
        // first case also has leading spaces, which must not prevent the match with "Bulk Reply"
        // at index 1. A name that is not found gives -1.
        int index;
    } const cases[] = {{"\"  bulk REPLY\"", 1}, {"\"Alpha\"", 0}, {"\"Gamma\"", -1}};
    for (const auto& c : cases) {
        CAnalAdvDevModeDoc doc(environment);
        ASSERT_TRUE(Import(doc, std::string("devices { device { configuration 1 { interface 0 { alternate_setting {"
                                            " endpoint 1 { emulation { data ") +
                                    c.data + " } } } } } } }"));
        EXPECT_EQ(FirstAlternate(doc)->GetEndpoint(0)->GetDataBlockIndex(), c.index) << c.data;
    }
    // Without data blocks a name changes nothing.
    CAnalAdvDevModeDoc bare;
    ASSERT_TRUE(Import(bare, "devices { device { configuration 1 { interface 0 { alternate_setting {"
                             " endpoint 1 { emulation { data \"Alpha\" } } } } } } }"));
    EXPECT_EQ(FirstAlternate(bare)->GetEndpoint(0)->GetDataBlockIndex(), -1);
}

TEST_F(DevEmScriptImportFixture, TablesTakeIndexedEntriesAndBits)
{
    CAnalAdvDevModeDoc doc;
    ASSERT_TRUE(Import(doc, "tables {\n"
                            "  independent_descriptors {\n"
                            "    descriptor { type_bits 1 index 0b10 { value 0x0A0B } }\n"
                            "    descriptor { index 9 { value 0xFF } }\n"
                            "  }\n"
                            "  strings { string { index 3 text \"Maker\" } string { index 7 text \"Lost\" } }\n"
                            "  class_requests {\n"
                            "    request { code_bits 0b10100 index 0b011 name \"Get Thing\" direction dtoh\n"
                            "              recipient endpoint data 0x0102 }\n"
                            "    request { index 0b101 recipient interface direction sideways }\n"
                            "    request { index 0b110 recipient device }\n"
                            "    request { index 0b111 recipient nobody }\n"
                            "    request { index 0b1000 name \"Lost\" }\n"
                            "  }\n"
                            "}\n"));
    auto& ind = doc.GetIndependents();
    ASSERT_EQ(ind.size(), 4u);
    // The type bits come from the first descriptor only but apply to all four entries: 1 shifted
    // left by two is 4, and the index fills the low bits, giving 4 to 7.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(ind[static_cast<size_t>(i)]->m_nType, 4 + i) << i; // "1" then the index in two bits
    EXPECT_EQ(ind[2]->m_bDefined, 1u);
    EXPECT_EQ(ind[2]->m_strValue.str(), "0A0B");
    // The flags are unsigned, so a sum of zero shows that none of the other three entries was
    // marked. The descriptor with index 9 lies outside the four and must not land in one of them.
    EXPECT_EQ(ind[0]->m_bDefined + ind[1]->m_bDefined + ind[3]->m_bDefined, 0u);

    auto& strings = doc.GetStrings();
    ASSERT_EQ(strings.size(), 7u); // index 7 lies outside
    for (size_t i = 0; i < strings.size(); ++i) {
        EXPECT_EQ(strings[i]->m_bDefined, i == 3 ? 1u : 0u) << i;
        // Entries the script does not mention keep the default text, as they keep their cleared
        // flag.
        EXPECT_EQ(strings[i]->m_strText.str(), i == 3 ? "Maker" : CAnalAdvDevModeStringData::kDefaultText) << i;
    }

    auto& requests = doc.GetRequests();
    ASSERT_EQ(requests.size(), 8u); // index 8 lies outside
    // The code bits 0b10100 are 20, and three index bits follow, so the request codes run from 160
    // to 167. The bits stand in one request only, yet all eight codes carry them.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(requests[static_cast<size_t>(i)]->m_nRequest, (0b10100 << 3) + i) << i;
    const CAnalAdvDevModeClassReqData& r3 = *requests[3];
    EXPECT_EQ(r3.m_bDefined, 1u);
    EXPECT_EQ(r3.m_strName.str(), "Get Thing");
    EXPECT_EQ(r3.m_nDirection, CAnalAdvDevModeClassReqData::DeviceToHost);
    EXPECT_EQ(r3.m_strData.str(), "0102");
    struct
    {
        size_t index;
        int recipient;
    } const recipients[] = {{3, 2}, {5, 1}, {6, 0}, {7, 0}}; // an unknown keyword keeps the entry's
    for (const auto& r : recipients)
        EXPECT_EQ(requests[r.index]->m_nRecipient, r.recipient) << r.index;
    // "sideways" is not a direction, so the entry keeps its default.
    EXPECT_EQ(requests[5]->m_nDirection, CAnalAdvDevModeClassReqData::HostToDevice);
    // Searches the whole table, because an index of 8 cut to three bits would overwrite entry 0
    // instead of being dropped.
    for (const auto& r : requests)
        EXPECT_NE(r->m_strName.str(), "Lost");
}

TEST_F(DevEmScriptImportFixture, ClockRatesSelectTheirIndex)
{
    struct
    {
        const char* rate;
        // Every index from 0 to 3 can be reached by two spellings of the rate, such as "2" and
        // "125" for 0. The 2 for "99" is no translation of that rate but the value the loop sets
        // beforehand.
        int index;
    } const cases[] = {{"2", 0},   {"125", 0}, {"4", 1}, {"250", 1}, {"6", 2},
                       {"500", 2}, {"7.5", 3}, {"1", 3}, {"external", 4}, {"99", 2}};
    for (const auto& c : cases) {
        CAnalAdvDevModeDoc doc;
        ASSERT_TRUE(Import(doc, std::string("devices { device { speed low } }\nclock { rate ") + c.rate + " }"));
        // The rate is a plain character pointer, so it is wrapped in a string to compare the text
        // and not the address.
        if (std::string(c.rate) == "99") {
            // An unknown rate switches the clock on and keeps the index.
            doc.GetSettings().m_nClockChoice = 2;
            // The clock section is walked a second time, now over a known index. That the 2 is
            // still there afterwards shows that the unknown rate did not touch it.
            doc.ImportClock();
        }
        EXPECT_EQ(doc.GetSettings().m_nClockChoice, c.index) << c.rate;
        EXPECT_EQ(doc.GetSettings().m_bExternalClock, 1u) << c.rate;
        EXPECT_EQ(doc.GetSettings().m_nBusSpeedCode, 2) << c.rate;
    }
    CAnalAdvDevModeDoc without;
    ASSERT_TRUE(Import(without, "clock { }"));
    // An empty clock section is not enough to switch the external clock on; a rate line is needed.
    EXPECT_EQ(without.GetSettings().m_bExternalClock, 0u);
}

// --- supported commands of the advanced kind -----------------------------------------------------------

CUSBTransaction* ScriptImportTransaction(CAnalAdvDevModeCmdCellData& command, int transfer)
{
    // Looks only at the first transaction of the transfer's first split, and passes a missing
    // transfer or split on as null. Each script transaction becomes a transfer of its own, so the
    // transfer index counts transactions.
    CUSBTransfer* t = command.GetProgram().m_transfers.GetAt(transfer);
    CUSBSplit* split = t ? t->GetSplitAt(0) : nullptr;
    return split ? split->GetTransactionAt(0) : nullptr;
}

TEST_F(DevEmScriptImportFixture, CommandsSectionWithoutListSetsOnlyTheResponseMode)
{
    CAnalAdvAdvDevModeDoc doc;
    ASSERT_TRUE(Import(doc, "commands { response manual }"));
    EXPECT_EQ(doc.GetResponseMode(), 0u);
    // Without a command_list the default list stays, with its one new command.
    ASSERT_EQ(doc.GetCommandList().GetSize(), 1);
    EXPECT_EQ(doc.GetCommandList().GetAt(0)->GetName().str(), CAnalAdvAdvDevModeDoc::kNewCommand);

    ASSERT_TRUE(Import(doc, "commands { response Auto command_list { } }"));
    // The section is imported into the same document as before. "Auto" leaves the mode at 0, while
    // the lower-case spelling below sets it to 1, so the capital letter makes the difference.
    EXPECT_EQ(doc.GetResponseMode(), 0u); // keywords are compared exactly
    ASSERT_TRUE(Import(doc, "commands { response auto }"));
    EXPECT_EQ(doc.GetResponseMode(), 1u);
}

TEST_F(DevEmScriptImportFixture, CommandsGetNamesSpeedsAndTheirEndItem)
{
    CAnalAdvAdvDevModeDoc doc;
    ASSERT_TRUE(Import(doc, "commands { command_list {\n"
                            "  command { name \"Fast\" speed high transaction out { token out { } } }\n"
                            "  command { speed full_low transaction out }\n"
                            "  command { name \"Odd\" speed medium transaction out }\n"
                            "  command { name \"Empty\" speed high }\n"
                            "} }\n"));
    CAnalAdvDevModeCmdsData& list = doc.GetCommandList();
    // Four and not five: the script's commands replace the default one instead of being added to
    // it.
    ASSERT_EQ(list.GetSize(), 4);
    struct
    {
        const char* name;
        // High speed ends in item 100005. Both full_low and the unknown "medium" end in 100003,
        // and a command without transactions still gets the item of its speed.
        DWORD endItem;
        int transfers;
    } const expected[] = {{"Fast", 100005, 1}, {"New Command", 100003, 1}, {"Odd", 100003, 1}, {"Empty", 100005, 0}};
    for (int i = 0; i < 4; ++i) {
        CAnalAdvDevModeCmdCellData& command = *list.GetAt(i);
        EXPECT_EQ(command.GetName().str(), expected[i].name);
        EXPECT_EQ(command.GetProgram().m_dwSpeedItemCode, expected[i].endItem) << expected[i].name;
        EXPECT_EQ(command.GetProgram().m_transfers.GetCount(), expected[i].transfers) << expected[i].name;
    }
    // The high-speed command's packets are timed at high speed.
    CUSBTransaction* fast = ScriptImportTransaction(*list.GetAt(0), 0);
    ASSERT_NE(fast, nullptr);
    EXPECT_EQ(fast->GetPacketAt(0)->GetSpeed(), CUSBPacket::SpeedHigh);
    // This command writes "transaction out" without a token block, and still its transaction has a
    // first packet whose speed can be read.
    EXPECT_EQ(ScriptImportTransaction(*list.GetAt(1), 0)->GetPacketAt(0)->GetSpeed(), CUSBPacket::SpeedFull);
}

TEST_F(DevEmScriptImportFixture, PacketsTakeTheirPidsFieldsAndPayload)
{
    SProjectEnvironment environment;
    environment.dataBlocksFile = DataBlocksFile({"Setup Bytes", "Reply"});
    CAnalAdvAdvDevModeDoc doc(environment);
    // Manual mode matters here: the only OUT data packet is written as data1, and automatic mode
    // works the toggles out anew.
    ASSERT_TRUE(Import(doc, "commands { response manual command_list { command {\n"
                            "  transaction setup { token setup { endpoint 0b0011 }"
                            "                      data_packet data0 { payload \"setup BYTES\" } handshake ack }\n"
                            "  transaction out { token out { } data_packet data1 { payload 0xA55A crc16 0xBEEF } }\n"
                            "} } }\n"));
    CAnalAdvDevModeCmdCellData& command = *doc.GetCommandList().GetAt(0);
    CUSBTransaction* setup = ScriptImportTransaction(command, 0);
    CUSBTransaction* out = ScriptImportTransaction(command, 1);
    ASSERT_NE(setup, nullptr);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(setup->GetPacketAt(0)->GetPid(), CUSBPacket::PidSetup);
    // The last argument picks the notation: 4 gives the field as bits, 2 as hex digits, as in the
    // CRC below.
    EXPECT_EQ(setup->GetPacketAt(0)->GetFieldText(CUSBPacket::FieldEndpoint, 4).str(), "0011");
    EXPECT_TRUE(setup->GetPacketAt(1)->GetPayload().UsesDataBlock());
    // The payload names its block in other letter case than the file does, and the packet keeps a
    // reference to block 0 in place of bytes.
    EXPECT_EQ(setup->GetPacketAt(1)->GetPayload().GetDataBlockIndex(), 0);
    EXPECT_EQ(setup->GetPacketAt(2)->GetPid(), CUSBPacket::PidAck);

    // Without an endpoint line the token addresses endpoint 0; the payload
    // bits are the script's.
    EXPECT_EQ(out->GetPacketAt(0)->GetFieldText(CUSBPacket::FieldEndpoint, 4).str(), "0000");
    EXPECT_EQ(out->GetPacketAt(1)->GetPid(), CUSBPacket::PidData1); // manual mode keeps the script's toggle
    EXPECT_EQ(out->GetPacketAt(1)->GetDataText(2).str(), "A55A");
    EXPECT_EQ(out->GetPacketAt(1)->GetFieldText(CUSBPacket::FieldCRC16, 2).str(), "BEEF");
    // A data packet without a CRC16 line gets zeros.
    EXPECT_EQ(setup->GetPacketAt(1)->GetFieldText(CUSBPacket::FieldCRC16, 2).str(), "0000");
}

TEST_F(DevEmScriptImportFixture, AutomaticResponseModeRecomputesTheToggles)
{
    // Both data packets are written as data0 to the same endpoint, which is no valid alternation.
    // Only a recomputed toggle can therefore make the second one DATA1; in manual mode it stays
    // DATA0.
    const std::string commands = " command_list { command {\n"
                                 "  transaction out { token out { endpoint 1 } data_packet data0 { payload 0x01 } }\n"
                                 "  transaction out { token out { endpoint 1 } data_packet data0 { payload 0x02 } }\n"
                                 "} } }\n";
    struct
    {
        const char* mode;
        int secondPid;
    } const cases[] = {{"auto", CUSBPacket::PidData1}, {"manual", CUSBPacket::PidData0}};
    for (const auto& c : cases) {
        CAnalAdvAdvDevModeDoc doc;
        ASSERT_TRUE(Import(doc, std::string("commands { response ") + c.mode + commands));
        CAnalAdvDevModeCmdCellData& command = *doc.GetCommandList().GetAt(0);
        // Checks the second transaction before the lines below use it.
        ASSERT_NE(ScriptImportTransaction(command, 1), nullptr);
        // The sequence starts with DATA0, so the first packet is the same in both modes and only
        // the second tells them apart.
        EXPECT_EQ(ScriptImportTransaction(command, 0)->GetPacketAt(1)->GetPid(), CUSBPacket::PidData0) << c.mode;
        EXPECT_EQ(ScriptImportTransaction(command, 1)->GetPacketAt(1)->GetPid(), c.secondPid) << c.mode;
    }
}

} // namespace
