// The packet byte editor without a display: its keys, the Tab walk across
// its eight rows, the text export and the one-packet clipboard record.
#include "app/model/USBPacket.h"
#include "app/render/TraceRowRenderer.h"
#include "app/sequencer/ui/PacketsBorderLogic.h"

#include <gtest/gtest.h>

#include <string>
#include <wx/defs.h>

namespace {

using packetsborder::EKey;
using packetsborder::EOpen;

// The table pairs a key with what is open at that moment. Escape with both an editor and a combo
// open gives HideEditor, so the editor goes first and the combo needs a second Escape. With
// neither open the key is still swallowed, while Enter passes on unless an editor is open.
TEST(PacketsBorderKeys, EscapeIsAlwaysEatenEnterOnlyCommitsAnOpenField)
{
    const struct
    {
        int key;
        bool shift, editor, combo;
        EKey action;
    } cases[] = {
        {WXK_TAB, false, false, false, EKey::NextField},
        {WXK_TAB, true, true, false, EKey::PreviousField},
        {WXK_ESCAPE, false, true, true, EKey::HideEditor},
        {WXK_ESCAPE, false, false, true, EKey::CloseCombo},
        {WXK_ESCAPE, false, false, false, EKey::Swallow},
        {WXK_RETURN, false, true, false, EKey::Commit},
        {WXK_RETURN, false, false, false, EKey::PassOn},
        {WXK_NUMPAD_ENTER, false, true, false, EKey::Commit},
        {'A', false, true, false, EKey::PassOn},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.action, packetsborder::KeyAction(c.key, c.shift, c.editor, c.combo)) << c.key;
    // Both values fit twice the argument with the argument raised to at least 18: 12 counts as 18
    // and gives 36, 25 gives 50.
    EXPECT_EQ(36, packetsborder::RowHeightFor(12));
    EXPECT_EQ(50, packetsborder::RowHeightFor(25));
}

// A row 20 pixels high at y = 30 * index with editable fields at the
// x positions given; an open field is remembered as its x.
class CWalkRow : public CTraceRowRenderer
{
public:
    // The fields must be given in ascending x, because the first and last elements serve as the
    // first and last field and the searches stop at the first match. The log is kept by reference,
    // so the string has to outlive the row.
    CWalkRow(int index, std::vector<int> fields, std::string& log) : m_index(index), m_fields(std::move(fields)), m_log(log)
    {
        // Rows are 20 high at a pitch of 30, which leaves gaps of 10 that belong to no row. Row 1
        // covers y 30 to 50, row 3 starts at 90 and row 6 at 180, so a point's y alone tells which
        // row a case means.
        m_rcRow = CRect(0, 30 * index, 500, 30 * index + 20);
    }
    int GetRowLevel(CTraceRowRenderer*& r) override
    {
        r = this;
        return 0;
    }
    void SetRowExpanded(BOOL) override {}
    int GetRowsHeight(int&, const CDisplaySettings*) override { return 20; }
    int GetItemCount() override { return 1; }

