// Strings and class requests entered the way the Class Requests\Other
// Descriptors page enters them (its code bits, its Add) compiled into the
// simulated board: the string descriptors the board then holds, handed to
// tshark as GET_DESCRIPTOR(STRING) answers, read back as the entries'
// texts, and the class requests the board's request registers describe,
// written as control transfers, dissect to the entries' request types and
// codes. Skips, saying why, without tshark.
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/AnalAdvDevModeTables.h"
#include "app/emulation/DevEmGenDescRules.h"
#include "app/emulation/DevEmTree.h"
#include "support/ChildProcess.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"
#include "support/UsbmonPcap.h"
#include "tests/app/exerciser/board/DevEmFixture.h"

namespace {

using namespace devemtest;

// Base 0 lets stol accept both the hexadecimal and the decimal form of a field. A missing field
// gives -1, which no request type or code equals.
long GenDescOutsideNumber(const std::string& text)
{
    return text.empty() ? -1 : std::stol(text, nullptr, 0);
}

TEST_F(DevEmBoard, ThePagesStringsAndClassRequestsDissectToTheirEntries)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the strings are not checked";

    CAnalAdvDevModeDoc project;
    CDevEmTree tree(project);
    tree.BuildDefault(1);
    // A reference, so the string removed and added through the project further down shows up here
    // as well.
    auto& strings = project.GetStrings();
    strings[0]->m_strText = "Kestrel Pad";
    strings[0]->m_bDefined = 1;
    strings[2]->m_strText = "SN-0042";
    strings[2]->m_bDefined = 1;
    // The last string deleted and added again: "Tarvenel".
    strings.pop_back();
    ASSERT_TRUE(devemgendesc::AddString(project));
    strings.back()->m_bDefined = 1;

    auto& requests = project.GetRequests();
    // The five bits are the upper part of every request code: binary 10100 is 0x14, and the index
    // of the entry supplies the low three bits.
    devemgendesc::ApplyRequestCodeBits(project, "10100");
    requests[1]->m_nDirection = CAnalAdvDevModeClassReqData::DeviceToHost;
    requests[1]->m_nRecipient = CAnalAdvDevModeClassReqData::RecipientInterface;
    requests[1]->m_strData = "0102";
    requests[1]->m_bDefined = 1;
    requests[4]->m_nDirection = CAnalAdvDevModeClassReqData::HostToDevice;
    requests[4]->m_nRecipient = CAnalAdvDevModeClassReqData::RecipientEndpoint;
    requests[4]->m_bDefined = 1;
    // The last entry makes way for the added one, which takes index 7 and with it the code 0xA7.
    requests.pop_back();
    ASSERT_TRUE(devemgendesc::AddRequest(project, "Vendor Get", "AABBCC", "10100", 1, 0));
    requests.back()->m_bDefined = 1;

    CDevEmCompiler compiler(hardware, program);
    compiler.SetSource(&project);
    ASSERT_TRUE(compiler.Compile(TRUE)) << compiler.GetRefusal().c_str();

    // What the board holds: the strings at their slots, and the requests'
    // code prefix and a nibble each (direction, recipient, answered).
    testsupport::UsbmonPcapWriter pcap;
    std::vector<std::string> expectedStrings;
    const unsigned stringMask = Register16(0x0e);
    for (size_t i = 0; i < strings.size(); ++i) {
        // Bit 0 stands for the language table, so string i has bit i + 1. Strings that the board
        // would not answer are left out of the capture.
        if (!(stringMask & (1u << (i + 1))))
            continue;
        const std::uint32_t slot = 0x3200 + 0x200 * static_cast<std::uint32_t>(i);
        // The first byte of a string descriptor is its length, so the board's own value decides
        // how much is read and requested.
        const std::size_t length = Descriptors(slot, 1)[0];
        pcap.ControlTransfer(3, testsupport::Setup(0x80, 6, static_cast<std::uint16_t>(0x0300 | (i + 1)), 0x0409,
                                                   static_cast<std::uint16_t>(length)),
                             Descriptors(slot, length));
        // Collected in capture order, which lets string s be matched with transfer s later.
        expectedStrings.push_back(strings[i]->m_strText.str());
    }
    ASSERT_EQ(expectedStrings, (std::vector<std::string>{"Kestrel Pad", "SN-0042", "Tarvenel"}));

