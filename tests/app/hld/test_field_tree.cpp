// The tables of a packet decoded by a script: the texts of the rows
// (offsets, sizes, values in the chosen format and byte order, options,
// "Not received"), the title, what the tables measure against what they
// draw, expanding and collapsing rows with their separated tables, the
// field under a point and the protocol-error icon.
#include "app/hld/UDDFieldTree.h"
#include "app/hld/UDDScriptFieldFormats.h"
#include "asl/UDDInterpreterEngine.h"
#include "asl/UDDPacket.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A painter of fixed character cells: every character cx wide, a line cy
// high. It records the icons and the outermost corner drawn.
class CGridPainter : public IHLDBlockPainter
{
public:
    static constexpr int cx = 7;
    static constexpr int cy = 13;
    CSize TextExtent(const CString& text) override { return CSize(cx * text.GetLength(), cy); }
    void SetColours(COLORREF, COLORREF) override {}
    void Rectangle(const CRect& r) override
    {
        right = std::max(right, static_cast<int>(r.right));
        bottom = std::max(bottom, static_cast<int>(r.bottom));
        left = std::min(left, static_cast<int>(r.left));
    }
    void DrawText(const CString&, const CRect&, bool, bool) override {}
    void DrawIcon(int icon, int x, int y) override { icons.push_back({icon, x, y}); }

    struct SIcon
    {
        int id;
        int x;
        int y;
    };
    std::vector<SIcon> icons;
    int right = 0;
    int bottom = 0;
    int left = 1 << 30;
};

const char* kScript =
    "[ProductName = QELT]\nProtocolName = \"Tree\"\nEnd\n[Decoding]\n"
    "DefineOptions\n  Op = (\"Read\", 0x28);\nEndOptions\n"
    "ValidRanges\n  Len = (1, 2);\nEndValidRanges\n{\n"
    "  Op = AddField(0, 8, \"Operation\", \"op\", \"OP\");\n"
    "  SetTableHeader(Op);\n"
    "  Bit = AddField(8, 1, \"Bit\", \"bit\", \"B\");\n"
    "  Mid = AddField(10, 12, \"Middle\", \"mid\", \"M\");\n"
    "  Len = AddField(24, 16, \"Length\", \"length\", \"L\");\n"
    "  Group = AddField(40, 8, \"Group\", \"group\", \"G\");\n"
    "  SubFieldOf(Group)\n  {\n"
    "    Low = AddField(0, 4, \"Low\", \"low\", \"LO\");\n"
    "    High = AddField(4, 4, \"High\", \"high\", \"HI\");\n"
    "    SubFieldOf(High)\n    {\n"
    "      H1 = AddField(0, 2, \"H1\", \"h1\", \"H1\");\n"
    "      H2 = AddField(2, 2, \"H2\", \"h2\", \"H2\");\n"
    "    }\n"
    "  }\n"
    "  Sep = AddField(48, 8, \"Sep\", \"sep\", \"S\");\n"
    "  SubFieldOf(Sep, Separated)\n  {\n"
    "    C = AddField(0, 8, \"Inner\", \"inner\", \"C\");\n"
    "  }\n"
    "  SetFieldTableHeader(Sep, \"Sep table\");\n"
    "  Tail = AddField(56, 16, \"Tail\", \"tail\", \"T\");\n"
    "}\nEnd\n";

// The packet of the script over the bytes.
class DecodedPacket : public ::testing::Test
{
protected:
    void Decode(const std::string& script, const std::vector<BYTE>& bytes)
    {
        const std::string path = m_folder.Write("Tree.asl", script);
        m_engine.Reset();
        m_engine.LoadAndCompileScript(path.c_str(), m_folder.Path("Tree.txt").c_str(), 1);
        CByteArray data;
        for (BYTE b : bytes)
            data.Add(b);
        m_packet = std::make_unique<CUDDPacket>();
        m_engine.InterpretPacket(data, *m_packet);
    }
    static std::string RowText(const CUDDFieldRow& row)
    {
        std::string text;
        for (int i = 0; i < CUDDFieldRow::kColumns; ++i)
            text += std::string(i ? "|" : "") + row.GetCell(i).text.c_str();
        return text;
    }
    // The rows of a table as shown: expanded children after their row.
    static void Shown(const CUDDFieldRow& row, std::vector<std::string>& out)
    {
        out.push_back(std::string(static_cast<size_t>(row.GetIndent()), '>') + RowText(row));
        if (row.IsExpanded())
            for (int i = 0; i < row.GetChildCount(); ++i)
                Shown(*row.GetChild(i), out);
    }
    static std::vector<std::string> Shown(const CUDDFieldTable& table)
    {
        std::vector<std::string> out{std::string("[") + table.GetTitle().c_str() + "]"};
        for (int i = 0; i < table.GetRowCount(); ++i)
            Shown(*table.GetRow(i), out);
        return out;
    }

