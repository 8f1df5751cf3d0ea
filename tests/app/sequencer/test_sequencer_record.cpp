// The sequencer's stored forms: the record inside the project files and the
// flat image of a state that goes through the clipboard. The expected bytes
// are laid out field by field here, not taken from the code under test.
#include "app/sequencer/Sequencer.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "support/ArchiveBytes.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using RecordBytes = testsupport::Bytes;
using testsupport::Concat;
using testsupport::Le32;
using testsupport::LoadBytes;
using testsupport::StoreBytes;

// An expression: u32 word, then 128 code bytes (a new expression's bytes
// after the end marker are 0).
RecordBytes Expr(std::initializer_list<BYTE> codes, DWORD word = 1)
{
    // The listed codes are padded to the full 128 bytes, so an expression takes 4 + 128 = 132
    // bytes however few codes it uses. The offsets in the tests below depend on this.
    RecordBytes bytes(codes);
    bytes.resize(128, 0);
    return Concat({Le32(word), bytes});
}

// A rule: its condition, u32 rule word, u32 Tag_Event, u32 Discard, u8 next
// state.
RecordBytes Rule(const RecordBytes& condition, BYTE next, DWORD tag = 0, DWORD discard = 0, DWORD word = 1)
{
    // 132 bytes of condition, three u32 and one byte make 145 bytes, with the next state in the
    // last one, at offset 144.
    return Concat({condition, Le32(word), Le32(tag), Le32(discard), {next}});
}

// A counted text: u32 length with the NUL, the bytes with the NUL.
RecordBytes Counted(const char* text)
{
    // text + n reaches one past the NUL, so the terminator is copied and counted: "16.7" has
    // length word 5 and takes 9 bytes.
    const DWORD n = static_cast<DWORD>(std::strlen(text)) + 1;
    return Concat({Le32(n), RecordBytes(text, text + n)});
}

RecordBytes Zeros(size_t n)
{
    return RecordBytes(n, 0);
}

// The counter, timer and enable fields of a version-2 state with their
// defaults.
RecordBytes DefaultUnits()
{
    // Each counter takes 4 + 6 + 132 = 142 bytes and each timer 4 + 9 + 7 = 20; with the four
    // enable words that is 2 * 142 + 2 * 20 + 16 = 340.
    return Concat({Le32(0), Counted("0"), Expr({0, 255}), Le32(0), Counted("0"), Expr({0, 255}), Le32(0),
                   Counted("16.7"), Counted("ns"), Le32(0), Counted("16.7"), Counted("ns"), Zeros(16)});
}

// A default state record of version 2 with its number, If rule and
// Set_Trigger flag.
RecordBytes DefaultState(DWORD number, const RecordBytes& ifRule, DWORD setTrigger)
{
    // The fixed part is 132 + 145 bytes, then version, number and flags up to the u32 rule count
    // at offset 299, so 303 in all. In version 2 the unit fields follow that count, and the rules
    // themselves would come after them.
    return Concat({Expr({130, 255}), ifRule, Le32(2), Le32(number), Le32(setTrigger), Le32(0), {0}, Le32(0), {0},
                   Le32(0), DefaultUnits()});
}

RecordBytes NewSequencerRecord()
{
    // The head is the mode word, the state count, the label count in one byte and eight empty
    // labels of one zero byte each: 4 + 4 + 1 + 8 = 17.
    return Concat({Le32(1), Le32(2), {8}, Zeros(8), DefaultState(0, Rule(Expr({0, 255}), 1), 0),
                   DefaultState(1, Rule(Expr({130, 255}), 1), 1)});
}

TEST(SequencerRecord, NewSequencerWritesTheGoldenBytes)
{
    CSequencer sequencer;
    const RecordBytes written = StoreBytes([&](CArchive& ar) { sequencer.Serialize(ar); });
    const RecordBytes expected = NewSequencerRecord();
    // 17 bytes of head, and per state 303 of fixed fields and 340 of
    // counter, timer and enable fields.
    ASSERT_EQ(expected.size(), 17u + 2 * (303 + 340));
    EXPECT_EQ(written, expected);

    // A few fields spelt out: the timer 1 value "16.7" of state 0 and the
    // next state of state 0's If rule.
    const RecordBytes timerValue = {0x05, 0x00, 0x00, 0x00, '1', '6', '.', '7', 0x00};
    // 288 is the two counters, 2 * 142 = 284, plus the u32 that stands before the value of timer
    // 1.
    EXPECT_TRUE(std::equal(timerValue.begin(), timerValue.end(), written.begin() + 17 + 303 + 288));
    // The If rule starts after the 132 bytes of the capture condition, and 144 is the offset of
    // its last byte.
    EXPECT_EQ(written[17 + 132 + 144], 1);
}

