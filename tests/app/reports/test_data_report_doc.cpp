// The data report document and its file: the bytes of a report file worked
// out by hand (fields, counts rewritten after each entry, entries), the
// line model over them (kinds, lengths, offsets in the block, entries that
// start mid-line), seeking with its checkpoint, the block jumps, the exact
// line count after the row width changes, lines read while the report
// grows, the working file, saving, and .vdr files from strangers refused.
#include "app/reports/DataReportDoc.h"

#include "app/capture/LevelNavigator.h"
#include "app/model/DisplayCell.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "platform/MessageBox.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

// Gives two lower-case hex digits per byte with nothing between them, so {0xAA, 0x01} becomes
// "aa01". DataReportTransaction feeds this text to SetDataText, and the file test compares through
// it so that a mismatch prints readably.
std::string DataReportHex(const std::vector<BYTE>& bytes)
{
    std::string text;
    // Two digits and the terminating zero that snprintf writes.
    char two[3];
    for (BYTE b : bytes) {
        std::snprintf(two, sizeof two, "%02x", b);
        text += two;
    }
    return text;
}

// A transaction of an IN token to address and endpoint with a DATA0 packet
// carrying the payload (or a lone DATA0 packet, type 20).
std::unique_ptr<CUSBTransaction> DataReportTransaction(int address, int endpoint, const std::vector<BYTE>& payload,
                                                       bool lone = false)
{
    auto t = std::make_unique<CUSBTransaction>();
    if (lone) {
        t->SetType(CUSBTransaction::TypeSingle, FALSE);
        t->AddPacket(CUSBPacket::PidData0, TRUE);
    } else {
        t->SetType(CUSBTransaction::TypeAsyncIn, FALSE);
        t->AddPacket(CUSBPacket::PidIn, TRUE);
        t->AddPacket(CUSBPacket::PidData0, TRUE);
        t->AddPacket(CUSBPacket::PidAck, TRUE);
        t->SetDeviceAddress(address);
        t->SetEndpoint(endpoint);
    }
    // The DATA0 packet comes second after the IN token, but first when it stands alone. The same
    // index shows up later in the packet numbers: 101 for an IN transaction of transfer 1, 400 for
    // the lone packet of transfer 4.
    CUSBPacket* data = t->GetPacketAt(lone ? 0 : 1);
    data->SetDataText(CString(DataReportHex(payload)), 2);
    return t;
}

// Counts up from first and wraps at 256 through the cast: seven bytes from 0xFC end in 0x00, 0x01,
// 0x02. Consecutive values let a line read from the wrong offset show up as wrong bytes.
std::vector<BYTE> DataReportRun(size_t n, BYTE first)
{
    std::vector<BYTE> bytes(n);
    for (size_t i = 0; i < n; ++i)
        bytes[i] = static_cast<BYTE>(first + i);
    return bytes;
}

// The navigator of a trace whose every transaction's packets are numbered
// page-wide as transfer x 100 + transaction x 10 + packet, on the page + 1000.
class CDataReportNavigator : public ILevelNavigator, public IDataReportSource
{
public:
    // The result starts from a fresh position, so the transfer and transaction indexes are not
    // carried over. Page 2, transfer 3, transaction 0, packet 1 becomes page 1002, packet 301, and
    // those two numbers are what the expected files hold.
    void ConvertLevel(CTracePosition& out, const CTracePosition& pos, DWORD mask) override
    {
        out = CTracePosition();
        out.SetLevelMask(mask);
        out.SetPage(pos.GetPage() + 1000);
        out.SetPacketIndex(pos.GetTransferIndex() * 100 + pos.GetTransactionIndex() * 10 + pos.GetPacketIndex());
    }
    DWORD* GetNextFreeDataOffset() override { return &m_offset; }
    ILevelNavigator* GetLevelNavigator() override { return this; }

private:
    // GetNextFreeDataOffset hands out the address of this field, so the navigator has to outlive
    // whoever holds that pointer.
    DWORD m_offset = 0;
};

// Leaves the packet index unset: the tests expect the index of the data packet to be part of the
// converted number, and that has to come from AddTransaction.
CTracePosition DataReportPosition(int page, int transfer, int transaction)
{
    CTracePosition p;
    p.SetPage(page);
    p.SetLevelMask(15);
    p.SetTransferIndex(transfer);
    p.SetSplitIndex(0);
    p.SetTransactionIndex(transaction);
    return p;
}

