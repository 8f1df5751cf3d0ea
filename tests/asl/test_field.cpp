// Decoded fields: sub-fields that tile a field or do not, data handed down
// and joined up, identifier searches, copies; options and valid ranges of a
// field identifier.
#include "asl/Field.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

CAdvAnlzData Bits(ULONGLONG value, unsigned char width)
{
    return CAdvAnlzData(value, width);
}

// A field of 16 bits holding 0xBEEF.
CField Beef()
{
    CField field(0, 16, "Word", "", "", msbleft, "WORD");
    field.SetSubFieldData(Bits(0xBEEF, 16));
    return field;
}

TEST(Field, SubFieldsThatLieEndToEndFromBitZeroHoldTheData)
{
    CField field = Beef();
    CField* low = field.AddSubField(0, 8, "Low", "", "", msbleft, "LOW");
    EXPECT_EQ(field.SubFieldsCorrectnessRanges(), 0);
    CField* high = field.AddSubField(8, 8, "High", "", "", msbleft, "HIGH");
    EXPECT_EQ(field.SubFieldsCorrectnessRanges(), 1);
    EXPECT_EQ(low->GetSubFieldData(), Bits(0xEF, 8));
    EXPECT_EQ(high->GetSubFieldData(), Bits(0xBE, 8));
    EXPECT_EQ(field.GetSubFieldData(), Bits(0xBEEF, 16));

    // The field's data is its sub-fields' now: changing one changes it.
    high->SetSubFieldData(Bits(0x12, 8));
    EXPECT_EQ(field.GetSubFieldData(), Bits(0x12EF, 16));
    // New data for the field goes down to the sub-fields.
    field.SetSubFieldData(Bits(0xCAFE, 16));
    EXPECT_EQ(low->GetSubFieldData(), Bits(0xFE, 8));
    EXPECT_EQ(high->GetSubFieldData(), Bits(0xCA, 8));
    EXPECT_EQ(field.GetSubFieldData(), Bits(0xCAFE, 16));
}

TEST(Field, SubFieldsThatDoNotTileLeaveTheFieldItsOwnData)
{
    struct Layout
    {
        const char* name;
        std::vector<std::pair<DWORD, DWORD>> subFields;
    };
    const Layout layouts[] = {
        {"gap", {{0, 8}, {9, 7}}},
        {"first not at bit 0", {{4, 8}, {8, 8}}},
        {"out of order", {{8, 8}, {0, 8}}},
        {"short of the length", {{0, 8}}},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        CField field = Beef();
        for (const auto& [start, length] : layout.subFields)
            field.AddSubField(start, length, "", "", "", msbleft, "SUB");
        EXPECT_EQ(field.SubFieldsCorrectnessRanges(), 0);
        EXPECT_EQ(field.GetSubFieldData(), Bits(0xBEEF, 16));
        // Each sub-field has its bits of the field's data...
        for (int i = 0; i < field.GetNumberOfSubFileds(); ++i) {
            const CField& sub = *field.GetArrayOfSubfields()[static_cast<size_t>(i)];
            EXPECT_EQ(sub.GetSubFieldData(), Bits(0xBEEF, 16).GetBits(sub.GetStartBit(), sub.GetLength()));
        }
        // ... and new data reaches both the field and its sub-fields.
        field.SetSubFieldData(Bits(0x1234, 16));
        EXPECT_EQ(field.GetSubFieldData(), Bits(0x1234, 16));
        const CField& first = *field.GetArrayOfSubfields()[0];
        EXPECT_EQ(first.GetSubFieldData(), Bits(0x1234, 16).GetBits(first.GetStartBit(), first.GetLength()));
    }
}

TEST(Field, DataTakesTheFieldsLength)
{
    CField field(0, 12, "", "", "", msbleft, "F");
    field.SetSubFieldData(Bits(0xFF, 8));
    EXPECT_EQ(field.GetSubFieldData(), Bits(0x0FF, 12));
    field.SetSubFieldData(Bits(0xFFFF, 16));
    EXPECT_EQ(field.GetSubFieldData(), Bits(0xFFF, 12));
    // A sub-field past the end of the data gets zeros of its length.
    CField* sub = field.AddSubField(20, 4, "", "", "", msbleft, "S");
    EXPECT_EQ(sub->GetSubFieldData(), Bits(0, 4));
}

TEST(Field, SearchesAndCountsOfIdentifiers)
{
    CField root(0, 32, "", "", "", msbleft, "ROOT");
    CField* a = root.AddSubField(0, 16, "", "", "", msbleft, "Len");
    a->AddSubField(0, 8, "", "", "", msbleft, "Len.1");
    a->AddSubField(8, 8, "", "", "", msbleft, "Inner");
    root.AddSubField(16, 16, "", "", "", msbleft, "Length");

    EXPECT_EQ(root.FindFieldId("Len"), 2);
    EXPECT_EQ(root.FindFieldId("len"), 0);
    EXPECT_EQ(root.FindFieldId("Length"), 1);

    CByteArray path;
    path.Add(7);
    ASSERT_EQ(root.GetSubFieldIndex("INNER", path), 1);
    ASSERT_EQ(path.GetSize(), 3);
    EXPECT_EQ(path[1], 0);
    EXPECT_EQ(path[2], 1);
    EXPECT_EQ(root.GetSubField(path, 1)->GetId(), "Inner");

    path.RemoveAll();
    path.Add(7);
    EXPECT_EQ(root.GetSubFieldIndex("missing", path), 0);
    ASSERT_EQ(path.GetSize(), 1);
    EXPECT_EQ(path[0], 7);

    // A path element past its level names nothing.
    CByteArray outside;
    outside.Add(0);
    outside.Add(2);
    EXPECT_EQ(root.GetSubField(outside), nullptr);
    EXPECT_EQ(root.GetSubField(CByteArray()), nullptr);
}

