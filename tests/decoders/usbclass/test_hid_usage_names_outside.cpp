// Outside check of the usage names of the HID report descriptor decoder:
// per usage page, one report descriptor that names every usage of our list
// goes into a usbmon capture as the answer to GET_DESCRIPTOR(Report), and
// tshark's usbhid dissector names each usage. Its name, squashed the way our
// page squashes names, must be our text; the ids where it is not are one
// reviewed list below, each with its reason. usbhid reads a two-byte usage
// most significant byte first, so the descriptor writes two-byte usage ids
// that way. Without tshark the check is skipped.
#include "ClassTestSupport.h"
#include "OutsideChecks.h"

#include "decoders/usbclass/HIDReportSpec.h"
#include "decoders/usbclass/HIDReportTexts.h"

#include <linux/usb/ch9.h>

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// How our page writes the standard's name.
enum class Rule
{
    AsItStands,  // keyboard, VR, sport, game: the name itself
    Squashed,    // LEDs, telephony, digitizer, alphanumeric display, medical
    Joined,      // consumer: blanks removed, "/" as "_", cut to 24
};

struct Page
{
    BYTE page;
    WORD fieldId;
    Rule rule;
    bool abbreviation;  // compared with our abbreviation, else our name
    bool usageZeroOnly; // button, ordinal: the one range entry names no usage
};

const Page kHidUsageNamesOutsidePages[] = {
    {0x03, HidReportUsageVr, Rule::AsItStands, false, false},
    {0x04, HidReportUsageSport, Rule::AsItStands, false, false},
    {0x05, HidReportUsageGame, Rule::AsItStands, false, false},
    {0x06, HidReportUsageGenericDevice, Rule::AsItStands, true, false},
    {0x07, HidReportUsageKeyboard, Rule::AsItStands, false, false},
    {0x08, HidReportUsageLeds, Rule::Squashed, false, false},
    {0x09, HidReportUsageButton, Rule::AsItStands, false, true},
    {0x0A, HidReportUsageOrdinal, Rule::AsItStands, false, true},
    {0x0B, HidReportUsageTelephony, Rule::Squashed, false, false},
    {0x0C, HidReportUsageConsumer, Rule::Joined, true, false},
    {0x0D, HidReportUsageDigitizer, Rule::Squashed, false, false},
    {0x14, HidReportUsageAlphanumeric, Rule::Squashed, false, false},
    {0x40, HidReportUsageMedical, Rule::Squashed, false, false},
};

std::string Apply(Rule rule, const std::string& name)
{
    if (rule == Rule::AsItStands)
        return name;
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c == ' ' && rule == Rule::Squashed && i + 2 < name.size() && name[i + 1] == '-' && name[i + 2] == ' ') {
            out += '_';
            i += 2;
        } else if (c == ' ') {
            continue;
        } else if (c == '/') {
            out += '_';
        } else if (rule == Rule::Squashed && !out.empty()) {
            out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        } else {
            out += c;
        }
    }
    if (rule == Rule::Joined && out.size() > 24)
        out.resize(24);
    return out;
}

// The ids where tshark's name, under the page's rule, is not our text, and
// why. Reviewed: each is a deviation our lists keep on purpose or a name
// that another edition of the usage tables words otherwise.
struct Deviation
{
    BYTE page;
    WORD usage;
    const char* reason;
};

const Deviation kDeviations[] = {
    {0x03, 0x00, "usage 0 is \"Unidentified\" in our edition, \"Undefined\" in usbhid's"},
    {0x04, 0x00, "usage 0 is \"Unidentified\" in our edition, \"Undefined\" in usbhid's"},
    {0x05, 0x23, "our name is \"Roll Right/Left\" with a final tab"},
    {0x06, 0x00, "usage 0 is \"Unidentified\" in our edition, \"Undefined\" in usbhid's"},
    {0x07, 0x00, "we name usage 0 \"Reserved\" without the remark in parentheses"},
    {0x07, 0x34, "our name holds the bytes 0xC2 0x91 and a backslash in place of the quotes"},
    {0x07, 0x35, "our name ends in the digit 4"},
    {0x07, 0x36, "our name has no blank before the comma"},
    {0x07, 0xE3, "our name ends in 1023"},
    {0x07, 0xE7, "our name ends in 1024"},
    {0x08, 0x16, "our name is cut to 19 characters"},
    {0x0B, 0x00, "usage 0 is \"Unassigned\" in our list, \"Undefined\" in usbhid's"},
    {0x0B, 0x20, "our name is \"Hookswith\" (the abbreviation is \"Hookswitch\")"},
    {0x0B, 0x52, "our name is \"Recallnumbe\" (the abbreviation is \"Recallnumber\")"},
    {0x0C, 0x00, "usage 0 is \"Unassigned\" in our list, \"Undefined\" in usbhid's"},
    {0x0C, 0xCD, "our abbreviation ends in a tab"},
    {0x0C, 0x1A5, "our name stops after \"Halt Task\""},
    {0x0C, 0x1A6, "our abbreviation ends in a tab"},
    {0x0C, 0x22A, "our abbreviation ends in a tab"},
    {0x0C, 0x239, "our abbreviation ends in a tab"},
    {0x0C, 0x247, "our name has a lower-case \"h\" (\"ACFliphorizontal\")"},
    {0x0C, 0x26E, "our abbreviation ends in a tab"},
    {0x0C, 0x287, "our abbreviation ends in a tab"},
    {0x0C, 0x299, "our abbreviation ends in a tab"},
    {0x0C, 0x29B, "our name lacks the \"t\" after \"Dis\""},
    {0x0D, 0x07, "our name lacks the last word, \"machine\""},
    {0x0D, 0x0C, "our name ends in the capitals \"ER\""},
    {0x0D, 0x3B, "our name ends in a tab"},
    {0x0D, 0x43, "our name ends in a tab"},
    {0x0D, 0x44, "our name ends in a tab"},
    {0x40, 0x82, "our name ends in a capital \"T\""},
    {0x40, 0x88, "our name has an underscore for the hyphen of \"2-D\""},
    {0x40, 0x89, "our name has an underscore for the hyphen of \"2-D\""},
};