TEST(SequencerRecord, ReadingAWrittenRecordGivesTheSameStates)
{
    CSequencer source;
    source.SetLabel(3, "trigger label");
    CSeqState* state = source.AddStateNumbered(5);
    state->SetAction(CSeqState::SetTimer2, 1);
    state->SetTimer(2, "71.5", "sec");
    state->SetCounterText(1, "262143");
    state->GetCounterCondition(1).Parse("Bus_Reset", {});
    state->SetProgramNumber(6);
    state->SetExternalBitsValue(0xA5);
    state->GetCaptureCondition().SetCode132();
    CSeqStatement* rule = state->AddStatement();
    rule->SetTagEvent(1);
    rule->SetNextState(0);
    // The first Add on a new rule's condition replaces its 130, so 128 is expected at position 0
    // after loading.
    rule->GetCondition().AddProtocolError();
    const RecordBytes first = StoreBytes([&](CArchive& ar) { source.Serialize(ar); });

    CSequencer copy;
    EXPECT_EQ(LoadBytes(first, [&](CArchive& ar) { copy.Serialize(ar); }), 0u);
    // The copy began with two default states; three afterwards means that loading replaced them
    // and did not append. The assertion also guards the use of GetState(2).
    ASSERT_EQ(copy.GetStateCount(), 3);
    const CSeqState* loaded = copy.GetState(2);
    EXPECT_EQ(loaded->GetNumber(), 5);
    EXPECT_EQ(loaded->GetTimerValueText(2), "71.5");
    EXPECT_EQ(loaded->GetTimerUnitText(2), "sec");
    EXPECT_EQ(loaded->GetCounterValue(1), 262143);
    EXPECT_EQ(loaded->GetExternalBitsValue(), 0xA5);
    ASSERT_EQ(loaded->GetStatementCount(), 1);
    EXPECT_EQ(loaded->GetStatement(0)->GetCondition().GetCode(0), 128);
    EXPECT_EQ(copy.GetLabel(3), "trigger label");
    // Writing the copy again compares every stored byte, including the fields that have no check
    // of their own above.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { copy.Serialize(ar); }), first);
}

// A version-1 state record: no counter, timer and enable fields.
RecordBytes Version1State(DWORD number)
{
    // Here the Else If rule follows its count directly. Version 2 has the unit fields between the
    // count and the rules, so a reader must look at the version word before it goes on past the
    // count.
    return Concat({Expr({131, 255}), Rule(Expr({2, 167, 3, 255}), 0, 1, 0), Le32(1), Le32(number), Le32(1),
                   Le32(0), {3}, Le32(1), {0x0F}, Le32(1), Rule(Expr({128, 255}), 1, 0, 1)});
}

TEST(SequencerRecord, Version1StateLoadsWithoutUnitFieldsAndIsWrittenAsVersion2)
{
    CSeqState state(9);
    // Neither value is a default, so the checks after loading can tell a field that was kept from
    // one that was reset.
    state.SetCounterText(1, "77");
    state.SetAction(CSeqState::EnableTimer2, 1);
    EXPECT_EQ(LoadBytes(Version1State(4), [&](CArchive& ar) { state.Serialize(ar); }), 0u);
    EXPECT_EQ(state.GetVersion(), 1u);
    EXPECT_EQ(state.GetNumber(), 4);
    EXPECT_EQ(state.GetAction(CSeqState::SetTrigger), 1u);
    EXPECT_EQ(state.GetProgramNumber(), 3);
    EXPECT_EQ(state.GetExternalBitsValue(), 0x0F);
    EXPECT_EQ(state.GetCaptureCondition().GetCode(0), 131);
    EXPECT_EQ(state.GetIfStatement().GetTagEvent(), 1u);
    ASSERT_EQ(state.GetStatementCount(), 1);
    EXPECT_EQ(state.GetStatement(0)->GetDiscard(), 1u);
    // The fields a version-1 record lacks keep what the state held.
    EXPECT_EQ(state.GetCounterText(1), "77");
    EXPECT_EQ(state.GetAction(CSeqState::EnableTimer2), 1u);

    // The same state in the version-2 layout: the version word is now 2, and the unit fields stand
    // between the rule count and the rule. The last of the four enable words is 1 because
    // EnableTimer2 was set before loading.
    const RecordBytes expected =
        Concat({Expr({131, 255}), Rule(Expr({2, 167, 3, 255}), 0, 1, 0), Le32(2), Le32(4), Le32(1), Le32(0), {3},
                Le32(1), {0x0F}, Le32(1), Le32(0), Counted("77"), Expr({0, 255}), Le32(0), Counted("0"),
                Expr({0, 255}), Le32(0), Counted("16.7"), Counted("ns"), Le32(0), Counted("16.7"), Counted("ns"),
                Le32(0), Le32(0), Le32(0), Le32(1), Rule(Expr({128, 255}), 1, 0, 1)});
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { state.Serialize(ar); }), expected);
    // Loading left the version at 1; it is the storing that raises it to 2.
    EXPECT_EQ(state.GetVersion(), 2u);
}