// Appends the value as four bytes, lowest first, whatever the byte order of the machine: 1002
// (0x3EA) becomes EA 03 00 00.
void PutLe(std::string& s, DWORD v)
{
    for (int i = 0; i < 4; ++i)
        s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// A block as the file holds it, from its field bytes and entries
// {page, packet, payload}.
struct SDataReportEntryBytes
{
    DWORD page;
    DWORD packet;
    std::vector<BYTE> payload;
};
// Builds the expected block independently of the document's own writer. The fields take 5 bytes,
// the total 10 digits, the entry count 4 bytes; each entry then has 12 bytes of header before its
// payload. So the total lies at offset 5, the count at 15, the first entry at 19 and that entry's
// length at 27. The damaged-file test patches bytes at these offsets.
std::string DataReportBlock(const std::string& fields, const std::vector<SDataReportEntryBytes>& entries)
{
    size_t total = 0;
    for (const auto& e : entries)
        total += e.payload.size();
    char digits[16];
    // The total counts payload bytes without the entry headers, padded with zeros to ten digits:
    // 45 becomes "0000000045".
    std::snprintf(digits, sizeof digits, "%010zu", total);
    std::string s = fields + digits;
    PutLe(s, static_cast<DWORD>(entries.size()));
    for (const auto& e : entries) {
        PutLe(s, e.page);
        PutLe(s, e.packet);
        PutLe(s, static_cast<DWORD>(e.payload.size()));
        s.append(e.payload.begin(), e.payload.end());
    }
    return s;
}

// Reads in binary so that no byte is translated. A file that cannot be opened gives an empty
// string. It sees just what has reached the disk, which is why the tests call FlushReport first.
std::string DataReportFileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Members are destroyed in reverse order, so the document goes while its navigator and the
// temporary folder still exist. Keep m_doc declared after both: it holds the navigator as its
// source and removes its working file when it is destroyed.
class DataReportDocTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_doc.SetTempDir(CString((m_folder.Root() + "/").c_str()));
        // The number becomes part of the working file's name, here ~rpt7.txt, which WorkingPath
        // relies on.
        m_doc.SetFileNumber(7);
        m_doc.SetSource(&m_navigator);
    }
    std::string WorkingPath() const { return m_folder.Path("~rpt7.txt"); }
    void Add(int address, int endpoint, const std::vector<BYTE>& payload, bool newBlock, int transfer = 0,
             bool lone = false)
    {
        auto t = DataReportTransaction(address, endpoint, payload, lone);
        // The transaction is destroyed when Add returns, so whatever later lines show must come
        // from what the document took over during this call.
        m_doc.AddTransaction(t.get(), DataReportPosition(2, transfer, 0), newBlock ? TRUE : FALSE);
    }
    // The report of three blocks of 45, 20 and 1 bytes: entries of 15, 10
    // and 20 bytes; one of 20; one of 1.
    void BuildThreeBlocks()
    {
        // A failed ASSERT leaves just this helper; the calling test would carry on with an
        // unopened report.
        ASSERT_TRUE(m_doc.OpenReportFile());
        Add(5, 1, DataReportRun(15, 0x00), true, 1);
        Add(5, 1, DataReportRun(10, 0x10), false, 2);
        Add(5, 1, DataReportRun(20, 0x20), false, 3);
        Add(100, 15, DataReportRun(20, 0x40), true, 4);
        // The address and endpoint passed here are not applied to a lone packet; its block is
        // expected to carry " -1-1" instead.
        Add(0, 0, {0x99}, true, 5, true);
        m_doc.FlushReport();
    }
    // What one GetLine call returned. The defaults stand for "not set", so a line that does not
    // exist compares as got == false.
    struct SLineSeen
    {
        int kind = -1;
        int length = 0;
        int blockOffset = -1;
        std::string bytes;
        std::vector<std::pair<int, int>> entries;  // offset, entry number
        int entryNumber = -1;
        bool got = false;
    };
    SLineSeen Line(int line)
    {
        SLineSeen seen;
        char buffer[datareport::kLineBufferSize + 1] = {};
        CReportLineEntryArray entries;
        int blockOffset = -1;
        const char* got =
            m_doc.GetLine(line, buffer, &seen.kind, &seen.length, &blockOffset, &entries, &seen.entryNumber);
        seen.got = got != nullptr;
        // Copied by length and not as a C string, because address fields and payloads contain zero
        // bytes.
        seen.bytes.assign(buffer, static_cast<size_t>(seen.length));
        // Only data lines have an offset in their block. For the other kinds the field stays -1,
        // so the tests do not depend on what GetLine leaves in that output.
        if (seen.kind == ReportLineData)
            seen.blockOffset = blockOffset;
        for (const auto& e : entries.Entries())
            seen.entries.emplace_back(e.offset, e.entryNumber);
        return seen;
    }

    testsupport::TempFolder m_folder;
    CDataReportNavigator m_navigator;
    CDataReportDoc m_doc;
    platform::ScriptedMessageBoxes m_boxes;
};

} // namespace

