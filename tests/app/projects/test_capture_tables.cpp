// The capture vocabulary, the texts the projects share with the main frame,
// the word matrix, and the easy settings' classification and recipes.
#include "app/projects/capture/AnalCapSettings.h"
#include "app/projects/CaptureVocabulary.h"
#include "app/projects/DWordMatrix.h"
#include "app/projects/ProjectTexts.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransfer.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace capturevocab;

// Checks the capture code tables and the rules built on them against values written out by hand.
// The first tests reduce the lists for each speed to codes or single texts and compare those, then
// come the shared menu and rate texts and the word matrix. The later tests fill a settings object
// with a few chosen fields and ask it for its key, its recipes, its classification, its padded
// texts, a copy, or the check of an exerciser program. The tests share helpers but no objects, so
// their order does not matter.
std::vector<int> Codes(const std::vector<SChoice>& list)
{
    std::vector<int> codes;
    for (const SChoice& c : list)
        codes.push_back(c.code);
    return codes;
}

std::string TextOf(const std::vector<SChoice>& list, int code)
{
    for (const SChoice& c : list) {
        if (c.code == code)
            return c.text;
    }
    return "<none>";
}

// Every trigger row, text with its blanks, in the order of the auto list.
TEST(CaptureVocabulary, TheTriggerListsHoldTheirRowsInOrder)
{
    // The codes do not follow the row numbers: row 0 holds code 22, and 34 stands before 32 and
    // 33. The double blanks in some texts are part of what is compared.
    const std::vector<std::pair<int, std::string>> autoRows = {
        {22, "Snap Shot"},
        {0, "Any Transaction"},
        {23, "Data"},
        {1, "Bus Reset"},
        {2, "Resume"},
        {3, "Suspend"},
        {24, "Chirp"},
        {25, "HNP"},
        {26, "SRP"},
        {27, "Session"},
        {4, "Protocol Error"},
        {6, "Setup Transaction"},
        {7, "In Transaction"},
        {8, "Out Transaction"},
        {11, "Ping Transaction"},
        {12, "Split Setup  Transaction"},
        {13, "Split Bulk  IN Transaction"},
        {14, "Split Bulk OUT Transaction"},
        {15, "Split Interrupt IN Transaction"},
        {16, "Split Interrupt OUT Transaction"},
        {17, "Split Isochronous IN Transaction"},
        {18, "Split Isochronous OUT  Transaction"},
        {19, "Setup with Preamble Transaction"},
        {20, "Asynchronous IN with Preamble Transaction"},
        {21, "Asynchronous OUT with Preamble Transaction"},
        {28, "Timing Patterns"},
        {29, "VBus Measurement"},
        {30, "Operating Current"},
        {34, "Bus Error (SE1)"},
        {32, "Manual"},
        {33, "External"},
    };
    const auto list = TriggerList(speedAuto);
    // This must stop the test on a mismatch, because the loop below indexes autoRows by the length
    // of the other list.
    ASSERT_EQ(list.size(), autoRows.size());
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].code, autoRows[i].first) << i;
        EXPECT_EQ(std::string(list[i].text), autoRows[i].second) << i;
    }
    // This is the auto list without the preamble codes 19 to 21, which leaves 28 of its 31 rows.
    const std::vector<int> high = {22, 0, 23, 1, 2, 3, 24, 25, 26, 27, 4, 6, 7, 8, 11,
                                   12, 13, 14, 15, 16, 17, 18, 28, 29, 30, 34, 32, 33};
    // Full and low speed share one list: the auto list without 24 and without 11 to 18, which
    // leaves 22 rows.
    const std::vector<int> fullLow = {22, 0, 23, 1, 2, 3, 25, 26, 27, 4, 6, 7, 8, 19, 20, 21, 28, 29, 30, 34, 32, 33};
    EXPECT_EQ(Codes(TriggerList(speedHigh)), high);
    EXPECT_EQ(Codes(TriggerList(speedFull)), fullLow);
    EXPECT_EQ(Codes(TriggerList(speedLow)), fullLow);
    // These numbers have no row of their own. With the last argument false, 31 is not matched to
    // the "Data" row either, unlike in RowsAreFoundByCode.
    for (int code : {5, 9, 10, 31})
        EXPECT_EQ(FindRow(list, code, false), -1) << code;
}