TEST(Field, CopiesAreDeepAndCleanEmptiesTheLeaves)
{
    CField original = Beef();
    original.SetHeader("Head");
    original.SetViewAsSeparatedTable(1);
    original.AddSubField(0, 8, "Low", "", "", lsbleft, "LOW");
    original.AddSubField(8, 8, "High", "", "", msbleft, "HIGH");

    CField copy(original);
    original.GetArrayOfSubfields()[1]->SetSubFieldData(Bits(0, 8));
    EXPECT_EQ(copy.GetSubFieldData(), Bits(0xBEEF, 16));
    EXPECT_EQ(copy.GetHeader(), "Head");
    EXPECT_EQ(copy.GetViewAsSeparatedTable(), 1);
    EXPECT_EQ(copy.GetArrayOfSubfields()[0]->GetBitOrder(), lsbleft);

    // Assigning replaces the sub-fields, even from a field of its own tree.
    CField target = Beef();
    target.AddSubField(0, 4, "", "", "", msbleft, "OLD");
    target = copy;
    EXPECT_EQ(target.GetNumberOfSubFileds(), 2);
    target = *target.GetArrayOfSubfields()[1];
    EXPECT_EQ(target.GetId(), "HIGH");
    EXPECT_EQ(target.GetSubFieldData(), Bits(0xBE, 8));
    EXPECT_EQ(target.HasSubField(), 0);

    copy.Clean();
    EXPECT_EQ(copy.GetArrayOfSubfields()[0]->GetSubFieldData().GetLength(), 0u);
    EXPECT_EQ(copy.GetNumberOfSubFileds(), 2);
}

TEST(FieldLookUp, OptionsFindTheFirstRangeHoldingTheValue)
{
    CFieldLookUp lookUp("MODE");
    lookUp.AddFieldOption("Off", Bits(0, 8), Bits(0, 8));
    lookUp.AddFieldOption("On", Bits(1, 8), Bits(255, 8));
    lookUp.AddFieldOption("Shadowed", Bits(7, 8), Bits(7, 8));
    EXPECT_EQ(lookUp.GetFieldOption(Bits(0, 8)), "Off");
    EXPECT_EQ(lookUp.GetFieldOption(Bits(7, 8)), "On");
    EXPECT_EQ(lookUp.GetFieldOption(Bits(7, 3)), "On");  // widths take no part
    EXPECT_EQ(lookUp.GetFieldOption(Bits(256, 16)), "");
    lookUp.RemoveAllFieldOption();
    EXPECT_EQ(lookUp.GetFieldOption(Bits(0, 8)), "");
}

TEST(FieldLookUp, MultipleOptionFindsOptionsSharingAValue)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<ULONGLONG, ULONGLONG>> options;
        int shared;
    };
    const Case cases[] = {
        {"inside", {{0, 10}, {3, 4}}, 1},
        {"apart", {{0, 2}, {3, 4}}, 0},
        {"touching", {{3, 4}, {4, 9}}, 1},
        {"same single value", {{5, 5}, {1, 2}, {5, 5}}, 1},
        {"one option", {{0, 255}}, 0},
        {"wide values", {{0x100, 0x1FF}, {0xFF, 0xFF}}, 0},
    };
    for (const Case& c : cases) {
        CFieldLookUp lookUp("F");
        for (const auto& [low, high] : c.options)
            lookUp.AddFieldOption("o", Bits(low, 16), Bits(high, 16));
        EXPECT_EQ(lookUp.MultipleOption(), c.shared) << c.name;
    }
}

TEST(FieldLookUp, TheValidRangeIsSetOnceAndOverwritten)
{
    CFieldLookUp lookUp("F");
    CAdvAnlzData low = Bits(9, 8), high = Bits(9, 8);
    EXPECT_EQ(lookUp.HasFieldValidRanges(), nullptr);
    lookUp.GetFieldValidRanges(low, high);
    EXPECT_EQ(low, Bits(9, 8));
    lookUp.SetFieldValidRanges(Bits(1, 8), Bits(5, 8));
    lookUp.SetFieldValidRanges(Bits(2, 8), Bits(6, 8));
    ASSERT_NE(lookUp.HasFieldValidRanges(), nullptr);
    lookUp.GetFieldValidRanges(low, high);
    EXPECT_EQ(low, Bits(2, 8));
    EXPECT_EQ(high, Bits(6, 8));
    // Options go, the range stays.
    lookUp.AddFieldOption("o", Bits(1, 8), Bits(1, 8));
    lookUp.RemoveAllFieldOption();
    EXPECT_NE(lookUp.HasFieldValidRanges(), nullptr);
}

} // namespace
