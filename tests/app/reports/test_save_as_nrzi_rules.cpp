// The rules of the Save As NRZI dialog: which format controls a file type
// and the NRZI box leave enabled, what the range controls offer, and the
// files an export writes and asks about before replacing them.
#include "app/reports/SaveAsNrziRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace nrzidialog;

TEST(SaveAsNrziRules, FileTypeNrziAndTextFormatDecideTheFormatControls)
{
    struct Case
    {
        const char* what;
        int type;
        int nrzi;
        int base;
        int radix;
        bool textFormat, caption, binary, hex, ignoreStuffing;
        int radixChoice;
    };
    const Case cases[] = {
        {"binary type: no text or radix control", kBinaryType, 1, 0, 1, false, false, false, false, true, 1},
        {"binary type without NRZI", kBinaryType, 0, 0, 0, false, false, false, false, false, 0},
        {"text, NRZI: no hex, binary chosen", kTextType, 1, 0, 1, true, true, true, false, true, 0},
        {"text, bits, packet base: hex offered", kTextType, 0, 0, 1, true, true, true, true, false, 1},
        {"text, bits, transaction base", kTextType, 0, 1, 0, true, true, true, true, false, 0},
        {"text, no base: no caption, no hex", kTextType, 0, 2, 1, true, false, true, false, false, 0},
    };
    for (const Case& c : cases) {
        CNrziExportOptions o;
        o.m_nNrzi = c.nrzi;
        o.m_nTextBase = c.base;
        o.m_nRadix = c.radix;
        const SFormatControls f = FormatControls(c.type, o);
        EXPECT_EQ(f.textFormat, c.textFormat) << c.what;
        EXPECT_EQ(f.radix, c.textFormat) << c.what;
        EXPECT_EQ(f.caption, c.caption) << c.what;
        EXPECT_EQ(f.binary, c.binary) << c.what;
        EXPECT_EQ(f.hex, c.hex) << c.what;
        EXPECT_EQ(f.ignoreStuffing, c.ignoreStuffing) << c.what;
        EXPECT_EQ(f.radixChoice, c.radixChoice) << c.what;
    }
}

TEST(SaveAsNrziRules, RangeChoicesFollowWhatTheTraceOffers)
{
    SRangeOffer offer;
    offer.itemCounts = {0, 12, 4, 4, 3};
    offer.xSet = true;
    offer.ySet = true;
    SRangeControls c = RangeControls(offer);
    ASSERT_EQ(c.levels.size(), 4u) << "no Event entry without events";
    EXPECT_EQ(c.levels[0].text, "Packet");
    EXPECT_EQ(c.levels[0].data, 1);
    ASSERT_EQ(c.cursors.size(), 2u);
    EXPECT_EQ(c.cursors[0].text, "X-Cursor");
    EXPECT_EQ(c.cursors[1].data, 2);
    EXPECT_TRUE(c.cursorRange);
    EXPECT_FALSE(c.selected);

    // A kept cursor not offered becomes the first offered; a kept selection
    // kind without a selection falls back to all samples.
    CNrziExportOptions o;
    o.m_nRange = 3;
    o.m_nFirstStartCursor = 0;
    o.m_nFirstEndCursor = 2;
    o.m_nSecondStartKind = 0;
    PrepareOptions(o, c);
    EXPECT_EQ(o.m_nRange, 0);
    EXPECT_EQ(o.m_nFirstStartCursor, 1);
    EXPECT_EQ(o.m_nFirstEndCursor, 2);
    EXPECT_EQ(o.m_nSecondStartKind, 1);

    // No cursor set: the cursor range is not offered, and a kept cursor
    // range falls back to all samples.
    offer.xSet = offer.ySet = false;
    offer.hasSelection = true;
    c = RangeControls(offer);
    EXPECT_FALSE(c.cursorRange);
    EXPECT_TRUE(c.cursors.empty());
    o.m_nRange = 1;
    PrepareOptions(o, c);
    EXPECT_EQ(o.m_nRange, 3) << "a selection opens the dialog on Selected Samples";

    EXPECT_TRUE(WarnsOfExtraSamples(7));
    EXPECT_FALSE(WarnsOfExtraSamples(15));
}

// What an export to the chosen path writes, and the question before files
// that exist are replaced: a binary NRZI export names its two line files,
// never the path chosen.
TEST(SaveAsNrziRules, TheFilesWrittenAreTheOnesAskedAbout)
{
    struct Case
    {
        const char* path;
        bool text;
        bool nrzi;
        std::vector<std::string> written;
    };
    const Case cases[] = {
        {"/data/Run.bin", false, true, {"/data/RunD+.bin", "/data/RunD-.bin"}},
        {"/data/Run.bin", false, false, {"/data/Run.bin"}},
        {"/data/Run.txt", true, true, {"/data/Run.txt"}},
        {"/data/Run.Bin", false, true, {"/data/RunD+.bin", "/data/RunD-.bin"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> written;
        for (const CString& file : FilesWritten(c.path, c.text, c.nrzi))
            written.push_back(file.str());
        EXPECT_EQ(written, c.written) << c.path << (c.text ? " text" : " binary") << (c.nrzi ? " NRZI" : "");
    }
    EXPECT_EQ(ReplaceQuestion({"/data/RunD+.bin", "/data/RunD-.bin"}).str(),
              "RunD+.bin and RunD-.bin already exist.\nDo you want to replace them?");
    EXPECT_EQ(ReplaceQuestion({"/data/RunD-.bin"}).str(), "RunD-.bin already exists.\nDo you want to replace it?");
    EXPECT_EQ(ReplaceQuestion({"Run.txt"}).str(), "Run.txt already exists.\nDo you want to replace it?");
    EXPECT_TRUE(ReplaceQuestion({}).IsEmpty());
}