TEST(CaptureVocabulary, TheFilterListsOfEachSpeed)
{
    struct SCase
    {
        int speed;
        // True asks for the longer list. With false, the auto and high speed lists lose 1, 18, 19
        // and the codes 8 to 14, while the full and low speed lists stay as they are.
        bool first;
        std::vector<int> codes;
    };
    // The order matters here too: 18 and 19 stand between 1 and 2, not at the end.
    const std::vector<int> firstAuto = {0, 1, 18, 19, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17};
    const std::vector<int> fullLow = {0, 1, 18, 19, 2, 3, 4, 15, 16, 17};
    const SCase cases[] = {
        {speedAuto, true, firstAuto},
        {speedHigh, true, {0, 1, 18, 19, 2, 3, 4, 7, 8, 9, 10, 11, 12, 13, 14}},
        {speedFull, true, fullLow},
        {speedLow, true, fullLow},
        {speedAuto, false, {0, 2, 3, 4, 7, 15, 16, 17}},
        {speedHigh, false, {0, 2, 3, 4, 7}},
        {speedFull, false, fullLow},
        {speedLow, false, fullLow},
    };
    for (const SCase& c : cases)
        EXPECT_EQ(Codes(FilterList(c.speed, c.first)), c.codes) << c.speed << c.first;

    const auto all = FilterList(speedAuto, true);
    EXPECT_EQ(TextOf(all, 18), "Any Transactions");
    EXPECT_EQ(TextOf(all, 9), "Split Bulk  IN Transaction");
    EXPECT_EQ(TextOf(all, 8), "Split Setup  Transaction");
    EXPECT_EQ(TextOf(all, 14), "Split Isochronous OUT  Transaction");
    EXPECT_EQ(TextOf(all, 19), "Custom Transaction");
    // The filter codes jump from 4 to 7, so a search for 5 or 6 must give -1 and not a
    // neighbouring row.
    for (int code : {5, 6})
        EXPECT_EQ(FindRow(all, code, false), -1);
}

// A code is found by its value, never by its row; a stored 31 shows on
// the "Data" row; a code the speed does not offer matches no row.
TEST(CaptureVocabulary, RowsAreFoundByCode)
{
    const auto high = TriggerList(speedHigh);
    const auto fullLow = TriggerList(speedFull);
    // Compared with the row of 23 rather than with a fixed number, so the check still holds when
    // rows are added above it.
    EXPECT_EQ(FindRow(high, 31, true), FindRow(high, 23, true));
    EXPECT_STREQ(high[static_cast<size_t>(FindRow(high, 31, true))].text, "Data");
    EXPECT_EQ(FindRow(fullLow, 12, true), -1);
    // Thirteen rows, from 22 to 8, come before code 19 in the full speed list, so it sits on row
    // 13 counted from 0.
    EXPECT_EQ(FindRow(fullLow, 19, true), 13);
    EXPECT_EQ(FindRow(high, 19, true), -1);
}

TEST(CaptureVocabulary, SpeedClassesOfTheCodes)
{
    // The class does not tell the whole story of the lists: code 24 is in classAny although the
    // full and low speed lists leave it out. Codes without a row, such as 5 and 31, are in
    // classAny as well.
    for (int code = 0; code <= 34; ++code) {
        const int trigger = code >= 11 && code <= 18 ? classHighOnly : code >= 19 && code <= 21 ? classFullLowOnly
                                                                                                : classAny;
        EXPECT_EQ(TriggerSpeedClass(code), trigger) << code;
    }
    // The filter codes have other limits than the trigger codes: 11 to 14 are high speed only in
    // both, but 15 to 17 are high speed only as triggers and full or low speed only as filters.
    for (int code = 0; code <= 19; ++code) {
        const int filter = code >= 7 && code <= 14 ? classHighOnly : code >= 15 && code <= 17 ? classFullLowOnly
                                                                                              : classAny;
        EXPECT_EQ(FilterSpeedClass(code), filter) << code;
    }
}

