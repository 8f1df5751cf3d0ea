// The ATAPI decoder held against tshark: every command block goes as a
// bulk-only command wrapper in a usbmon capture, after an INQUIRY answered
// with peripheral type 05h (a CD/DVD device), so that tshark reads the
// commands as MMC ones. Its opcode and its command names, where it has
// them, must be ours (case and blanks aside), but for a reviewed list.
#include "AtapiPacketChecks.h"
#include "ScsiTestSupport.h"

#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;
using testsupport::PdmlPacket;
using testsupport::UsbBytes;

constexpr BYTE kAtapiOutsideBulkIn = 0x81;
constexpr BYTE kAtapiOutsideBulkOut = 0x02;
constexpr BYTE kAtapiOutsideDevice = 4;

UsbBytes AtapiOutsideCommandWrapper(uint32_t tag, const ScsiBytes& cdb, uint32_t dataLength, bool dataIn)
{
    UsbBytes cbw = {'U', 'S', 'B', 'C'};
    for (int i = 0; i < 4; ++i)
        cbw.push_back(static_cast<uint8_t>(tag >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        cbw.push_back(static_cast<uint8_t>(dataLength >> (8 * i)));
    cbw.push_back(dataIn ? 0x80 : 0x00);
    cbw.push_back(0);
    cbw.push_back(static_cast<uint8_t>(cdb.size()));
    for (size_t i = 0; i < 16; ++i)
        cbw.push_back(i < cdb.size() ? cdb[i] : 0);
    return cbw;
}

UsbBytes AtapiOutsideStatusWrapper(uint32_t tag)
{
    UsbBytes csw = {'U', 'S', 'B', 'S'};
    for (int i = 0; i < 4; ++i)
        csw.push_back(static_cast<uint8_t>(tag >> (8 * i)));
    csw.insert(csw.end(), {0, 0, 0, 0, 0});
    return csw;
}

// Lower case, without blanks.
std::string Folded(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ')
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The name in tshark's line "MMC Opcode: Read(10) (0x28)".
std::string ShownName(const std::string& line)
{
    const size_t colon = line.find(": ");
    const size_t paren = line.rfind(" (0x");
    if (colon == std::string::npos || paren == std::string::npos || paren < colon)
        return {};
    return line.substr(colon + 2, paren - colon - 2);
}

// Names that differ from tshark's beyond case and blanks, reviewed: ours,
// then tshark's.
const std::map<BYTE, std::pair<std::string, std::string>> kReviewedNames = {
    // MMC-2's READ CAPACITY is READ CAPACITY(10) of later sets.
    {0x25, {"Read Capacity", "Read Capacity(10)"}},
    {0x4A, {"Get Event/Status Notification", "Get Event Status Notification"}},
    // Our names keep their spelling.
    {0x51, {"Read Disk Information", "Read Disc Information"}},
    {0x5B, {"Close Track/Session", "Close Track"}},
    {0xAD, {"Read DVD Structure", "Read DISC Structure"}},
};

// The codes tshark 4.0 decodes as MMC commands; the other named ones it
// leaves undecoded.
const std::set<BYTE> kTsharkNames = {0x25, 0x28, 0x2A, 0x35, 0x43, 0x46, 0x4A, 0x51, 0x52, 0x53,
                                     0x5B, 0x5C, 0xA4, 0xA8, 0xAA, 0xAC, 0xAD, 0xB6, 0xBB};

class AtapiOutside : public testing::Test
{
protected:
    void SetUp() override
    {
        m_tshark = testsupport::FindProgram("tshark");
        if (m_tshark.empty())
            GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the ATAPI "
                            "decoder is skipped";
        ASSERT_TRUE(m_folder.IsOk());
    }

    std::string m_tshark;
    testsupport::TempFolder m_folder;
};

TEST_F(AtapiOutside, TsharkReadsTheOpcodesAndNamesTheCommandsAsWeDo)
{
    testsupport::UsbmonPcapWriter writer;
    writer.Enumerate(kAtapiOutsideDevice, testsupport::DeviceDescriptor(0x1D6B, 0x0105),
                     testsupport::ConfigurationDescriptor(
                         1, {{0, 0, 0x08, 0x02, 0x50, {{kAtapiOutsideBulkIn, 2, 512, 0}, {kAtapiOutsideBulkOut, 2, 512, 0}}, {}}}));
    uint32_t tag = 1;
    // INQUIRY first: peripheral type 05h.
    ScsiBytes inquiry(36, ' ');
    inquiry[0] = 0x05;
    inquiry[1] = 0x80;
    inquiry[2] = 0x02;
    inquiry[3] = 0x02;
    inquiry[4] = 31;
    writer.BulkTransfer(kAtapiOutsideDevice, kAtapiOutsideBulkOut, AtapiOutsideCommandWrapper(tag, {0x12, 0, 0, 0, 36, 0}, 36, true));
    writer.BulkTransfer(kAtapiOutsideDevice, kAtapiOutsideBulkIn, inquiry);
    writer.BulkTransfer(kAtapiOutsideDevice, kAtapiOutsideBulkIn, AtapiOutsideStatusWrapper(tag++));

    std::vector<BYTE> codes;
    for (int code = 0; code < 0xC0; ++code)
        if (CATAPISpec::FindCommand(static_cast<BYTE>(code)))
            codes.push_back(static_cast<BYTE>(code));
    std::vector<int> frames;
    for (BYTE code : codes) {
        const BYTE length = CATAPISpec::GetCommandLength(code);
        ScsiBytes cdb(length ? length : 10, 0);
        cdb[0] = code;
        frames.push_back(writer.BulkTransfer(kAtapiOutsideDevice, kAtapiOutsideBulkOut, AtapiOutsideCommandWrapper(tag, cdb, 0, false)));
        writer.BulkTransfer(kAtapiOutsideDevice, kAtapiOutsideBulkIn, AtapiOutsideStatusWrapper(tag++));
    }
    const std::string pcap = m_folder.Path("atapi.pcap");
    ASSERT_TRUE(writer.Save(pcap));
    const std::vector<PdmlPacket> packets = testsupport::DissectPdml(m_tshark, pcap);
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size());

    CATAPISpec* spec = CATAPISpec::GetInstance();
    int named = 0;
    for (size_t i = 0; i < codes.size(); ++i) {
        const BYTE code = codes[i];
        SCOPED_TRACE(testing::Message() << "opcode 0x" << std::hex << int(code));
        const PdmlPacket& frame = packets[frames[i] - 1];
        // A code tshark has no MMC command for it shows as an SPC-2 one.
        std::string shown = testsupport::PdmlShow(frame, "scsi_mmc.opcode");
        if (shown.empty())
            shown = testsupport::PdmlShow(frame, "scsi.spc.opcode");
        ASSERT_FALSE(shown.empty());
        EXPECT_EQ(code, std::stoul(shown, nullptr, 0));

        const CATAPIPacket packet(ScsiBits({code}));
        ASSERT_GE(packet.GetNumberOfFields(), 1);
        EXPECT_EQ(AtapiOperationCode, packet.GetFieldId(1));
        const std::string request = packet.GetRequestName().c_str();
        const std::string option =
            spec->GetFieldOptionName(AtapiOperationCode, CAdvAnlzData(ULONGLONG{code}, 8)).c_str();
        EXPECT_EQ(Folded(request), Folded(option));

        const std::string theirs = ShownName(testsupport::PdmlShowName(frame, "scsi_mmc.opcode"));
        if (!kTsharkNames.count(code))
            continue;
        ++named;
        if (const auto reviewed = kReviewedNames.find(code); reviewed != kReviewedNames.end()) {
            EXPECT_EQ(reviewed->second.first, request);
            EXPECT_EQ(reviewed->second.second, theirs);
        } else {
            EXPECT_EQ(Folded(theirs), Folded(request));
        }
    }
    EXPECT_EQ(static_cast<int>(kTsharkNames.size()), named);
}

} // namespace