    // An empty row passes -1, which open() turns into FALSE without a log entry. That is how a row
    // without fields tells the walk to look further.
    BOOL EditFirstCell() override { return open(m_fields.empty() ? -1 : m_fields.front()); }
    BOOL EditLastCell() override { return open(m_fields.empty() ? -1 : m_fields.back()); }
    // The x is a point inside the open field, not the field's own x. From 52 the field at 50 is
    // not greater, so 150 opens; from 152 nothing is left and FALSE sends the walk to the next
    // row.
    BOOL EditNextCell(int x, int) override
    {
        for (int f : m_fields)
            if (f > x)
                return open(f);
        return FALSE;
    }
    // The margin of 10 keeps the search from finding the field it starts in. A point at 52 lies
    // inside the field at 50, and a plain 50 < 52 would open that field again; 60 < 52 fails, so
    // the row reports no earlier field. From 152, 160 fails and 60 passes, which opens 50.
    BOOL EditPreviousCell(int x, int) override
    {
        for (auto it = m_fields.rbegin(); it != m_fields.rend(); ++it)
            if (*it + 10 < x)
                return open(*it);
        return FALSE;
    }
    // Logs the x exactly as received, so the expected text also proves that the walk hands over
    // the point it was given: "commit1@52", not "commit1@50".
    void EndCellEdit(int x, int) override { m_log += "commit" + std::to_string(m_index) + "@" + std::to_string(x) + " "; }
    void OnComboClosed() override { m_log += "close" + std::to_string(m_index) + " "; }

private:
    BOOL open(int x)
    {
        if (x < 0)
            return FALSE;
        // Each entry ends in a space, so successive calls join into one string whose order is the
        // order of the calls.
        m_log += "open" + std::to_string(m_index) + "@" + std::to_string(x) + " ";
        return TRUE;
    }
    int m_index;
    std::vector<int> m_fields;
    std::string& m_log;
};

class PacketsBorderWalk : public testing::Test
{
protected:
    void SetUp() override
    {
        // Rows 2 and 7 have no editable field.
        for (int i = 0; i < packetsborder::kRowCount; ++i) {
            // The empty row 2 lies between rows with fields, so a walk has to skip it in both
            // directions. The empty row 7 is the last one, so a forward walk from row 6 finds
            // nothing more.
            m_rows.push_back(std::make_unique<CWalkRow>(i, i == 2 || i == 7 ? std::vector<int>{} : std::vector<int>{50, 150},
                                                        m_log));
            m_ptrs.push_back(m_rows.back().get());
        }
    }
    // Declared before the rows because they hold a reference to it: members are destroyed in
    // reverse order, so the log goes last. m_rows owns the rows and m_ptrs only points at them.
    std::string m_log;
    std::vector<std::unique_ptr<CWalkRow>> m_rows;
    std::vector<CTraceRowRenderer*> m_ptrs;
};

TEST_F(PacketsBorderWalk, TabCommitsAndOpensTheNextFieldAcrossRows)
{
    // With nothing open, a backward walk stays on row 7 with an empty log although that row has no
    // field: it does not search on to row 6. Going back from row 3 enters row 1 at its last field,
    // 150, not its first. When the window is left, the open field has already been committed and
    // the active row is -1.
    const struct
    {
        bool forward;
        EOpen open;
        CPoint point;
        bool stays;
        int active;
        const char* log;
    } cases[] = {
        // Nothing open: the first row's first field, or the last row's last.
        {true, EOpen::None, CPoint(), true, 0, "open0@50 "},
        {false, EOpen::None, CPoint(), true, 7, ""},
        // Within a row, then on to the next row that has a field.
        {true, EOpen::EditBox, CPoint(52, 32), true, 1, "commit1@52 open1@150 "},
        {true, EOpen::EditBox, CPoint(152, 32), true, 3, "commit1@152 open3@50 "},
        {false, EOpen::EditBox, CPoint(52, 92), true, 1, "commit3@52 open1@150 "},
        // The list closes instead of committing.
        {true, EOpen::List, CPoint(51, 1), true, 0, "close0 open0@150 "},
        // Past the last field of the last row that has one: the window is left.
        {true, EOpen::EditBox, CPoint(152, 182), false, -1, "commit6@152 "},
        {false, EOpen::EditBox, CPoint(52, 2), false, -1, "commit0@52 "},
        // A point no row holds: the first row's first field.
        {true, EOpen::EditBox, CPoint(52, 400), true, 0, "open0@50 "},
    };
    for (const auto& c : cases) {
        // All cases share the fixture's rows and their one log, so calls left over from the case
        // before would spoil the comparison.
        m_log.clear();
        const auto walk = packetsborder::Walk(m_ptrs, c.forward, c.open, c.point);
        EXPECT_EQ(c.stays, walk.stays) << c.log;
        EXPECT_EQ(c.active, walk.activeRow) << c.log;
        EXPECT_EQ(std::string(c.log), m_log);
    }
}

TEST(PacketsBorderWalkPoint, EditBoxPointTakesTheTopOrTheBottomOfTheBox)
{
    // The point lies 2 pixels inside the box: x is 100 + 2, y is 40 + 2 at the top or 80 - 2 at
    // the bottom.
    const CRect box(100, 40, 160, 80);
    EXPECT_EQ(CPoint(102, 42), packetsborder::EditBoxPoint(box, true));
    EXPECT_EQ(CPoint(102, 78), packetsborder::EditBoxPoint(box, false));
}

TEST(PacketsBorderText, EightPacketsWithTheirFieldsAndRules)
{
    CUSBPacket in;
    in.SetPid(CUSBPacket::PidIn);
    in.SetFieldText(CUSBPacket::FieldAddress, "1011010", 4);
    in.SetFieldText(CUSBPacket::FieldEndpoint, "0011", 4);
    CUSBPacket ack;
    ack.SetPid(CUSBPacket::PidAck);
    // The six slots left null still have to appear in the export, each with its number and the
    // type UNKNOWN but without field lines.
    std::vector<const CUSBPacket*> packets(8, nullptr);
    packets[0] = &in;
    packets[1] = &ack;
    // The weekday is set by hand because nothing here normalises the time. Years count from 1900
    // and months from 0, so 126 and 11 mean December 2026.
    std::tm when{};
    when.tm_year = 126;
    when.tm_mon = 11;
    when.tm_mday = 15;
    when.tm_hour = 4;
    when.tm_min = 5;
    when.tm_sec = 6;
    when.tm_wday = 2;
    const CString text = packetsborder::PacketsText(packets, when);

    const std::string rule = std::string(105, '-') + "\r\n";
    std::string expected = "Tarvenel  -  Ostrelva Software  Text File For Packets Border. : \r\n\r\n\r\n" + rule +
                           "Tuesday, December 15, 2026 at 04:05:06\r\n" + rule;
    // The fields each packet has, in the export's order, as the packet writes them.
    auto fieldLines = [](const CUSBPacket& p) {
        // Labels are padded to 16 characters so that the colons line up. The ids run in order but
        // pass over 17.
        const std::pair<const char*, int> fields[] = {
            {"Sync            ", 1},  {"PID             ", 2},  {"Check           ", 3},  {"Device Address  ", 4},
            {"End Point       ", 5},  {"Frame Number    ", 6},  {"Data            ", 7},  {"Hub Address     ", 8},
            {"Start Complete  ", 9},  {"Hub Port        ", 10}, {"Start           ", 11}, {"End             ", 12},
            {"P_F_ET          ", 13}, {"CRC5            ", 14}, {"CRC16           ", 15}, {"Port Number     ", 16},
            {"Speed           ", 18}, {"Type            ", 19}, {"Start Time      ", 20}, {"Duration Time   ", 21},
            {"Protocol Errors ", 22}};
        std::string out;
        // The values come from the packet's own getters, so this part of the expectation checks
        // labels, order and which fields are listed. The literal address and endpoint checks
        // further down pin the value format.
        for (const auto& [label, id] : fields)
            if (p.HasField(id))
                out += std::string(label) + " : " + p.GetFieldText(id, 5).str() + "\r\n";
        return out;
    };
    expected += "Packet Number 1 : \r\nPacketType : TOKEN IN\r\n" + fieldLines(in) + rule;
    expected += "Packet Number 2 : \r\nPacketType : ACK\r\n" + fieldLines(ack) + rule;
    for (int i = 3; i <= 8; ++i)
        expected += "Packet Number " + std::to_string(i) + " : \r\nPacketType : UNKNOWN\r\n" + rule;
    EXPECT_EQ(expected, text.str());
    // The token's own fields are among its lines, the address in binary.
    EXPECT_NE(std::string::npos, expected.find("Device Address   : 1011010\r\n"));
    EXPECT_NE(std::string::npos, expected.find("End Point        : 0011\r\n"));
    // The search starts at the second packet, so it shows that no address line follows the token's
    // own block.
    EXPECT_EQ(std::string::npos, expected.find("Device Address", expected.find("PacketType : ACK")));

    EXPECT_STREQ("PREAMBLE & ERR", packetsborder::TypeName(12));
    EXPECT_STREQ("USER DEFINED", packetsborder::TypeName(16));
    EXPECT_STREQ("UNKNOWN", packetsborder::TypeName(19));
}

TEST(PacketsBorderClipboard, APacketRecordComesBackAndABadOneIsRefused)
{
    CUSBPacket in;
    in.SetPid(CUSBPacket::PidSetup);
    in.SetFieldText(CUSBPacket::FieldAddress, "0101010", 4);
    const platform::ClipboardBytes record = packetsborder::PacketRecord(in);
    // Fatal, because the next checks index bytes 0 to 7 directly.
    ASSERT_GE(record.size(), 8u);
    // One packet image, no count: kind 0, then the size of the whole image.
    EXPECT_EQ(0, record[0] | record[1] | record[2] | record[3]);
    // The size is little endian and counts the 8 header bytes as well. The top byte is widened to
    // DWORD first, since shifting an int by 24 could reach its sign bit.
    const DWORD size = record[4] | (record[5] << 8) | (record[6] << 16) | (DWORD(record[7]) << 24);
    EXPECT_EQ(record.size(), size);

    CString error;
    const auto back = packetsborder::ReadPacketRecord(record, error);
    ASSERT_NE(nullptr, back) << error.str();
    EXPECT_EQ(CUSBPacket::PidSetup, back->GetPid());
    EXPECT_EQ(in.GetFieldText(CUSBPacket::FieldAddress, 4), back->GetFieldText(CUSBPacket::FieldAddress, 4));

    // Takes the block by value, so a case cannot alter the record the others start from. A refusal
    // needs both a null result and a reason text.
    auto refused = [&](platform::ClipboardBytes bad, const char* why) {
        CString reason;
        EXPECT_EQ(nullptr, packetsborder::ReadPacketRecord(bad, reason)) << why;
        EXPECT_FALSE(reason.IsEmpty()) << why;
    };
    // Six bytes hold the whole kind but only two of the four size bytes.
    refused(platform::ClipboardBytes(record.begin(), record.begin() + 6), "cut inside the size");
    refused(platform::ClipboardBytes(record.begin(), record.end() - 1), "one byte short of its size");
    auto grown = record;
    // Byte 6 counts in steps of 65536, so the stated size becomes at least 127 * 65536 = 8323072.
    grown[6] = 0x7F;  // a size far beyond the block
    refused(grown, "a size past the block");
    auto other = record;
    // The size still matches the block, so the kind alone must cause the refusal.
    other[0] = 1;  // a transaction's kind over a packet's bytes
    refused(other, "not a packet");
}

} // namespace