// The advanced trigger's codes are bits 3..2 of the PIDs they name.
TEST(CaptureVocabulary, SmallTablesMatchTheirPids)
{
    const std::pair<const char*, int> tokens[] = {{"Out", 0x1}, {"In", 0x9}, {"Setup", 0xD}};
    // The shift drops the two low bits, which are the same for the three tokens. For example, In
    // is 0x9, binary 1001, and gives 2; Setup is 0xD, binary 1101, and gives 3.
    for (const auto& [text, pid] : tokens)
        EXPECT_EQ(TextOf({std::begin(kAdvancedTransactionTypes), std::end(kAdvancedTransactionTypes)}, (pid >> 2) & 3),
                  text);
    const std::pair<const char*, int> data[] = {{"Data0", 0x3}, {"Data1", 0xB}, {"Data2", 0x7}, {"MData", 0xF}};
    const std::vector<SChoice> advancedData(std::begin(kAdvancedDataTypes), std::end(kAdvancedDataTypes));
    const std::vector<SChoice> boxData(std::begin(kDataTriggerTypes), std::end(kDataTriggerTypes));
    // The two lists code the same four types differently: the advanced one by two bits of the PID,
    // the box by the whole PID. Data1, 0xB, is therefore 2 in the first and 11 in the second.
    for (const auto& [text, pid] : data) {
        EXPECT_EQ(TextOf(advancedData, (pid >> 2) & 3), text);
        EXPECT_EQ(TextOf(boxData, pid), text);
    }
    // "Any Data" takes the first number past each range, 4 after two bits and 16 after four, so it
    // cannot collide with a real type.
    EXPECT_EQ(TextOf(advancedData, 4), "Any Data");
    EXPECT_EQ(TextOf(boxData, 16), "Any Data");
    // The length relations are sets of bits: 1 less, 2 equal, 4 greater.
    const std::vector<SChoice> lengths(std::begin(kLengthConditions), std::end(kLengthConditions));
    EXPECT_EQ(Codes(lengths), (std::vector<int>{4, 6, 2, 1, 3}));
    // 6 is 4 + 2 and 3 is 1 + 2, so the combined relations are the sums of their parts.
    EXPECT_EQ(TextOf(lengths, 6), "Greater or Equal");
    EXPECT_EQ(TextOf(lengths, 3), "Less or Equal");
    EXPECT_STREQ(kWindowStates[3], "Close");
    EXPECT_STREQ(kTransactionKinds[5], "PING");
    // Unnamed kinds hold an empty text and not a null pointer, up to index 31.
    EXPECT_STREQ(kTransactionKinds[6], "");
    EXPECT_STREQ(kTransactionKinds[31], "");
    EXPECT_STREQ(kHandshakes[3], "NYet");
}

TEST(ProjectTexts, TimingRatesPerBoardAndSpeed)
{
    using projecttexts::TimingRateText;
    const char* const low[] = {"125 KHz", "250 KHz", "500 KHz", "1   MHz", "External"};
    const char* const high[] = {"2   MHz", "4   MHz", "6   MHz", "7.5 MHz", "External"};
    for (int board = 0; board < 4; ++board) {
        for (int speed = 0; speed < 3; ++speed) {
            for (int rate = 0; rate < 5; ++rate) {
                // Board 3 has no rates. Boards 1 and 2 have the faster ones, but only at speeds 0
                // and 1; at speed 2 they fall back to the rates of board 0.
                const char* expected = board == 3                        ? ""
                                       : (board == 1 || board == 2) && speed < 2 ? high[rate]
                                                                                 : low[rate];
                EXPECT_STREQ(TimingRateText(board, speed, rate), expected) << board << speed << rate;
                // The table is flat, with the rate running fastest, then the speed, then the
                // board. Board 1, speed 2, rate 3 is entry (1 * 3 + 2) * 5 + 3 = 28, "1   MHz".
                EXPECT_STREQ(projecttexts::kTimingRateTable[static_cast<size_t>((board * 3 + speed) * 5 + rate)],
                             expected);
            }
        }
    }
    // Each index has to be checked by itself, not just the flat position. Board 1 with speed 3
    // would come to entry 30, which is a valid cell of board 2, and rate 5 would run on into the
    // next speed.
    for (const auto& [board, speed, rate] : {std::tuple{-1, 0, 0}, {4, 0, 0}, {1, 3, 0}, {1, 0, 5}, {1, -1, 0}})
        EXPECT_STREQ(TimingRateText(board, speed, rate), "");
    // Every rate but "External" is seven characters wide.
    for (const char* text : projecttexts::kTimingRateTable) {
        // The test for an empty text passes over the entries of board 3.
        if (std::string(text) != "External" && *text) {
            EXPECT_EQ(std::string(text).size(), 7u) << text;
        }
    }
}

