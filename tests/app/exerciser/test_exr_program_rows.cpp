// The running row totals of a program: they answer as the walk over the
// program does for every row (transfers open and closed, a transfer without
// rows), and are counted again when the program's length changed.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/exerciser/ExrProgramEditing.h"
#include "app/exerciser/ExrProgramRows.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransfer.h"
#include "app/projects/ExrProgram.h"

#include <gtest/gtest.h>

namespace {

using B = CExrProgramBuilder;

class ProgramRows : public testing::Test
{
protected:
    ProgramRows()
    {
        settings.SetViewerKind(CDisplaySettings::ProgramEditor);
        builder.SetTransferList(&list);
        builder.SetProgram(&program);
        for (int type : {CUSBTransfer::TypeControl, CUSBTransfer::TypeBulkIn, CUSBTransfer::TypeControl,
                         CUSBTransfer::TypeBulkOut, CUSBTransfer::TypeIntIn})
            builder.AppendItem(B::LevelTransfer, type);
        builder.AppendItem(B::LevelPacket, CUSBPacket::PidSof);
    }
    // Every row (and one past the end) goes to the transfer the walk names.
    void ExpectSameAsTheWalk(const exreditor::CProgramRows& rows)
    {
        const int total = exreditor::TotalRowCount(list, &settings);
        ASSERT_EQ(rows.Total(), total);
        for (int row = -1; row <= total; ++row) {
            int walkOffset = -1, offset = -1;
            const int walk = exreditor::RowToTransfer(list, &settings, row, walkOffset);
            EXPECT_EQ(rows.TransferOfRow(row, offset), walk) << "row " << row;
            EXPECT_EQ(offset, walkOffset) << "row " << row;
        }
        int before = 0;
        for (int t = 0; t < list.GetCount(); ++t) {
            EXPECT_EQ(rows.RowsBefore(t), before) << "transfer " << t;
            before += list.GetAt(t)->GetRowCount(&settings, nullptr);
        }
        EXPECT_EQ(rows.RowsBefore(list.GetCount()), total);
    }

    CTransferList list;
    CExrProgram program{1};
    CExrProgramBuilder builder;
    CDisplaySettings settings;
};

TEST_F(ProgramRows, AnswerAsTheWalkOverOpenClosedAndEmptyTransfers)
{
    // A transfer that holds nothing yet, between two others.
    list.InsertNew(2);
    list.GetAt(1)->SetExpanded(TRUE, TRUE);
    list.GetAt(4)->SetExpanded(TRUE, TRUE);
    ASSERT_GT(list.GetAt(1)->GetRowCount(&settings, nullptr), 1);
    ASSERT_GT(list.GetAt(4)->GetRowCount(&settings, nullptr), 1);
    exreditor::CProgramRows rows;
    rows.Count(list, &settings);
    ExpectSameAsTheWalk(rows);
}

TEST_F(ProgramRows, AreCountedAgainWhenInvalidatedOrWhenTheProgramsLengthChanged)
{
    exreditor::CProgramRows rows;
    EXPECT_FALSE(rows.IsValid(list));
    int offset = -1;
    EXPECT_EQ(rows.TransferOfRow(0, offset), -1) << "nothing counted yet";
    rows.EnsureCounted(list, &settings);
    ASSERT_TRUE(rows.IsValid(list));
    const int closed = rows.Total();

    // Opening a transfer changes no length: the owner says so.
    list.GetAt(1)->SetExpanded(TRUE, TRUE);
    rows.EnsureCounted(list, &settings);
    EXPECT_EQ(rows.Total(), closed) << "kept while the owner only scrolls";
    rows.Invalidate();
    rows.EnsureCounted(list, &settings);
    EXPECT_GT(rows.Total(), closed);
    ExpectSameAsTheWalk(rows);

    // A transfer added or removed is seen without being told.
    builder.AppendItem(B::LevelTransfer, CUSBTransfer::TypeBulkIn);
    rows.EnsureCounted(list, &settings);
    ExpectSameAsTheWalk(rows);
    list.RemoveAt(0);
    list.RemoveAt(0);
    rows.EnsureCounted(list, &settings);
    ExpectSameAsTheWalk(rows);
    list.RemoveAll();
    rows.EnsureCounted(list, &settings);
    EXPECT_EQ(rows.Total(), 0);
    EXPECT_EQ(rows.TransferOfRow(0, offset), -1);
}

} // namespace