#include "app/model/DisplayCell.h"
#include "app/model/DisplaySettings.h"

namespace {

TEST(PacketsBorderMenu, ColourAndFormatsOfferedByTheCellKind)
{
    // Colour and formats are offered independently. Id 0x104 loses its colour entry when the draw
    // kind is 1 but keeps the formats, 0x201 has colour only, and 0x014 has neither. Where no
    // formats are offered, nothing is checked.
    const struct
    {
        int idWord;
        BYTE drawKind;
        int format;
        bool color, formats;
        int checked;
    } cases[] = {
        {0x104, 0, CDisplayCell::HexDontCare, true, true, packetsborder::kHex},
        {0x105, 0, CDisplayCell::BinaryDontCare, true, true, packetsborder::kBinary},
        {0x201, 0, CDisplayCell::Name, true, false, 0},
        {0x104, 1, CDisplayCell::Decimal, false, true, packetsborder::kDecimal},
        {0x414, 0, CDisplayCell::String, false, true, packetsborder::kAscii},
        {0x014, 0, CDisplayCell::Float, false, false, 0},
    };
    for (const auto& c : cases) {
        CDisplayCell cell;
        cell.SetIdWord(c.idWord);
        cell.m_nDrawKind = c.drawKind;
        cell.m_nDataFormat = c.format;
        const auto menu = packetsborder::MenuFor(cell);
        EXPECT_EQ(c.color, menu.IsEnabled(packetsborder::kColor)) << std::hex << c.idWord;
        EXPECT_EQ(c.formats, menu.IsEnabled(packetsborder::kHex)) << std::hex << c.idWord;
        EXPECT_EQ(c.formats, menu.IsEnabled(packetsborder::kBinary)) << std::hex << c.idWord;
        // Decimal and ASCII stay disabled even in the rows where they are the checked entry: the
        // mark shows the cell's present format, not one that can be chosen.
        EXPECT_FALSE(menu.IsEnabled(packetsborder::kDecimal));
        EXPECT_FALSE(menu.IsEnabled(packetsborder::kAscii));
        EXPECT_EQ(c.checked, menu.checked) << std::hex << c.idWord;
    }
    EXPECT_EQ(CDisplayCell::BinaryDontCare, packetsborder::FormatOfCommand(packetsborder::kBinary));
    EXPECT_EQ(CDisplayCell::HexDontCare, packetsborder::FormatOfCommand(packetsborder::kHex));
    EXPECT_EQ(CDisplayCell::Decimal, packetsborder::FormatOfCommand(packetsborder::kDecimal));
    EXPECT_EQ(CDisplayCell::String, packetsborder::FormatOfCommand(packetsborder::kAscii));
    // The colour command stands for no format, which -1 reports.
    EXPECT_EQ(-1, packetsborder::FormatOfCommand(packetsborder::kColor));
}

TEST(PacketsBorderMenu, AChosenColourReachesBothSettingsAndTheSofTransactionType)
{
    CDisplaySettings owner, viewer;
    CDisplayCell* ownerSof = owner.FindPacketTypeCell(5);
    CDisplayCell* viewerSof = viewer.FindPacketTypeCell(5);
    CDisplayCell* viewerSofTransaction = viewer.FindTransactionTypeCell(29);
    CDisplayCell* ownerSofTransaction = owner.FindTransactionTypeCell(29);
    ASSERT_TRUE(ownerSof && viewerSof && viewerSofTransaction && ownerSofTransaction);
    // Taken before the call, so the later comparison shows that the owner's transaction cell was
    // left alone.
    const COLORREF before = ownerSofTransaction->m_crBackground;
    CDisplayCell rowCell;
    // The row's cell is a copy that belongs to neither settings object, so the colour can only
    // arrive if the matching cell is looked up in each of them.
    rowCell.CopyFrom(*ownerSof);
    packetsborder::ApplyColour(owner, &viewer, rowCell, 0x123456);
    EXPECT_EQ(0x123456u, ownerSof->m_crBackground);
    EXPECT_EQ(0x123456u, viewerSof->m_crBackground);
    EXPECT_EQ(0x123456u, viewerSofTransaction->m_crBackground);
    EXPECT_EQ(before, ownerSofTransaction->m_crBackground) << "only the program's settings colour the transaction";

    // A field's format goes to the field's cell in both.
    CDisplayCell address;
    address.CopyFrom(*owner.FindCell(4));
    packetsborder::ApplyFormat(owner, &viewer, address, CDisplayCell::BinaryDontCare);
    EXPECT_EQ(CDisplayCell::BinaryDontCare, owner.FindCell(4)->m_nDataFormat);
    EXPECT_EQ(CDisplayCell::BinaryDontCare, viewer.FindCell(4)->m_nDataFormat);
}

} // namespace

