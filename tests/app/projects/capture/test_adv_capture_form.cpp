// The advanced capture window's field rules without a display: what each
// field takes, and that every change taken marks the project.
#include "app/projects/capture/AnalAdvCapForm.h"

#include <gtest/gtest.h>

namespace {

// Drives one form over one settings object from defaults to edits, so each block starts from what
// the previous one left; the callback counts the marks.
TEST(AdvCaptureForm, FieldsTakeTheirRangesAndMarkTheProject)
{
    CAnalAdvCapSettings settings;
    int marks = 0;
    CAnalAdvCapForm form(settings, [&] { ++marks; });
    // The memory size set here is the upper bound of the sample count and appears in the
    // entire-memory caption.
    form.SetMemorySize(4096);
    form.Load();
    EXPECT_EQ(form.m_dwSampleCount, 1000u);
    EXPECT_EQ(form.m_nAutoRunCount, 20);
    EXPECT_FALSE(form.AutoRunCountEnabled());
    EXPECT_EQ(form.EntireMemoryText(), "E&ntire Memory (4096 Samples)");
    EXPECT_EQ(form.SampleCountDigits(), 4);

    struct SCase
    {
        DWORD value;
        bool taken;
    };
    // Both edges of 10 to 4096 are tried from either side. A refused value must leave the stored
    // count alone: 9 keeps 1000, and 4097 keeps the 4096 taken just before it.
    for (const SCase& c : {SCase{9, false}, SCase{10, true}, SCase{4096, true}, SCase{4097, false}}) {
        const int before = marks;
        const DWORD kept = settings.m_dwSampleCount;
        // The result holds the refusal text and is empty when the value is taken, the opposite
        // sense of LeaveAutoRunCount, which returns true for a value taken.
        const auto refused = form.LeaveSampleCount(c.value);
        EXPECT_EQ(!refused, c.taken) << c.value;
        EXPECT_EQ(settings.m_dwSampleCount, c.taken ? c.value : kept) << c.value;
        EXPECT_EQ(marks, before + (c.taken ? 1 : 0)) << "a sample count taken marks the project: " << c.value;
        if (refused) {
            EXPECT_EQ(*refused, "Please enter an integer between 10 and 4096");
        }
    }
    struct SCountCase
    {
        long value;
        bool taken;
    };
    for (const SCountCase& c :
         {SCountCase{0, false}, SCountCase{1, true}, SCountCase{999999, true}, SCountCase{1000000, false},
          SCountCase{-5, false}}) {
        const int before = marks;
        EXPECT_EQ(form.LeaveAutoRunCount(c.value), c.taken) << c.value;
        EXPECT_EQ(marks, before + (c.taken ? 1 : 0)) << c.value;
    }
    // 1000000 and -5 were refused after 999999, so that last accepted count remains.
    EXPECT_EQ(settings.m_nAutoRunCount, 999999u);

    form.SetAutoRun(true);
    EXPECT_EQ(settings.m_bAutoRun, 1u);
    EXPECT_TRUE(form.AutoRunCountEnabled());
    // An excessive pre-trigger is clamped, not refused: 150 is stored as 99, and the caption shows
    // the clamped figure.
    form.SetPreTrigger(150);
    EXPECT_EQ(settings.m_dwPreTrigger, 99u);
    EXPECT_EQ(form.m_strPreTriggerCaption, "Pre-Tri&gger ( 99 % )");
    form.ChooseProtocolOutputFile("/Data/Run.SMP");
    EXPECT_EQ(settings.m_strSampleOutput, "/Data/Run.SMP");
    form.SetEntireMemory(true);
    EXPECT_FALSE(form.SampleCountEnabled());
}

} // namespace
