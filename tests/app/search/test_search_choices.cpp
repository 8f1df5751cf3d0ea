// What the Search dialog lists, checks and enables for a trace, and what
// the user's choices store in the criterion it edits.
#include "app/search/SearchChoices.h"
#include "app/sequencer/MnemonicSet.h"
#include "common/AdvAnlzData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace searchdlg;

namespace {

// A full-speed trace on port 1 with SOFs, the four tokens, DATA0/1, ACK
// and NAK, bus resets, IN/OUT/SETUP transactions, CRC16 errors and the
// transaction-level error 35 ("ACK not found").
STraceFacts SmallTrace()
{
    STraceFacts f;
    f.speeds = {false, true, false};
    f.ports = {true, false};
    f.events.reset();
    f.events.set(6);
    f.pids.reset();
    for (int pid : {5, 9, 1, 13, 3, 11, 2, 10})
        f.pids.set(static_cast<size_t>(pid));
    f.transactionTypes.reset();
    for (int type : {0, 1, 4})
        f.transactionTypes.set(static_cast<size_t>(type));
    f.packetErrors.reset();
    f.packetErrors.set(5);
    f.packetErrors.set(kTruncatedBit);
    f.levelErrors.reset();
    f.levelErrors.set(35);
    return f;
}

std::vector<std::string> Texts(const std::vector<searchdlg::SEntry>& entries)
{
    std::vector<std::string> texts;
    for (const searchdlg::SEntry& e : entries)
        texts.push_back(e.text.str());
    return texts;
}

const searchdlg::SEntry& Entry(const CSearchChoices& c, int list, const char* text)
{
    for (const searchdlg::SEntry& e : c.List(list))
        if (e.text == text)
            return e;
    static searchdlg::SEntry none;
    ADD_FAILURE() << "no entry " << text;
    return none;
}

int IndexOf(const CSearchChoices& c, int list, const char* text)
{
    const auto& entries = c.List(list);
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].text == text)
            return static_cast<int>(i);
    ADD_FAILURE() << "no entry " << text;
    return -1;
}

struct SearchChoices : ::testing::Test
{
    int Take(CSearchChoices& c, const SPatternInput& pattern = {}, int length = 0)
    {
        return c.Take(pattern, length, CSearchPattern::CombineAnd, "XX", "XXX", "XXXX");
    }

    CSearchPattern criterion;
    STraceFacts facts = SmallTrace();
};

TEST_F(SearchChoices, ListsHoldTheEntriesInTheirOrderAndOtgOnlyOnNewerBoards)
{
    CSearchChoices c(criterion, facts, 3, 15, nullptr);
    c.Open();
    EXPECT_EQ(Texts(c.SearchFor()), (std::vector<std::string>{"Packets & Events", "Data Pattern", "OTG Events",
                                                              "Transactions", "Protocol Errors", "Mnemonics"}));
    EXPECT_EQ(Texts(c.List(kTransactionsList)),
              (std::vector<std::string>{"In", "Out", "SetUp", "PING", "Bulk IN SSplit", "Bulk OUT SSplit",
                                        "Iso IN SSplit", "Iso OUT SSplit", "Int IN SSplit", "Int OUT SSplit",
                                        "SetUp SSplit", "Bulk IN CSplit", "Bulk OUT CSplit", "Iso IN CSplit",
                                        "Int IN CSplit", "Int OUT CSplit", "SetUp CSplit", "Control IN SSplit",
                                        "Control IN CSplit", "Control OUT SSplit", "Control OUT CSplit"}));
    const auto packets = Texts(c.List(kPacketsList));
    ASSERT_EQ(packets.size(), 21u);
    EXPECT_EQ(packets[0], "Resume");
    EXPECT_EQ(packets[5], "Chirp\\SE0");
    EXPECT_EQ(packets[6], "SOF");
    EXPECT_EQ(packets[20], "Preamble\\Error");
    const auto errors = Texts(c.List(kErrorsList));
    ASSERT_EQ(errors.size(), 19u) << "bit 15 is reserved";
    EXPECT_EQ(errors[0], "ERR0 - Bit Stuff");
    EXPECT_EQ(errors[15], "ERR16 - SOF at low speed");
    EXPECT_EQ(c.List(kMnemonicsList).size(), 0u);
    EXPECT_FALSE(c.IsAdvanceEnabled()) << "no mnemonic set";

    CSearchChoices older(criterion, facts, 1, 15, nullptr);
    older.Open();
    EXPECT_EQ(older.Category(kOtgEvents), nullptr);
    EXPECT_EQ(older.SearchFor().size(), 5u);
}

