// The bit view's zoom, scrolling, pointers and labels over a packet's bits.
#include "RowTestSupport.h"

#include "app/render/BitViewState.h"

#include <gtest/gtest.h>

namespace {

using namespace rowtest;

class BitViewStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        stream.SetDisplaySettings(&settings);
        // A DATA0 packet with three payload bytes: 48 bits.
        packet = WirePacket({0xC3, 0x80, 0x06, 0x00, 0xA4, 0x5B});
        stream.SetPacket(packet.get());
        stream.m_nBitWidth = 10;
        state.Setup();
        state.SetAreaWidth(200);  // 20 bits shown
    }
    CDisplaySettings settings;
    CPacketBitStream stream;
    std::unique_ptr<CUSBPacket> packet;
    CBitViewState state{&stream};
};

TEST_F(BitViewStateTest, ZoomStaysBetweenThreeAndTwentyFiveAndKeepsTheRangeInside)
{
    ASSERT_EQ(state.GetBitCount(), 48);
    EXPECT_EQ(state.GetVisibleCount(), 20);
    EXPECT_EQ(state.GetRangeEnd(), 29);
    stream.m_nBitWidth = 3;
    EXPECT_FALSE(state.CanZoomOut());
    EXPECT_FALSE(state.ZoomOut());
    int presses = 0;
    while (state.ZoomIn())
        ++presses;
    EXPECT_EQ(presses, 22);
    EXPECT_EQ(state.GetBitWidth(), 25);
    EXPECT_FALSE(state.CanZoomIn());

    // Scrolled to the end, then narrower bits show more: the position comes
    // back so that the last page is full.
    stream.m_nBitWidth = 10;
    state.Scroll(CBitViewState::Bottom);
    EXPECT_EQ(state.GetPosition(), 29);
    state.ZoomOut();  // width 9: 22 bits shown
    EXPECT_EQ(state.GetPosition(), 48 - 22);
    // A width wider than the stream's bits shows them all from bit 0.
    stream.m_nBitWidth = 4;
    state.ZoomOut();
    EXPECT_EQ(state.GetPosition(), 0);

    // Setup brings an out-of-bounds width back.
    stream.m_nBitWidth = 40;
    state.Setup();
    EXPECT_EQ(state.GetBitWidth(), 25);
}

TEST_F(BitViewStateTest, ScrollRequestsMoveWithinTheRange)
{
    struct Step
    {
        CBitViewState::ScrollRequest request;
        int thumb;
        int position;
        bool changed;
    };
    const Step steps[] = {
        {CBitViewState::LineLeft, 0, 0, false},  {CBitViewState::LineRight, 0, 1, true},
        {CBitViewState::PageRight, 0, 11, true}, {CBitViewState::PageRight, 0, 21, true},
        {CBitViewState::PageRight, 0, 29, true}, {CBitViewState::PageRight, 0, 29, false},
        {CBitViewState::PageLeft, 0, 19, true},  {CBitViewState::Thumb, 5, 5, true},
        {CBitViewState::Top, 0, 0, true},        {CBitViewState::Bottom, 0, 29, true},
        {CBitViewState::Thumb, 99, 29, false},
    };
    for (const auto& s : steps) {
        EXPECT_EQ(state.Scroll(s.request, s.thumb), s.changed) << s.request;
        EXPECT_EQ(state.GetPosition(), s.position) << s.request;
    }
}

TEST_F(BitViewStateTest, PointersFollowTheClickAndNameTheirBit)
{
    state.Scroll(CBitViewState::Thumb, 5);
    // The first column of the area is the first bit shown; past the bits,
    // the last bit.
    state.SetXPointerAt(1);
    EXPECT_EQ(state.GetXPointer(), 5);
    state.SetXPointerAt(10000);
    EXPECT_EQ(state.GetXPointer(), 47);
    state.SetYPointerAt(1 + 3 * 10);
    EXPECT_EQ(state.GetYPointer(), 8);

    struct Case
    {
        int x, y;
        const char* distance;
    };
    for (const Case& c : {Case{10, 3, "T1-T2: 7 Bits"}, Case{3, 10, "T1-T2: -7 Bits"}, Case{0, 0, "T1-T2: 0 Bits"}}) {
        state.SetPointers(c.x, c.y);
        EXPECT_EQ(state.GetDistanceText().str(), c.distance);
    }

    // Bit 13 is the sixth bit of the second byte: the PID's check half.
    state.SetPointers(13, 0);
    EXPECT_EQ(state.GetBitText().str(), "Bit#: 5");
    EXPECT_EQ(state.GetByteText().str(), "Byte#: 1");
    EXPECT_EQ(state.GetFieldText().str(), "Field: D_000");
    EXPECT_EQ(state.GetValueText().str(), "Value: 0");
    state.SetPointers(3, 0);
    EXPECT_EQ(state.GetFieldText().str(), "Field: PID");
    EXPECT_EQ(state.GetValueText().str(), "Value: 0");
    state.SetPointers(7, 0);
    EXPECT_EQ(state.GetFieldText().str(), "Field: Check");
    EXPECT_EQ(state.GetValueText().str(), "Value: 1");
    EXPECT_EQ(state.GetSampleText().str(), (CString("Sample# :") + packet->GetName()).str());

    // Setup on a new packet puts both pointers and the range back to 0.
    state.Setup();
    EXPECT_EQ(state.GetXPointer(), 0);
    EXPECT_EQ(state.GetYPointer(), 0);
    EXPECT_EQ(state.GetPosition(), 0);
}

TEST_F(BitViewStateTest, CentringBringsAPointerToTheMiddle)
{
    state.SetPointers(40, 3);
    EXPECT_TRUE(state.CentreOnX());
    EXPECT_EQ(state.GetPosition(), 30);
    EXPECT_TRUE(state.IsShown(40));
    EXPECT_FALSE(state.IsShown(3));
    EXPECT_TRUE(state.CentreOnY());
    EXPECT_EQ(state.GetPosition(), 0);
    EXPECT_FALSE(state.CentreOnY());
    // The shown range reaches one bit past the last full column.
    EXPECT_TRUE(state.IsShown(20));
    EXPECT_FALSE(state.IsShown(21));
}

TEST(BitViewStateNoStream, AnswersEmptyLabels)
{
    CBitViewState state(nullptr);
    state.Setup();
    state.SetXPointerAt(50);
    EXPECT_EQ(state.GetXPointer(), 0);
    EXPECT_EQ(state.GetFieldText().str(), "Field: ");
    EXPECT_EQ(state.GetSampleText().str(), "");
    EXPECT_FALSE(state.ZoomIn());
}

} // namespace
