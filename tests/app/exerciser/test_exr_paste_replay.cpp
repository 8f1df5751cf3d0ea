// A captured control transfer and bulk transfer, copied in the clipboard's
// format, pasted into a program and compiled: the exerciser memory's lower
// lane, read back by the test's own reader, sends the trace's host packets
// again (tokens, host data and handshakes, with the toggles the program
// works out) and expects the device's packets.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrCompiler.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/exerciser/ExrProgramPaste.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/ItemClipboard.h"
#include "support/ChildProcess.h"
#include "support/ScriptedTraceFile.h"
#include "support/TempFolder.h"
#include "support/TestHosts.h"

#include "ExrCompileFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

const Bytes kSetupBytes = {0x80, 0x06, 0x00, 0x01, 0x00, 0x00, 0x12, 0x00};
const Bytes kDescriptor = {0x12, 0x01, 0x00, 0x02, 0, 0, 0, 0x40, 0x34, 0x12, 0x78, 0x56, 0, 1, 1, 2, 3, 1};
const Bytes kBulk = {1, 2, 3, 4, 5};

void Session(capture_test::CCaptureBuilder& b)
{
    using namespace capture_test;
    b.Transaction(kSetup, 3, 0, kData0, kSetupBytes, kAck, kFull);
    b.Transaction(kIn, 3, 0, kData1, kDescriptor, kAck, kFull);
    b.Transaction(kOut, 3, 0, kData1, {}, kAck, kFull);
    b.Transaction(kOut, 3, 2, kData0, kBulk, kAck, kFull);
    b.Finish();
}

Bytes WithSync(const Bytes& packet)
{
    Bytes out(packet.size() + 1, 0x80);
    std::copy(packet.begin(), packet.end(), out.begin() + 1);
    return out;
}

class ProgramPasteReplay : public testing::Test
{
protected:
    // The capture written as a sample file, its two transfers copied,
    // pasted into a full-speed program and compiled.
    void SetUp() override
    {
        testsupport::TempFolder dir;
        testsupport::CTraceHost host;
        host.hardware.SetSimulationMode(TRUE);
        host.quiet = true;
        const std::string path = dir.Path("replay.smp");
        ASSERT_FALSE(capture_test::WriteScriptedTrace(path, Session, 4000, &host).empty());
        CTransfersDoc doc(&host);
        ASSERT_TRUE(doc.OnOpenDocument(path.c_str()));
        CTransferList* page = doc.GetEngine().GetPageTransfers(0, CTraceEngine::HoldSave, FALSE);
        ASSERT_NE(page, nullptr);

        // The control transfer, and the bulk OUT (a lone transaction of an
        // endpoint the trace has no configuration for), copied as the viewer
        // copies rows.
        itemclipboard::CImageWriter writer;
        int copied = 0;
        for (int i = 0; i < page->GetCount(); ++i) {
            const CUSBTransfer* transfer = page->GetAt(i);
            if (transfer->GetType() == CUSBTransfer::TypeControl) {
                writer.Add(*transfer);
                ++copied;
            } else if (transfer->GetType() == CUSBTransfer::TypeNone) {
                writer.Add(*transfer->GetSplitAt(0)->GetTransactionAt(0));
                ++copied;
            }
        }
        ASSERT_EQ(copied, 2) << [&] {
            std::string types;
            for (int i = 0; i < page->GetCount(); ++i)
                types += std::to_string(page->GetAt(i)->GetType()) + " ";
            return types;
        }();
        const itemclipboard::SReadResult read = itemclipboard::ReadItems(writer.Finish());
        doc.CloseSampleFile();
        ASSERT_TRUE(read.ok) << read.error.c_str();
        std::vector<exrpaste::SRecord> records;
        for (const auto& item : read.items) {
            exrpaste::SRecord r;
            r.level = static_cast<int>(item.kind);
            r.transfer = item.transfer.get();
            r.transaction = item.transaction.get();
            records.push_back(r);
        }
        p.builder.SetTransferList(&p.list);
        p.builder.SetSpeedCodeTarget(&speedCode);
        CExrEditHistory history;
        history.Attach(&p.list);
        exrpaste::STarget target{&p.list, &p.builder, &history, 1, false, 0, true, &speedCode};
        const exrpaste::SResult pasted = exrpaste::Paste(target, records, CTracePosition(), true);
        ASSERT_EQ(pasted.added, 2) << pasted.Message().c_str();

        CExrCompiler compiler(&p.image, &p.list, &p.program, nullptr, FALSE);
        ASSERT_TRUE(compiler.Compile());
    }