TEST_F(DataReportDocTest, TheFileHoldsFieldsCountsAndEntriesAsWorkedOutByHand)
{
    ASSERT_TRUE(m_doc.OpenReportFile());
    Add(5, 1, {0xAA, 0xBB, 0xCC}, true, 1);
    // The expected 34 bytes are address "5" in three bytes, endpoint "1" in two, the total, the
    // count 1, then page 1002 (0x3EA), packet 101 (0x65), length 3 and the payload. The string
    // literals are split between the fields because "\0" followed directly by "1" would be read as
    // a single octal escape.
    m_doc.FlushReport();
    // After the first entry the count field already holds total and count.
    std::string expected = std::string("5\0\0" "1\0", 5) + "0000000003" + std::string("\x01\0\0\0", 4) +
                           std::string("\xEA\x03\0\0" "\x65\0\0\0" "\x03\0\0\0" "\xAA\xBB\xCC", 15);
    EXPECT_EQ(DataReportHex(std::vector<BYTE>(expected.begin(), expected.end())),
              DataReportHex([&] {
                  const std::string s = DataReportFileBytes(WorkingPath());
                  return std::vector<BYTE>(s.begin(), s.end());
              }()));

    Add(5, 1, {0x01, 0x02}, false, 2);
    Add(100, 15, {0x7F}, true, 3);
    Add(0, 0, {0x42}, true, 4, true);
    m_doc.FlushReport();
    // The second entry joins the first block, raising its total to 5 and its count to 2. Address
    // 100 and endpoint 15 fill their fields completely, so "10015" has no zero bytes.
    const std::string golden = DataReportBlock(std::string("5\0\0" "1\0", 5), {{1002, 101, {0xAA, 0xBB, 0xCC}},
                                                                              {1002, 201, {0x01, 0x02}}}) +
                               DataReportBlock("10015", {{1002, 301, {0x7F}}}) +
                               DataReportBlock(" -1-1", {{1002, 400, {0x42}}});
    EXPECT_EQ(DataReportFileBytes(WorkingPath()), golden);
    EXPECT_EQ(m_doc.GetWritePosition(), golden.size());
    EXPECT_EQ(m_doc.GetBlockCount(), 3);
    // Each block takes three lines here: address, label and one data line, as none holds more than
    // 20 bytes.
    EXPECT_EQ(m_doc.GetLineCount(), 9);
    EXPECT_EQ(m_doc.GetTitleText(), "Data Report");
}

TEST_F(DataReportDocTest, TransactionsWithoutPayloadAndAStoppedReportAddNothing)
{
    ASSERT_TRUE(m_doc.OpenReportFile());
    auto naked = std::make_unique<CUSBTransaction>();
    naked->SetType(CUSBTransaction::TypeAsyncIn, FALSE);
    naked->AddPacket(CUSBPacket::PidIn, TRUE);
    naked->AddPacket(CUSBPacket::PidNak, TRUE);
    // A new block is asked for, but without a data packet not even a block header may be written.
    // The empty DATA0 packet after it is held to the same rule, hence the write position of 0.
    m_doc.AddTransaction(naked.get(), DataReportPosition(0, 0, 0), TRUE);
    Add(5, 1, {}, true);
    EXPECT_EQ(m_doc.GetWritePosition(), 0u);
    Add(5, 1, {0x01}, true);
    // From here on entries are dropped, though the one already added stays and can still be
    // flushed to the file.
    m_doc.RequestStop();
    Add(5, 1, {0x02}, false);
    m_doc.FlushReport();
    EXPECT_EQ(DataReportFileBytes(WorkingPath()), DataReportBlock(std::string("5\0\0" "1\0", 5), {{1002, 1, {0x01}}}));
}

