// Outside check of the AT command decoder: command lines and responses
// written into a pcapng file of user link type 147, each packet marked as
// sent (a command) or received (a response), which tshark reads with its AT
// dissector. Its command line prefix and command must be our "AT Command
// Prefix" and "Command Body" (for a "+" command the name in it, with the
// form its command type tells), its command of a response our response's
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

// The commands after & \ % and the symbols (every one the decoder names,
// some in lower case; not :E, which tshark does not split from its
// parameter) and dial lines: our "Command Body" is tshark's command.
std::vector<std::string> SymbolAndDialLines()
{
    std::vector<std::string> out;
    for (const auto& [text, number] : AtOptionNumbers()) {
        if (std::string("&\\%*\"-)@").find(text[0]) == std::string::npos)
            continue;
        out.push_back("AT" + text + "\r");
        if (text.size() == 3 && text[2] == '1')
            out.push_back("at" + text.substr(0, 1) + static_cast<char>(std::tolower(text[1])) + "1\r");
    }
    for (const char* dial : {"D123", "DT555,12W9", "D*99#", "D+4930", "D555;", "DA1", "D", "dp5", "DT\"A*1\"", "DX12"})
        out.push_back(std::string("AT") + dial + "\r");
    return out;
}

TEST(AtOutside, TsharkSplitsTheSymbolAndDialCommandsAsWeDo)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the AT command "
                        "decoder is skipped";
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());
    const std::vector<std::string> lines = SymbolAndDialLines();
    testsupport::LinkPcapngWriter writer(testsupport::kLinkTypeUser0);
    for (const std::string& line : lines)
        writer.Packet(testsupport::LinkBytes(line.begin(), line.end()), LinkDirection::Outbound);
    const std::string capture = folder.Path("at-symbols.pcapng");
    ASSERT_TRUE(writer.Save(capture));
    const auto packets =
        testsupport::DissectPdml(tshark, capture, testsupport::TsharkUserLinkType(testsupport::kLinkTypeUser0, "at"));
    ASSERT_EQ(lines.size(), packets.size());

    for (size_t i = 0; i < lines.size(); ++i) {
        const auto packet = DecodeAt(lines[i]);
        const std::vector<AtField> fields = AtFields(*packet);
        const std::string shown = Shown(lines[i]);
        ASSERT_GE(fields.size(), 3u) << shown;
        ASSERT_EQ(AtCommandBody, fields[1].id) << shown;
        EXPECT_EQ(fields[0].text, PdmlShow(packets[i], "at.command_line_prefix")) << shown;
        EXPECT_EQ(fields[1].text, PdmlShow(packets[i], "at.cmd")) << shown;
        // One command: nothing of the line is left over as unknown, and
        // only the dial string of no dialling characters is refused.
        const std::vector<WORD> errors =
            lines[i] == "ATDX12\r" ? std::vector<WORD>{AtErrorUnknownDial} : std::vector<WORD>{};
        EXPECT_EQ(errors, Errors(*packet)) << shown;
    }
}

// The commands after "+" in every form the decoder accepts: tshark's
// command is the name in our "Command Body", and its command type (0x000d
// the name alone, 0x3d3f the test form "=?", 0x003f the read form "?",
// 0x003d a set form "=") chooses the format: the form's own where the
// catalogue has one, else the name's.
TEST(AtOutside, TsharkNamesThePlusCommandsAsWeDo)
{
    const std::string tshark = testsupport::FindProgram("tshark");
    if (tshark.empty())
        GTEST_SKIP() << "tshark is not installed (Debian package \"tshark\"): the outside check of the AT command "
                        "decoder is skipped";
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());
    std::vector<std::string> lines;
    for (const char* text : {"+CHLD", "+CHLD=1", "+CHLD=?", "+chld=0", "+CHUP", "+chup=?", "+CLIP", "+CLIP=?",
                             "+CLIP?", "+CLIP=1", "+CMER", "+CMER=?", "+CMER?", "+CMER=3,0,0,1", "+cmer=", "+BINP",
                             "+BINP=?", "+BINP?", "+BINP=1", "+NREC=?", "+NREC?", "+NREC=0", "+nrec=0", "+VGM",
                             "+VGM=?", "+vgm?", "+VGM=8", "+VGS", "+VGS=?", "+VGS?", "+VGS=15", "+CCWA", "+CCWA=?",
                             "+CCWA?", "+ccwa=1", "+GCAP", "+GMI", "+GMM", "+GMR", "+FTS", "+FRS", "+FTM", "+FRM",
                             "+FTH", "+FRH", "+FDT", "+FDR", "+FKS"})
        lines.push_back(std::string("AT") + text + "\r");
    testsupport::LinkPcapngWriter writer(testsupport::kLinkTypeUser0);
    for (const std::string& line : lines)
        writer.Packet(testsupport::LinkBytes(line.begin(), line.end()), LinkDirection::Outbound);
    const std::string capture = folder.Path("at-plus.pcapng");
    ASSERT_TRUE(writer.Save(capture));
    const auto packets =
        testsupport::DissectPdml(tshark, capture, testsupport::TsharkUserLinkType(testsupport::kLinkTypeUser0, "at"));
    ASSERT_EQ(lines.size(), packets.size());

    const CAdvAnlzATCommandSpec& spec = *CAdvAnlzATCommandSpec::GetInstance();
    CWordArray formats;
    spec.GetAvailableATFormats(formats);
    const auto catalogued = [&](const std::string& name) {
        for (WORD id : formats)
            if (spec.GetATFormatName(id).c_str() == name)
                return true;
        return false;
    };
    for (size_t i = 0; i < lines.size(); ++i) {
        const auto packet = DecodeAt(lines[i]);
        const std::vector<AtField> fields = AtFields(*packet);
        const std::string shown = Shown(lines[i]);
        ASSERT_EQ(3u, fields.size()) << shown;
        ASSERT_EQ(AtCommandBody, fields[1].id) << shown;
        const std::string body = fields[1].text;
        const std::string name = PdmlShow(packets[i], "at.cmd");
        EXPECT_EQ(body.substr(0, body.find_first_of("=?")), name) << shown;
        const std::string type = PdmlShow(packets[i], "at.cmd.type");
        std::string upperName;
        for (char c : name)
            upperName += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        std::string formatName = "AT" + upperName;
        if (type == "0x3d3f" || type == "15679")
            formatName += "=?";
        else if (type == "0x003f" || type == "63")
            formatName += "?";
        else
            ASSERT_TRUE(type == "0x000d" || type == "13" || type == "0x003d" || type == "61") << shown << ": " << type;
        if (!catalogued(formatName))
            formatName = "AT" + upperName;
        EXPECT_EQ(formatName, std::string(packet->GetATFormatName().c_str())) << shown;
    }
}