    exrtest::CompiledProgram p{1};
    DWORD speedCode = CExrProgramBuilder::CommandFullSpeedTiming;
};

TEST_F(ProgramPasteReplay, PastedTransfersSendTheTracesHostPacketsAgain)
{
    const auto lane = exrmem::ParseLower(p.Lower(), 3, 3);
    std::vector<Bytes> sent;
    int expected = 0;
    for (const exrmem::FsRecord& r : lane) {
        // Tokens lead with their time words (type 0), data and handshakes
        // are types 1 to 3.
        const int type = exrmem::HeaderType(r.header);
        if (type > 3 || (type == 0 && r.symbols.empty()))
            continue;
        if (exrmem::HeaderDir(r.header) == 1) {
            ++expected;
            EXPECT_TRUE(r.symbols.empty()) << "the board waits for the device's packet";
            continue;
        }
        const exrmem::FsPacket packet = exrmem::DecodeFs(r.symbols);
        EXPECT_TRUE(packet.ok);
        sent.push_back(packet.bytes);
    }
    using namespace capture_test;
    const std::vector<Bytes> host_ = {
        WithSync(TokenBytes(kSetup, 3, 0)), WithSync(DataBytes(kData0, kSetupBytes)),
        WithSync(TokenBytes(kIn, 3, 0)),    Bytes{0x80, kAck},
        WithSync(TokenBytes(kOut, 3, 0)),   WithSync(DataBytes(kData1, {})),
        WithSync(TokenBytes(kOut, 3, 2)),   WithSync(DataBytes(kData0, kBulk)),
    };
    EXPECT_EQ(sent, host_);
    // The device's DATA1 of the descriptor and its three ACKs.
    EXPECT_EQ(expected, 4);
}

// The lower lane as D+/D- samples (five a bit) decoded by sigrok-cli.
TEST_F(ProgramPasteReplay, TheLowerLaneDecodesInSigrok)
{
    const std::string sigrok = testsupport::FindProgram("sigrok-cli");
    if (sigrok.empty())
        GTEST_SKIP() << "sigrok-cli is not installed";
    std::string samples;
    for (const exrmem::FsRecord& record : exrmem::ParseLower(p.Lower(), 3, 3)) {
        if (record.symbols.empty())
            continue;
        samples.append(40, static_cast<char>(1));
        for (int s : record.symbols)
            samples.push_back(static_cast<char>(s == exrmem::J ? 1 : s == exrmem::K ? 2 : 0));
    }
    samples.append(40, static_cast<char>(1));
    testsupport::TempFolder temp;
    const std::string file = temp.Write("lines.bin", samples);
    std::string out;
    ASSERT_EQ(testsupport::RunProgram({sigrok, "-I", "binary:numchannels=2:samplerate=60000000", "-i", file, "-P",
                                       "usb_signalling:signalling=full-speed:dp=0:dm=1,usb_packet", "-A", "usb_packet"},
                                      out),
              0);
    const char* expected[] = {"SETUP ADDR 3 EP 0", "DATA0 [ 80 06 00 01 00 00 12 00 ]", "IN ADDR 3 EP 0", "ACK",
                              "OUT ADDR 3 EP 0", "OUT ADDR 3 EP 2", "DATA0 [ 01 02 03 04 05 ]"};
    size_t at = 0;
    for (const char* text : expected) {
        const size_t found = out.find(text, at);
        EXPECT_NE(found, std::string::npos) << text << "\n" << out;
        if (found != std::string::npos)
            at = found;
    }
    EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
}

} // namespace