    struct Expected
    {
        long requestType;
        long request;
    };
    std::vector<Expected> expectedRequests;
    const unsigned prefix = Register16(0x16);
    // Four requests to a 16-bit word, lowest nibble first: request 5 is the second nibble of the
    // second word.
    const unsigned words[2] = {Register16(0x18), Register16(0x1a)};
    for (unsigned i = 0; i < 8; ++i) {
        const unsigned nibble = (words[i / 4] >> (4 * (i % 4))) & 15;
        if (!(nibble & 1))
            continue;
        // Rebuilds bmRequestType from the nibble: bit 3 moves to bit 7, bits 1 and 2 become the
        // recipient, and 0x20 marks a class request. A nibble of 0xB gives 0xA1.
        const auto requestType = static_cast<std::uint8_t>((nibble >> 3) << 7 | 0x20 | ((nibble >> 1) & 3));
        const auto request = static_cast<std::uint8_t>(prefix << 3 | i);
        const bool in = (requestType & 0x80) != 0;
        // An IN request gets three bytes from its response area and an OUT request none, so
        // wLength follows from the answer. The checks below compare request types and codes, not
        // these bytes.
        const Bytes answer = in ? Descriptors(0x800 + 0x100 * i, 3) : Bytes{};
        pcap.ControlTransfer(3, testsupport::Setup(requestType, request, 0, 0, static_cast<std::uint16_t>(answer.size())),
                             answer);
        const CAnalAdvDevModeClassReqData& entry = *requests[i];
        // The expected values come from the page's entry, while the capture was built from the
        // registers, so the two sides stay independent.
        expectedRequests.push_back({entry.m_nDirection << 7 | 0x20 | entry.m_nRecipient, entry.m_nRequest});
    }
    // Has to stop the test on failure, since entries 0 and 2 are indexed at the end.
    ASSERT_EQ(expectedRequests.size(), 3u) << "requests 2, 5 and 8 are answered";

    testsupport::TempFolder temp;
    const std::string file = temp.Path("strings-requests.pcap");
    ASSERT_TRUE(pcap.Save(file));
    const auto packets = testsupport::DissectPdml(tshark, file);
    // Each transfer gives a submission and a completion, with the strings first and the requests
    // after them.
    ASSERT_EQ(packets.size(), 2 * (expectedStrings.size() + expectedRequests.size()));
    for (size_t s = 0; s < expectedStrings.size(); ++s)
        EXPECT_EQ(testsupport::PdmlShow(packets[2 * s + 1], "usb.bString"), expectedStrings[s]) << s;
    for (size_t r = 0; r < expectedRequests.size(); ++r) {
        // The setup fields are in the submission, the even packet, whereas the strings above were
        // read from the completions.
        const auto& submission = packets[2 * (expectedStrings.size() + r)];
        EXPECT_EQ(GenDescOutsideNumber(testsupport::PdmlShow(submission, "usb.bmRequestType")),
                  expectedRequests[r].requestType)
            << r;
        EXPECT_EQ(GenDescOutsideNumber(testsupport::PdmlShow(submission, "usb.setup.bRequest")),
                  expectedRequests[r].request)
            << r;
    }
    // Fixed values as a cross-check: 0x14 << 3 is 0xA0, plus index 1 here and index 7 for the
    // added request.
    EXPECT_EQ(expectedRequests[0].request, 0xA1);
    EXPECT_EQ(expectedRequests[2].request, 0xA7);
}

} // namespace
