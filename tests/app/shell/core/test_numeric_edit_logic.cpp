// The numeric edit's context menu and its Binary Format conversions, decided
// without a display.
#include "app/controls/BinaryFormatDlg.h"
#include "app/controls/NumericEdit.h"
#include "app/controls/NotePopup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace numericedit;

// Keeps the items in menu order, entries with command 0 included, so one comparison checks a
// menu's content and its order together.
std::vector<int> Commands(const std::vector<SMenuItem>& items)
{
    std::vector<int> ids;
    for (const SMenuItem& item : items)
        ids.push_back(item.command);
    return ids;
}

// Returns the first match as a pointer into items, so the vector must outlive its use. Null means
// the command is absent, hence the ASSERT_NE wherever a test first reads a mode item's text.
const SMenuItem* Find(const std::vector<SMenuItem>& items, int command)
{
    for (const SMenuItem& item : items)
        if (item.command == command)
            return &item;
    return nullptr;
}

TEST(NumericEditMenu, ModeItemFollowsTheEntryType)
{
    SEditState state;
    state.entryType = 0;
    // Type 0 gives eight entries and no mode item. Type 7 below is held to the same count.
    EXPECT_EQ(Commands(ContextMenuItems(state)), (std::vector<int>{199, 0, 768, 769, 770, 771, 0, 29696}));
    state.entryType = 3;
    const std::vector<SMenuItem> hex = ContextMenuItems(state);
    ASSERT_NE(Find(hex, kBinaryMode), nullptr);
    EXPECT_STREQ(Find(hex, kBinaryMode)->text, "&Binary Mode");
    EXPECT_EQ(Find(hex, kHexMode), nullptr);
    state.entryType = 4;
    const std::vector<SMenuItem> bin = ContextMenuItems(state);
    ASSERT_NE(Find(bin, kHexMode), nullptr);
    EXPECT_STREQ(Find(bin, kHexMode)->text, "&HEX Mode");
    EXPECT_EQ(Find(bin, kBinaryMode), nullptr);
    state.entryType = 7;
    EXPECT_EQ(ContextMenuItems(state).size(), 8u);
}

TEST(NumericEditMenu, EnablingFollowsTheEditState)
{
    SEditState state;
    state.entryType = 2;
    state.empty = false;
    state.wholeTextSelected = true;
    state.hasSelection = true;
    std::vector<SMenuItem> items = ContextMenuItems(state);
    EXPECT_FALSE(Find(items, kSelectAll)->enabled);  // already wholly selected
    EXPECT_TRUE(Find(items, kCut)->enabled);
    EXPECT_TRUE(Find(items, kClear)->enabled);
    // canUndo and clipboardHasText have not been set yet, so this line and the next rest on the
    // defaults of SEditState.
    EXPECT_FALSE(Find(items, kUndo)->enabled);
    EXPECT_FALSE(Find(items, kPaste)->enabled);

    state.wholeTextSelected = false;
    state.hasSelection = false;
    state.clipboardHasText = true;
    state.canUndo = true;
    // The earlier list is a snapshot: changing state does not touch it, so the menu has to be
    // built again.
    items = ContextMenuItems(state);
    EXPECT_TRUE(Find(items, kSelectAll)->enabled);
    EXPECT_FALSE(Find(items, kCopy)->enabled);
    EXPECT_TRUE(Find(items, kPaste)->enabled);
    EXPECT_TRUE(Find(items, kUndo)->enabled);

    state.empty = true;
    // The temporary list lives until the whole expression is evaluated, long enough to read
    // enabled through the pointer.
    EXPECT_FALSE(Find(ContextMenuItems(state), kSelectAll)->enabled);
}

TEST(NumericEditMenu, ModeRequests)
{
    // "&Binary Mode" on a two-digit hexadecimal field: a binary field of 8.
    auto request = ModeRequest(kBinaryMode, 2, 2);
    ASSERT_TRUE(request);
    EXPECT_FALSE(request->hexadecimal);
    // Each hexadecimal digit stands for four binary ones, so 2 digits become 2 * 4 = 8. The way
    // back divides: 8 / 4 = 2.
    EXPECT_EQ(request->length, 8);
    EXPECT_EQ(request->fieldType, 4);
    // The field type moves by two and keeps its variant: 2 becomes 4 and 3 becomes 5, and HEX Mode
    // takes them back.
    EXPECT_EQ(ModeRequest(kBinaryMode, 3, 1)->fieldType, 5);
    // "&HEX Mode" on binary fields.
    request = ModeRequest(kHexMode, 4, 8);
    ASSERT_TRUE(request);
    EXPECT_TRUE(request->hexadecimal);
    EXPECT_EQ(request->length, 2);
    EXPECT_EQ(request->fieldType, 2);
    EXPECT_EQ(ModeRequest(kHexMode, 5, 8)->fieldType, 3);
    // A field shorter than four digits still gets a digit.
    EXPECT_EQ(ModeRequest(kHexMode, 4, 3)->length, 1);
    // Commands that do not belong to the type.
    EXPECT_FALSE(ModeRequest(kHexMode, 2, 8));
    EXPECT_FALSE(ModeRequest(kBinaryMode, 0, 8));
    // Type 2 does have a mode switch, but Copy is not a mode command, so the result is empty.
    EXPECT_FALSE(ModeRequest(kCopy, 2, 8));
}