TEST(ProjectTexts, MenuTextsAndSpeedNames)
{
    EXPECT_STREQ(projecttexts::kEasyMenuWithKey[0], "Easy &Data Capture Project\tAlt+F1");
    EXPECT_STREQ(projecttexts::kAdvancedMenuWithKey[1], "Advanced &Performance Analyzer Project\tAlt+F10");
    EXPECT_STREQ(projecttexts::kAdvancedMenuWithKey[2], "Advanced Device &Emulation\tAlt+F12");
    EXPECT_STREQ(projecttexts::kEasyMenu[2], "Easy Device &Emulation");
    // This table mixes the two sets: entry 0 is the easy text and entry 1 the advanced one.
    EXPECT_STREQ(projecttexts::kEmulationMenuWithKey[0], "Easy Device &Emulation\tAlt+F3");
    EXPECT_STREQ(projecttexts::kEmulationMenuWithKey[1], "Advanced Device &Emulation\tAlt+F12");
    for (int kind = 0; kind < 3; ++kind) {
        // The plain texts are those with the accelerator, before the tab.
        EXPECT_EQ(std::string(projecttexts::kEasyMenuWithKey[kind]).substr(0, std::string(projecttexts::kEasyMenu[kind]).size() + 1),
                  std::string(projecttexts::kEasyMenu[kind]) + "\t");
        EXPECT_EQ(std::string(projecttexts::kAdvancedMenuWithKey[kind])
                      .substr(0, std::string(projecttexts::kAdvancedMenu[kind]).size() + 1),
                  std::string(projecttexts::kAdvancedMenu[kind]) + "\t");
    }
    // 3 is a listed value with a text of its own, while 4 lies outside the table and gives an
    // empty text.
    EXPECT_STREQ(projecttexts::ExerciserSpeedName(3), "Unknown Speed");
    EXPECT_STREQ(projecttexts::ExerciserSpeedName(1), "Full");
    EXPECT_STREQ(projecttexts::ExerciserSpeedName(4), "");
}

TEST(WordMatrix, CreateZeroesRowMajorEntriesThatHoldAPointer)
{
    CDWordMatrix m;
    EXPECT_EQ(m.GetData(), nullptr);
    ASSERT_TRUE(m.Create(2, 3));
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(m.GetData()[i], 0u);
    // With three columns, row 1 and column 2 make entry 1 * 3 + 2 = 5, the last of the six.
    EXPECT_EQ(m.At(1, 2), m.GetData() + 5);
    // An entry has to be wide enough for a pointer. A 32-bit entry would lose the upper half of
    // the address on a 64-bit build, and the pointer read back would differ.
    int pane = 0;
    *m.At(1, 2) = reinterpret_cast<CDWordMatrix::Entry>(&pane);
    EXPECT_EQ(reinterpret_cast<int*>(m.GetData()[5]), &pane);
    EXPECT_EQ(m.At(2, 0), nullptr);
    EXPECT_EQ(m.At(0, 3), nullptr);
    EXPECT_EQ(m.At(-1, 0), nullptr);
    // A Create that fails also gives up the matrix that was there before, so GetData is null
    // again.
    EXPECT_FALSE(m.Create(-1, 2));
    EXPECT_EQ(m.GetData(), nullptr);
    // 65536 times 65536 is 2 to the power of 32, which becomes 0 in a 32-bit product. The size
    // must be refused and not taken for an empty matrix.
    EXPECT_FALSE(m.Create(1 << 16, 1 << 16));
    EXPECT_EQ(m.GetRows(), 0);
}

