// An outside check of the capture decoder: the session's wire packets go
// into a pcap file of USB 2.0 packets, tshark dissects it, and every packet
// it reports must match what the decoder read from the board's memories:
// PID, address, endpoint, frame number, split fields and the CRC verdicts.
// The dissector also names the sender and receiver of each data and
// handshake packet from the token before it, which must agree with the
// transaction our recognizer put the packet in and the sender it marked.
#include "app/capture/CaptureParameters.h"
#include "app/capture/RawRecordDecoder.h"
#include "app/capture/TransactionRecognizer.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/CRC.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "DecodeCheck.h"
#include "support/CaptureSessions.h"
#include "support/ChildProcess.h"
#include "support/ScriptedCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

using namespace capture_test;

namespace {

using testsupport::FindProgram;
using testsupport::RunProgram;

// The fields asked of tshark, in order.
const char* const kFields[] = {"usbll.pid",           "usbll.device_addr", "usbll.endp",         "usbll.frame_num",
                               "usbll.crc5.status",   "usbll.crc16.status", "usbll.split_hub_addr",
                               "usbll.split_sc",      "usbll.split_port",  "usbll.split_s",      "usbll.split_e",
                               "usbll.split_u",       "usbll.split_se",    "usbll.split_et",
                               "usbll.split_crc5.status", "usbll.src",       "usbll.dst"};
enum FieldIndex
{
    FPid,
    FAddr,
    FEndp,
    FFrame,
    FCrc5,
    FCrc16,
    FHub,
    FSc,
    FPort,
    FS,
    FE,
    FU,
    FSe,
    FEt,
    FSplitCrc5,
    FSrc,
    FDst,
    FCount
};

// One dissected packet: each field's text, empty when tshark gave none.
using Dissected = std::vector<std::string>;

std::vector<Dissected> Dissect(const std::string& tshark, const std::string& pcap, std::string& raw)
{
    std::vector<std::string> args = {tshark, "-n", "-r", pcap, "-T", "fields", "-E", "separator=,",
                                     "-E",   "occurrence=f", "-E", "header=n"};
    for (const char* f : kFields) {
        args.push_back("-e");
        args.push_back(f);
    }
    std::vector<Dissected> rows;
    if (RunProgram(args, raw) != 0)
        return rows;
    std::stringstream lines(raw);
    std::string line;
    while (std::getline(lines, line)) {
        Dissected row;
        std::stringstream cells(line);
        std::string cell;
        while (std::getline(cells, cell, ','))
            row.push_back(cell);
        row.resize(FCount);
        rows.push_back(row);
    }
    return rows;
}

long Number(const std::string& text)
{
    return std::strtol(text.c_str(), nullptr, 0);
}

// Compares one dissected row with the decoded packet.
void Compare(const Dissected& row, const CUSBPacket& p, const std::string& where)
{
    SCOPED_TRACE(where);
    auto value = [&](int id) { return static_cast<long>(p.GetFieldValue(id)); };
    ASSERT_FALSE(row[FPid].empty());
    EXPECT_EQ(Number(row[FPid]), value(CUSBPacket::FieldPid) | (value(CUSBPacket::FieldCheck) << 4));
    // Fields the dissector gives as our packet holds them. The U bit of a
    // complete split stands where a start split has its E bit.
    const struct
    {
        int column;
        int field;
    } same[] = {{FAddr, CUSBPacket::FieldAddress}, {FEndp, CUSBPacket::FieldEndpoint},
                {FFrame, CUSBPacket::FieldFrame},  {FHub, CUSBPacket::FieldHubAddress},
                {FSc, CUSBPacket::FieldSC},        {FPort, CUSBPacket::FieldHubPort},
                {FS, CUSBPacket::FieldS},          {FE, CUSBPacket::FieldE},
                {FU, CUSBPacket::FieldE},          {FEt, CUSBPacket::FieldET}};
    for (const auto& f : same) {
        if (!row[f.column].empty()) {
            EXPECT_EQ(Number(row[f.column]), value(f.field)) << kFields[f.column];
        }
    }
    if (!row[FSe].empty()) {
        EXPECT_EQ(Number(row[FSe]), value(CUSBPacket::FieldS) | (value(CUSBPacket::FieldE) << 1));
    }

    // CRC verdicts: tshark's against the board's error bits in our packet,
    // and against the CRC the product computes over the decoded fields.
    const CCRC crc(5);
    const std::string& crc5 = !row[FCrc5].empty() ? row[FCrc5] : row[FSplitCrc5];
    if (!crc5.empty()) {
        const bool good = Number(crc5) == 1;
        EXPECT_EQ(good, !p.HasError(4));
        DWORD bits;
        int n;
        if (p.GetPid() == CUSBPacket::PidSplit) {
            bits = static_cast<DWORD>(value(CUSBPacket::FieldHubAddress) | (value(CUSBPacket::FieldSC) << 7) |
                                      (value(CUSBPacket::FieldHubPort) << 8) | (value(CUSBPacket::FieldS) << 15) |
                                      (value(CUSBPacket::FieldE) << 16) | (value(CUSBPacket::FieldET) << 17));
            n = 19;
        } else if (p.GetPid() == CUSBPacket::PidSof) {
            bits = static_cast<DWORD>(value(CUSBPacket::FieldFrame));
            n = 11;
        } else {
            bits = static_cast<DWORD>(value(CUSBPacket::FieldAddress) | (value(CUSBPacket::FieldEndpoint) << 7));
            n = 11;
        }
        EXPECT_EQ(good, crc.GetCRC5(bits, n) == value(CUSBPacket::FieldCRC5));
    }
    if (!row[FCrc16].empty()) {
        const bool good = Number(row[FCrc16]) == 1;
        EXPECT_EQ(good, !p.HasError(5));
        const CDataPattern& d = p.GetPayload();
        const WORD computed = UsbCrc16(d.GetBytes(), static_cast<size_t>(d.GetLength()));
        EXPECT_EQ(good, computed == Reverse(static_cast<DWORD>(value(CUSBPacket::FieldCRC16)), 16));
    }
}

// The mixed session in the board's memories, and a folder for its pcap
// files; skipped where tshark is not installed.
class TsharkComparison : public ::testing::Test
{
protected:
    TsharkComparison() : m_session(ScriptMixedSession) {}