TEST_F(SearchChoices, OnlyWhatTheTraceHoldsIsEnabled)
{
    criterion.m_pidSlots[5] = 4;  // Ping, which the trace lacks
    criterion.m_packetErrors[0] = TRUE;  // Bit Stuff, which the trace lacks
    criterion.m_packetErrors[5] = TRUE;
    CSearchChoices c(criterion, facts, 3, 15, nullptr);
    c.Open();
    EXPECT_TRUE(c.IsBoxEnabled(kFullSpeed));
    EXPECT_FALSE(c.IsBoxEnabled(kLowSpeed)) << "a trace without low-speed traffic";
    EXPECT_FALSE(c.IsBoxEnabled(kPort2));
    EXPECT_TRUE(Entry(c, kPacketsList, "Bus_Reset").enabled);
    EXPECT_FALSE(Entry(c, kPacketsList, "Suspend").enabled);
    EXPECT_TRUE(Entry(c, kPacketsList, "NAK").enabled);
    EXPECT_FALSE(Entry(c, kPacketsList, "Stall").enabled);
    // A kept choice of an absent item shows partly checked.
    EXPECT_EQ(Entry(c, kPacketsList, "Ping").state, kIndeterminate);
    EXPECT_EQ(Entry(c, kErrorsList, "ERR0 - Bit Stuff").state, kIndeterminate);
    EXPECT_EQ(Entry(c, kErrorsList, "ERR5 - CRC16 Error").state, kChecked);
    // "In" stands for types 0, 21 and 2, so present with type 0 only.
    EXPECT_TRUE(Entry(c, kTransactionsList, "In").enabled);
    EXPECT_FALSE(Entry(c, kTransactionsList, "PING").enabled);
    // The tree holds only the level that has errors, with only its errors.
    ASSERT_EQ(c.Tree().size(), 1u);
    EXPECT_EQ(c.Tree()[0].text, "Transaction Level");
    ASSERT_EQ(c.Tree()[0].children.size(), 1u);
    EXPECT_EQ(c.Tree()[0].children[0].text, "ERR35 - ACK not found");
    EXPECT_TRUE(c.IsTreeEnabled());
    EXPECT_EQ(c.TreeLabel(), 0);
}

TEST_F(SearchChoices, TreeLabelAndStateFollowTheTrace)
{
    facts.levelErrors.reset();
    criterion.m_bTransactionErrors = TRUE;
    criterion.m_transactionErrors[3] = TRUE;
    criterion.m_nSearchFor = kProtocolErrors;
    CSearchChoices none(criterion, facts, 3, 15, nullptr);
    none.Open();
    EXPECT_TRUE(none.Tree().empty());
    EXPECT_FALSE(none.IsTreeEnabled());
    EXPECT_EQ(none.TreeLabel(), kNoItemsLabel);
    EXPECT_EQ(none.Selected(), kPacketsEvents) << "the other-level errors asked for are not in the trace";

    facts = SmallTrace();
    facts.saved = false;
    CSearchChoices unsaved(criterion, facts, 3, 15, nullptr);
    unsaved.Open();
    EXPECT_FALSE(unsaved.IsTreeEnabled());
    EXPECT_EQ(unsaved.TreeLabel(), kNotSavedLabel);
}

TEST_F(SearchChoices, CategoryChecksFollowTheirListsAndTheTree)
{
    CSearchChoices c(criterion, facts, 3, 15, nullptr);
    c.Open();
    EXPECT_EQ(c.Category(kPacketsEvents)->state, kUnchecked);
    c.SetEntryChecked(kPacketsList, IndexOf(c, kPacketsList, "SOF"), true);
    EXPECT_EQ(c.Category(kPacketsEvents)->state, kIndeterminate);
    // Checking the category checks every enabled entry only.
    c.SetCategoryChecked(kPacketsEvents, true);
    EXPECT_EQ(c.Category(kPacketsEvents)->state, kChecked);
    EXPECT_EQ(Entry(c, kPacketsList, "Stall").state, kUnchecked);
    c.SetCategoryChecked(kPacketsEvents, false);
    for (const searchdlg::SEntry& e : c.List(kPacketsList))
        EXPECT_EQ(e.state, kUnchecked) << e.text.str();

    // Protocol Errors combines the packet errors with the tree.
    c.SetEntryChecked(kErrorsList, IndexOf(c, kErrorsList, "ERR5 - CRC16 Error"), true);
    c.SetEntryChecked(kErrorsList, IndexOf(c, kErrorsList, "ERR14 - Truncated Transaction"), true);
    EXPECT_EQ(c.Category(kProtocolErrors)->state, kIndeterminate) << "the tree is not checked";
    c.SetTreeChecked(0, -1, true);
    EXPECT_EQ(c.Tree()[0].children[0].state, kChecked) << "a root's check goes to its children";
    EXPECT_EQ(c.TreeState(), kChecked);
    EXPECT_EQ(c.Category(kProtocolErrors)->state, kChecked);
    c.SetTreeChecked(0, 0, false);
    EXPECT_EQ(c.Tree()[0].state, kUnchecked);
    EXPECT_EQ(c.Category(kProtocolErrors)->state, kIndeterminate);

    c.ResetAll();
    for (const searchdlg::SEntry& e : c.SearchFor())
        EXPECT_EQ(e.state, kUnchecked) << e.text.str();
    EXPECT_EQ(c.TreeState(), kUnchecked);
}

