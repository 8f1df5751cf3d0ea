// The exerciser memory encoder: its words bit for bit, the open-word rule,
// the reserve at the end of the memory and the bytes it reports used.
#include "app/exerciser/ExrEncoder.h"
#include "app/hardware/MemoryImages.h"
#include "platform/MessageBox.h"
#include "tests/support/ExrMemoryReader.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

using Words = std::vector<uint16_t>;

class Encoder : public ::testing::Test
{
protected:
    void Bind(CExrEncoder& encoder, int depth = 0)
    {
        if (depth)
            image.SetDepth(depth);
        image.Allocate();
        encoder.Attach(&image);
    }
    Words Lower(int first, int last) const { return exrmem::Lane(image.GetBuffer(), first, last, false); }
    Words Upper(int first, int last) const { return exrmem::Lane(image.GetBuffer(), first, last, true); }

    CExerciserProgramRam image;
    platform::ScriptedMessageBoxes boxes;
};

TEST_F(Encoder, TimeAndCountdownWords)
{
    struct Case
    {
        const char* what;
        bool second; // CExrEncoder2
        std::function<BOOL(CExrEncoder&)> emit;
        Words words;
    };
    const Case cases[] = {
        {"1 ms of time", false, [](CExrEncoder& e) { return e.EmitTimeFs(0.001); }, {0x1B81, 0x0015, 0x0001}},
        {"10.5 ms of time", false, [](CExrEncoder& e) { return e.EmitTimeFs(0.0105); }, {0x10C1, 0x00F5, 0x0001}},
        {"time wraps at 2^33 ticks", false,
         [](CExrEncoder& e) { return e.EmitTimeFs(0.001 + 8589934592.0 / 12e6); }, {0x1B81, 0x0015, 0x0001}},
        {"1 ms countdown to SE0", false, [](CExrEncoder& e) { return e.EmitCountdownFs(0.001, 0); },
         {0x111D, 0x1FF9, 0x1FFC}},
        {"20 ms countdown to K", false, [](CExrEncoder& e) { return e.EmitCountdownFs(0.02, 2); },
         {0x167D, 0x1F89, 0x1FFE}},
        {"22-bit countdown", true, [](CExrEncoder& e) { return e.EmitCountdownFs(0.001, 0); }, {0x111D, 0x1FF8}},
        {"22-bit countdown of 4 ticks", true, [](CExrEncoder& e) { return e.EmitCountdownFs(1.4e-6, 0); },
         {0x1FED, 0x1FFC}},
        {"22-bit countdown wraps (2 s)", true, [](CExrEncoder& e) { return e.EmitCountdownFs(2.0, 1); },
         {0x09FD, 0x1239}},
        {"resume tail", false, [](CExrEncoder& e) { return e.EmitResumeTailFs(); }, {0x1FF2, 0x1FFE, 0x1FFC}},
        {"no resume tail on fixed-speed boards", true, [](CExrEncoder& e) { return e.EmitResumeTailFs(); }, {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CExrEncoder> encoder(c.second ? new CExrEncoder2 : new CExrEncoder);
        Bind(*encoder);
        ASSERT_TRUE(c.emit(*encoder)) << c.what;
        EXPECT_EQ(encoder->GetLineFs(), static_cast<int>(c.words.size())) << c.what;
        EXPECT_EQ(Lower(0, static_cast<int>(c.words.size())), c.words) << c.what;
        EXPECT_EQ(Upper(0, 4), Words(4, 0)) << c.what << ": the other lane stays empty";
    }
}

TEST_F(Encoder, HeaderKindsOfBothEncoders)
{
    // kind index -> word with bits 0 and 13 set, for each encoder.
    const struct
    {
        int kind;
        uint16_t full;
        uint16_t fixedSpeed;
    } cases[] = {
        {0, 0x2001, 0x2001}, {1, 0x2201, 0x2201}, {2, 0x2401, 0x2401}, {3, 0x2601, 0x2601},
        {4, 0x3001, 0x3001}, {5, 0x3201, 0x3201}, {6, 0x3E01, 0x3E01}, {7, 0x3A01, 0x3A01},
        {8, 0x3601, 0x2001}, {9, 0x3401, 0x2001}, {10, 0x2001, 0x2001},
    };
    for (const auto& c : cases) {
        CExrEncoder full;
        Bind(full);
        ASSERT_TRUE(full.EmitHeaderFs(1, 0, 0, 0, c.kind, 1));
        ASSERT_TRUE(full.EmitHeaderHs(1, 0, 0, 1, c.kind, 1));
        EXPECT_EQ(Lower(0, 1)[0], c.full) << c.kind;
        EXPECT_EQ(Upper(0, 1)[0], c.full | 0x100) << c.kind << " with Dir";
        CExrEncoder2 fixed;
        Bind(fixed);
        ASSERT_TRUE(fixed.EmitHeaderFs(1, 0, 0, 0, c.kind, 1));
        EXPECT_EQ(Lower(0, 1)[0], c.fixedSpeed) << c.kind;
    }
    // Parameter and flag bits; a loop-start mark set before survives.
    CExrEncoder encoder;
    Bind(encoder);
    encoder.SetStartFs(0, 1);
    ASSERT_TRUE(encoder.EmitHeaderFs(0, 1, 1, 0, 4, 1));
    EXPECT_EQ(Lower(0, 1)[0], 0x8000 | 0x3006);
}

TEST_F(Encoder, SymbolsBitsAndOpenWords)
{
    CExrEncoder encoder;
    Bind(encoder);
    // Five J symbols fill a word and move on; five SE0 likewise.
    ASSERT_TRUE(encoder.EmitSymbolsFs(1, 5));
    EXPECT_EQ(encoder.GetLineFs(), 1);
    ASSERT_TRUE(encoder.EmitSe0Fs(2, 3));
    EXPECT_EQ(encoder.GetLineFs(), 2);
    ASSERT_TRUE(encoder.EmitBitStringFs("01"));
    EXPECT_EQ(encoder.GetSymbolPosFs(), 2);
    // A whole word closes the open one (its remaining symbols stay 00).
    ASSERT_TRUE(encoder.EmitWordFs(0x1234));
    EXPECT_EQ(Lower(0, 4), (Words{0x0155, 0x0000, 0x0006, 0x1234}));
    EXPECT_EQ(encoder.GetLineFs(), 4);

    // Upper lane: the eighth bit closes the word with its own EOP flag.
    const int bits[8] = {1, 0, 1, 0, 0, 1, 0, 1};
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(encoder.EmitBitHs(bits[i], 1));
    EXPECT_EQ(encoder.GetBitPosHs(), 7);
    ASSERT_TRUE(encoder.EmitBitHs(bits[7], 0));
    ASSERT_TRUE(encoder.EmitBitHs(1, 1));
    ASSERT_TRUE(encoder.EmitBitHs(1, 1));
    ASSERT_TRUE(encoder.EmitBitHs(1, 1));
    ASSERT_TRUE(encoder.EmitWordHs(0x0ABC));
    EXPECT_EQ(Upper(0, 3), (Words{0x00A5, 0x0007, 0x0ABC}));
    // SetBits: one bit, and bad ranges refused without a write.
    EXPECT_TRUE(encoder.SetBitsHs(0, 9, 9, 1));
    EXPECT_FALSE(encoder.SetBitsHs(0, 10, 16, 0x7F));
    EXPECT_FALSE(encoder.SetBitsHs(0, 5, 4, 1));
    EXPECT_EQ(Upper(0, 1)[0], 0x02A5);
    // Token field and PID words.
    ASSERT_TRUE(encoder.EmitTokenWordsFs(9, 0, 0x55, 0, 3, 0, 0, 0));
    ASSERT_TRUE(encoder.EmitPidWordFs(11, 0, 0));
    EXPECT_EQ(Lower(4, 8), (Words{0x0009, 0x0055, 0x0003, 0x000B}));
}

TEST_F(Encoder, ReserveAndUsedBytes)
{
    // A memory of 160 lines: lanes may use lines up to 59, the rest is the
    // reserve that only the end words go into.
    CExrEncoder encoder;
    Bind(encoder, 160);
    ASSERT_EQ(encoder.GetLineLimit(), 60);
    ASSERT_TRUE(encoder.EmitWordHs(0));
    int written = 0;
    while (encoder.EmitWordFs(0x0155))
        ++written;
    EXPECT_EQ(written, 59);
    EXPECT_EQ(encoder.GetLineFs(), 60);
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_EQ(boxes.Last().text, CExrEncoder::kTextMemoryFilled);
    EXPECT_EQ(encoder.ReadFs(60), 0) << "reads in the reserve answer 0";
    EXPECT_FALSE(encoder.SetLineFs(60));
    EXPECT_TRUE(encoder.Finish());
    EXPECT_EQ(Lower(60, 61)[0], 0x3E01) << "the end word goes into the reserve";
    EXPECT_EQ(Upper(1, 2)[0], 0x3E01);
    // The used bytes are the lines either lane wrote: lower 0..60, upper
    // 0..1, so 61 lines, not the sum of the two lanes' indices.
    EXPECT_EQ(image.GetUsedBytes(), 61 * 4);
}

TEST_F(Encoder, AttachClearsTheWholeImage)
{
    image.Allocate();
    std::fill(image.GetBuffer(), image.GetBuffer() + image.GetMemorySize(), 0xA5);
    CExrEncoder encoder;
    encoder.Attach(&image);
    const BYTE* p = image.GetBuffer();
    EXPECT_EQ(std::count(p, p + image.GetMemorySize(), 0), image.GetMemorySize());
    EXPECT_EQ(encoder.GetLineFs() + encoder.GetLineHs() + encoder.GetSymbolPosFs() + encoder.GetBitPosHs(), 0);
}

} // namespace