// --- the easy settings' classification ---------------------------------------------------

std::unique_ptr<CAnalCapSettings> Easy(int trigger, std::array<int, 3> captures, std::array<DWORD, 3> on = {1, 1, 1})
{
    // Only the trigger, the capture types and their on flags are set; the other fields keep the
    // defaults of a new settings object.
    auto s = std::make_unique<CAnalCapSettings>();
    s->m_nTriggerType = trigger;
    s->m_nDataCaptureType = captures;
    s->m_bDataCaptureOn = on;
    return s;
}

TEST(EasyCaptureRules, SettingsKeys)
{
    struct SCase
    {
        int trigger;
        std::array<int, 3> captures;
        std::array<DWORD, 3> on;
        DWORD nak, nyet, manual;
        const char* key;
    };
    // In these rows the key is a 0, the preamble flag, the trigger recipe, the NYET and NAK flags,
    // and then the three capture recipes sorted as text. Trigger 13 with captures 9, 2 and 12 and
    // NAK gives 0, 0, 9, 0, 1; the recipes 8, 3 and 9 sort to 389, so the key is "00901389".
    // Captures that are off still add their recipe; the on flag matters only for the preamble
    // digit.
    const SCase cases[] = {
        {0, {1, 0, 0}, {1, 0, 0}, 0, 0, 0, "00800001"},
        // "10" sorts before "2" (text order), "11" before "2" too.
        {7, {18, 5, 19}, {1, 1, 1}, 0, 0, 0, "0030010112"},
        {13, {9, 2, 12}, {1, 1, 1}, 1, 0, 0, "00901389"},
        {20, {1, 0, 0}, {1, 0, 0}, 0, 1, 0, "01410001"},
        // A preamble capture counts only when it is on.
        {0, {1, 16, 0}, {1, 0, 0}, 0, 0, 0, "00800014"},
        {0, {1, 16, 0}, {1, 1, 0}, 0, 0, 0, "01800014"},
        {6, {1, 0, 0}, {1, 0, 0}, 1, 1, 1, "00111001"},
    };
    for (const SCase& c : cases) {
        auto s = Easy(c.trigger, c.captures, c.on);
        s->m_bExcludeNAK = c.nak;
        s->m_bExcludeNYET = c.nyet;
        s->m_bManualTrig = c.manual;
        EXPECT_EQ(std::string(s->GetSettingsKey().c_str()), c.key) << c.trigger;
    }
}

TEST(EasyCaptureRules, Recipes)
{
    // The recipes here are one character long, with "A" for code 16, so the capture part of the
    // key starts at the sixth character.
    const std::pair<int, const char*> triggers[] = {
        {0, "8"},  {1, "0"},  {4, "0"},  {5, "1"},  {6, "3"},  {8, "3"},  {9, "2"},  {10, "2"}, {11, "4"},
        {12, "5"}, {13, "9"}, {14, "5"}, {15, "7"}, {16, "A"}, {17, "6"}, {18, "6"}, {19, "5"}, {20, "4"},
        {21, "5"}, {22, "1"}, {23, "0"}, {27, "0"}, {28, "1"}, {31, "1"}, {34, "1"}, {-1, "1"}};
    for (const auto& [code, recipe] : triggers) {
        auto s = Easy(code, {0, 0, 0});
        EXPECT_EQ(std::string(s->GetTriggerRecipe().c_str()), recipe) << code;
        // A manual trigger overrides the type: whatever the code, the recipe becomes "1". The last
        // key row above shows this, where trigger 6 gives 1 and not 3.
        s->m_bManualTrig = 1;
        EXPECT_EQ(std::string(s->GetTriggerRecipe().c_str()), "1") << code;
    }
    // Codes 18 and 19 have two-character recipes, so a key can be longer than eight characters.
    // Code 20, past the last filter, gives "0" just as code 0 does.
    const std::pair<int, const char*> captures[] = {
        {0, "0"},  {1, "1"},  {2, "3"},  {4, "3"},  {5, "2"},  {6, "2"},  {7, "4"},  {8, "5"}, {9, "8"}, {10, "5"},
        {11, "7"}, {12, "9"}, {13, "6"}, {14, "6"}, {15, "5"}, {16, "4"}, {17, "5"}, {18, "10"}, {19, "11"}, {20, "0"}};
    for (const auto& [code, recipe] : captures) {
        // The on flag is not looked at.
        const auto s = Easy(0, {0, 0, code}, {0, 0, 0});
        EXPECT_EQ(std::string(s->GetCaptureRecipe(2).c_str()), recipe) << code;
    }
}