TEST_F(DataReportDocTest, TheWorkingFileIsNewOwnerOnlyAndGoesWithItsDocument)
{
    {
        CDataReportDoc doc;
        doc.SetTempDir(CString((m_folder.Root() + "/").c_str()));
        doc.SetFileNumber(3);
        ASSERT_TRUE(doc.OpenReportFile());
        struct stat st;
        ASSERT_EQ(::stat(m_folder.Path("~rpt3.txt").c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 0777, 0600u);
        // With number 3 in use, 0 is still free.
        EXPECT_EQ(CDataReportDoc::FreeFileNumber(CString((m_folder.Root() + "/").c_str())), 0);
    }
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("~rpt3.txt")));

    // A file (or a link) already under the name is never taken over.
    std::filesystem::create_symlink(m_folder.Path("elsewhere"), m_folder.Path("~rpt7.txt"));
    // The link points to a file that does not exist. Opening through it would create that file
    // outside the working name, so the open must fail and "elsewhere" must still be missing
    // afterwards.
    EXPECT_FALSE(m_doc.OpenReportFile());
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().text, "Cannot open Report file");
    EXPECT_FALSE(std::filesystem::exists(m_folder.Path("elsewhere")));
    EXPECT_EQ(CDataReportDoc::FreeFileNumber(CString((m_folder.Root() + "/").c_str())), 0);
}

TEST_F(DataReportDocTest, LinesOfThreeBlocksAtTwentyBytesARow)
{
    BuildThreeBlocks();
    // 45 bytes make rows of 20, 20 and 5, and the other two blocks one row each. With two header
    // lines per block that is 5 + 3 + 3 = 11.
    ASSERT_EQ(m_doc.GetLineCount(), 11);
    struct SRow
    {
        int kind;
        int length;
        int blockOffset;
        std::vector<std::pair<int, int>> entries;
        int entryNumber;
    };
    const std::vector<SRow> rows = {
        {ReportLineAddress, 5, -1, {}, 0},
        {ReportLineLabel, 14, -1, {}, 0},
        {ReportLineData, 20, 0, {{0, 0}, {15, 1}}, 0},
        {ReportLineData, 20, 20, {{5, 2}}, 1},
        {ReportLineData, 5, 40, {}, 2},
        {ReportLineAddress, 5, -1, {}, 0},
        {ReportLineLabel, 14, -1, {}, 0},
        {ReportLineData, 20, 0, {{0, 0}}, 0},
        {ReportLineAddress, 5, -1, {}, 0},
        {ReportLineLabel, 14, -1, {}, 0},
        {ReportLineData, 1, 0, {{0, 0}}, 0},
    };
    // In order, then backwards (every line sought afresh).
    for (int pass = 0; pass < 2; ++pass) {
        for (int k = 0; k < 11; ++k) {
            const int i = pass == 0 ? k : 10 - k;
            const SLineSeen seen = Line(i);
            const SRow& row = rows[static_cast<size_t>(i)];
            EXPECT_TRUE(seen.got) << i;
            EXPECT_EQ(seen.kind, row.kind) << i;
            EXPECT_EQ(seen.length, row.length) << i;
            EXPECT_EQ(seen.blockOffset, row.blockOffset) << i;
            EXPECT_EQ(seen.entries, row.entries) << i;
            EXPECT_EQ(seen.entryNumber, row.entryNumber) << i << " pass " << pass;
        }
    }
    EXPECT_EQ(Line(0).bytes, std::string("5\0\0" "1\0", 5));
    EXPECT_EQ(Line(1).bytes, "         Data ");
    EXPECT_EQ(Line(5).bytes, "10015");
    EXPECT_EQ(Line(8).bytes, " -1-1");
    std::vector<BYTE> expected = DataReportRun(15, 0x00);
    const auto more = DataReportRun(5, 0x10);
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(Line(2).bytes, std::string(expected.begin(), expected.end()));
    EXPECT_EQ(Line(10).bytes, "\x99");
    // The entries keep their packets.
    char buffer[datareport::kLineBufferSize + 1];
    CReportLineEntryArray entries;
    // Outputs the caller does not want are passed as null.
    ASSERT_TRUE(m_doc.GetLine(3, buffer, nullptr, nullptr, nullptr, &entries, nullptr));
    ASSERT_EQ(entries.GetSize(), 1);
    EXPECT_EQ(entries.GetAt(0).position.GetPage(), 1002);
    EXPECT_EQ(entries.GetAt(0).position.GetPacketIndex(), 301);
    // The file stores only page and packet for an entry, so a position read back has no transfer
    // index.
    EXPECT_EQ(entries.GetAt(0).position.GetTransferIndex(), -1);
    EXPECT_EQ(Line(11).got, false);
    EXPECT_EQ(Line(-1).got, false);
}