TEST(SequencerRecord, Version1RecordInASequencerGetsDefaultUnitFields)
{
    const RecordBytes record = Concat({Le32(3), Le32(1), {8}, Zeros(8), Version1State(0)});
    CSequencer sequencer;
    EXPECT_EQ(LoadBytes(record, [&](CArchive& ar) { sequencer.Serialize(ar); }), 0u);
    EXPECT_EQ(sequencer.GetModeWord(), 3u);
    ASSERT_EQ(sequencer.GetStateCount(), 1);
    // Unlike the state loaded on its own above, a state read as part of a sequencer does not take
    // over unit values from the states that were there before.
    EXPECT_EQ(sequencer.GetState(0)->GetTimerValueText(1), "16.7");
    EXPECT_EQ(sequencer.GetState(0)->GetCounterCondition(2).GetCode(0), 0);
}

// Damaged records: the reader throws an archive exception and the sequencer
// keeps the states it had.
struct SDamaged
{
    const char* what;
    RecordBytes record;
    // The m_cause the exception must carry: badIndex for a count or length out of its limits,
    // endOfFile where the data runs out.
    int cause;
};

TEST(SequencerRecord, DamagedRecordsAreRefusedAndChangeNothing)
{
    const RecordBytes good = NewSequencerRecord();
    // The record has seven labels to match its count, so nothing but the count differs from a good
    // one.
    RecordBytes sevenLabels = Concat({Le32(1), Le32(2), {7}, Zeros(7), DefaultState(0, Rule(Expr({0, 255}), 1), 0),
                                DefaultState(1, Rule(Expr({130, 255}), 1), 1)});
    // Counted texts hold at most 100 bytes with the NUL.
    const std::string text99(99, '7'), text100(100, '7');
    auto withCounterText = [](const std::string& text) {
        return Concat({Le32(1), Le32(1), {8}, Zeros(8), Expr({130, 255}), Rule(Expr({0, 255}), 1), Le32(2), Le32(0),
                       Le32(0), Le32(0), {0}, Le32(0), {0}, Le32(0), Le32(0), Counted(text.c_str()),
                       Expr({0, 255}), Le32(0), Counted("0"), Expr({0, 255}), Le32(0), Counted("16.7"),
                       Counted("ns"), Le32(0), Counted("16.7"), Counted("ns"), Zeros(16)});
    };
    RecordBytes manyStates = good;
    // The state count stands at offset 4, behind the mode word. The data still holds only two
    // states, so the count cannot be met.
    std::memcpy(manyStates.data() + 4, Le32(0x40000000).data(), 4);
    RecordBytes manyRules = good;
    // The offset is that of the rule count in state 0: 17 bytes of head plus 299 bytes of fields
    // before it, 316 in all.
    std::memcpy(manyRules.data() + 17 + 132 + 145 + 4 + 4 + 4 + 4 + 1 + 4 + 1, Le32(0xFFFFFFF0).data(), 4);
    RecordBytes cut = good;
    // Only the last byte of the last enable word is missing, so the failure comes when nearly
    // everything has been read. The old states must still be there at that point.
    cut.resize(good.size() - 1);

    const SDamaged cases[] = {
        {"label count 7", sevenLabels, CArchiveException::badIndex},
        {"counted text of 101 bytes", withCounterText(text100), CArchiveException::badIndex},
        {"a billion states", manyStates, CArchiveException::endOfFile},
        {"four billion rules", manyRules, CArchiveException::endOfFile},
        {"last byte missing", cut, CArchiveException::endOfFile},
    };
    for (const SDamaged& c : cases) {
        CSequencer sequencer;
        // Marks the states from before the load. The default states in these records do not have
        // this action, so finding it afterwards proves that the old state survived.
        sequencer.GetState(1)->SetAction(CSeqState::StartExerciser, 1);
        try {
            LoadBytes(c.record, [&](CArchive& ar) { sequencer.Serialize(ar); });
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const CArchiveException& e) {
            // The exception is caught by reference, as an object and not as a pointer.
            EXPECT_EQ(e.m_cause, c.cause) << c.what;
        }
        ASSERT_EQ(sequencer.GetStateCount(), 2) << c.what;
        EXPECT_EQ(sequencer.GetState(1)->GetAction(CSeqState::StartExerciser), 1u) << c.what;
    }

    // The longest counted text a record may hold.
    CSequencer longest;
    EXPECT_EQ(LoadBytes(withCounterText(text99), [&](CArchive& ar) { longest.Serialize(ar); }), 0u);
    EXPECT_EQ(longest.GetState(0)->GetCounterText(1), CString(text99));
}