TEST(EasyCaptureRules, Classification)
{
    // Trigger 13 and capture 9 both stand for split bulk IN, so they are of one kind; capture 11
    // below is split as well but of another kind.
    auto s = Easy(13, {9, 0, 0});
    EXPECT_TRUE(s->IsSplitTrigger(13));
    EXPECT_TRUE(s->IsSplitTriggerOfCapture1Kind());
    EXPECT_TRUE(s->NeedsHighSpeed());
    EXPECT_FALSE(s->IsPlainTransactionTrigger());
    s->m_nDataCaptureType[0] = 11;
    EXPECT_FALSE(s->IsSplitTriggerOfCapture1Kind());
    // With the manual flag set, the stored trigger type no longer counts as a split trigger,
    // although it is still 13.
    s->m_bManualTrig = 1;
    EXPECT_FALSE(s->IsSplitTrigger(13));
    EXPECT_TRUE(CAnalCapSettings::IsSplitCaptureType(8));
    EXPECT_FALSE(CAnalCapSettings::IsSplitCaptureType(15));

    // -1 means that the trigger is not a bus event, as for any transaction (0) and data (23).
    const std::pair<int, int> busEvents[] = {{1, 6}, {2, 4}, {3, 15}, {24, 7}, {25, 29}, {26, 8}, {27, 3}, {0, -1},
                                             {23, -1}};
    for (const auto& [trigger, event] : busEvents)
        EXPECT_EQ(Easy(trigger, {0, 0, 0})->GetTriggerBusEvent(), event) << trigger;
    // The data trigger needs high speed even though TriggerSpeedClass puts 23 in classAny, so the
    // two answers cannot stand in for each other.
    EXPECT_TRUE(Easy(23, {0, 0, 0})->NeedsHighSpeed());
    EXPECT_TRUE(Easy(21, {0, 0, 0})->IsPreambleTrigger());
    EXPECT_TRUE(Easy(11, {0, 0, 0})->IsPlainTransactionTrigger());
    // Capture type 17 is a preamble type, but its slot is off here. The next-but-one line to use
    // it switches the slot on, and that is enough without a preamble trigger.
    EXPECT_FALSE(Easy(0, {0, 17, 0}, {1, 0, 1})->HasPreambleCapture());
    EXPECT_TRUE(Easy(0, {0, 17, 0}, {1, 1, 0})->UsesPreamble());
}

TEST(EasyCaptureRules, PadAddressTexts)
{
    CAnalCapSettings s;
    s.m_strAddress[0] = "101";
    s.m_strEndpoint[0] = "0101";
    s.m_strEndpoint[1] = "";
    // Zeros go in on the left, up to seven digits for an address and four for an endpoint. An
    // empty text becomes zeros only, while the X digits of an untouched address stay.
    s.PadAddressTexts();
    EXPECT_EQ(s.m_strAddress[0], "0000101");
    EXPECT_EQ(s.m_strEndpoint[0], "0101");
    EXPECT_EQ(s.m_strEndpoint[1], "0000");
    EXPECT_EQ(s.m_strAddress[1], "XXXXXXX");
}

