// Outside check of the high-level captions: a session of a hub and a
// communication device is saved as a sample file and captioned by the
// interpreters of its decoder assignments, and the same traffic is written
// as a usbmon capture that tshark's usbhub and usbcom dissectors read. Each
// class request and notification tshark names gets the same name as our
// caption, in trace order; the transfers tshark names none of (standard
// requests, other devices, data of unassigned endpoints) get no caption.
// Without tshark the check is skipped.
#include "app/hardware/AnalyzerHardware.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/hld/HLDInterpreterList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceEngine.h"
#include "app/tracedoc/TransfersDoc.h"

#include "support/ChildProcess.h"
#include "support/ClassSession.h"
#include "support/ScriptedTraceFile.h"
#include "support/TempFolder.h"
#include "support/TestHosts.h"
#include "support/TsharkPdml.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Letters and digits only, in capitals: tshark writes blanks where we
// write underscores.
std::string Letters(const std::string& text)
{
    std::string out;
    for (char c : text)
        if (c != ' ' && c != '_')
            out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

// The name in a shown line "Request Code: SET LINE CODING (0x20)".
std::string ShownName(const std::string& showName)
{
    const size_t colon = showName.find(": ");
    const size_t paren = showName.rfind(" (");
    if (colon == std::string::npos || paren == std::string::npos || paren < colon)
        return {};
    return showName.substr(colon + 2, paren - colon - 2);
}

void Assign(CHLDAssginProtocolsData& set, BYTE address, int type, BYTE endpoint, BYTE direction)
{
    CByteArray endpoints;
    CByteArray directions;
    endpoints.Add(endpoint);
    directions.Add(direction);
    set.AddProtocol(address, endpoints, directions, type);
}

TEST(HighLevelCaptionsOutside, CaptionsNameWhatTsharkNames)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());

    // Our side: the sample file, opened, captioned transfer by transfer.
    const std::string trace = folder.Path("session.smp");
    testsupport::CTraceHost host;
    host.hardware.SetSimulationMode(TRUE);
    host.quiet = true;
    ASSERT_FALSE(capture_test::WriteScriptedTrace(trace, classsession::Script, 4000, &host).empty());
    CTransfersDoc doc(&host);
    ASSERT_TRUE(doc.OnOpenDocument(trace.c_str()));
    CHLDAssginProtocolsData& set = doc.GetDecoderAssignments();
    set.RemoveAll();
    Assign(set, classsession::kHub, 2, 0, 0);
    Assign(set, classsession::kSerial, 5, 0, 0);
    Assign(set, classsession::kSerial, 6, classsession::kNotifyEndpoint, 1);
    CHLDInterpreterList list;
    list.SetTrace(&doc.GetEngine());
    list.SetAssignments(&set);

    std::vector<std::string> ours;
    int transfers = 0;
    CTraceEngine& engine = doc.GetEngine();
    for (int page = 0; page < engine.GetPageCount(); ++page)
        for (int t = 0; t < engine.GetPageTransferCount(page); ++t) {
            CUSBTransfer* transfer = engine.GetTransfer(page, t, CTraceEngine::HoldBrowse);
            // SOFs and bus events carry no device address.
            const CUSBSplit* first = transfer ? transfer->GetSplitAt(0) : nullptr;
            if (!first || first->GetFieldValue(CUSBPacket::FieldAddress) < 0)
                continue;
            ++transfers;
            CTracePosition position;
            position.Set(page, t, 15);
            CHLDInterpreter* interpreter = list.FindInterpreter(position, 15);
            if (!interpreter)
                continue;
            interpreter->Interpret(position);
            if (const CHLDTransferInfo* caption = interpreter->FindItem(position))
                ours.push_back(caption->GetCommand().c_str());
        }
    EXPECT_EQ(transfers, static_cast<int>(classsession::Steps().size())) << "the trace holds the session";

    // tshark's side.
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the captions is "
                        "skipped";
    testsupport::UsbmonPcapWriter writer;
    std::vector<int> frames;
    classsession::WritePcap(writer, frames);
    const std::string pcap = folder.Path("session.pcap");
    ASSERT_TRUE(writer.Save(pcap));
    const std::vector<testsupport::PdmlPacket> packets = testsupport::DissectPdml(tshark, pcap);
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";
    std::vector<std::string> theirs;
    for (int frame : frames) {
        const testsupport::PdmlPacket& submitted = packets[static_cast<size_t>(frame - 1)];
        const testsupport::PdmlPacket& completed = packets[static_cast<size_t>(frame)];
        std::string name = testsupport::PdmlShowName(submitted, "usbhub.setup.bRequest");
        if (name.empty())
            name = testsupport::PdmlShowName(submitted, "usbcom.control.request_code");
        if (name.empty())
            name = testsupport::PdmlShowName(completed, "usbcom.interrupt.notification_code");
        if (!name.empty())
            theirs.push_back(ShownName(name));
    }
    ASSERT_EQ(theirs.size(), 8u) << "tshark names the hub's 3 requests, the device's 4 and its notification";

    ASSERT_EQ(ours.size(), theirs.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(Letters(ours[i]), Letters(theirs[i])) << i << ": " << ours[i] << " / " << theirs[i];
}

} // namespace