TEST_F(DataReportDocTest, BlockJumpsFromEveryKindOfLine)
{
    BuildThreeBlocks();
    // Blocks start at lines 0, 5 and 8.
    const std::vector<std::pair<int, int>> next = {{0, 0}, {1, 0}, {2, 5}, {6, 5}, {7, 8}, {9, 8}, {10, 8}, {11, 9}};
    for (const auto& [line, first] : next)
        EXPECT_EQ(m_doc.FindNextBlock(line), first) << line;
    const std::vector<std::pair<int, int>> previous = {{0, 0}, {1, 0}, {5, 0}, {6, 0}, {8, 5}, {9, 5}, {10, 5}, {11, 8}};
    for (const auto& [line, first] : previous)
        EXPECT_EQ(m_doc.FindPreviousBlock(line), first) << line;
}

TEST_F(DataReportDocTest, AnyLineOfAManyEntryBlockReadsAsTheRunOfItsPayloads)
{
    ASSERT_TRUE(m_doc.OpenReportFile());
    // 430 entries of 7 bytes: 3010 bytes, entries crossing every line.
    std::vector<BYTE> run;
    for (int i = 0; i < 430; ++i) {
        // Each payload continues where the one before ended, so byte k of the block has the value
        // k modulo 256.
        const auto payload = DataReportRun(7, static_cast<BYTE>(i * 7));
        run.insert(run.end(), payload.begin(), payload.end());
        Add(9, 2, payload, i == 0, i % 50);
    }
    Add(9, 3, {0x55, 0x56}, true);
    m_doc.SetComplete(TRUE);
    // Checks the report at one row width. The count is two header lines, the 3010 bytes divided by
    // the width and rounded up, and three lines for the small second block: 156 lines at 20 bytes
    // a row, 256 at 12 and 81 at 40.
    auto check = [&](int row) {
        ASSERT_EQ(m_doc.GetLineCount(), 2 + (3010 + row - 1) / row + 3);
        // Jumps far back, one line on and one line back are mixed, so lines are reached both by
        // seeking and by reading on from a nearby one.
        const std::vector<int> order = {100, 90, 3, 140, 2, 141, 60, 59, 58, 101};
        for (int line : order) {
            if (line >= m_doc.GetLineCount() - 3)
                continue;
            const SLineSeen seen = Line(line);
            const size_t from = static_cast<size_t>((line - 2) * row);
            const size_t n = std::min<size_t>(static_cast<size_t>(row), run.size() - from);
            EXPECT_EQ(seen.bytes, std::string(run.begin() + static_cast<long>(from),
                                              run.begin() + static_cast<long>(from + n)))
                << "line " << line << " at " << row;
            EXPECT_EQ(seen.blockOffset, static_cast<int>(from));
            // The entries starting on the line and the one current at its start.
            std::vector<std::pair<int, int>> starts;
            for (size_t b = from; b < from + n; ++b)
                if (b % 7 == 0)
                    starts.emplace_back(static_cast<int>(b - from), static_cast<int>(b / 7));
            EXPECT_EQ(seen.entries, starts) << line;
            EXPECT_EQ(seen.entryNumber, static_cast<int>(from == 0 ? 0 : (from - 1) / 7)) << line;
        }
        const SLineSeen last = Line(m_doc.GetLineCount() - 1);
        EXPECT_EQ(last.bytes, "\x55\x56");
    };
    check(20);
    // A jump far ahead leaves the checkpoint 50 lines before it; lines a
    // little back read right from there.
    m_doc.SeekToLine(10);
    m_doc.SeekToLine(140);
    // 140 - 50 = 90. The check that follows then reads lines on both sides of this checkpoint.
    EXPECT_EQ(m_doc.GetCheckpointLine(), 90);
    check(20);
    // Other row widths count every block's lines exactly.
    m_doc.SetBytesPerRow(12);
    check(12);
    m_doc.SetBytesPerRow(40);
    check(40);
    // The count at 20 bytes a row, 3010 / 20 rounded up to 151, keeps its value although the rows
    // are now 40 wide.
    EXPECT_EQ(m_doc.GetLineCountAt20(), 2 + 151 + 3);
}

