// The names of the HID report descriptor decoder: item types, tags, usage
// pages and the usages of the generic desktop and simulation pages, looked
// up as 8-, 16- and 32-bit values, with their option numbers; and the usage
// lists' cover of every usage id.
#include "ClassTestSupport.h"

#include "decoders/usbclass/HIDReportSpec.h"
#include "decoders/usbclass/HIDReportTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

// A name that is prose, checked only for being there and not being the
// abbreviation.
constexpr const char* kProse = "";

// One lookup and what it must give. The parameterised test feeds the value to the spec as data of
// the given width and compares the abbreviation, the name and the option number.
struct NameCase
{
    WORD fieldId;
    ULONGLONG value;
    // The width handed to CAdvAnlzData along with the value. The same value appears at several
    // widths (consumer usage 0x30 at 8, 16 and 32 bits) to show that the width does not change
    // which entry is found.
    unsigned char bits;
    const char* abbr;  // null: no entry names the value
    const char* name;  // null: the abbreviation
    // Expected option number. It is not compared when abbr is null, because the test returns
    // before that step, so the 0 in those rows is only filler.
    WORD number;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NameCase; without it a failing case would be printed as raw bytes. The width is cast to int
// because an unsigned char would be written as a character, and std::dec undoes the hex mode
// before it. Usage 0x30 of field 27710 at 32 bits prints as "27710 0x30/32".
void PrintTo(const NameCase& c, std::ostream* os)
{
    *os << c.fieldId << " 0x" << std::hex << c.value << std::dec << "/" << int(c.bits);
}

// The row that names the value: in each list of the field the first row
// that holds it, a later list's match replacing an earlier one's.
const SOptionRow* RowOf(WORD fieldId, ULONGLONG value)
{
    // Stays null when no list of the field holds the value. Otherwise the result points into the
    // rows themselves, so it is good only as long as they live.
    const SOptionRow* found = nullptr;
    for (const SOptionListRows& list : HIDReportOptionLists()) {
        // A field id may occur in more than one list, as the consumer page's does, so the loop
        // goes on over all lists instead of stopping at the first one that fits.
        if (list.fieldId != fieldId)
            continue;
        for (const SOptionRow& row : list.rows)
            if (row.low <= value && value <= row.high) {
                // Overwrites a match from an earlier list, which is what lets the later list win.
                found = &row;
                // Leaves only the inner loop: within one list the first matching row counts, and
                // the search then goes on with the next list.
                break;
            }
    }
    return found;
}

// Each parameter gets its own fixture object and so its own packet, which keeps the spec pointer
// valid for the whole test body.
class HidReportNames : public ::testing::TestWithParam<NameCase>
{
protected:
    // The spec lives while a packet of its kind does.
    CUSBHIDPacket m_Packet{CUSBHIDPacket::ReportDescriptorKind};
};

// Checks the abbreviation and the name through the spec, then the number, first in the options the
// spec holds for the field and, failing that, in the raw lists through RowOf.
TEST_P(HidReportNames, NamesTheValue)
{
    const NameCase& c = GetParam();
    const CProtocolSpec* spec = m_Packet.GetSpec();
    // Fatal, because the lines below dereference the pointer.
    ASSERT_NE(nullptr, spec);
    const CAdvAnlzData value(c.value, c.bits);
    // A null expectation is swapped for a literal, since comparing a std::string with a null
    // character pointer is undefined.
    EXPECT_EQ(c.abbr ? c.abbr : "", std::string(spec->GetFieldOptionAbbr(c.fieldId, value).c_str()));
    // Copied into a std::string within the statement, so that nothing points into the returned
    // object afterwards.
    const std::string name = spec->GetFieldOptionName(c.fieldId, value).c_str();
    // This compares pointers, not text. kProse is a marker recognised by its address, so a row
    // must use the constant itself; a literal with the same text need not match.
    if (c.name == kProse) {
        EXPECT_FALSE(name.empty());
        // Needs a non-null abbr, so a row marked kProse must always give one.
        EXPECT_NE(c.abbr, name);
    } else {
        // With a null name the abbreviation is expected as the name too: simulation usage 0x0C
        // must give "Bicycle Simulation Device" for both. Telephony usage 0x20 has its own name
        // and must give "Hookswitch" and then "Hookswith".
        EXPECT_EQ(c.name ? c.name : (c.abbr ? c.abbr : ""), name);
    }
    // A value without an entry has no option number to compare.
    if (!c.abbr)
        return;
    // For a field with two lists this array covers only the first one. On the consumer page that
    // is 58 entries, which end at usage 0x93.
    const CFieldOptionArray* options = spec->GetFieldOptions(c.fieldId);
    ASSERT_NE(nullptr, options);
    // The first matching option settles the case. Consumer usage 0x30 is found here, while 0x94
    // ("Quit") matches nothing, so the loop runs out and RowOf has to find its row in the second
    // list.
    for (INT_PTR i = 0; i < options->GetSize(); ++i)
        if (options->GetAt(i)->Matches(value)) {
            EXPECT_EQ(c.number, options->GetAt(i)->m_wOptionId);
            return;
        }
    // A later list of the same field id (the consumer page's second list).
    const SOptionRow* row = RowOf(c.fieldId, c.value);
    // Fatal, because the row is dereferenced next. Reaching it with null means the spec gave an
    // abbreviation that no row of the lists accounts for.
    ASSERT_NE(nullptr, row) << "no option holds the value";
    EXPECT_EQ(c.number, row->number);
}

// The rows sit mostly at the edges: the first and last id of a named run, the "Reserved" entries
// beside it, and values just past the 16-bit range. Texts are compared to the character, including
// trailing blanks, tabs and odd spellings, so a change of wording in the tables has to be made
// here as well.
INSTANTIATE_TEST_SUITE_P(
    Tables, HidReportNames,
    ::testing::Values(
        NameCase{HidReportType, 0, 2, "Main", kProse, 0}, NameCase{HidReportType, 2, 2, "Local", kProse, 2},
        NameCase{HidReportType, 3, 2, "Reserved", nullptr, 3},
        NameCase{HidReportMainTag, 0, 4, "Reserved", nullptr, 5}, NameCase{HidReportMainTag, 7, 4, "Reserved", nullptr, 5},
        NameCase{HidReportMainTag, 8, 4, "Input", kProse, 0}, NameCase{HidReportMainTag, 9, 4, "Output", kProse, 1},
        NameCase{HidReportMainTag, 10, 4, "Collection", kProse, 3},
        NameCase{HidReportMainTag, 11, 4, "Feature", kProse, 2},
        NameCase{HidReportMainTag, 12, 4, "End Collection", kProse, 4},
        NameCase{HidReportMainTag, 15, 4, "Reserved", nullptr, 5},
        NameCase{HidReportGlobalTag, 0, 4, "Usage Page", kProse, 0},
        NameCase{HidReportGlobalTag, 11, 4, "Pop", kProse, 11},
        NameCase{HidReportGlobalTag, 12, 4, "Reserved", kProse, 12},
        NameCase{HidReportGlobalTag, 15, 4, "Reserved", kProse, 12},
        NameCase{HidReportLocalTag, 0, 4, "Usage", kProse, 0},
        NameCase{HidReportLocalTag, 4, 4, "Designator Minimum ", kProse, 4},
        NameCase{HidReportLocalTag, 8, 4, "String Maximum", kProse, 8},
        NameCase{HidReportLocalTag, 9, 4, nullptr, nullptr, 0},
        NameCase{HidReportLocalTag, 10, 4, "Delimiter", kProse, 9},
        NameCase{HidReportLocalTag, 11, 4, "Reserved", "Reserved.", 10},
        NameCase{HidReportLocalTag, 15, 4, "Reserved", "Reserved.", 10},
        NameCase{HidReportUsagePage, 0x0E, 8, "Reserved", nullptr, 14},
        NameCase{HidReportUsagePage, 0x0F, 8, "PID Page", nullptr, 15},
        NameCase{HidReportUsagePage, 0x13, 8, "Reserved", nullptr, 14},
        NameCase{HidReportUsagePage, 0x14, 16, "Alphanumeric Display", nullptr, 17},
        NameCase{HidReportUsagePage, 0x40, 8, "Medical Instruments", nullptr, 18},
        NameCase{HidReportUsagePage, 0x83, 8, "Monitor pages", nullptr, 19},
        NameCase{HidReportUsagePage, 0x84, 8, "Power pages", nullptr, 20},
        NameCase{HidReportUsagePage, 0x8B, 8, "Reserved", nullptr, 14},
        NameCase{HidReportUsagePage, 0x8E, 8, "Magnetic Stripe Reading (MSR) Devices", nullptr, 23},
        NameCase{HidReportUsagePage, 0x91, 8, "Arcade Page", nullptr, 26},
        NameCase{HidReportUsagePage, 0x92, 8, "Reserved", nullptr, 14},
        NameCase{HidReportUsagePage, 0xFEFF, 16, "Reserved", nullptr, 14},
        NameCase{HidReportUsagePage, 0xFF00, 16, "Vendor-defined", nullptr, 27},
        NameCase{HidReportUsagePage, 0xFFFF, 32, "Vendor-defined", nullptr, 27},
        NameCase{HidReportUsagePage, 0x10000, 32, nullptr, nullptr, 0},
        NameCase{HidReportUsageGenericDesktop, 0x00, 8, "Undefined", nullptr, 0},
        NameCase{HidReportUsageGenericDesktop, 0x02, 8, "Mouse", nullptr, 2},
        NameCase{HidReportUsageGenericDesktop, 0x0002, 16, "Mouse", nullptr, 2},
        NameCase{HidReportUsageGenericDesktop, 0x03, 8, "Reserved", nullptr, 3},
        NameCase{HidReportUsageGenericDesktop, 0x08, 8, "Multi-axis Controller", nullptr, 8},
        NameCase{HidReportUsageGenericDesktop, 0x2F, 8, "Reserved", nullptr, 3},
        NameCase{HidReportUsageGenericDesktop, 0x30, 32, "X", nullptr, 9},
        NameCase{HidReportUsageGenericDesktop, 0x3C, 8, "Motion Wakeup ", nullptr, 21},
        NameCase{HidReportUsageGenericDesktop, 0x3F, 8, "Reserved", nullptr, 3},
        NameCase{HidReportUsageGenericDesktop, 0x47, 8, "Feature Notification", nullptr, 31},
        NameCase{HidReportUsageGenericDesktop, 0x48, 8, "Reserved", nullptr, 3},
        NameCase{HidReportUsageGenericDesktop, 0x93, 8, "D-pad Left", nullptr, 51},
        NameCase{HidReportUsageGenericDesktop, 0xA8, 8, "System Hibernate", nullptr, 60},
        NameCase{HidReportUsageGenericDesktop, 0xB6, 8, "System Display Swap Primary/Secondary", nullptr, 67},
        NameCase{HidReportUsageGenericDesktop, 0xB7, 8, "System Display LCD Autoscale", nullptr, 68},
        NameCase{HidReportUsageGenericDesktop, 0xB8, 8, "Reserved", nullptr, 3},
        NameCase{HidReportUsageGenericDesktop, 0x1234, 16, "Reserved", nullptr, 3},
        NameCase{HidReportUsageGenericDesktop, 65538, 32, nullptr, nullptr, 0},
        NameCase{HidReportUsageSimulation, 0x0C, 8, "Bicycle Simulation Device", nullptr, 12},
        NameCase{HidReportUsageSimulation, 0x0D, 8, "Reserved", nullptr, 13},
        NameCase{HidReportUsageSimulation, 0x20, 16, "Flight Control Stick", nullptr, 14},
        NameCase{HidReportUsageSimulation, 0x25, 8, "Track Control", nullptr, 19},
        NameCase{HidReportUsageSimulation, 0xB2, 8, "Anti_Torque Control", nullptr, 22},
        NameCase{HidReportUsageSimulation, 0xD0, 8, "Rear Brake", nullptr, 52},
        NameCase{HidReportUsageSimulation, 0xD1, 8, "Reserved", nullptr, 13},
        NameCase{HidReportUsageSimulation, 0xFFFF, 16, "Reserved", nullptr, 13},
        NameCase{HidReportUsageVr, 0x0A, 8, "Animatronic Device", nullptr, 10},
        NameCase{HidReportUsageVr, 0x0B, 8, "Reserved", nullptr, 11},
        NameCase{HidReportUsageVr, 0x21, 16, "Display Enable", nullptr, 13},
        NameCase{HidReportUsageVr, 0xFFFF, 16, "Reserved", nullptr, 11},
        NameCase{HidReportUsageSport, 0x35, 8, "Stick Heel/Toe", nullptr, 11},
        NameCase{HidReportUsageSport, 0x51, 8, "1 Iron", nullptr, 17},
        NameCase{HidReportUsageSport, 0x5B, 8, "11 Iron", nullptr, 27},
        NameCase{HidReportUsageSport, 0x63, 8, "9 Wood", nullptr, 35},
        NameCase{HidReportUsageSport, 0x64, 8, "Reserved", nullptr, 5},
        NameCase{HidReportUsageGame, 0x23, 8, "Roll Right/Left\t", nullptr, 8},
        NameCase{HidReportUsageGame, 0x37, 8, "Gamepad Fire/Jump", nullptr, 28},
        NameCase{HidReportUsageGame, 0x38, 8, nullptr, nullptr, 0},
        NameCase{HidReportUsageGame, 0x39, 32, "Gamepad Trigger", nullptr, 29},
        NameCase{HidReportUsageGame, 0x04, 8, "Reserved", nullptr, 4},
        NameCase{HidReportUsageGenericDevice, 0x20, 8, "Battery Strength", kProse, 2},
        NameCase{HidReportUsageGenericDevice, 0x22, 8, "Wireless ID", kProse, 4},
        NameCase{HidReportUsageGenericDevice, 0x23, 8, "Reserved", nullptr, 1},
        NameCase{HidReportUsageKeyboard, 0x00, 8, "Reserved", nullptr, 0},
        NameCase{HidReportUsageKeyboard, 0x04, 8, "Keyboard a and A", nullptr, 4},
        NameCase{HidReportUsageKeyboard, 0x34, 8, "Keyboard \xC2\x91 and \\", nullptr, 52},
        NameCase{HidReportUsageKeyboard, 0x35, 8, "Keyboard Grave Accent and Tilde4", nullptr, 53},
        NameCase{HidReportUsageKeyboard, 0x36, 8, "Keyboard, and <", nullptr, 54},
        NameCase{HidReportUsageKeyboard, 0xA4, 8, "Keyboard ExSel", nullptr, 164},
        NameCase{HidReportUsageKeyboard, 0xA5, 8, "Reserved", nullptr, 0},
        NameCase{HidReportUsageKeyboard, 0xAF, 8, "Reserved", nullptr, 0},
        NameCase{HidReportUsageKeyboard, 0xB0, 8, "Keypad 00", nullptr, 165},
        NameCase{HidReportUsageKeyboard, 0xCF, 8, "Keypad !", nullptr, 196},
        NameCase{HidReportUsageKeyboard, 0xDD, 8, "Keypad Hexadecimal", nullptr, 210},
        NameCase{HidReportUsageKeyboard, 0xDE, 8, "Reserved", nullptr, 0},
        NameCase{HidReportUsageKeyboard, 0xE0, 8, "Keyboard LeftControl", nullptr, 211},
        NameCase{HidReportUsageKeyboard, 0xE3, 8, "Keyboard Left GUI1023", nullptr, 214},
        NameCase{HidReportUsageKeyboard, 0xE7, 16, "Keyboard Right GUI1024", nullptr, 218},
        NameCase{HidReportUsageKeyboard, 0xE8, 8, "Reserved", nullptr, 0},
        NameCase{HidReportUsageLeds, 0x16, 8, "Recordingformatdete", nullptr, 0x16},
        NameCase{HidReportUsageLeds, 0x4D, 8, "Externalpowerconnected", nullptr, 0x4D},
        NameCase{HidReportUsageLeds, 0x4E, 8, "Reserved", nullptr, 78},
        NameCase{HidReportUsageButton, 0x0000, 16, "No button pressed", nullptr, 0},
        NameCase{HidReportUsageButton, 0x01, 8, "Button [1..65535] ", "Button [1..65535] (primary/trigger)", 1},
        NameCase{HidReportUsageButton, 0xFFFF, 32, "Button [1..65535] ", "Button [1..65535] (primary/trigger)", 1},
        NameCase{HidReportUsageButton, 0x10000, 32, nullptr, nullptr, 0},
        NameCase{HidReportUsageOrdinal, 0x00, 8, "Reserved", nullptr, 0},
        NameCase{HidReportUsageOrdinal, 0x05, 8, "Instance [1..65535]", nullptr, 1},
        NameCase{HidReportUsageTelephony, 0x00, 8, "Unassigne", "Unassigned", 0},
        NameCase{HidReportUsageTelephony, 0x08, 8, "Reserved", nullptr, 8},
        NameCase{HidReportUsageTelephony, 0x20, 8, "Hookswitch", "Hookswith", 0x20},
        NameCase{HidReportUsageTelephony, 0x52, 8, "Recallnumber", "Recallnumbe", 0x52},
        NameCase{HidReportUsageTelephony, 0x74, 8, "Answeron_off", nullptr, 0x74},
        NameCase{HidReportUsageTelephony, 0xBF, 8, "Phonekeyd", nullptr, 0xBF},
        NameCase{HidReportUsageTelephony, 0xC0, 8, "Reserved", nullptr, 8},
        NameCase{HidReportUsageConsumer, 0x00, 8, "Unassigned", nullptr, 0},
        NameCase{HidReportUsageConsumer, 0x07, 8, "Reserved", nullptr, 7},
        NameCase{HidReportUsageConsumer, 0x20, 8, "+10", nullptr, 0x20},
        NameCase{HidReportUsageConsumer, 0x30, 8, "Power", nullptr, 0x30},
        NameCase{HidReportUsageConsumer, 0x30, 16, "Power", nullptr, 0x30},
        NameCase{HidReportUsageConsumer, 0x30, 32, "Power", nullptr, 0x30},
        NameCase{HidReportUsageConsumer, 0x37, 8, "Reserved", nullptr, 7},
        NameCase{HidReportUsageConsumer, 0x93, 8, "MediaSelectTuner", nullptr, 0x93},
        NameCase{HidReportUsageConsumer, 0x94, 8, "Quit", nullptr, 0x94},
        NameCase{HidReportUsageConsumer, 0x9F, 8, "Reserved", nullptr, 7},
        NameCase{HidReportUsageConsumer, 0xA4, 8, "Monthly", "Monthly\t", 0xA4},
        NameCase{HidReportUsageConsumer, 0xCD, 8, "Play_Pause\t", "Play_Pause", 0xCD},
        NameCase{HidReportUsageConsumer, 0xFF, 8, "Reserved", nullptr, 7},
        NameCase{HidReportUsageConsumer, 0x100, 16, "FanEnable", nullptr, 0x100},
        NameCase{HidReportUsageConsumer, 0x1A4, 16, "ALPreviousTask_Applicati", "ALPreviousTask_Application", 0x1A4},
        NameCase{HidReportUsageConsumer, 0x1A6, 16, "ALIntegratedHelpCenter\t", "ALIntegratedHelpCenter", 0x1A6},
        NameCase{HidReportUsageConsumer, 0x209, 16, "ACProperties", nullptr, 0x209},
        NameCase{HidReportUsageConsumer, 0x20A, 16, nullptr, nullptr, 0},
        NameCase{HidReportUsageConsumer, 0x219, 16, nullptr, nullptr, 0},
        NameCase{HidReportUsageConsumer, 0x21A, 16, "ACUndo", nullptr, 0x21A},
        NameCase{HidReportUsageConsumer, 0x299, 16, "ACMerge\t", "ACMerge", 0x299},
        NameCase{HidReportUsageConsumer, 0x29B, 16, "ACDisributeHorizontally", nullptr, 0x29B},
        NameCase{HidReportUsageConsumer, 0x29C, 16, "ACDistributeVertically", nullptr, 0x29C},
        NameCase{HidReportUsageConsumer, 0x29D, 16, "Reserved", nullptr, 7},
        NameCase{HidReportUsageConsumer, 0x1000, 16, "Reserved", nullptr, 7},
        NameCase{HidReportUsageConsumer, 0xFFFF, 16, "Reserved", nullptr, 7},
        NameCase{HidReportUsageConsumer, 0x10000, 32, nullptr, nullptr, 0},
        NameCase{HidReportUsageDigitizer, 0x00, 8, "Undefined", nullptr, 0},
        NameCase{HidReportUsageDigitizer, 0x0C, 8, "MultiplepointdigitizER", nullptr, 0x0C},
        NameCase{HidReportUsageDigitizer, 0x22, 8, "Finger", nullptr, 0x22},
        NameCase{HidReportUsageDigitizer, 0x23, 8, "Reserved", nullptr, 14},
        NameCase{HidReportUsageDigitizer, 0x2F, 8, "Reserved", nullptr, 14},
        NameCase{HidReportUsageDigitizer, 0x3B, 8, "Batterystrength\t", nullptr, 0x3B},
        NameCase{HidReportUsageDigitizer, 0x44, 8, "Barrelswitch\t", nullptr, 0x44},
        NameCase{HidReportUsageDigitizer, 0x47, 8, "Reserved", nullptr, 14},
        NameCase{HidReportUsageDigitizer, 0xFFFF, 16, "Reserved", nullptr, 14},
        NameCase{HidReportUsageAlphanumeric, 0x00, 8, "Undefined", nullptr, 0},
        NameCase{HidReportUsageAlphanumeric, 0x42, 8, "Font7-segment", nullptr, 0x42},
        NameCase{HidReportUsageAlphanumeric, 0x4D, 8, "Charattrblink", nullptr, 0x4D},
        NameCase{HidReportUsageAlphanumeric, 0x4E, 8, "Reserved", nullptr, 2},
        NameCase{HidReportUsageAlphanumeric, 0x1000, 16, "Reserved", nullptr, 2},
        NameCase{HidReportUsageMedical, 0x00, 8, "Undefined", nullptr, 0},
        NameCase{HidReportUsageMedical, 0x44, 8, "Depth", nullptr, 0x44},
        NameCase{HidReportUsageMedical, 0x45, 8, "Reserved", nullptr, 2},
        NameCase{HidReportUsageMedical, 0x5F, 8, "Reserved", nullptr, 2},
        NameCase{HidReportUsageMedical, 0x60, 8, "Softstep_primary", nullptr, 0x60},
        NameCase{HidReportUsageMedical, 0x82, 8, "SpectraldopplermodeselecT", nullptr, 0x82},
        NameCase{HidReportUsageMedical, 0x88, 8, "2_dmodeselect", nullptr, 0x88},
        NameCase{HidReportUsageMedical, 0x9F, 8, "Reserved", nullptr, 2},
        NameCase{HidReportUsageMedical, 0xA2, 8, "Reserved", nullptr, 2},
        NameCase{HidReportUsageMedical, 0x10000, 32, nullptr, nullptr, 0}));

// How a page numbers its options.
enum class Numbering
{
    // On the keyboard page 0xA4 has number 164, the "Reserved" entry at 0xA5 goes back to 0, and
    // 0xB0 carries on with 165, because a repeated "Reserved" uses up no number.
    Counted,   // entries counted in order, every "Reserved" taking the first one's number
    // LED usage 0x4D has number 0x4D. "Reserved" entries are exempt and share one number per page,
    // such as 8 on the telephony page, even for the entry that starts at 0xC0.
    UsageId,   // a named usage's number is its usage id
};

// The expected shape of one usage page, read by the test that walks every usage id of the page.
struct PageCase
{
    WORD fieldId;
    // The consumer page's 364 is therefore the sum of its two lists, 58 and 306.
    size_t entries;                  // over all lists of the field
    Numbering numbering;
    // Compared with the number of the first "Reserved" entry met; later ones must repeat that
    // number.
    int reservedNumber;              // -1: the page has no "Reserved" entry of that number
    // Both ends are inclusive. A page without a gap uses 1 and 0, and the walk relies on that
    // pair: it makes the skip over the gap a step that changes nothing.
    ULONGLONG gapLow, gapHigh;       // the usage ids with no entry (gapLow > gapHigh: none)
};

// One row for each usage field from 27710 to 27724. The entry counts add up to the 1091 expected
// by the list order test, so adding an entry to a page means changing both places.
const PageCase kPages[] = {
    {HidReportUsageGenericDesktop, 75, Numbering::Counted, 3, 1, 0},
    {HidReportUsageSimulation, 55, Numbering::Counted, 13, 1, 0},
    {HidReportUsageVr, 15, Numbering::Counted, 11, 1, 0},
    {HidReportUsageSport, 38, Numbering::Counted, 5, 1, 0},
    {HidReportUsageGame, 31, Numbering::Counted, 4, 0x38, 0x38},
    {HidReportUsageGenericDevice, 6, Numbering::Counted, 1, 1, 0},
    {HidReportUsageKeyboard, 222, Numbering::Counted, 0, 1, 0},
    {HidReportUsageLeds, 79, Numbering::UsageId, 78, 1, 0},
    {HidReportUsageButton, 2, Numbering::Counted, -1, 1, 0},
    {HidReportUsageOrdinal, 2, Numbering::Counted, 0, 1, 0},
    {HidReportUsageTelephony, 72, Numbering::UsageId, 8, 1, 0},
    {HidReportUsageConsumer, 364, Numbering::UsageId, 7, 0x20A, 0x219},
    {HidReportUsageDigitizer, 43, Numbering::UsageId, 14, 1, 0},
    {HidReportUsageAlphanumeric, 50, Numbering::UsageId, 2, 1, 0},
    {HidReportUsageMedical, 37, Numbering::UsageId, 2, 1, 0},
};

TEST(HidReportTexts, UsageListsStandInPageOrderAfterTheUsagePages)
{
    // Field ids in list order, with repeats kept, so that a split list shows up as two neighbours.
    std::vector<WORD> order;
    size_t usageEntries = 0, all = 0;
    for (const SOptionListRows& list : HIDReportOptionLists()) {
        order.push_back(list.fieldId);
        all += list.rows.size();
        // Relies on the ids of the usage fields being numerically at or above the generic desktop
        // field and those of the types, tags and usage pages being below it.
        if (list.fieldId >= HidReportUsageGenericDesktop)
            usageEntries += list.rows.size();
    }
    // The usage fields are written as plain numbers, so renumbering them fails here. 27721 stands
    // twice because the consumer page has two lists, which must stay next to each other and in
    // this order.
    EXPECT_EQ((std::vector<WORD>{HidReportType, HidReportMainTag, HidReportGlobalTag, HidReportLocalTag,
                                 HidReportUsagePage, 27710, 27711, 27712, 27713, 27714, 27715, 27716, 27717, 27718,
                                 27719, 27720, 27721, 27721, 27722, 27723, 27724}),
              order);
    EXPECT_EQ(1091u, usageEntries);
    // 68 more than the usage entries: the rows of the item types, the three tag lists and the
    // usage pages.
    EXPECT_EQ(1159u, all);
    // The consumer page's first list is what counts as the field's options.
    const CUSBHIDPacket packet(CUSBHIDPacket::ReportDescriptorKind);
    // Counting the named usages and the "Reserved" runs from 0x00 to 0x93 gives these 58; the
    // second list begins at 0x94.
    EXPECT_EQ(58, packet.GetSpec()->GetNumberOfFieldOptions(HidReportUsageConsumer));
}

// Every usage id of every page: found in exactly one entry (none in the
// page's gap), entries in ascending order, option numbers by the page's rule,
// and the built spec naming the id alike as 8-, 16- and 32-bit data.
TEST(HidReportTexts, EveryUsageIdOfEveryPageHasItsOneEntry)
{
    // Must stay in scope for the whole test, because the spec is used through a plain pointer
    // obtained from it.
    const CUSBHIDPacket packet(CUSBHIDPacket::ReportDescriptorKind);
    const CProtocolSpec* spec = packet.GetSpec();
    for (const PageCase& page : kPages) {
        SCOPED_TRACE(testing::Message() << "field " << page.fieldId);
        // Joins all lists of the field in list order. The consumer page's two lists thus become
        // one sequence, and the checks below also cover the seam between 0x93 and 0x94.
        std::vector<const SOptionRow*> rows;
        for (const SOptionListRows& list : HIDReportOptionLists())
            if (list.fieldId == page.fieldId)
                for (const SOptionRow& row : list.rows)
                    rows.push_back(&row);
        // A failure ends the whole test, not just this page, so the pages after it are then not
        // checked.
        ASSERT_EQ(page.entries, rows.size());

        // Order and numbers.
        ULONGLONG next = 0;
        // counted is the number the next new entry should have; reserved is -1 until the first
        // "Reserved" entry is met.
        int counted = 0, reserved = -1;
        for (const SOptionRow* row : rows) {
            SCOPED_TRACE(testing::Message() << "entry 0x" << std::hex << row->low);
            // Jumps over the ids without an entry: on the game page next goes from 0x38 to 0x39.
            // For a page without a gap, gapLow 1 and gapHigh 0 set next from 1 to 1, which does
            // nothing.
            if (next == page.gapLow)
                next = page.gapHigh + 1;
            // Equality rules out both a hole and an overlap: each row must start exactly where the
            // one before it ended.
            EXPECT_EQ(next, row->low);
            // A row with its bounds reversed would move next backwards and make the following
            // checks meaningless, hence the fatal form.
            ASSERT_LE(row->low, row->high);
            next = row->high + 1;
            // An entry with that abbreviation but a name of its own is not treated as "Reserved"
            // and has to follow the numbering of named usages.
            const bool isReserved = std::string(row->abbr) == "Reserved" && !row->name;
            // Second and later "Reserved" rows must repeat the first one's number. The continue
            // skips the increment below, so they take no place in the count.
            if (isReserved && reserved >= 0) {
                EXPECT_EQ(reserved, row->number);
                continue;
            }
            // The first "Reserved" row goes on into the checks below and is counted. On the
            // simulation page it takes 13 at 0x0D, and the next named usage, 0x20, gets 14.
            if (isReserved)
                reserved = row->number;
            if (page.numbering == Numbering::Counted) {
                // Holds for the first "Reserved" row as well as for the named ones.
                EXPECT_EQ(counted, row->number);
            } else if (!isReserved) {
                // The first "Reserved" row is left out here; its number is checked against the
                // page's reservedNumber after the loop.
                EXPECT_EQ(row->low, row->number);
            }
            ++counted;
        }
        // The last row must end at 0xFFFF, so together with the chain above the rows cover the
        // whole 16-bit range apart from the gap.
        EXPECT_EQ(0x10000u, next);
        // On the button page no "Reserved" row is met, so reserved keeps its -1 and equals the
        // table's value.
        EXPECT_EQ(page.reservedNumber, reserved);

        // Each id through the spec, against the one row that holds it.
        // The rows chain without overlap (above), so the row that holds an
        // id is the next one once the id passes the current row's end.
        size_t at = 0;
        // The counter is wider than 16 bits on purpose: a WORD would wrap from 0xFFFF to 0 and the
        // loop would never end.
        for (ULONGLONG id = 0; id <= 0xFFFF; ++id) {
            // The index only moves forward, so a page costs one pass over its ids and rows instead
            // of a search per id.
            while (at < rows.size() && rows[at]->high < id)
                ++at;
            // Inside a gap the current row starts above the id, so there is no holder. For
            // consumer id 0x20A the row ending at 0x209 has been passed and the next begins at
            // 0x21A.
            const SOptionRow* holder = at < rows.size() && rows[at]->low <= id ? rows[at] : nullptr;
            const bool gap = page.gapLow <= id && id <= page.gapHigh;
            // Fatal like the other checks in this loop; one wrong table could otherwise report up
            // to 65536 failures for a page.
            ASSERT_EQ(!gap, holder != nullptr) << "usage 0x" << std::hex << id;
            const std::string abbr = holder ? holder->abbr : "";
            // A row without a name is shown by its abbreviation, so that is what the spec must
            // return.
            const std::string name = holder ? (holder->name ? holder->name : holder->abbr) : "";
            const CAdvAnlzData wide(id, 32);
            ASSERT_EQ(abbr, std::string(spec->GetFieldOptionAbbr(page.fieldId, wide).c_str()))
                << "usage 0x" << std::hex << id;
            ASSERT_EQ(name, std::string(spec->GetFieldOptionName(page.fieldId, wide).c_str()))
                << "usage 0x" << std::hex << id;
            // Uses the narrower width that still holds the id: 0xFF goes in as 8 bits, 0x100 as
            // 16. The last check of the loop uses this value too; its qualified call runs
            // CProtocolSpec's own function even if the spec's class overrides it.
            const CAdvAnlzData narrow(id, id < 0x100 ? 8 : 16);
            ASSERT_EQ(abbr, std::string(spec->GetFieldOptionAbbr(page.fieldId, narrow).c_str()))
                << "usage 0x" << std::hex << id;
            // The spec's search over sorted bounds finds what the scan of
            // the lists, list by list, finds.
            ASSERT_EQ(abbr, std::string(spec->CProtocolSpec::GetFieldOptionAbbr(page.fieldId, narrow).c_str()))
                << "usage 0x" << std::hex << id;
        }
        // The first value past the 16-bit range has no entry on any page. It needs the 32-bit
        // width, since 16 bits cannot hold it.
        EXPECT_EQ("", std::string(spec->GetFieldOptionAbbr(page.fieldId, CAdvAnlzData(0x10000, 32)).c_str()));
    }
}

// The consumer page's blocks of named usages, each with its first and last
// name: they fix the edition the names follow. Between the blocks every id
// is "Reserved" (or, 0x20A to 0x219, has no entry).
TEST(HidReportTexts, ConsumerBlocksRunFromTheirFirstToTheirLastName)
{
    // A run of consecutive named usages with both ends included. The blocks must be listed in
    // ascending order without overlap, because the loop below checks the ids between one block and
    // the next.
    struct Block
    {
        WORD first, last;
        const char* firstName;
        const char* lastName;
    } const blocks[] = {
        {0x00, 0x06, "Unassigned", "GraphicEqualizer"},
        {0x20, 0x22, "+10", "AM_PM"},
        {0x30, 0x36, "Power", "FunctionButtons"},
        {0x40, 0x48, "Menu", "MenuValueDecrease"},
        {0x60, 0x66, "DataOnScreen", "Still"},
        {0x80, 0x93, "Selection", "MediaSelectTuner"},
        {0x94, 0x9E, "Quit", "MediaSelectSAP"},
        {0xA0, 0xA4, "VCRPlus", "Monthly\t"},
        {0xB0, 0xCE, "Play", "Play_Skip"},
        {0xE0, 0xEA, "Volume", "VolumeDecrement"},
        {0xF0, 0xF5, "SpeedSelect", "Slow"},
        {0x100, 0x10D, "FanEnable", "MedicalAlarm"},
        {0x150, 0x155, "BalanceRight", "TrebleDecrement"},
        {0x160, 0x16A, "SpeakerSystem", "ChannelUnknown"},
        {0x170, 0x174, "Sub-channel", "AlternateAudioDecrement"},
        {0x180, 0x1B5, "ApplicationLaunchButtons", "ALPowerStatus"},
        {0x200, 0x209, "GenericGUIApplicationCon", "ACProperties"},
        {0x21A, 0x29C, "ACUndo", "ACDistributeVertically"},
    };
    const CUSBHIDPacket packet(CUSBHIDPacket::ReportDescriptorKind);
    const CProtocolSpec* spec = packet.GetSpec();
    // Always asks with 16-bit data, which holds every id of the page. It returns the full name
    // rather than the abbreviation, so a tab that belongs to the name, as in "Monthly\t", is kept.
    const auto name = [&](ULONGLONG id) {
        return std::string(spec->GetFieldOptionName(HidReportUsageConsumer, CAdvAnlzData(id, 16)).c_str());
    };
    ULONGLONG next = 0;
    for (const Block& block : blocks) {
        SCOPED_TRACE(block.firstName);
        // Covers the ids between the previous block and this one. After 0x93 the next block starts
        // at 0x94, so nothing is left to check; before 0x21A the loop visits the sixteen ids from
        // 0x20A to 0x219.
        for (ULONGLONG id = next; id < block.first; ++id)
            EXPECT_EQ(id >= 0x20A && id <= 0x219 ? "" : "Reserved", name(id)) << std::hex << id;
        EXPECT_EQ(block.firstName, name(block.first));
        EXPECT_EQ(block.lastName, name(block.last));
        for (ULONGLONG id = block.first; id <= block.last; ++id) {
            // Together with the loop before it this fixes both ends of a block: no "Reserved" id
            // inside, no named id outside.
            EXPECT_NE("Reserved", name(id)) << std::hex << id;
            EXPECT_FALSE(name(id).empty()) << std::hex << id;
            // At most 24 characters before a tab, but for 0x1A4's name.
            const std::string text = name(id).substr(0, name(id).find('\t'));
            // The text was cut at the first tab; without a tab, find returns npos and substr keeps
            // the whole name. "GenericGUIApplicationCon" has exactly 24 characters, while the name
            // of 0x1A4, "ALPreviousTask_Application", has 26 and is let through.
            if (id != 0x1A4) {
                EXPECT_LE(text.size(), 24u) << std::hex << id;
            }
            EXPECT_EQ(std::string::npos, text.find(' ')) << std::hex << id;
            // Names that join alternatives do it with an underscore, as in "AM_PM".
            EXPECT_EQ(std::string::npos, text.find('/')) << std::hex << id;
        }
        // Carries the end of this block over as the start of the next stretch to check.
        next = block.last + 1;
    }
    // The loop checks only up to the end of the last block, so this samples the far end of the
    // range after it.
    EXPECT_EQ("Reserved", name(0xFFFF));
}

// The generic device page names its three usages "DV - " and what they
// stand for; the listing shows their short names.
TEST(HidReportTexts, GenericDeviceNamesAreDefinitionsUnderTheirShortNames)
{
    const CUSBHIDPacket packet(CUSBHIDPacket::ReportDescriptorKind);
    const CProtocolSpec* spec = packet.GetSpec();
    // These are the only named usages of the page; the ids around them are "Reserved".
    for (ULONGLONG id : {0x20, 0x21, 0x22}) {
        const std::string name = spec->GetFieldOptionName(HidReportUsageGenericDevice, CAdvAnlzData(id, 8)).c_str();
        // rfind with position 0 can match only at the very start, so this tests for the prefix
        // without searching the rest of the name.
        EXPECT_EQ(0u, name.rfind("DV - ", 0)) << name;
        // The prefix alone has 5 characters, so the length shows that a definition follows it and
        // not just a short name.
        EXPECT_GT(name.size(), 30u) << name;
    }
}

// Pins the layer's field ids as one unbroken run with its two ends, and the limits of the data
// field.
TEST(HidReportTexts, FieldsAndLayer)
{
    const CUSBHIDPacket packet(CUSBHIDPacket::ReportDescriptorKind);
    const CProtocolSpec* spec = packet.GetSpec();
    // The ids 27700 to 27725, both included, make 26 fields.
    EXPECT_EQ(26, spec->GetNumberOfLayerFields());
    EXPECT_EQ(27700, spec->GetLayerFieldId(0));
    EXPECT_EQ(27725, spec->GetLayerFieldId(25));
    // The last field comes right after the usage fields, which end at 27724, and has no option
    // list among those checked above.
    EXPECT_EQ("Unexpected", std::string(spec->GetLayerFieldName(27725).c_str()));
    EXPECT_EQ("Usage Generic Desktop Controls", std::string(spec->GetLayerFieldName(27710).c_str()));
    // The ids just outside the run, here and in the next line, must give null and not a
    // neighbouring field's attributes.
    EXPECT_EQ(nullptr, spec->GetDefaultFieldAttr(27699));
    EXPECT_EQ(nullptr, spec->GetDefaultFieldAttr(27726));
    const SSpecFieldAttr* data = spec->GetDefaultFieldAttr(HidReportData);
    // Fatal, because the two length checks dereference the pointer.
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(0u, data->m_dwMinLength);
    EXPECT_EQ(65535u, data->m_dwMaxLength);
}

} // namespace