TEST_F(SearchChoices, DataPatternClearsTheOtherCategoriesAndAnotherCategoryUnchecksIt)
{
    CSearchChoices c(criterion, facts, 3, 15, nullptr);
    c.Open();
    c.SetCategoryChecked(kPacketsEvents, true);
    c.SetMatchMode(2);
    c.SetCategoryChecked(kDataPattern, true);
    EXPECT_EQ(c.Category(kDataPattern)->state, kChecked);
    for (const searchdlg::SEntry& e : c.SearchFor())
        if (e.code != kDataPattern) {
            EXPECT_FALSE(e.enabled) << e.text.str();
            EXPECT_EQ(e.state, kUnchecked) << e.text.str();
        }
    EXPECT_EQ(Entry(c, kPacketsList, "SOF").state, kUnchecked) << "reset as Reset All";
    EXPECT_TRUE(c.IsPatternEnabled());
    EXPECT_TRUE(c.IsLengthEnabled());
    EXPECT_TRUE(c.IsCombinationEnabled());
    c.SetMatchMode(0);
    EXPECT_FALSE(c.IsLengthEnabled());
    EXPECT_FALSE(c.IsCombinationEnabled());

    c.Select(kTransactions);
    EXPECT_EQ(c.Category(kDataPattern)->state, kUnchecked);
    EXPECT_TRUE(c.Category(kPacketsEvents)->enabled);
    EXPECT_FALSE(c.IsPatternEnabled());
}

TEST_F(SearchChoices, APacketsOnlyViewHasNoTransactionsToSearch)
{
    CSearchChoices c(criterion, facts, 3, 1, nullptr);
    c.Open();
    EXPECT_FALSE(c.Category(kTransactions)->enabled);
    EXPECT_TRUE(c.Category(kPacketsEvents)->enabled);
    c.SetCategoryChecked(kDataPattern, true);
    c.SetCategoryChecked(kDataPattern, false);
    EXPECT_FALSE(c.Category(kTransactions)->enabled) << "not re-enabled with the others";
    EXPECT_TRUE(c.Category(kOtgEvents)->enabled);
}

TEST_F(SearchChoices, TruncatedTransactionIsRefusedWhileTheTraceIsNotSaved)
{
    facts.saved = false;
    facts.hardwareSearch = true;
    criterion.m_packetErrors[kTruncatedBit] = TRUE;
    CSearchChoices c(criterion, facts, 3, 15, nullptr);
    c.Open();
    const int truncated = IndexOf(c, kErrorsList, "ERR14 - Truncated Transaction");
    EXPECT_EQ(c.List(kErrorsList)[static_cast<size_t>(truncated)].state, kUnchecked)
        << "shown unchecked in a hardware search";
    EXPECT_FALSE(c.SetEntryChecked(kErrorsList, truncated, true));
    EXPECT_EQ(c.List(kErrorsList)[static_cast<size_t>(truncated)].state, kUnchecked);
    c.CheckAll();
    EXPECT_EQ(c.List(kErrorsList)[static_cast<size_t>(truncated)].state, kUnchecked);
    EXPECT_EQ(Entry(c, kErrorsList, "ERR5 - CRC16 Error").state, kChecked);
    EXPECT_STREQ(c.CheckAllCaption(), kUncheckAllText);
    c.CheckAll();
    EXPECT_EQ(Entry(c, kErrorsList, "ERR5 - CRC16 Error").state, kUnchecked);
    EXPECT_STREQ(c.CheckAllCaption(), kCheckAllText);
}