TEST_F(DataReportDocTest, LinesOfTheBlockStillGrowingAreReadAsTheyArrive)
{
    ASSERT_TRUE(m_doc.OpenReportFile());
    Add(5, 1, DataReportRun(25, 0), true);
    EXPECT_EQ(Line(3).bytes.size(), 5u);
    EXPECT_FALSE(Line(4).got);
    Add(5, 1, DataReportRun(20, 100), false);
    // The block's last line took the new bytes; the line after it exists now.
    const SLineSeen third = Line(3);
    EXPECT_EQ(third.length, 20);
    EXPECT_EQ(third.entries, (std::vector<std::pair<int, int>>{{5, 1}}));
    EXPECT_EQ(Line(4).length, 5);
}

TEST_F(DataReportDocTest, SavingACompleteReportCopiesItAndKeepsTheTargetsMode)
{
    BuildThreeBlocks();
    const std::string target = m_folder.Path("saved.vdr");
    // A report still being built is refused with a message, and the target is not even created.
    EXPECT_FALSE(m_doc.SaveReport(target.c_str()));
    EXPECT_EQ(m_boxes.Last().text, "This function has not effect during the creation of report.");
    EXPECT_FALSE(std::filesystem::exists(target));

    m_doc.SetComplete(TRUE);
    m_folder.Write("saved.vdr", "old");
    ::chmod(target.c_str(), 0640);
    // The target already exists with other content and mode 0640. The save has to replace the
    // content and leave the mode, rather than give it the 0600 of the working file.
    ASSERT_TRUE(m_doc.SaveReport(target.c_str()));
    EXPECT_TRUE(m_doc.IsSaved());
    EXPECT_EQ(DataReportFileBytes(target), DataReportFileBytes(WorkingPath()));
    struct stat st;
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // Opened again, the copy shows the same lines.
    CDataReportDoc reopened;
    // This document has no source set: a finished file is read without a navigator.
    ASSERT_TRUE(reopened.OpenReport(target.c_str()));
    EXPECT_EQ(reopened.GetLineCount(), 11);
    EXPECT_TRUE(reopened.IsComplete());
    EXPECT_TRUE(reopened.IsSaved());
    char a[datareport::kLineBufferSize + 1];
    char b[datareport::kLineBufferSize + 1];
    for (int i = 0; i < 11; ++i) {
        int la = 0;
        int lb = 0;
        m_doc.GetLine(i, a, nullptr, &la, nullptr, nullptr, nullptr);
        reopened.GetLine(i, b, nullptr, &lb, nullptr, nullptr, nullptr);
        EXPECT_EQ(std::string(a, static_cast<size_t>(la)), std::string(b, static_cast<size_t>(lb))) << i;
    }
    // Saved under its own name, nothing is written and the save stands.
    const auto before = std::filesystem::last_write_time(target);
    EXPECT_TRUE(reopened.SaveReport(target.c_str()));
    // An unchanged write time shows that the file was not copied onto itself, which could have
    // emptied it before it was read.
    EXPECT_EQ(std::filesystem::last_write_time(target), before);
}

TEST_F(DataReportDocTest, AnOpenedFileTakesTheViewersDataFieldFormat)
{
    CDisplaySettings settings;
    // The document should pick up this value when it opens the file, so the settings are handed
    // over before OpenReport.
    settings.FindCell(7)->m_nDataFormat = 7;
    CDataReportDoc doc;
    doc.SetDisplaySettings(&settings);
    const std::string path = m_folder.Write("one.vdr", DataReportBlock(std::string("12\0" "3\0", 5), {{0, 0, {0x41}}}));
    ASSERT_TRUE(doc.OpenReport(path.c_str()));
    EXPECT_EQ(doc.GetDataFormat(), 7);
    EXPECT_EQ(doc.GetLineCount(), 3);
}