    testsupport::TempFolder m_folder;
    CUDDInterpreterEngine m_engine;
    std::unique_ptr<CUDDPacket> m_packet;
};

TEST_F(DecodedPacket, RowsShowOffsetsSizesValuesAndOptions)
{
    Decode(kScript, {0x28, 0x81, 0xF3, 0x34, 0x12, 0xA5, 0xC0});
    CUDDScriptFieldFormats formats;
    CUDDFieldTree tree;
    tree.Build(m_packet.get(), &formats);
    ASSERT_EQ(tree.GetTableCount(), 2);
    const std::vector<std::string> top = {
        "[Read]",
        "Offset|Field Name|Size|Value|Description",
        "Byte 0|Operation|1 Byte|0x28 = Read|op",
        "Byte 1|Bit|1 Bit|0x01|bit",
        "Byte 1, bit 2|Middle|12 Bits|0xE0 0C|mid",
        "Byte 3|Length|2 Bytes|0x34 12|length (MSB->LSB)",
        "Byte 5|Group|1 Byte|0xA5|group",
        "Byte 6|Sep|1 Byte|0xC0|sep",
        "Byte 7|Tail|2 Bytes|0x00 00|tail (MSB->LSB)",
    };
    EXPECT_EQ(Shown(*tree.GetTable(0)), top);
    // The title of the table is registered as shown; the separated table
    // of Sep is hidden until its row is opened, and it is keyed by Sep.
    EXPECT_TRUE(formats.IsTableShown("Read"));
    const CUDDFieldTable* sep = tree.GetTable(1);
    EXPECT_EQ(std::string(sep->GetTitle().c_str()), "Sep table");
    EXPECT_EQ(std::string(sep->GetKey().c_str()), "Sep");
    EXPECT_FALSE(tree.IsTableShown(1));
    EXPECT_EQ(Shown(*sep), (std::vector<std::string>{"[Sep table]", "Offset|Field Name|Size|Value|Description",
                                                     "Byte 0|Inner|1 Byte|0xC0|inner"}));

    // The chosen format and byte order: hex and binary show the bytes as
    // stored, one after the other; "LSB --> MSB" shows them in reverse
    // order.
    struct SCase
    {
        BYTE format;
        BOOL msbFirst;
        std::string row;
    };
    const std::vector<SCase> cases = {
        {2, FALSE, "Byte 3|Length|2 Bytes|0x12 34|length (LSB->MSB)"},
        {4, TRUE, "Byte 3|Length|2 Bytes|0b00110100 00010010|length (MSB->LSB)"},
        {0, TRUE, "Byte 3|Length|2 Bytes|4660|length (MSB->LSB)"},
        {0, FALSE, "Byte 3|Length|2 Bytes|13330|length (LSB->MSB)"},
        {6, TRUE, "Byte 3|Length|2 Bytes|4|length (MSB->LSB)"},
    };
    for (const SCase& c : cases) {
        CUDDScriptFieldFormats chosen;
        chosen.SetDisplayFormat("Len", c.format);
        chosen.SetMsbFirst("Len", c.msbFirst);
        CUDDFieldTree t;
        t.Build(m_packet.get(), &chosen);
        EXPECT_EQ(RowText(*t.GetTable(0)->GetRow(4)), c.row);
    }
}