// One round trip. With convert set, hexadecimal names the form shown in the editor, not the form
// of initial, and length counts digits of the shown form: "1F" shown in binary has length 8.
struct ConversionCase
{
    const char* name;
    bool convert;
    bool hexadecimal;
    const char* initial;
    int length;
    const char* opening;
    const char* edited;
    const char* result;
};

class BinaryFormatConversion : public testing::TestWithParam<ConversionCase>
{
};

TEST_P(BinaryFormatConversion, OpensAndConvertsBack)
{
    const ConversionCase& c = GetParam();
    binaryformat::SSetup setup;
    setup.convert = c.convert ? TRUE : FALSE;
    setup.hexadecimal = c.hexadecimal ? TRUE : FALSE;
    setup.initialText = c.initial;
    setup.length = c.length;
    // Wrapping in std::string makes the comparison go by characters; two plain char pointers would
    // be compared by address.
    EXPECT_EQ(std::string(binaryformat::OpeningText(setup).c_str()), c.opening);
    // The result is computed from the edited text, with the setup still holding the initial one.
    // For ShortBinaryEdit, "101" is filled up to 00000101 and comes back as "05".
    EXPECT_EQ(std::string(binaryformat::ResultText(setup, c.edited).c_str()), c.result);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BinaryFormatConversion,
    testing::Values(
        // Hexadecimal 1F shown as binary, one bit cleared, back as 1E.
        ConversionCase{"HexAsBinary", true, false, "1F", 8, "00011111", "00011110", "1E"},
        // Don't-care digits survive both ways.
        ConversionCase{"HexXAsBinary", true, false, "X1", 8, "XXXX0001", "XXXX0011", "X3"},
        // Missing binary digits count as zeros on the left.
        ConversionCase{"ShortBinaryEdit", true, false, "FF", 8, "11111111", "101", "05"},
        // Binary shown as hexadecimal and back, fitted to four digits a digit.
        ConversionCase{"BinaryAsHex", true, true, "00011111", 2, "1F", "A", "00001010"},
        ConversionCase{"ShortBinaryAsHex", true, true, "101", 1, "5", "7", "0111"},
        // The plain editor passes the text through.
        ConversionCase{"PlainEditor", false, true, "0A0B", 4, "0A0B", "0A0C", "0A0C"}),
    [](const testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

TEST(NotePopupLogic, TakeOverOnlyAChangedText)
{
    CString note = "first";
    CString stamp = "January 01 2026, 10:00:00";
    // An equal text returns false and must leave the old stamp alone. The next call differs just
    // in the case of one letter, which already counts as a change.
    EXPECT_FALSE(notepopup::TakeOver("first", note, stamp, "now"));
    EXPECT_EQ(stamp, CString("January 01 2026, 10:00:00"));
    EXPECT_TRUE(notepopup::TakeOver("firsT", note, stamp, "now"));
    EXPECT_EQ(note, CString("firsT"));
    EXPECT_EQ(stamp, CString("now"));
}

TEST(NotePopupLogic, StampFormatAndClicks)
{
    // The expected stamp is in UTC, so the zone is fixed first. The setting stays in force for the
    // rest of the test process.
    setenv("TZ", "UTC", 1);
    tzset();
    // 2026-03-05 07:08:09 UTC.
    EXPECT_EQ(notepopup::FormatStamp(1772694489), CString("March 05 2026, 07:08:09"));
    using notepopup::EClick;
    EXPECT_EQ(notepopup::ClassifyClick(10, 5, 400), EClick::None);  // over the note icon
    EXPECT_EQ(notepopup::ClassifyClick(100, 5, 400), EClick::Drag);
    // Near the right edge of a width of 400, the height decides: y 8 closes, while y 16 at the
    // same x drags. At y 40 a click does neither.
    EXPECT_EQ(notepopup::ClassifyClick(390, 8, 400), EClick::Close);
    EXPECT_EQ(notepopup::ClassifyClick(390, 16, 400), EClick::Drag);
    EXPECT_EQ(notepopup::ClassifyClick(100, 40, 400), EClick::None);
}

} // namespace
