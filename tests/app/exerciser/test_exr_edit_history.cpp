// The program editor's edit history over a program of transfers: steps
// recorded by modify, add and delete, undone and redone in place, the bound
// of 200 steps, and the two flags that enable the Undo and Redo buttons.
#include "app/capture/TransferList.h"
#include "app/exerciser/ExrEditHistory.h"
#include "app/model/USBTransfer.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A program of transfers told apart by their byte counts.
class ExrEditHistoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        for (int bytes : {10, 20, 30, 40})
            m_program.AddNew()->SetBytesTransferred(bytes);
        m_history.Attach(&m_program, [this] { ++m_refreshes; });
    }

    std::vector<int> Bytes() const
    {
        std::vector<int> bytes;
        for (int i = 0; i < m_program.GetCount(); ++i)
            bytes.push_back(m_program.GetAt(i)->GetBytesTransferred());
        return bytes;
    }
    static CTracePosition At(int transfer)
    {
        CTracePosition position;
        position.Set(0, transfer, 15);
        return position;
    }
    // Changes transfer i to a new byte count and records it as the editor does.
    void Modify(int i, int bytes)
    {
        auto* before = new CUSBTransfer;
        before->Assign(*m_program.GetAt(i));
        m_program.GetAt(i)->SetBytesTransferred(bytes);
        m_history.Execute(CExrEditHistory::ActionModify, i, 1, before, At(i));
    }
    DWORD Undo() { return m_history.Execute(CExrEditHistory::ActionUndo, 0, 0, nullptr, CTracePosition()); }
    DWORD Redo() { return m_history.Execute(CExrEditHistory::ActionRedo, 0, 0, nullptr, CTracePosition()); }

    CTransferList m_program;
    CExrEditHistory m_history;
    int m_refreshes = 0;
};

TEST_F(ExrEditHistoryTest, ModifyIsUndoneAndRedoneWithTheFlagsFollowing)
{
    EXPECT_FALSE(m_history.CanUndo());
    EXPECT_FALSE(m_history.CanRedo());
    Modify(1, 21);
    EXPECT_TRUE(m_history.CanUndo());
    EXPECT_FALSE(m_history.CanRedo());

    EXPECT_EQ(Undo(), 1u);
    EXPECT_EQ(Bytes(), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_FALSE(m_history.CanUndo());
    EXPECT_TRUE(m_history.CanRedo());
    EXPECT_TRUE(m_history.GetCursor().IsSameItem(At(1)));

    EXPECT_EQ(Redo(), 1u);
    EXPECT_EQ(Bytes(), (std::vector<int>{10, 21, 30, 40}));
    EXPECT_TRUE(m_history.CanUndo());
    EXPECT_FALSE(m_history.CanRedo());
    EXPECT_EQ(m_refreshes, 2);

    // Nothing left to redo: 0, and nothing changes.
    EXPECT_EQ(Redo(), 0u);
    EXPECT_EQ(Bytes(), (std::vector<int>{10, 21, 30, 40}));
    EXPECT_EQ(m_refreshes, 2);
}

TEST_F(ExrEditHistoryTest, OnlyTheLast200EditsCanBeUndone)
{
    for (int i = 1; i <= 201; ++i)
        Modify(0, 1000 + i);
    EXPECT_EQ(m_history.GetUndoCount(), CExrEditHistory::kMaxUndoSteps);
    for (int i = 0; i < 200; ++i)
        ASSERT_EQ(Undo(), 1u);
    EXPECT_EQ(Undo(), 0u);
    EXPECT_FALSE(m_history.CanUndo());
    // The first edit stays: its step was dropped.
    EXPECT_EQ(m_program.GetAt(0)->GetBytesTransferred(), 1001);
}

TEST_F(ExrEditHistoryTest, NewEditAfterUndoTurnsRedoOffButRedoStillRepeatsTheUndoneStep)
{
    Modify(0, 11);
    Undo();
    Modify(2, 31);
    EXPECT_FALSE(m_history.CanRedo());
    EXPECT_EQ(Redo(), 1u);
    EXPECT_EQ(Bytes(), (std::vector<int>{11, 20, 31, 40}));
}

TEST_F(ExrEditHistoryTest, DeletionOfSeveralTransfersIsUndoneAndRedoneAsOneAction)
{
    // Transfers 1, 2 and 3 deleted in one action: each recorded at the
    // index it had when it went, with the count of the action.
    for (int i = 0; i < 3; ++i) {
        m_history.Execute(CExrEditHistory::ActionDelete, 1, 3, nullptr, At(1));
        m_program.RemoveAt(1);
    }
    ASSERT_EQ(Bytes(), (std::vector<int>{10}));

    EXPECT_EQ(Undo(), 1u);
    EXPECT_EQ(Bytes(), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(m_history.GetCursor().GetTransferIndex(), 0);
    EXPECT_EQ(Redo(), 1u);
    EXPECT_EQ(Bytes(), (std::vector<int>{10}));
}

TEST_F(ExrEditHistoryTest, TransfersAddedAtTheEndAreTheOnesUndone)
{
    m_program.AddNew()->SetBytesTransferred(50);
    m_program.AddNew()->SetBytesTransferred(60);
    m_history.Execute(CExrEditHistory::ActionAdd, -1, 2, nullptr, CTracePosition());
    EXPECT_EQ(m_history.GetNewestStep()->index, 4);

    EXPECT_EQ(Undo(), 1u);
    EXPECT_EQ(Bytes(), (std::vector<int>{10, 20, 30, 40}));
    EXPECT_EQ(Redo(), 1u);
    EXPECT_EQ(Bytes(), (std::vector<int>{10, 20, 30, 40, 50, 60}));
}

// An import or a change of speed empties both stacks: Edit > Undo and Redo
// are then off.
TEST_F(ExrEditHistoryTest, ClearedStacksOfferNeitherUndoNorRedo)
{
    m_program.AddNew()->SetBytesTransferred(50);
    m_history.Execute(CExrEditHistory::ActionAdd, -1, 1, nullptr, CTracePosition());
    m_program.AddNew()->SetBytesTransferred(60);
    m_history.Execute(CExrEditHistory::ActionAdd, -1, 1, nullptr, CTracePosition());
    EXPECT_EQ(Undo(), 1u);
    ASSERT_TRUE(m_history.CanUndo());
    ASSERT_TRUE(m_history.CanRedo());
    m_history.Clear(CExrEditHistory::UndoStack);
    m_history.Clear(CExrEditHistory::RedoStack);
    EXPECT_FALSE(m_history.CanUndo());
    EXPECT_FALSE(m_history.CanRedo());
    EXPECT_EQ(Undo(), 0u);
    EXPECT_EQ(Redo(), 0u);
}

} // namespace