TEST_F(DecodedPacket, APacketWithoutNameIsNoName)
{
    Decode("[ProductName = QELT]\nProtocolName = \"T\"\nEnd\n[Decoding]\n{\n"
           "  A = AddField(0, 8, \"A\", \"a\", \"A\");\n  B = AddField(8, 8, \"B\", \"b\", \"B\");\n}\nEnd\n",
           {1, 2});
    CUDDFieldTree tree;
    tree.Build(m_packet.get(), nullptr);
    EXPECT_EQ(std::string(tree.GetTable(0)->GetTitle().c_str()), "No Name");
    // Without settings the values are decimal, most significant byte first.
    EXPECT_EQ(RowText(*tree.GetTable(0)->GetRow(2)), "Byte 1|B|1 Byte|2|b");
    // A field without data (the engine gives every field of some length
    // its bits) is "Not received" whatever its format.
    m_packet->AddField(16, 0, "Gone", "gone", "G", msbleft, "Gone", CAdvAnlzData(), 0);
    for (BYTE format : {0, 2, 4, 6, 7}) {
        CUDDScriptFieldFormats formats;
        formats.SetDisplayFormat("Gone", format);
        CUDDFieldTree t;
        t.Build(m_packet.get(), &formats);
        ASSERT_EQ(t.GetTable(0)->GetRowCount(), 4);
        EXPECT_EQ(RowText(*t.GetTable(0)->GetRow(3)), "Byte 2|Gone|0 Byte|Not received|gone");
    }
}

// Two one-line fields: title, header and two rows. What the tables measure
// is what they draw: 100 characters of cells, four gaps of 2 and 6 a cell
// wide; title + 1, three rows and two gaps of 2 high.
TEST_F(DecodedPacket, TablesMeasureWhatTheyDraw)
{
    Decode("[ProductName = QELT]\nProtocolName = \"T\"\nEnd\n[Decoding]\n{\n"
           "  A = AddField(0, 8, \"A\", \"a\", \"A\");\n  B = AddField(8, 8, \"B\", \"b\", \"B\");\n}\nEnd\n",
           {1, 2});
    CUDDScriptFieldFormats formats;
    CUDDFieldTree tree;
    tree.Build(m_packet.get(), &formats);
    constexpr int cx = CGridPainter::cx;
    constexpr int cy = CGridPainter::cy;
    const CSize size = tree.Measure(cx, cy);
    EXPECT_EQ(size.cx, 100 * cx + 38);
    EXPECT_EQ(size.cy, 4 * cy + 29);
    CGridPainter painter;
    const CPoint end = tree.Draw(painter, 40, 60);
    EXPECT_EQ(end, CPoint(40, 60 + size.cy));
    EXPECT_EQ(painter.right, 40 + size.cx);
    EXPECT_EQ(painter.bottom, 60 + size.cy);
    EXPECT_GE(painter.left, 40);
}

TEST_F(DecodedPacket, ExpandingAndCollapsingKeepsSubStatesAndTables)
{
    Decode(kScript, {0x28, 0x81, 0xF3, 0x34, 0x12, 0xA5, 0xC0, 0x01, 0x02});
    CUDDScriptFieldFormats formats;
    CUDDFieldTree tree;
    tree.Build(m_packet.get(), &formats);
    CGridPainter painter;
    tree.Draw(painter, 0, 0);
    // Group (row 5) has an expand box at its Offset cell; Sep (row 6)
    // too; the others none.
    CUDDFieldTable* top = tree.GetTable(0);
    CUDDFieldRow* group = top->GetRow(5);
    CUDDFieldRow* sep = top->GetRow(6);
    EXPECT_FALSE(top->GetRow(1)->GetExpandBox().Width() > 0);
    ASSERT_TRUE(group->HasSubFields());
    const CSize collapsed = tree.Measure(CGridPainter::cx, CGridPainter::cy);
    auto click = [&](CUDDFieldRow* row) {
        const CRect box = row->GetExpandBox();
        const int result = tree.OnClick(box.left + 15, box.top + 15);
        tree.Draw(painter, 0, 0);
        return result;
    };
    // Opening Sep shows its separated table.
    EXPECT_EQ(click(sep), 2);
    EXPECT_TRUE(tree.IsTableShown(1));
    EXPECT_TRUE(formats.IsTableShown("Sep"));
    EXPECT_EQ(click(sep), 2);
    EXPECT_FALSE(tree.IsTableShown(1));

    // Group opens onto Low and High; High onto H1 and H2.
    EXPECT_EQ(click(group), 2);
    ASSERT_EQ(group->GetChildCount(), 2);
    CUDDFieldRow* high = group->GetChild(1);
    EXPECT_EQ(click(high), 2);
    std::vector<std::string> shown = Shown(*top);
    const std::vector<std::string> open = {
        "Byte 5|Group|1 Byte|0xA5|group", ">Byte 0|Low|4 Bits|0x05|low", ">Byte 0, bit 4|High|4 Bits|0x0A|high",
        ">>Byte 0|H1|2 Bits|0x02|h1", ">>Byte 0, bit 2|H2|2 Bits|0x02|h2"};
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 6, shown.begin() + 11), open);
    // Nested rows narrow their Offset cell by their indent.
    EXPECT_EQ(high->GetCell(0).width, 17);
    EXPECT_EQ(high->GetChild(0)->GetCell(0).width, 16);
    const CSize expanded = tree.Measure(CGridPainter::cx, CGridPainter::cy);
    EXPECT_EQ(expanded.cy, collapsed.cy + 4 * (CGridPainter::cy + 6 + 2));

    // Collapsing Group hides its subtree; High keeps its state, so opening
    // Group again shows the subtree as it was.
    EXPECT_EQ(click(group), 2);
    EXPECT_EQ(tree.Measure(CGridPainter::cx, CGridPainter::cy), collapsed);
    EXPECT_TRUE(formats.IsExpanded("High"));
    EXPECT_EQ(click(group), 2);
    EXPECT_EQ(tree.Measure(CGridPainter::cx, CGridPainter::cy), expanded);
    // A click beside every box changes nothing.
    EXPECT_EQ(tree.OnClick(group->GetExpandBox().left + 17, group->GetExpandBox().top + 17), 0);
}

