// The easy capture window's field rules without a window: what each control
// does to the project's settings, what it refuses, and which changes mark
// the project modified.
#include "app/projects/capture/AnalCapForm.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

class EasyCaptureForm : public testing::Test
{
protected:
    EasyCaptureForm() : form(settings, [this] { ++modified; })
    {
        form.SetMemorySize(0x40000);
        form.Load();
    }

    CAnalCapSettings settings;
    int modified = 0;
    CAnalCapForm form;
};

// The sample count takes 10 up to the memory size, silently; anything else
// is refused with the message naming the size, and the old count stays.
TEST_F(EasyCaptureForm, TheSampleCountTakesTenToTheMemorySize)
{
    struct SCase
    {
        DWORD value;
        bool taken;
    };
    settings.m_dwSampleCount = 500;
    for (const SCase c : {SCase{10, true}, SCase{0x40000, true}, SCase{4096, true}, SCase{9, false},
                          SCase{0, false}, SCase{0x40001, false}, SCase{0xFFFFFFFFu, false}}) {
        const DWORD before = settings.m_dwSampleCount;
        const std::optional<CString> refused = form.LeaveSampleCount(c.value);
        EXPECT_EQ(!refused, c.taken) << c.value;
        EXPECT_EQ(settings.m_dwSampleCount, c.taken ? c.value : before) << c.value;
        if (refused) {
            EXPECT_EQ(refused->str(), "Please enter an integer between 10 and 262144") << c.value;
        }
    }
    EXPECT_EQ(modified, 0) << "the sample count never marks the project modified";

    // The bound follows the board's memory.
    form.SetMemorySize(0x20000);
    EXPECT_TRUE(form.LeaveSampleCount(0x20001).has_value());
    EXPECT_EQ(form.LeaveSampleCount(0x20001)->str(), "Please enter an integer between 10 and 131072");
}

// Auto-run counts 1 to 999,999 are stored and mark the project; 0 and
// 1,000,000 (which the field itself passes) are not stored.
TEST_F(EasyCaptureForm, TheAutoRunCountTakesOneToNineHundredNinetyNineThousand)
{
    struct SCase
    {
        int value;
        bool taken;
    };
    for (const SCase c : {SCase{1, true}, SCase{999999, true}, SCase{0, false}, SCase{1000000, false},
                          SCase{-5, false}}) {
        settings.m_nAutoRunCount = 20;
        const int before = modified;
        EXPECT_EQ(form.LeaveAutoRunCount(c.value), c.taken) << c.value;
        EXPECT_EQ(settings.m_nAutoRunCount, c.taken ? static_cast<DWORD>(c.value) : 20u) << c.value;
        EXPECT_EQ(modified - before, c.taken ? 1 : 0) << c.value;
    }
}

// The pre-trigger bar's positions 1 to 99 become the caption and the
// settings' share; the bar never gives 0 or 100.
TEST_F(EasyCaptureForm, ThePreTriggerShareStaysWithinOneToNinetyNine)
{
    struct SCase
    {
        int position;
        DWORD stored;
        const char* caption;
    };
    for (const SCase c : {SCase{1, 1, "Pre-Tri&gger ( 1 % )"}, SCase{99, 99, "Pre-Tri&gger ( 99 % )"},
                          SCase{37, 37, "Pre-Tri&gger ( 37 % )"}, SCase{0, 1, "Pre-Tri&gger ( 1 % )"},
                          SCase{100, 99, "Pre-Tri&gger ( 99 % )"}}) {
        const int before = modified;
        form.SetPreTrigger(c.position);
        EXPECT_EQ(settings.m_dwPreTrigger, c.stored) << c.position;
        EXPECT_EQ(form.m_strPreTriggerCaption.str(), c.caption) << c.position;
        EXPECT_EQ(modified - before, 1);
    }
}

// The analyzer radio buttons: the settings' two flags, the radio value and
// the output controls enabled with their analyzer; both analyzers clear the
// non-standard clock. Each marks the project modified.
TEST_F(EasyCaptureForm, TheAnalyzerChoiceSetsItsFlagsAndOutputControls)
{
    struct SCase
    {
        int choice;
        DWORD protocol;
        DWORD timing;
        bool clockCleared;
    };
    for (const SCase c : {SCase{CAnalCapForm::analyzerTiming, 0, 1, false},
                          SCase{CAnalCapForm::analyzerBoth, 1, 1, true},
                          SCase{CAnalCapForm::analyzerProtocol, 1, 0, false}}) {
        settings.m_bExternalClock = 1;
        const int before = modified;
        form.ChooseAnalyzers(c.choice);
        EXPECT_EQ(settings.m_bProtocolAnalyzer, c.protocol) << c.choice;
        EXPECT_EQ(settings.m_bTimingAnalyzer, c.timing) << c.choice;
        EXPECT_EQ(form.m_nAnalyzer, c.choice);
        EXPECT_EQ(form.ProtocolOutputEnabled(), c.protocol != 0);
        EXPECT_EQ(form.TimingOutputEnabled(), c.timing != 0);
        EXPECT_EQ(settings.m_bExternalClock, c.clockCleared ? 0u : 1u) << c.choice;
        EXPECT_GE(modified - before, 1) << c.choice;
    }
}