TEST(SequencerRecord, TextsLongerThanARecordHoldsAreCutSoTheFileReadsBack)
{
    CSequencer sequencer;
    sequencer.GetState(0)->SetCounterText(2, CString(std::string(150, '9')));
    sequencer.GetState(0)->SetTimer(1, CString(std::string(120, '1')), "ms");
    // The cut happens when the text is set, not when it is stored: 150 characters become 99, which
    // with the NUL fill the 100 bytes a record allows. Without it the loading below would be
    // refused.
    EXPECT_EQ(sequencer.GetState(0)->GetCounterText(2).GetLength(), 99);
    const RecordBytes written = StoreBytes([&](CArchive& ar) { sequencer.Serialize(ar); });
    CSequencer copy;
    EXPECT_EQ(LoadBytes(written, [&](CArchive& ar) { copy.Serialize(ar); }), 0u);
    EXPECT_EQ(copy.GetState(0)->GetTimerValueText(1), CString(std::string(99, '1')));
}

TEST(SequencerRecord, ExpressionWithoutEndMarkerKeepsItsBytesAndWalksStopAt128)
{
    RecordBytes record = Le32(7);
    // Odd positions hold 167, 64 of them. The 64 even positions hold 70 where i is a multiple of
    // 16 (8 times) and 1 elsewhere (56 times).
    for (int i = 0; i < 128; ++i)
        record.push_back(i % 2 ? 167 : static_cast<BYTE>(i % 16 == 0 ? 70 : 1));
    CSeqEventExpr expr;
    EXPECT_EQ(LoadBytes(record, [&](CArchive& ar) { expr.Serialize(ar); }), 0u);
    EXPECT_EQ(expr.GetWord(), 7u);
    EXPECT_EQ(expr.FindEnd(), -1);
    EXPECT_EQ(expr.GetCodeCount(), 128);
    EXPECT_TRUE(expr.Contains(1));
    // 255 is what GetCode gives beyond the end, but it is not among the stored codes and so must
    // not be found.
    EXPECT_FALSE(expr.Contains(255));
    EXPECT_EQ(expr.GetCode(128), 255) << "nothing is read beyond the 128 bytes";
    const CString text = expr.ToString({"A", "B", "C", "D", "E", "F", "G", "H"});
    // 64 plus signs, 8 times Bus_Reset and 56 times B.
    EXPECT_EQ(text.GetLength(), 64 + 8 * 9 + 56) << text.c_str();
    // Storing adds no end marker and changes no code; the word 7 also comes back.
    EXPECT_EQ(StoreBytes([&](CArchive& ar) { expr.Serialize(ar); }), record);
}

// ---------------------------------------------------------------------------
// Flat images