// CopyFrom takes exactly the members a custom project takes over; the
// data trigger's PID, block and pattern, the custom-transaction choices and
// the trigger source stay the target's.
TEST(EasyCaptureRules, CopyFromTakesTheListedMembersOnly)
{
    // A value set here proves something only if it differs from that of a new settings object;
    // otherwise the check on the target would pass without any copying.
    CAnalCapSettings from;
    from.m_strEndpoint[1] = "0001";
    from.m_strAddress[2] = "0000011";
    from.m_nDataCaptureType = {2, 3, 4};
    from.m_nTriggerType = 8;
    from.m_bDataCaptureOn = {0, 1, 0};
    from.m_bExcludeNAK = from.m_bExcludeNYET = from.m_bExcludeSOF = from.m_bExcludeKeepAlive = 1;
    from.m_bManualTrig = 1;
    from.m_bAutoRun = 1;
    from.m_nAutoRunCount = 3;
    from.m_bRunExerciser = 1;
    from.m_nAddressRadix[3] = 1;
    from.m_nEndpointRadix[0] = 2;
    from.m_nPatternRadix = 9;
    from.m_nLengthCondition = 1;
    from.m_nLengthValue = 8;
    from.m_bMultipleTransaction = 1;
    from.m_nDataTriggerKind = 1;
    from.m_nDataOption1 = 7;
    from.m_nDataOption2 = 8;
    from.m_strSecondEndpoint = "1111";
    from.m_strSecondAddress = "1111111";
    from.m_nSecondEndpointRadix = 5;
    from.m_nSecondAddressRadix = 5;
    from.m_strCustomPattern = "11110000";
    from.m_ExrCommandList.SetStartMode(1);
    from.m_strDataBlockFile = "/tmp/blocks.dat";
    from.m_strTimingOutput = "/tmp/t.tas";
    from.m_dwSampleCount = 55; // the base part
    // Not copied:
    from.m_nTriggerDataPid = 3;
    from.m_nTriggerDataBlock = -1;
    from.m_strTriggerDataPattern = "1010";
    from.m_bExcludeCustom = 1;
    from.m_bCustomExcludeSOF = 1;
    from.m_bCustomExcludeKeepAlive = 1;
    from.m_nTriggerSource = 1;

    CAnalCapSettings to;
    to.CopyFrom(from);
    EXPECT_EQ(to.m_strEndpoint[1], "0001");
    EXPECT_EQ(to.m_strAddress[2], "0000011");
    EXPECT_EQ(to.m_nDataCaptureType, from.m_nDataCaptureType);
    EXPECT_EQ(to.m_nTriggerType, 8);
    EXPECT_EQ(to.m_bDataCaptureOn, from.m_bDataCaptureOn);
    // With flags of 0 or 1, the sum is 4 only when each of the four was copied.
    EXPECT_EQ(to.m_bExcludeNAK + to.m_bExcludeNYET + to.m_bExcludeSOF + to.m_bExcludeKeepAlive, 4u);
    EXPECT_EQ(to.m_bManualTrig, 1u);
    EXPECT_EQ(to.m_bAutoRun, 1u);
    EXPECT_EQ(to.m_nAutoRunCount, 3u);
    EXPECT_EQ(to.m_bRunExerciser, 1u);
    EXPECT_EQ(to.m_nAddressRadix, from.m_nAddressRadix);
    EXPECT_EQ(to.m_nEndpointRadix, from.m_nEndpointRadix);
    EXPECT_EQ(to.m_nPatternRadix, 9);
    EXPECT_EQ(to.m_nLengthCondition, 1);
    EXPECT_EQ(to.m_nLengthValue, 8);
    EXPECT_EQ(to.m_bMultipleTransaction, 1u);
    EXPECT_EQ(to.m_nDataTriggerKind, 1u);
    EXPECT_EQ(to.m_nDataOption1, 7);
    EXPECT_EQ(to.m_nDataOption2, 8);
    EXPECT_EQ(to.m_strSecondEndpoint, "1111");
    EXPECT_EQ(to.m_strSecondAddress, "1111111");
    EXPECT_EQ(to.m_nSecondEndpointRadix, 5);
    EXPECT_EQ(to.m_nSecondAddressRadix, 5);
    EXPECT_EQ(to.m_strCustomPattern, "11110000");
    EXPECT_EQ(to.m_ExrCommandList.GetStartMode(), 1u);
    EXPECT_EQ(to.m_strDataBlockFile, "/tmp/blocks.dat");
    EXPECT_EQ(to.m_strTimingOutput, "/tmp/t.tas");
    EXPECT_EQ(to.m_dwSampleCount, 55u);

    // From here on the target must still hold its own starting values, not those set in the
    // source.
    EXPECT_EQ(to.m_nTriggerDataPid, 16);
    EXPECT_EQ(to.m_nTriggerDataBlock, 0);
    EXPECT_EQ(to.m_strTriggerDataPattern, "");
    EXPECT_EQ(to.m_bExcludeCustom, 0u);
    EXPECT_EQ(to.m_bCustomExcludeSOF, 0u);
    EXPECT_EQ(to.m_bCustomExcludeKeepAlive, 0u);
    EXPECT_EQ(to.m_nTriggerSource, 0);
}

