// The payload export: golden texts worked out by hand for both layouts and
// the three radixes, ranges (cursors, numbered types, a selection that
// begins and ends inside rows), the binary file against `od`, the extension
// rule, and what the user is told and keeps when the export cannot go on.
#include "payloadreport/PayLoadHeaderPainter.h"
#include "payloadreport/PayLoadTextExporter.h"

#include "PayLoadReportFixture.h"

#include "platform/MessageBox.h"
#include "platform/Progress.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

using tallyratest::CReportUnderTest;
using tallyratest::SPayLoadSpec;

namespace {

std::vector<BYTE> PayLoadExportCounting(int from, int n)
{
    std::vector<BYTE> b;
    for (int i = 0; i < n; ++i)
        b.push_back(static_cast<BYTE>(from + i));
    return b;
}

std::string PayLoadExportRead(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Dashes(int n)
{
    return std::string(static_cast<size_t>(n), '-');
}

// Three parameters (the type named IN 0, OUT 1), two sub-parameters
// (transfer, transaction). Group IN/1/2: a 20-byte payload and a 3-byte
// one of transfer 5; group OUT/1/3: a 4-byte payload of transfer 6.
class PayLoadExportTest : public ::testing::Test
{
protected:
    PayLoadExportTest()
        : m_report({{{0, 1, 2}, {5, 10}, PayLoadExportCounting(0x00, 20)},
                    {{0, 1, 2}, {5, 11}, PayLoadExportCounting(0xA0, 3)},
                    {{1, 1, 3}, {6, 12}, PayLoadExportCounting(0xB0, 4)}})
    {
        CTallyraDoc& doc = m_report.Doc();
        doc.SetParamCaption(0, "Type");
        doc.SetParamCaption(1, "Address");
        doc.SetParamCaption(2, "Endpoint");
        doc.SetSubParamCaption(0, "Transfer");
        doc.SetSubParamCaption(1, "Transaction");
        doc.AddParamIDTypeName(0, "IN", 0);
        doc.AddParamIDTypeName(0, "OUT", 1);
        m_setting.m_nHexBytesPerRow = 16;
        for (int p = 0; p < 3; ++p) {
            m_setting.m_paramFlags.Add(1);
            m_params.AddColumn(doc.GetParamCaption(p), 5);
        }
        m_sub.AddColumn("Transfer", 8);
        m_params.SetCharSize(8, 16);
        m_sub.SetCharSize(8, 16);
        m_when.tm_year = 2026 - 1900;
        m_when.tm_mon = 2;
        m_when.tm_mday = 5;
        m_when.tm_hour = 7;
        m_when.tm_min = 8;
        m_when.tm_sec = 9;
    }

    // Lays the rows out with the header on as many lines as a screen of
    // that width leaves.
    void Layout(bool continuous, int screenWidth = 4000)
    {
        m_params.ArrangeColumns(1000, screenWidth);
        m_setting.m_bContinuousView = continuous ? TRUE : FALSE;
        m_builder.Attach(&m_report.Doc());
        m_builder.Setup(m_setting, m_params.GetLineCount());
        m_rows = m_builder.CountRows(m_setting.m_bContinuousView);
        m_exporter.SetSources(&m_builder, &m_setting, &m_params, &m_sub, &m_report.Doc());
        m_exporter.SetEndRow(m_rows);
        m_exporter.SetCursorRows(0, 0);
    }

    // The export written to a file of the test's folder, read back.
    std::string Export(int fileType = CPayLoadExportOptions::fileText, int radix = CPayLoadExportOptions::radixHex)
    {
        m_exporter.Options().m_nFileType = fileType;
        m_exporter.Options().m_nRadix = radix;
        const std::string path = m_folder.Path(fileType == CPayLoadExportOptions::fileBinary ? "out.bin" : "out.txt");
        EXPECT_EQ(m_exporter.Export(path, m_when), CPayLoadTextExporter::EResult::Written)
            << (m_boxes.Count() ? m_boxes.Last().text : "");
        return PayLoadExportRead(path);
    }

    std::string Title() const { return " Mar 05, 2026 at 07:08:09\tTarvenel Ostrelva Suite DATA REPORT  \r\n\r\n"; }

    CReportUnderTest m_report;
    CTallyraSetting m_setting;
    CPayLoadParamHeaderPainter m_params;
    CPayLoadSubHeaderPainter m_sub;
    CPayLoadRowBuilder m_builder;
    CPayLoadTextExporter m_exporter;
    platform::ScriptedMessageBoxes m_boxes;
    testsupport::TempFolder m_folder;
    std::tm m_when{};
    int m_rows = 0;
};

} // namespace

TEST(PayLoadExportRules, TheExtensionFollowsTheTypeUnlessThePathHoldsItAndTheCaseStays)
{
    struct SCase
    {
        const char* chosen;
        int type;
        const char* written;
    };
    const SCase cases[] = {
        {"/out/Report", CPayLoadExportOptions::fileText, "/out/Report.txt"},
        {"/out/Report", CPayLoadExportOptions::fileBinary, "/out/Report.bin"},
        {"/out/Trace.TXT", CPayLoadExportOptions::fileText, "/out/Trace.TXT"},
        {"/out/Trace.TXT", CPayLoadExportOptions::fileBinary, "/out/Trace.TXT.bin"},
        {"/Binaries/Dump", CPayLoadExportOptions::fileBinary, "/Binaries/Dump"},
        {"/out/dump.bin", CPayLoadExportOptions::fileText, "/out/dump.bin.txt"},
        {"/out/plain", 0, "/out/plain.txt"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(payloadexport::ExportPath(c.chosen, c.type), c.written) << c.chosen << " " << c.type;
}

TEST(PayLoadExportRules, WidthsOfTheDataColumnPerRadix)
{
    struct SCase
    {
        int bytes, radix, charsPerByte, tabs, separator;
    };
    const SCase cases[] = {
        {16, CPayLoadExportOptions::radixHex, 2, 6, 122},
        {15, CPayLoadExportOptions::radixHex, 2, 6, 122},
        {8, CPayLoadExportOptions::radixBinary, 8, 9, 146},
        {50, CPayLoadExportOptions::radixAscii, 1, 13, 178},
        {1, CPayLoadExportOptions::radixHex, 2, 1, 82},
    };
    for (const SCase& c : cases) {
        const payloadexport::SLayout layout = payloadexport::Layout(c.bytes, c.radix);
        EXPECT_EQ(layout.charsPerByte, c.charsPerByte) << c.bytes << " " << c.radix;
        EXPECT_EQ(layout.tabStops, c.tabs) << c.bytes << " " << c.radix;
        EXPECT_EQ(layout.separatorLength, c.separator) << c.bytes << " " << c.radix;
    }
    EXPECT_EQ(payloadexport::ByteText(0xA5, CPayLoadExportOptions::radixBinary), "10100101");
    EXPECT_EQ(payloadexport::ByteText(0x0b, CPayLoadExportOptions::radixHex), "0B");
}

TEST_F(PayLoadExportTest, TheSeparateLayoutInHexadecimal)
{
    Layout(false);
    ASSERT_EQ(m_rows, 8);
    const std::string d = Dashes(122);
    const std::string expected =
        Title() +
        // Group IN/1/2: its header line, the run of transfer 5.
        "\r\n " + d + "\r\n |Trans.NO\t|\tType: IN\tAddress: 1\tEndpoint: 2\t" +
        "\r\n " + d + "\r\n\t\t\tTransfer: 5\t\r\n " + d +
        // The 20-byte payload: its transaction, offset, bytes, the value
        // shown inside the rows (no tab: the row is full).
        "\r\n |10            | 00000000 |\t00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 5" +
        "\r\n |\t\t| 00000010 |\t10 11 12 13 " +
        // The 3-byte payload: five tabs to the value shown inside.
        "\r\n |11            | 00000014 |\tA0 A1 A2 \t\t\t\t\t5" +
        "\r\n " + d + "\r\n |Trans.NO\t|\tType: OUT\tAddress: 1\tEndpoint: 3\t" +
        "\r\n " + d + "\r\n\t\t\tTransfer: 6\t\r\n " + d +
        "\r\n |12            | 00000000 |\tB0 B1 B2 B3 \t\t\t\t\t6";
    EXPECT_EQ(Export(), expected);
}

TEST_F(PayLoadExportTest, TheContinuousLayoutSharesALineAndHasNoTransferColumn)
{
    Layout(true);
    ASSERT_EQ(m_rows, 7);
    // Decimal offsets this time.
    m_setting.m_nOffsetRadix = CTallyraSetting::radixDecimal;
    const std::string d = Dashes(122);
    const std::string expected =
        Title() + "\r\n " + d + "\r\n |\t\t\tType: IN\tAddress: 1\tEndpoint: 2\t" +
        "\r\n " + d + "\r\n\t\t\tTransfer: 5\t\r\n " + d +
        "\r\n | 00000000 |\t00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F " +
        // The second payload of the run goes on where the first ends.
        "\r\n | 00000016 |\t10 11 12 13 A0 A1 A2 " +
        "\r\n " + d + "\r\n |\t\t\tType: OUT\tAddress: 1\tEndpoint: 3\t" +
        "\r\n " + d + "\r\n\t\t\tTransfer: 6\t\r\n " + d +
        "\r\n | 00000000 |\tB0 B1 B2 B3 ";
    EXPECT_EQ(Export(), expected);
}

TEST_F(PayLoadExportTest, AHeaderOnTwoLinesAndNoOffsetColumn)
{
    // "Endpoint" does not fit on the first line of a 300-unit screen.
    Layout(false, 300);
    ASSERT_EQ(m_params.GetLineCount(), 2);
    m_setting.m_bShowOffset = FALSE;
    m_exporter.Options().m_rangeInfo.m_nRangeKind = CPayLoadRangeInfo::rangeCursors;
    m_exporter.SetCursorRows(5, 0);  // the first group: header lines, run, two payloads
    const std::string d = Dashes(122);
    const std::string expected =
        Title() + "\r\n " + d + "\r\n |Trans.NO\t|\tType: IN\tAddress: 1\t" +
        "\r\n " + d + "\r\n |\t\t|\tEndpoint: 2\t" +
        "\r\n " + d + "\r\n\t\t\tTransfer: 5\t\r\n " + d +
        "\r\n |10            |\t00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F 5" +
        "\r\n |\t\t|\t10 11 12 13 " +
        "\r\n |11            |\tA0 A1 A2 \t\t\t\t\t5";
    EXPECT_EQ(Export(), expected);
}

TEST_F(PayLoadExportTest, TheLastPayloadInEachRadix)
{
    Layout(false);
    // The X- and Y-cursor both on the last payload's row: that row alone.
    m_exporter.Options().m_rangeInfo.m_nRangeKind = CPayLoadRangeInfo::rangeCursors;
    m_exporter.SetCursorRows(7, 7);
    struct SCase
    {
        int radix;
        std::string data;
    };
    const SCase cases[] = {
        // 12 of 48 characters: five tabs to the value.
        {CPayLoadExportOptions::radixHex, "B0 B1 B2 B3 \t\t\t\t\t6"},
        // 36 of 144: fourteen.
        {CPayLoadExportOptions::radixBinary,
         "10110000 10110001 10110010 10110011 " + std::string(14, '\t') + "6"},
        // 8 of 32: three.
        {CPayLoadExportOptions::radixAscii, "\xB0 \xB1 \xB2 \xB3 \t\t\t6"},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Export(CPayLoadExportOptions::fileText, c.radix), Title() + "\r\n |12            | 00000000 |\t" + c.data)
            << c.radix;
}

TEST_F(PayLoadExportTest, ASelectionFromColumnFiveToColumnTwoOfTheNextRow)
{
    Layout(false);
    CPayLoadPosition selection;
    // Given from its end to its start, as a drag upwards leaves it.
    selection.m_nRow = 3, selection.m_nCol = 2, selection.m_nEndRow = 2, selection.m_nEndCol = 5;
    m_exporter.EnableSelectedSamples(selection);
    m_exporter.Options().m_rangeInfo.m_nRangeKind = CPayLoadRangeInfo::rangeSelection;
    const std::string expected = Title() + "\r\n |10            | 00000000 |\t" + std::string(15, ' ') +
                                 "05 06 07 08 09 0A 0B 0C 0D 0E 0F 5" + "\r\n |\t\t| 00000010 |\t10 11 12 ";
    EXPECT_EQ(Export(), expected);
    EXPECT_EQ(Export(CPayLoadExportOptions::fileBinary), std::string("\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F\x10\x11\x12"));
}

TEST_F(PayLoadExportTest, TheBinaryFileHoldsEveryPayloadInReportOrderAsOdReadsIt)
{
    for (bool continuous : {false, true}) {
        Layout(continuous);
        const std::string binary = Export(CPayLoadExportOptions::fileBinary);
        const std::vector<BYTE> all = m_report.AllBytes();
        EXPECT_EQ(binary, std::string(all.begin(), all.end()));

        // od's bytes of the binary file are the data digits of the text.
        const std::string text = Export();
        std::string digits;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            const size_t data = line.find(" |\t");
            if (line.rfind(" |", 0) != 0 || data == std::string::npos)
                continue;
            std::istringstream words(line.substr(data + 3));
            for (std::string w; words >> w;)
                if (w.size() == 2 && std::isxdigit(static_cast<unsigned char>(w[0])) &&
                    std::isxdigit(static_cast<unsigned char>(w[1])))
                    digits += static_cast<char>(std::tolower(static_cast<unsigned char>(w[0]))),
                        digits += static_cast<char>(std::tolower(static_cast<unsigned char>(w[1])));
        }
        const std::string command = "od -An -tx1 -v '" + m_folder.Path("out.bin") + "'";
        FILE* od = popen(command.c_str(), "r");
        ASSERT_NE(od, nullptr);
        std::string odDigits;
        for (int c; (c = std::fgetc(od)) != EOF;)
            if (std::isxdigit(c))
                odDigits += static_cast<char>(c);
        ASSERT_EQ(pclose(od), 0);
        EXPECT_EQ(odDigits, digits) << "continuous " << continuous;
        EXPECT_EQ(odDigits.size(), 2 * all.size());
    }
}

namespace {

// Transfers 1 to 8, two payloads each (transactions 2t and 2t+1), 3 bytes
// a payload, all in one group.
class PayLoadNumberedRangeTest : public ::testing::Test
{
protected:
    static std::vector<SPayLoadSpec> Payloads()
    {
        std::vector<SPayLoadSpec> payloads;
        for (DWORD t = 1; t <= 8; ++t)
            for (DWORD k = 0; k < 2; ++k)
                payloads.push_back({{0, 1, 2}, {t, 2 * t + k}, PayLoadExportCounting(static_cast<int>(16 * t + 4 * k), 3)});
        return payloads;
    }
    PayLoadNumberedRangeTest() : m_report(Payloads())
    {
        m_report.Doc().SetSubParamCaption(0, "transfer");
        m_report.Doc().SetSubParamCaption(1, "transaction");
        m_setting.m_nHexBytesPerRow = 16;
        for (int p = 0; p < 3; ++p)
            m_setting.m_paramFlags.Add(1);
        m_builder.Attach(&m_report.Doc());
        m_builder.Setup(m_setting, 1);
        m_exporter.SetSources(&m_builder, &m_setting, &m_params, &m_sub, &m_report.Doc());
        m_exporter.SetEndRow(m_builder.CountRows(FALSE));
        m_exporter.OfferTypes();
        m_exporter.Options().m_nFileType = CPayLoadExportOptions::fileBinary;
        m_exporter.Options().m_rangeInfo.m_nRangeKind = CPayLoadRangeInfo::rangeNumbers;
    }

    // The bytes of payloads first to last (0-based, both included).
    static std::string PayLoads(int first, int last)
    {
        std::string bytes;
        for (int p = first; p <= last; ++p) {
            const std::vector<BYTE> b = PayLoadExportCounting(16 * (p / 2 + 1) + 4 * (p % 2), 3);
            bytes.append(b.begin(), b.end());
        }
        return bytes;
    }

    CReportUnderTest m_report;
    CTallyraSetting m_setting;
    CPayLoadParamHeaderPainter m_params;
    CPayLoadSubHeaderPainter m_sub;
    CPayLoadRowBuilder m_builder;
    CPayLoadTextExporter m_exporter;
    platform::ScriptedMessageBoxes m_boxes;
    testsupport::TempFolder m_folder;
};

} // namespace

TEST_F(PayLoadNumberedRangeTest, TransfersAndTransactionsChooseTheFirstAndLastPayload)
{
    const CPayLoadRangeInfo& info = m_exporter.Options().m_rangeInfo;
    ASSERT_EQ(info.m_typeNamesA.GetSize(), 2);
    EXPECT_EQ(info.TypeName(0), "transfer");
    EXPECT_EQ(info.TypeName(1), "transaction");

    struct SCase
    {
        int fromType;
        DWORD from;
        int toType;
        DWORD to;
        int first, last;  // payloads, or first -1 with the message
        const char* message;
    };
    const SCase cases[] = {
        // Transfers 3 to 7, and 7 to 3: the first payload of 3 to the last of 7.
        {0, 3, 0, 7, 4, 13, ""},
        {0, 7, 0, 3, 4, 13, ""},
        {0, 5, 0, 5, 8, 9, ""},
        // Transfer 2 to transaction 9 (the second payload of transfer 4).
        {0, 2, 1, 9, 2, 7, ""},
        // Transfer 6 to transaction 5: the end lies before the start.
        {0, 6, 1, 5, 3, 11, ""},
        // Transaction 5 to transfer 4, and transaction 13 to transfer 2.
        {1, 5, 0, 4, 3, 7, ""},
        {1, 13, 0, 2, 2, 11, ""},
        // Transactions 12 to 8, turned round.
        {1, 12, 1, 8, 6, 10, ""},
        {0, 9, 0, 3, -1, -1, "Invalid start transfer number 9"},
        {0, 2, 1, 40, -1, -1, "Invalid end transaction number 40"},
        {1, 1, 0, 4, -1, -1, "Invalid start transaction number 1"},
    };
    for (const SCase& c : cases) {
        CPayLoadRangeInfo& range = m_exporter.Options().m_rangeInfo;
        range.m_nFromType = c.fromType, range.m_dwFromNumber = c.from;
        range.m_nToType = c.toType, range.m_dwToNumber = c.to;
        const std::string path = m_folder.Path("range.bin");
        std::filesystem::remove(path);
        m_boxes.Clear();
        const CPayLoadTextExporter::EResult result = m_exporter.Export(path, std::tm{});
        const std::string what = std::to_string(c.fromType) + ":" + std::to_string(c.from) + " to " +
                                 std::to_string(c.toType) + ":" + std::to_string(c.to);
        if (c.first < 0) {
            EXPECT_EQ(result, CPayLoadTextExporter::EResult::InvalidRange) << what;
            ASSERT_EQ(m_boxes.Count(), 1u) << what;
            EXPECT_EQ(m_boxes.Last().text, c.message) << what;
            EXPECT_FALSE(std::filesystem::exists(path)) << what << ": nothing written";
            continue;
        }
        EXPECT_EQ(result, CPayLoadTextExporter::EResult::Written) << what;
        EXPECT_EQ(PayLoadExportRead(path), PayLoads(c.first, c.last)) << what;
        EXPECT_EQ(m_boxes.Count(), 0u) << what;
    }
}

TEST_F(PayLoadExportTest, ACancelledOrRefusedExportLeavesTheOldFileAndTellsWhy)
{
    Layout(false);
    const std::string path = m_folder.Path("kept.txt");
    {
        std::ofstream old(path, std::ios::binary);
        old << "old content";
    }
    ::chmod(path.c_str(), 0640);

    // Cancel in the progress window after the first item.
    {
        platform::ScriptedProgress progress;
        progress.CancelAfter(1);
        EXPECT_EQ(m_exporter.Export(path, m_when), CPayLoadTextExporter::EResult::Cancelled);
        ASSERT_EQ(progress.OpenCount(), 1u);
        EXPECT_EQ(progress.Record(0).options.text, "Saving Data Report As Text File");
        EXPECT_TRUE(progress.Record(0).options.cancelAllowed);
        EXPECT_EQ(progress.Record(0).options.maximum, static_cast<UINT>(m_builder.GetItemCount()));
    }
    EXPECT_EQ(PayLoadExportRead(path), "old content");
    EXPECT_FALSE(std::filesystem::exists(path + ".part"));

    // Written through: the file replaced, its mode kept.
    EXPECT_EQ(m_exporter.Export(path, m_when), CPayLoadTextExporter::EResult::Written);
    EXPECT_EQ(PayLoadExportRead(path).rfind(Title(), 0), 0u);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A folder that does not exist: the reason in a box titled "Error".
    EXPECT_EQ(m_exporter.Export(m_folder.Path("missing/out.txt"), m_when), CPayLoadTextExporter::EResult::CannotCreate);
    ASSERT_EQ(m_boxes.Count(), 1u);
    EXPECT_EQ(m_boxes.Last().caption, "Error");
    EXPECT_EQ(m_boxes.Last().icon(), MB_ICONSTOP);
    EXPECT_FALSE(m_boxes.Last().text.empty());

    // A report without rows.
    m_exporter.SetEndRow(0);
    EXPECT_EQ(m_exporter.Export(path, m_when), CPayLoadTextExporter::EResult::NoData);
    EXPECT_EQ(m_boxes.Last().text, "No Data To Save.");
    EXPECT_EQ(m_boxes.Last().caption, "Data Report Alert");
    EXPECT_EQ(m_boxes.Last().icon(), MB_ICONINFORMATION);
}