// The image of a state laid out by hand: u32 132 and the capture
// condition; u32 149 and the If rule; number, flags, program number,
// external bits; the Else If rules each after a u32 149; the counter, timer
// and enable fields.
RecordBytes ExprImage(std::initializer_list<BYTE> codes, DWORD word = 1)
{
    // The size word counts the 132 bytes after it and not itself, so an expression takes 136 bytes
    // in an image against 132 in a record.
    return Concat({Le32(132), Expr(codes, word)});
}
RecordBytes RuleImage(std::initializer_list<BYTE> codes, BYTE next, DWORD tag = 0, DWORD discard = 0)
{
    // 149 is the 136 bytes of the nested expression plus 4 + 4 + 4 + 1, so a rule with its own
    // size word takes 153 bytes.
    return Concat({Le32(149), Le32(132), Expr(codes), Le32(1), Le32(tag), Le32(discard), {next}});
}

TEST(SequencerImage, StateImageHasTheGoldenBytes)
{
    CSeqState state(3);
    state.SetAction(CSeqState::SetTrigger, 1);
    state.SetAction(CSeqState::EnableCounter2, 1);
    state.SetProgramNumber(5);
    state.SetExternalBitsValue(0x81);
    state.GetIfStatement().GetCondition().SetMnemonic(4);
    state.GetIfStatement().SetNextState(7);
    CSeqStatement* rule = state.AddStatement();
    rule->SetDiscard(1);
    rule->GetCondition().SetBusEvent(6);
    state.SetTimer(1, "2", "ms");

    // Unlike the version-2 record, the image has no version word and puts the Else If rules right
    // after their count, before the unit fields. The added rule has next state 3, the number of
    // its state, and bus event 6 appears as 70.
    const RecordBytes expected = Concat({ExprImage({130, 255}), RuleImage({4, 255}, 7), Le32(3), Le32(1), Le32(0), {5},
                                   Le32(0), {0x81}, Le32(1), RuleImage({70, 255}, 3, 0, 1), Le32(0), Counted("0"),
                                   ExprImage({0, 255}), Le32(0), Counted("0"), ExprImage({0, 255}), Le32(0),
                                   Counted("2"), Counted("ms"), Le32(0), Counted("16.7"), Counted("ns"), Le32(0),
                                   Le32(1), Le32(0), Le32(0)});
    ASSERT_EQ(state.GetImageSize(), expected.size());
    RecordBytes image(expected.size());
    EXPECT_EQ(state.WriteImage(image.data(), static_cast<UINT>(image.size())), expected.size());
    EXPECT_EQ(image, expected);
    // One byte too few is enough for a refusal; a return value of 0 tells it apart from a written
    // image.
    EXPECT_EQ(state.WriteImage(image.data(), static_cast<UINT>(image.size() - 1)), 0u) << "a buffer too small";
}

TEST(SequencerImage, ImageSizeIs645Plus153PerRulePlusTheTexts)
{
    struct
    {
        int rules;
        const char* counter1;
        const char* counter2;
        const char* timerValue;
        const char* timerUnit;
    } cases[] = {
        {0, "0", "0", "16.7", "ns"},
        {1, "12", "", "71.5", "sec"},
        {10, "262143", "1", "8", "HS Bit Time"},
    };
    for (const auto& c : cases) {
        CSeqState state(0);
        for (int i = 0; i < c.rules; ++i)
            state.AddStatement();
        state.SetCounterText(1, c.counter1);
        state.SetCounterText(2, c.counter2);
        state.SetTimer(1, c.timerValue, c.timerUnit);
        state.SetTimer(2, c.timerValue, c.timerUnit);
        const size_t texts = std::strlen(c.counter1) + std::strlen(c.counter2) +
                             2 * (std::strlen(c.timerValue) + std::strlen(c.timerUnit));
        // 645 is 311 bytes up to and including the rule count, 2 * 145 for the counters, 2 * 14
        // for the timers and 16 for the enable words, with the NUL of each text but not its
        // characters. The second row gives 645 + 153 + 2 + 14 = 814.
        EXPECT_EQ(state.GetImageSize(), 645 + 153 * c.rules + texts) << c.rules;
        // The ten extra bytes hold a filler that the image must leave alone; the first of them is
        // checked.
        RecordBytes image(state.GetImageSize() + 10, 0xEE);
        EXPECT_EQ(state.WriteImage(image.data(), static_cast<UINT>(image.size())), state.GetImageSize());
        EXPECT_EQ(image[state.GetImageSize()], 0xEE) << "nothing written past the image";
    }
}

