// Outside check of the AT command decoder: command lines and responses
// written into a pcapng file of user link type 147, each packet marked as
// sent (a command) or received (a response), which tshark reads with its AT
// dissector. Its command line prefix and command must be our "AT Command
// Prefix" and "Command Body", its command of a response our response's
// word. Without tshark the check is skipped.
#include "AtTestSupport.h"

#include "support/ChildProcess.h"
#include "support/LinkPcap.h"
#include "support/TempFolder.h"
#include "support/TsharkPdml.h"

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;
using testsupport::LinkDirection;
using testsupport::PdmlShow;

struct Exchange
{
    std::string bytes;
    LinkDirection direction;
};

// Every letter command with and without each of its digits, some in lower
// case, and the answer command.
std::vector<Exchange> CommandLines()
{
    const std::pair<char, const char*> kLetters[] = {
        {'B', "01"},   {'C', "01"},     {'E', "01"}, {'F', "01"},   {'H', "01"},  {'I', "01267"},
        {'L', "0123"}, {'M', "0123"},   {'N', "012345"}, {'O', "01"}, {'Q', "01"}, {'V', "01"},
        {'W', "012"},  {'X', "01234"}, {'Y', "01"}, {'Z', "01"},
    };
    std::vector<Exchange> out;
    for (const auto& [letter, digits] : kLetters) {
        out.push_back({std::string("AT") + letter + "\r", LinkDirection::Outbound});
        for (const char* d = digits; *d; ++d)
            out.push_back({std::string("AT") + letter + *d + "\r", LinkDirection::Outbound});
        out.push_back({std::string("at") + static_cast<char>(std::tolower(letter)) + digits[0] + "\r",
                       LinkDirection::Outbound});
    }
    out.push_back({"ATA\r", LinkDirection::Outbound});
    out.push_back({"ata\r", LinkDirection::Outbound});
    return out;
}

std::vector<Exchange> Responses()
{
    std::vector<Exchange> out;
    for (const char* line : {"OK", "ERROR", "RING", "CONNECT", "CONNECT 115200", "BUSY", "NO CARRIER", "NO DIALTONE",
                             "+CIEV: 2,1", "+ciev: 3,0", "+BINP: \"5551234\"", "+CLIP: \"5551234\",129", "+BVRA: 1",
                             "+VGM: 8", "+VGS: 15", "+BSIR: 1", "+CCWA: \"5551234\",129,1"})
        out.push_back({std::string("\r\n") + line + "\r\n", LinkDirection::Inbound});
    return out;
}

// What tshark calls the command of a line we decode as one command body:
// the body, except that it leaves the identification command's digit out.
std::string TsharkCommand(const std::string& body)
{
    if (body.size() == 2 && (body[0] == 'I' || body[0] == 'i'))
        return body.substr(0, 1);
    return body;
}

// The word of a response: the text before the colon of an unsolicited or
// information response, the whole line of a result code.
std::string ResponseWord(const std::string& line)
{
    return line[0] == '+' ? line.substr(0, line.find(':')) : line;
}

TEST(AtOutside, TsharkReadsTheCommandsAndResponsesAsWeDo)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the AT command "
                        "decoder is skipped";
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());

    std::vector<Exchange> exchanges = CommandLines();
    for (const Exchange& response : Responses())
        exchanges.push_back(response);
    testsupport::LinkPcapngWriter writer(testsupport::kLinkTypeUser0);
    for (const Exchange& e : exchanges)
        writer.Packet(testsupport::LinkBytes(e.bytes.begin(), e.bytes.end()), e.direction);
    const std::string capture = folder.Path("at.pcapng");
    ASSERT_TRUE(writer.Save(capture));
    const auto packets =
        testsupport::DissectPdml(tshark, capture, testsupport::TsharkUserLinkType(testsupport::kLinkTypeUser0, "at"));
    ASSERT_EQ(exchanges.size(), packets.size());

    for (size_t i = 0; i < exchanges.size(); ++i) {
        const Exchange& e = exchanges[i];
        const auto packet = DecodeAt(e.bytes);
        const std::vector<AtField> fields = AtFields(*packet);
        const std::string shown = Shown(e.bytes);
        if (e.direction == LinkDirection::Outbound) {
            // tshark takes the sent packet for the terminal's.
            EXPECT_EQ("2", PdmlShow(packets[i], "at.role")) << shown;
            ASSERT_EQ(3u, fields.size()) << shown;
            ASSERT_EQ(AtCommandPrefix, fields[0].id) << shown;
            ASSERT_EQ(AtCommandBody, fields[1].id) << shown;
            EXPECT_EQ(fields[0].text, PdmlShow(packets[i], "at.command_line_prefix")) << shown;
            EXPECT_EQ(TsharkCommand(fields[1].text), PdmlShow(packets[i], "at.cmd")) << shown;
        } else {
            EXPECT_EQ("1", PdmlShow(packets[i], "at.role")) << shown;
            ASSERT_EQ(5u, fields.size()) << shown;
            ASSERT_EQ(AtResponse, fields[2].id) << shown;
            EXPECT_EQ(ResponseWord(fields[2].text), PdmlShow(packets[i], "at.cmd")) << shown;
        }
    }
}

} // namespace
