#include "app/reports/NrziExportOptions.h"

#include <gtest/gtest.h>

TEST(NrziExportOptions, CopyToTheDialogNegatesTheIdleTimeFlagOnly)
{
    CNrziExportOptions pane;
    CNrziExportOptions dialog;
    dialog.m_nNrzi = 0;
    dialog.m_nIdleTime = 1;
    dialog.m_nEndNumber = 9;
    dialog.Assign(pane);
    // A new pane opens the dialog with nrzi and caption on and "Ignore Idle Time" checked.
    CNrziExportOptions expected;
    expected.m_nIdleTime = 1;
    EXPECT_TRUE(dialog == expected);
    EXPECT_EQ(1, dialog.m_nNrzi);
    EXPECT_EQ(0, dialog.m_nEndNumber);
}

TEST(NrziExportOptions, CopyThereAndBackGivesTheOriginal)
{
    CNrziExportOptions original;
    original.m_nNrzi = 0;
    original.m_nIgnoreBitStuffing = 1;
    original.m_nIdleTime = 1;
    original.m_nCaption = 0;
    original.m_nTextBase = 2;
    original.m_nRadix = 1;
    original.m_nRange = 3;
    original.m_nSecondStartKind = 4;
    original.m_nFirstStartCursor = 2;
    original.m_nSecondEndKind = 5;
    original.m_nFirstEndCursor = 1;
    original.m_nStartNumber = 17;
    original.m_nEndNumber = 123456;
    for (int idle : {0, 1, 7}) {
        original.m_nIdleTime = idle;
        CNrziExportOptions dialog;
        CNrziExportOptions back;
        dialog.Assign(original);
        EXPECT_EQ(idle == 0 ? 1 : 0, dialog.m_nIdleTime);
        EXPECT_EQ(123456, dialog.m_nEndNumber);
        back.Assign(dialog);
        // A nonzero flag other than 1 comes back as 1: the flag is a check box.
        EXPECT_EQ(idle == 0 ? 0 : 1, back.m_nIdleTime) << idle;
        back.m_nIdleTime = original.m_nIdleTime;
        EXPECT_TRUE(back == original) << idle;
    }
}