    void SetUp() override
    {
        m_tshark = FindProgram("tshark");
        if (m_tshark.empty())
            GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside checks of the capture "
                            "decoder and the transaction recognizer are skipped";
        ASSERT_TRUE(m_session.IsInstalled());
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        m_dir = std::filesystem::path(::testing::TempDir()) /
                ("capture_tshark_" + test + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        if (!m_dir.empty())
            std::filesystem::remove_all(m_dir);
    }

    // A port's packets written as a pcap file and dissected, a row each;
    // raw is what tshark said.
    std::vector<Dissected> DissectPort(int port, std::string& raw)
    {
        const std::string pcap = (m_dir / ("port" + std::to_string(port) + ".pcap")).string();
        EXPECT_TRUE(m_session.script.WritePcap(pcap, port));
        return Dissect(m_tshark, pcap, raw);
    }

    CScriptedCapture m_session;
    std::string m_tshark;
    std::filesystem::path m_dir;
};

TEST_F(TsharkComparison, EveryPacketOfTheSessionMatchesTheDissector)
{
    CRawRecordDecoder decoder;
    decoder.AttachStored(nullptr, &m_session.errors, &m_session.port1, &m_session.port2);
    ASSERT_EQ(decoder.BuildIndexes(3, TRUE), 1);

    int bad = 0;
    int checkedCrc16 = 0;
    for (int port = 1; port <= 2; ++port) {
        std::string raw;
        const std::vector<Dissected> rows = DissectPort(port, raw);
        const std::vector<DWORD>& packets = decoder.GetPacketList(port);
        ASSERT_EQ(rows.size(), packets.size()) << "tshark said:\n" << raw;
        CUSBPacket p;
        for (size_t i = 0; i < rows.size(); ++i) {
            ASSERT_EQ(decoder.ReadItem(packets[i], &p, port), 1);
            Compare(rows[i], p, "port " + std::to_string(port) + " frame " + std::to_string(i + 1));
            bad += !rows[i][FCrc5].empty() && Number(rows[i][FCrc5]) != 1;
            bad += !rows[i][FCrc16].empty() && Number(rows[i][FCrc16]) != 1;
            checkedCrc16 += !rows[i][FCrc16].empty();
        }
    }
    // The session's damaged packets were seen as such; the check covered
    // data packets.
    EXPECT_EQ(bad, 2);
    EXPECT_GE(checkedCrc16, 30);
}

TEST_F(TsharkComparison, TransactionsAgreeWithTheDissectorsSendersAndReceivers)
{
    CTransactionRecognizer recognizer;
    ASSERT_EQ(m_session.Recognize(recognizer), 1);
    const CCaptureBuilder& script = m_session.script;

    int compared = 0;
    for (int port = 1; port <= 2; ++port) {
        std::string raw;
        const std::vector<Dissected> rows = DissectPort(port, raw);
        // The pcap's frame of each packet item, found by the item's time.
        std::map<LONGLONG, size_t> frameAt;
        size_t frame = 0;
        for (const SBuiltItem& item : script.Items(port))
            if (item.isPacket)
                frameAt[TicksToPs(item.start - script.GetBaseTime())] = frame++;
        ASSERT_EQ(rows.size(), frame) << "tshark said:\n" << raw;

        CUSBTransaction t;
        for (LONG n = 0; n < static_cast<LONG>(recognizer.GetTransactionCount(port)); ++n) {
            ASSERT_EQ(recognizer.GetTransaction(n, &t, port), 1);
            const int address = t.GetFieldValue(CUSBPacket::FieldAddress);
            const int endpoint = t.GetFieldValue(CUSBPacket::FieldEndpoint);
            if (t.GetType() == CUSBTransaction::TypeSingle || address < 0 || endpoint < 0)
                continue;
            const std::string device = std::to_string(address) + "." + std::to_string(endpoint);
            for (int i = 0; i < t.GetPacketCount(); ++i) {
                const CUSBPacket& p = *t.GetPacketAt(i);
                const auto at = frameAt.find(p.GetTimePs());
                ASSERT_NE(at, frameAt.end());
                const Dissected& row = rows[at->second];
                // The dissector names a hub's answers to split transactions
                // by hub and port, and leaves out what it cannot place.
                const std::string& src = row[FSrc];
                const std::string& dst = row[FDst];
                if (src.empty() || dst.empty() || src.find(':') != std::string::npos ||
                    dst.find(':') != std::string::npos)
                    continue;
                SCOPED_TRACE("port " + std::to_string(port) + " frame " + std::to_string(at->second + 1));
                EXPECT_EQ(src, p.IsHostPacket() ? "host" : device);
                EXPECT_EQ(dst, p.IsHostPacket() ? device : "host");
                ++compared;
            }
        }
    }
    EXPECT_GE(compared, 120);
}

} // namespace