// Loading: a project with neither analyzer gets the protocol analyzer; the
// timing file shown is the protocol one with ".tas", taken into the
// settings only when the field reports it.
TEST_F(EasyCaptureForm, LoadingShowsTheSettingsAndDerivesTheTimingFile)
{
    settings.m_bProtocolAnalyzer = 0;
    settings.m_bTimingAnalyzer = 0;
    settings.m_strSampleOutput = "/home/u/.local/caps/run.one.smp";
    settings.m_strTimingOutput = "/old/old.tas";
    settings.m_bWholeMemory = 1;
    settings.m_bAutoRun = 1;
    settings.m_nAutoRunCount = 42;
    settings.m_bRunExerciser = 1;
    settings.m_dwPreTrigger = 12;
    form.Load();
    EXPECT_EQ(settings.m_bProtocolAnalyzer, 1u);
    EXPECT_EQ(form.m_nAnalyzer, CAnalCapForm::analyzerProtocol);
    EXPECT_EQ(form.m_strProtocolOutput.str(), "/home/u/.local/caps/run.one.smp");
    EXPECT_EQ(form.m_strTimingOutput.str(), "/home/u/.local/caps/run.one.tas");
    EXPECT_EQ(settings.m_strTimingOutput.str(), "/old/old.tas");
    EXPECT_TRUE(form.IsEntireMemory());
    EXPECT_FALSE(form.SampleCountEnabled());
    EXPECT_TRUE(form.AutoRunCountEnabled());
    EXPECT_EQ(form.m_nAutoRunCount, 42);
    EXPECT_TRUE(form.m_bRunExerciser);
    EXPECT_EQ(form.m_strPreTriggerCaption.str(), "Pre-Tri&gger ( 12 % )");

    form.SetTimingOutput("/home/u/t.tas");
    EXPECT_EQ(settings.m_strTimingOutput.str(), "/home/u/t.tas");
    // A file chosen in the dialog is taken as chosen; no output file, no
    // timing file.
    form.ChooseProtocolOutputFile("/Home/U/Run.SMP");
    EXPECT_EQ(settings.m_strSampleOutput.str(), "/Home/U/Run.SMP");
    form.SetProtocolOutput("");
    form.Load();
    EXPECT_EQ(form.m_strTimingOutput.str(), "");
}

// Every other control marks the project modified.
TEST_F(EasyCaptureForm, EveryOtherChangeMarksTheProjectModified)
{
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"partial memory", [&] { form.SetEntireMemory(false); }},
        {"entire memory", [&] { form.SetEntireMemory(true); }},
        {"run exerciser", [&] { form.SetRunExerciser(true); }},
        {"auto run", [&] { form.SetAutoRun(true); }},
        {"protocol file", [&] { form.SetProtocolOutput("/a.smp"); }},
        {"timing file", [&] { form.SetTimingOutput("/a.tas"); }},
        {"timing file chosen", [&] { form.ChooseTimingOutputFile("/b.tas"); }},
    };
    for (const auto& [what, change] : changes) {
        const int before = modified;
        change();
        EXPECT_EQ(modified - before, 1) << what;
    }
    EXPECT_EQ(settings.m_bWholeMemory, 1u);
    EXPECT_EQ(settings.m_bRunExerciser, 1u);
    EXPECT_EQ(settings.m_bAutoRun, 1u);
}

// A changed memory size: the Entire Memory text, the field's digit limit
// and the sample count read again from the settings.
TEST_F(EasyCaptureForm, AMemorySizeChangeReloadsTheTextsAndTheLimit)
{
    struct SCase
    {
        DWORD size;
        const char* text;
        int digits;
    };
    for (const SCase c : {SCase{0x40000, "E&ntire Memory (262144 Samples)", 6},
                          SCase{0x2000000, "E&ntire Memory (33554432 Samples)", 8},
                          SCase{0x20000, "E&ntire Memory (131072 Samples)", 6},
                          SCase{0x4000000, "E&ntire Memory (67108864 Samples)", 8}}) {
        settings.m_dwSampleCount = c.size / 2;
        form.MemorySizeChanged(c.size);
        EXPECT_EQ(form.EntireMemoryText().str(), c.text);
        EXPECT_EQ(form.SampleCountDigits(), c.digits);
        EXPECT_EQ(form.m_dwSampleCount, c.size / 2);
    }
    EXPECT_EQ(modified, 0);
}

} // namespace