TEST_F(DecodedPacket, FieldUnderThePointAndProtocolErrorIcon)
{
    // Length 0x1234 is outside its valid range (1, 2): a protocol error.
    Decode(kScript, {0x28, 0x81, 0xF3, 0x34, 0x12, 0xA5, 0xC0, 0x01, 0x02});
    ASSERT_GT(m_packet->GetNumberOfProtocolError(), 0);
    CUDDScriptFieldFormats formats;
    CUDDFieldTree tree;
    tree.Build(m_packet.get(), &formats);
    CGridPainter painter;
    tree.Draw(painter, 10, 10);
    const CRect value = tree.GetTable(0)->GetRow(4)->GetValueRect();
    CString id;
    CUDDScriptFieldFormats* chosen = nullptr;
    BOOL multiByte = FALSE;
    ASSERT_TRUE(tree.FieldAtPoint(value.left + 2, value.top + 2, id, chosen, multiByte));
    EXPECT_EQ(std::string(id.c_str()), "Len");
    EXPECT_EQ(chosen, &formats);
    EXPECT_TRUE(multiByte);
    ASSERT_TRUE(tree.FieldAtPoint(value.left - 4, value.top + 2, id, chosen, multiByte) == FALSE ||
                std::string(id.c_str()) != "Len");
    const CRect op = tree.GetTable(0)->GetRow(1)->GetValueRect();
    ASSERT_TRUE(tree.FieldAtPoint(op.right, op.bottom, id, chosen, multiByte));
    EXPECT_EQ(std::string(id.c_str()), "Op");
    EXPECT_FALSE(multiByte);
    // The header's value cell is no field.
    const CRect header = tree.GetTable(0)->GetRow(0)->GetValueRect();
    EXPECT_FALSE(tree.FieldAtPoint(header.left + 2, header.top + 2, id, chosen, multiByte));

    // The header row shows the error icon at its last cell's corner, and a
    // click on it shows the packet's protocol errors.
    const CRect icon = tree.GetTable(0)->GetRow(0)->GetErrorIcon();
    ASSERT_EQ(icon.Width(), kUDDIconSize);
    bool shownErrors = false;
    CUDDFieldTree::SetErrorShower([&](CUDDPacket& p) { shownErrors = &p == m_packet.get(); });
    EXPECT_EQ(tree.OnClick(icon.left, icon.bottom), 1);
    CUDDFieldTree::SetErrorShower(nullptr);
    EXPECT_TRUE(shownErrors);
    bool errorIconDrawn = false;
    for (const auto& i : painter.icons)
        errorIconDrawn = errorIconDrawn || (i.id == kUDDIconProtocolErrors && i.x == icon.left && i.y == icon.top);
    EXPECT_TRUE(errorIconDrawn);
}

} // namespace