TEST(SequencerImage, ReadImageTakesEverythingButTheNumberAndStopFlag)
{
    CSeqState source(3);
    // Each action gets a value of its own, so two actions swapped in writing or reading would show
    // in the comparison at the end.
    for (int a = 0; a < CSeqState::ActionCount; ++a)
        source.SetAction(static_cast<CSeqState::Action>(a), static_cast<DWORD>(a + 1));
    source.SetProgramNumber(2);
    source.SetExternalBitsValue(0x3C);
    source.SetCounterText(1, "100");
    source.SetCounterText(2, "5");
    source.SetTimer(1, "1.5", "us");
    source.SetTimer(2, "40", "LS Bit Time");
    source.GetCounterCondition(2).SetProtocolError();
    source.GetCaptureCondition().SetAnyEvent();
    source.GetCaptureCondition().AddMnemonic(6);
    source.GetIfStatement().SetTagEvent(1);
    for (int i = 0; i < 3; ++i)
        source.AddStatement()->SetNextState(static_cast<BYTE>(10 + i));
    source.SetStopFlag(1);

    RecordBytes image(source.GetImageSize());
    source.WriteImage(image.data(), static_cast<UINT>(image.size()));
    // The clipboard's block grows in steps of 4096 bytes, zero-filled.
    image.resize(4096, 0);

    CSeqState target(8);
    target.AddStatement();
    ASSERT_TRUE(target.ReadImage(image.data(), static_cast<UINT>(image.size())));
    EXPECT_EQ(target.GetNumber(), 8);
    EXPECT_EQ(target.GetStopFlag(), 0u);
    RecordBytes again(target.GetImageSize());
    target.WriteImage(again.data(), static_cast<UINT>(again.size()));
    // The same image but for the state number (bytes 289 to 292).
    std::memcpy(again.data() + 289, Le32(3).data(), 4);
    image.resize(source.GetImageSize());
    EXPECT_EQ(again, image);
}

TEST(SequencerImage, DamagedImagesAreRefusedAndLeaveTheStateAsItWas)
{
    CSeqState source(1);
    source.AddStatement();
    source.AddStatement();
    RecordBytes image(source.GetImageSize());
    source.WriteImage(image.data(), static_cast<UINT>(image.size()));

    // The target has a set trigger and one rule, while the image has no trigger and two rules. An
    // image that was taken over in part before the refusal would change one of them.
    auto refused = [](const RecordBytes& bytes, size_t size, const char* what) {
        CSeqState target(4);
        target.SetAction(CSeqState::SetTrigger, 1);
        target.AddStatement();
        EXPECT_FALSE(target.ReadImage(bytes.data(), static_cast<UINT>(size))) << what << " " << size;
        EXPECT_EQ(target.GetAction(CSeqState::SetTrigger), 1u) << what;
        EXPECT_EQ(target.GetStatementCount(), 1) << what;
    };
    // Every shorter length is tried, from the empty image to one missing byte, so the data ends
    // once inside or before each field.
    for (size_t size = 0; size < image.size(); ++size)
        refused(image, size, "cut short at");

    RecordBytes badSize = image;
    badSize[0] = 131;  // the capture condition's size word
    refused(badSize, badSize.size(), "expression size word");
    RecordBytes badRuleSize = image;
    // The If rule follows the 136 bytes of the capture condition, so this is the low byte of its
    // size word, 149.
    badRuleSize[136] = 148;  // the If rule's size word
    refused(badRuleSize, badRuleSize.size(), "rule size word");
    RecordBytes manyRules = image;
    // 307 is the rule count: 289 bytes of conditions, then number, flags, program number and
    // external bits with 18 bytes.
    std::memcpy(manyRules.data() + 307, Le32(0x01000000).data(), 4);
    refused(manyRules, manyRules.size(), "rule count");
    RecordBytes longText = image;
    // 311 is the end of the rule count; two rules of 153 bytes and the u32 before the counter
    // value lead to the length word of that text.
    std::memcpy(longText.data() + 311 + 2 * 153 + 4, Le32(101).data(), 4);  // counter 1 value
    // The added bytes keep the image from ending inside the longer text, so that the length itself
    // is put to the test.
    longText.resize(longText.size() + 200, '1');
    refused(longText, longText.size(), "text of 101 bytes");
}

} // namespace