namespace {

TEST(PacketsBorderPrinting, PageLayoutAndMessages)
{
    // Twice the height plus 100, with the height raised to at least 18: 80 gives 260, and 10 gives
    // 136 rather than 120.
    EXPECT_EQ(2 * 80 + 100, packetsborder::PrintRowHeightFor(80));
    EXPECT_EQ(2 * 18 + 100, packetsborder::PrintRowHeightFor(10));
    std::tm day{};
    day.tm_year = 126;
    day.tm_mon = 0;
    day.tm_mday = 5;
    const CString line = packetsborder::PrintHeadLine(day);
    // The padding puts the second text at column 45 and the date at column 87, counted from 0. The
    // day keeps its leading zero.
    EXPECT_EQ(std::string("Tarvenel") + std::string(37, ' ') + "Ostrelva Software" + std::string(25, ' ') +
                  "Jan 05, 2026",
              line.str());
    // Null means there is nothing to tell the user, and a cancelled print counts as such just like
    // a finished one.
    EXPECT_EQ(nullptr, packetsborder::PrintMessage(packetsborder::EPrintResult::Printed));
    EXPECT_EQ(nullptr, packetsborder::PrintMessage(packetsborder::EPrintResult::Cancelled));
    EXPECT_STREQ("Can not find printer. Please check installed/default printers.",
                 packetsborder::PrintMessage(packetsborder::EPrintResult::NoPrinter));
    EXPECT_STREQ("Printing error occurred. Unable to find printer.",
                 packetsborder::PrintMessage(packetsborder::EPrintResult::Failed));
}

} // namespace
