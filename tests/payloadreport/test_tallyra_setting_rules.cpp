// The rules of the "Data Report Setting" dialog: radio indexes both ways,
// the row width shown per format, the accepted widths, the view-format
// captions, one report parameter kept checked, and what OK stores.
#include "payloadreport/TallyraSettingRules.h"

#include <gtest/gtest.h>


TEST(TallyraSettingRules, RadioIndexesGoBothWays)
{
    struct Case
    {
        int format, formatRadio;
    };
    // Formats 0 and 1 swap places on the buttons and 2 keeps its own, so an index used without
    // conversion would be right for ASCII alone.
    for (const Case c : {Case{0, 1}, Case{1, 0}, Case{2, 2}}) {
        EXPECT_EQ(tallyrasetting::FormatToRadio(c.format), c.formatRadio);
        EXPECT_EQ(tallyrasetting::RadioToFormat(c.formatRadio), c.format);
    }
    EXPECT_EQ(tallyrasetting::RadixToRadio(0), 1);
    // The radix is stored as 0 or 3 and not as a button index: 3 is the first button, 0 the
    // second.
    EXPECT_EQ(tallyrasetting::RadixToRadio(3), 0);
    EXPECT_EQ(tallyrasetting::RadioToRadix(0), 3);
    EXPECT_EQ(tallyrasetting::RadioToRadix(1), 0);
    EXPECT_EQ(tallyrasetting::LayoutToRadio(TRUE), 0);
    EXPECT_EQ(tallyrasetting::LayoutToRadio(FALSE), 1);
    EXPECT_TRUE(tallyrasetting::RadioToLayout(0));
    EXPECT_FALSE(tallyrasetting::RadioToLayout(1));
    for (long long bytes : {1LL, 15LL, 2048LL})
        EXPECT_TRUE(tallyrasetting::IsRowWidthAccepted(bytes)) << bytes;
    // 4294967297 is 2^32 + 1 and would turn into an acceptable 1 if it were cut to 32 bits before
    // the check.
    for (long long bytes : {0LL, -1LL, 2049LL, 4294967297LL})
        EXPECT_FALSE(tallyrasetting::IsRowWidthAccepted(bytes)) << bytes;
    EXPECT_EQ(tallyrasetting::FirstViewCaption("Transfer"), "Transfers Only");
    // Windows captions take a single & as the mark of a shortcut key, so it is doubled to show
    // one.
    EXPECT_EQ(tallyrasetting::SecondViewCaption("Transfer", "Transaction"), "Transfers && Transactions");
}

TEST(TallyraSettingRules, TheFieldShowsTheChosenFormatsWidthAndOkStoresOnlyThatOne)
{
    CTallyraSetting setting;
    setting.m_paramFlags.Add(1);
    setting.m_paramFlags.Add(1);
    tallyrasetting::SSettingDlgValues values = tallyrasetting::OpenValues(setting);
    EXPECT_EQ(values.formatRadio, 1);
    EXPECT_EQ(values.bytesPerRow, 15);
    EXPECT_EQ(values.radixRadio, 1);
    EXPECT_EQ(values.viewRadio, 1);
    EXPECT_TRUE(values.textPanelCheckShown);

    // Typed 20 for hexadecimal, then "Binary": the stored 8 shows.
    values.bytesPerRow = 20;
    // Button 0 is format 1, whose width in the setting is 8. The typed 20 is dropped, since
    // switching reads the setting and writes nothing to it.
    tallyrasetting::ChooseFormat(values, setting, 0);
    EXPECT_EQ(values.bytesPerRow, 8);
    tallyrasetting::ChooseFormat(values, setting, 2);
    EXPECT_EQ(values.bytesPerRow, 50);
    EXPECT_FALSE(values.textPanelCheckShown);

    // OK with ASCII at 64: the text panel goes off, the other widths stay.
    values.bytesPerRow = 64;
    values.radixRadio = 0;
    values.viewRadio = 0;
    tallyrasetting::ApplyValues(values, setting);
    EXPECT_EQ(setting.m_nDataFormat, 2);
    EXPECT_EQ(setting.GetBytesPerRow(2), 64);
    // Still 15, so the 20 typed for hexadecimal was not remembered; only the width of the chosen
    // format, 64, is stored.
    EXPECT_EQ(setting.GetBytesPerRow(0), 15);
    EXPECT_EQ(setting.GetBytesPerRow(1), 8);
    EXPECT_FALSE(setting.m_bShowTextPanel);
    EXPECT_EQ(setting.m_nOffsetRadix, 3);
    EXPECT_TRUE(setting.m_bContinuousView);

    // Reopened and switched to "Hex": the check shows cleared.
    tallyrasetting::SSettingDlgValues again = tallyrasetting::OpenValues(setting);
    EXPECT_FALSE(again.textPanelCheckShown);
    tallyrasetting::ChooseFormat(again, setting, 1);
    EXPECT_TRUE(again.textPanelCheckShown);
    // The panel was switched off by storing ASCII, and choosing another format brings the check
    // back without setting it.
    EXPECT_FALSE(again.showTextPanel);
}

TEST(TallyraSettingRules, TheLastCheckedParameterStaysChecked)
{
    CTallyraSetting setting;
    for (BYTE f : {1, 0, 1})
        setting.m_paramFlags.Add(f);
    tallyrasetting::SSettingDlgValues values = tallyrasetting::OpenValues(setting);
    // The caller clears the check first and then asks; parameter 2 is still checked, so this one
    // may go.
    values.checks[0] = 0;
    EXPECT_TRUE(tallyrasetting::KeepOneChecked(values, 0));
    values.checks[2] = 0;
    // Nothing would be left checked, so the call refuses and sets index 2 again itself, as the
    // list below shows.
    EXPECT_FALSE(tallyrasetting::KeepOneChecked(values, 2)) << "the dialog says: " << tallyrasetting::kAtLeastOneText;
    EXPECT_EQ(values.checks, (std::vector<BYTE>{0, 0, 1}));
    tallyrasetting::ApplyValues(values, setting);
    EXPECT_FALSE(setting.IsParamShown(0));
    EXPECT_TRUE(setting.IsParamShown(2));
}