TEST_F(SearchChoices, StartPointsWithoutTheirCursorFallBackToStartOrEnd)
{
    struct Case
    {
        int from;
        bool x, y, trigger, traceView;
        int expected;
    };
    const Case cases[] = {
        {2, false, true, true, true, 0},  // no X cursor
        {2, true, false, false, true, 2},
        {1, true, true, false, true, 0},  // no trigger
        {1, false, false, true, false, 0},  // not a trace view
        {3, false, true, false, true, 3},
        {3, false, true, true, false, 0},
        {0, false, false, false, true, 0},
    };
    for (const Case& k : cases) {
        CSearchPattern criterion2;
        criterion2.m_nSearchFrom = k.from;
        CSearchChoices c(criterion2, facts, 3, 15, nullptr);
        c.SetPointerAvailability(k.x, k.y, k.trigger, k.traceView);
        c.Open();
        EXPECT_EQ(c.SearchFrom(), k.expected) << k.from << k.x << k.y << k.trigger << k.traceView;
        Take(c);
        EXPECT_EQ(criterion2.m_nSearchFrom, k.expected);
    }
    CSearchChoices c(criterion, facts, 3, 15, nullptr);
    c.Open();
    EXPECT_STREQ(c.StartLabel(), kStartOfSamples);
    c.SetForward(false);
    EXPECT_STREQ(c.StartLabel(), kEndOfSamples);
}

TEST_F(SearchChoices, OkStoresTheChoicesInTheCriterion)
{
    CMnemonicSet mnemonics;
    CSearchChoices c(criterion, facts, 3, 15, &mnemonics);
    c.Open();
    ASSERT_EQ(c.List(kMnemonicsList).size(), 8u);
    EXPECT_EQ(c.List(kMnemonicsList)[1].text, "Name2");
    c.SetEntryChecked(kPacketsList, IndexOf(c, kPacketsList, "Bus_Reset"), true);
    c.SetEntryChecked(kPacketsList, IndexOf(c, kPacketsList, "NAK"), true);
    c.SetEntryChecked(kTransactionsList, IndexOf(c, kTransactionsList, "In"), true);
    c.SetEntryChecked(kTransactionsList, IndexOf(c, kTransactionsList, "SetUp"), true);
    c.SetEntryChecked(kErrorsList, IndexOf(c, kErrorsList, "ERR5 - CRC16 Error"), true);
    c.SetEntryChecked(kMnemonicsList, 1, true);
    c.SetTreeChecked(0, 0, true);
    c.SetBoxChecked(kPort2, false);  // disabled: refused
    c.SetBoxChecked(kFullSpeed, false);
    c.SetForward(false);
    c.Select(kTransactions);
    ASSERT_EQ(c.Take({}, 0, CSearchPattern::CombineAnd, "FF", "FFF", "1"), 0);

    EXPECT_TRUE(criterion.m_bEvents);
    EXPECT_EQ(criterion.m_eventSlots[1], 6);
    EXPECT_EQ(criterion.m_eventSlots[0], -1);
    EXPECT_TRUE(criterion.m_bPids);
    EXPECT_EQ(criterion.m_pidSlots[11], 10) << "NAK is PID entry 11";
    EXPECT_EQ(criterion.m_pidSlots[0], -1);
    EXPECT_TRUE(criterion.m_bTransactionTypes);
    std::vector<int> types;
    for (int slot : criterion.m_transactionTypeSlots)
        if (slot != -1)
            types.push_back(slot);
    EXPECT_EQ(types, (std::vector<int>{0, 2, 4, 21, 23})) << "In and SetUp with their variants, by slot";
    EXPECT_FALSE(criterion.m_bSplitTypes);
    EXPECT_TRUE(criterion.m_bPacketErrors);
    EXPECT_TRUE(criterion.m_packetErrors[5]);
    EXPECT_TRUE(criterion.m_bMnemonics);
    EXPECT_EQ(criterion.m_mnemonicSlots[1], mnemonics.GetPattern(1));
    EXPECT_EQ(criterion.m_mnemonicSlots[0], nullptr);
    EXPECT_TRUE(criterion.m_bTransactionErrors);
    EXPECT_TRUE(criterion.m_transactionErrors[3]) << "error 35";
    EXPECT_FALSE(criterion.m_bSplitErrors);
    EXPECT_TRUE(criterion.m_bPort1);
    EXPECT_TRUE(criterion.m_bPort2) << "a disabled box keeps its value";
    EXPECT_FALSE(criterion.m_speeds[1]);
    EXPECT_FALSE(criterion.m_bForward);
    EXPECT_FALSE(criterion.m_bDataPattern);
    EXPECT_EQ(criterion.m_nSearchFor, kTransactions);
    EXPECT_EQ(criterion.m_strAddress, "7F");
    EXPECT_EQ(criterion.m_strFrame, "7FF");
    EXPECT_EQ(criterion.m_strEndpoint, "0001");

    // Reopened, the dialog shows the stored choices again.
    CSearchChoices again(criterion, facts, 3, 15, &mnemonics);
    again.Open();
    EXPECT_EQ(again.Selected(), kTransactions);
    EXPECT_EQ(Entry(again, kTransactionsList, "In").state, kChecked);
    EXPECT_EQ(Entry(again, kPacketsList, "NAK").state, kChecked);
    EXPECT_EQ(again.Tree()[0].children[0].state, kChecked);
    EXPECT_FALSE(again.IsForward());
    EXPECT_FALSE(again.IsBoxChecked(kFullSpeed));
}