// A wrapper transfer whose split of type 9 starts with a transaction of
// type 20 holding the item.
void AddStartTransfer(CAnalCapSettings& s, int code, BOOL packet, int splitType = 9)
{
    // Each call appends a transfer of its own, so the order of the calls is the order of the
    // program that the check reads.
    CUSBTransfer* transfer = s.m_transfers.AddNew();
    CUSBSplit* split = transfer->AppendNewSplit(splitType, FALSE);
    split->AddTransaction(20, FALSE);
    // The flag tells how to read the code: with FALSE it is a bus event, 6 for reset and 4 for
    // resume as in GetTriggerBusEvent; with TRUE it is a packet, 5 for SOF.
    split->GetTransactionAt(0)->AddPacket(code, packet);
}

TEST(EasyCaptureRules, AHighSpeedProgramStartsWithAResetAndAnSof)
{
    struct SCase
    {
        const char* what;
        std::function<void(CAnalCapSettings&)> make;
        bool passes;
    };
    const SCase cases[] = {
        {"reset, SOF", [](CAnalCapSettings& s) { AddStartTransfer(s, 6, FALSE); AddStartTransfer(s, 5, TRUE); }, true},
        {"SOF, reset", [](CAnalCapSettings& s) { AddStartTransfer(s, 5, TRUE); AddStartTransfer(s, 6, FALSE); }, false},
        {"reset only", [](CAnalCapSettings& s) { AddStartTransfer(s, 6, FALSE); }, false},
        {"another split", [](CAnalCapSettings& s) { AddStartTransfer(s, 6, FALSE, 8); AddStartTransfer(s, 5, TRUE); },
         false},
        {"resume, SOF", [](CAnalCapSettings& s) { AddStartTransfer(s, 4, FALSE); AddStartTransfer(s, 5, TRUE); }, false},
        {"empty", [](CAnalCapSettings&) {}, false},
    };
    for (const SCase& c : cases) {
        CAnalCapSettings s;
        c.make(s);
        // Speed 0 is the one for which the program's start is checked.
        s.m_ExrCommandList.SetSpeed(0);
        // Without a state that starts the exerciser any program passes.
        EXPECT_TRUE(s.CheckHighSpeedProgramStart()) << c.what;
        // The same program is judged again after this one change, so a different answer can only
        // come from the state that now starts the exerciser.
        s.m_sequencer.GetState(1)->SetAction(CSeqState::StartExerciser, 1);
        EXPECT_EQ(s.CheckHighSpeedProgramStart(), c.passes ? TRUE : FALSE) << c.what;
        // Nor is a program of another speed looked at.
        s.m_ExrCommandList.SetSpeed(1);
        EXPECT_TRUE(s.CheckHighSpeedProgramStart()) << c.what;
    }
}

} // namespace