TEST_F(DataReportDocTest, AStrangersDamagedFilesAreRefusedWithNothingShown)
{
    const std::string good = DataReportBlock(std::string("5\0\0" "1\0", 5), {{0, 1, {1, 2, 3}}, {0, 2, {4, 5}}});
    // Overwrites bytes of the good file without changing its size, so each such case differs from
    // a readable file in just the patched field.
    auto with = [&](size_t at, const std::string& bytes) {
        std::string s = good;
        s.replace(at, bytes.size(), bytes);
        return s;
    };
    struct SCase
    {
        const char* name;
        std::string bytes;
    };
    // The good file has a total of 5 in entries of 3 and 2 bytes. A count of 1 therefore leaves 2
    // bytes unaccounted for, and a first entry of length 6 runs past the total. " -1" as address
    // is valid only together with "-1" as endpoint. The cuts fall inside a block header, an entry
    // header and the last payload.
    const std::vector<SCase> cases = {
        {"address not digits", with(0, std::string("A\0\0", 3))},
        {"address without its zero", with(0, std::string("5x\0", 3))},
        {"address past 127", with(0, "200")},
        {"endpoint not digits", with(3, std::string("x\0", 2))},
        {"endpoint past 15", with(3, "16")},
        {"one half of the lone packets' fields", with(0, std::string(" -11\0", 5))},
        {"total not digits", with(5, "00000000a5")},
        {"total left blank (a report still being built)", with(5, "          ")},
        {"total past the file", with(5, "0000000099")},
        {"total past 32 bits", with(5, "9999999999")},
        {"count too small", with(15, std::string("\x01\0\0\0", 4))},
        {"count too large", with(15, std::string("\xFF\xFF\xFF\xFF", 4))},
        {"entry of length 0", with(19 + 8, std::string("\0\0\0\0", 4))},
        {"entry past its block", with(19 + 8, std::string("\x06\0\0\0", 4))},
        {"block header cut", good + std::string("5\0\0", 3)},
        {"entry cut", good.substr(0, good.size() - 1)},
        {"entry header cut", good.substr(0, 19 + 6)},
        {"empty block", std::string("5\0\0" "1\0" "0000000000\0\0\0\0", 19)},
    };
    for (const SCase& c : cases) {
        // Cleared for each case, so the single message counted below belongs to this file.
        m_boxes.Clear();
        CDataReportDoc doc;
        const std::string path = m_folder.Write("bad.vdr", c.bytes);
        EXPECT_FALSE(doc.OpenReport(path.c_str())) << c.name;
        EXPECT_EQ(doc.GetLineCount(), 0) << c.name;
        char buffer[datareport::kLineBufferSize + 1];
        EXPECT_EQ(doc.GetLine(0, buffer, nullptr, nullptr, nullptr, nullptr, nullptr), nullptr) << c.name;
        ASSERT_EQ(m_boxes.Count(), 1u) << c.name;
        EXPECT_EQ(m_boxes.Last().text, "Cannot open Report file") << c.name;
    }
    // The good file and an empty one are read.
    CDataReportDoc doc;
    EXPECT_TRUE(doc.OpenReport(m_folder.Write("good.vdr", good).c_str()));
    EXPECT_EQ(doc.GetLineCount(), 3);
    // The same document is opened again: the empty file replaces the three lines of the good one
    // and counts as a valid report without lines.
    EXPECT_TRUE(doc.OpenReport(m_folder.Write("empty.vdr", "").c_str()));
    EXPECT_EQ(doc.GetLineCount(), 0);
    // A folder and a pipe are no report files, and the pipe keeps nobody waiting.
    m_boxes.Clear();
    EXPECT_FALSE(doc.OpenReport(m_folder.Root().c_str()));
    const std::string fifo = m_folder.Path("pipe.vdr");
    // Nobody writes to this pipe, so a plain blocking open for reading would wait forever and hang
    // the test.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(doc.OpenReport(fifo.c_str()));
    EXPECT_EQ(m_boxes.Count(), 2u);
}