TEST_F(SearchChoices, DataPatternIsCheckedByItsModeAndStoredAsWholeBytes)
{
    struct Case
    {
        int mode;
        const char* bits;
        int length;
        int refused;
    };
    const Case cases[] = {
        {0, "", 0, kPatternEdit},      {0, "10101", 0, 0},       {1, "", 2048, kLengthEdit},
        {1, "", 2047, 0},              {2, "", 10, kPatternEdit}, {2, "1", 2048, kLengthEdit},
        {2, "1", -1, kLengthEdit},     {0, "1", 5000, 0},
    };
    for (const Case& k : cases) {
        CSearchPattern criterion2;
        CSearchChoices c(criterion2, facts, 3, 15, nullptr);
        c.Open();
        c.SetCategoryChecked(kDataPattern, true);
        c.SetMatchMode(k.mode);
        EXPECT_EQ(c.Take({k.bits, RadixBinX}, k.length, CSearchPattern::CombineOr, "XX", "XXX", "XXXX"), k.refused)
            << k.mode << " " << k.bits << " " << k.length;
        EXPECT_EQ(criterion2.m_bDataPattern != FALSE, k.refused == 0);
    }

    CSearchChoices c(criterion, facts, 3, 15, nullptr);
    c.Open();
    c.SetCategoryChecked(kDataPattern, true);
    c.SetMatchMode(2);
    ASSERT_EQ(c.Take({"1X101", RadixBinX}, 12, CSearchPattern::CombineOr, "XX", "XXX", "XXXX"), 0);
    EXPECT_EQ(criterion.m_strPattern, "0001X101") << "five bits make one byte, three zero bits in front";
    EXPECT_EQ(criterion.GetPatternByteCount(), 1);
    EXPECT_EQ(criterion.m_nOption, RadixBinX);
    EXPECT_EQ(criterion.m_nMatchMode, 2);
    EXPECT_EQ(criterion.m_nLength, 12);
    EXPECT_EQ(criterion.m_nCombination, CSearchPattern::CombineOr);
    EXPECT_EQ(criterion.m_nSearchFor, kDataPattern);

    CSearchChoices again(criterion, facts, 3, 15, nullptr);
    again.Open();
    EXPECT_EQ(again.Category(kDataPattern)->state, kChecked);
    EXPECT_EQ(again.MatchMode(), 2);
    EXPECT_FALSE(again.Category(kPacketsEvents)->enabled);
}

TEST(SearchFields, LeavingAFieldRewritesItToItsWidth)
{
    EXPECT_EQ(NormalizeAddress("FF"), "7F");
    EXPECT_EQ(NormalizeAddress("XX"), "XX");
    EXPECT_EQ(NormalizeAddress("5"), "05");
    EXPECT_EQ(NormalizeFrame("FFF"), "7FF");
    EXPECT_EQ(NormalizeFrame("XXX"), "XXX");
    EXPECT_EQ(NormalizeEndpoint("1"), "0001");
    EXPECT_EQ(NormalizeEndpoint("1X01"), "1X01");
    // The packet fields shown for an entry of the packets list.
    EXPECT_TRUE(FieldsOfPacketEntry(6).frame);                // SOF
    EXPECT_TRUE(FieldsOfPacketEntry(8).addressEndpoint);      // Token In
    EXPECT_TRUE(FieldsOfPacketEntry(11).addressEndpoint);     // Ping
    EXPECT_FALSE(FieldsOfPacketEntry(12).addressEndpoint);    // Data0
    EXPECT_FALSE(FieldsOfPacketEntry(0).frame);               // Resume
}

} // namespace
