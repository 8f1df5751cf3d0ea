// The ASL error list and the engine's shared list.
#include "asl/ErrorHandler.h"
#include "asl/UDDInterpreterEngine.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(ErrorHandler, AssignmentIsADeepCopyInOrder)
{
    CErrorHandler five;
    for (int i = 0; i < 5; ++i)
        five.AddError(15700 + i, i + 1);
    CErrorHandler three;
    three.AddError(15715, 12);
    three.AddError(15454, 3);
    three.AddError(15779, 40);

    five = three;
    ASSERT_EQ(five.GetNumberOfErrors(), 3);
    EXPECT_EQ(five.GetErrorCode(0), 15715u);
    EXPECT_EQ(five.GetErrorLineNumber(0), 12);
    EXPECT_EQ(five.GetErrorCode(2), 15779u);
    EXPECT_EQ(five.GetErrorLineNumber(2), 40);

    // The copies are independent of the list they came from.
    three.RemoveAllErrors();
    EXPECT_EQ(five.GetNumberOfErrors(), 3);
    const CErrorHandler copy(five);
    five.AddError(15452, 0);
    EXPECT_EQ(copy.GetNumberOfErrors(), 3);

    const CErrorHandler& same = five;  // a self-assignment, through a reference
    five = same;
    EXPECT_EQ(five.GetNumberOfErrors(), 4);
    five = CErrorHandler();
    EXPECT_EQ(five.GetNumberOfErrors(), 0);
}

TEST(InterpreterEngine, EnginesShareOneErrorList)
{
    auto first = std::make_unique<CUDDInterpreterEngine>();
    CUDDInterpreterEngine second;
    EXPECT_EQ(first->GetProduct(), ZEMProductUSB);
    EXPECT_EQ(first->GetErrorHandler(), second.GetErrorHandler());

    first->GetErrorHandler()->AddError(15755, 4);
    second.GetErrorHandler()->AddError(15452, 0);
    EXPECT_EQ(first->GetNumberOfErrors(), 2);
    EXPECT_EQ(second.GetErrorHandler()->GetErrorCode(0), 15755u);

    // Resetting either engine empties the list for both; so does deleting
    // one.
    second.Reset();
    EXPECT_EQ(first->GetNumberOfErrors(), 0);
    first->GetErrorHandler()->AddError(15755, 4);
    first.reset();
    EXPECT_EQ(second.GetNumberOfErrors(), 0);
}

} // namespace