class HidUsageNamesOutside : public TsharkCheck
{
};

TEST_F(HidUsageNamesOutside, UsbhidNamesEveryUsageAsOurListsDo)
{
    using namespace testsupport;
    constexpr BYTE kDevice = 5;
    const CUSBHIDPacket packet(CUSBHIDPacket::ReportDescriptorKind);
    const CProtocolSpec* spec = packet.GetSpec();
    ASSERT_NE(nullptr, spec);

    // Per page: Usage Page, then a Usage item for each named usage id (one
    // for usage 0 only on the button and ordinal pages).
    std::vector<Bytes> descriptors;
    std::vector<std::vector<WORD>> usages;
    for (const Page& page : kHidUsageNamesOutsidePages) {
        Bytes bytes = {0x05, page.page};
        std::vector<WORD> ids;
        for (const SOptionListRows& list : HIDReportOptionLists()) {
            if (list.fieldId != page.fieldId)
                continue;
            for (const SOptionRow& row : list.rows) {
                // Named usages; of the reserved entries only usage 0 (the
                // button and ordinal pages are compared there alone).
                const bool reserved = std::string(row.abbr) == "Reserved";
                if (row.low != row.high || (reserved && row.low != 0) || (page.usageZeroOnly && row.low != 0))
                    continue;
                const WORD id = static_cast<WORD>(row.low);
                ids.push_back(id);
                if (id < 0x100)
                    bytes.insert(bytes.end(), {0x09, static_cast<BYTE>(id)});
                else
                    bytes.insert(bytes.end(), {0x0A, static_cast<BYTE>(id >> 8), static_cast<BYTE>(id)});
            }
        }
        descriptors.push_back(bytes);
        usages.push_back(ids);
    }

    UsbmonPcapWriter writer;
    const std::vector<int> frames = WriteReportDescriptors(writer, kDevice, 0x4322, descriptors);
    const std::vector<PdmlPacket> packets = Dissect(writer, "hid-usages.pcap");
    ASSERT_EQ(static_cast<size_t>(writer.Frames()), packets.size()) << "tshark could not read the capture";

    std::set<std::pair<BYTE, WORD>> expected;
    for (const Deviation& d : kDeviations)
        expected.insert({d.page, d.usage});
    std::set<std::pair<BYTE, WORD>> found;
    for (size_t p = 0; p < std::size(kHidUsageNamesOutsidePages); ++p) {
        const Page& page = kHidUsageNamesOutsidePages[p];
        SCOPED_TRACE(testing::Message() << "page 0x" << std::hex << int(page.page));
        const PdmlPacket& dissected = packets[static_cast<size_t>(frames[p])];
        const auto shown = dissected.find("usbhid.item.local.usage");
        ASSERT_NE(dissected.end(), shown) << "usbhid named no usage";
        ASSERT_EQ(usages[p].size(), shown->second.size());
        for (size_t k = 0; k < usages[p].size(); ++k) {
            const WORD id = usages[p][k];
            const std::string theirs = Apply(page.rule, ShownName(shown->second[k].showName));
            const CAdvAnlzData value(id, id < 0x100 ? 8 : 16);
            const std::string ours = (page.abbreviation ? spec->GetFieldOptionAbbr(page.fieldId, value)
                                                        : spec->GetFieldOptionName(page.fieldId, value))
                                         .c_str();
            if (theirs != ours) {
                found.insert({page.page, id});
                if (!expected.count({page.page, id}))
                    ADD_FAILURE() << "page 0x" << std::hex << int(page.page) << " usage 0x" << id << ": tshark \"" << shown->second[k].showName
                                  << "\" gives \"" << theirs << "\", we \"" << ours << "\"";
            }
        }
    }
    // Every listed deviation still is one.
    for (const Deviation& d : kDeviations)
        EXPECT_TRUE(found.count({d.page, d.usage}))
            << "page 0x" << std::hex << int(d.page) << " usage 0x" << d.usage << " agrees now: " << d.reason;
}

} // namespace
