// The decoded packet: identifiers made unique and found again, fields that
// may not overlap, paths that name no field, copies, texts, options and
// valid ranges.
#include "asl/ErrorTexts.h"
#include "asl/UDDPacket.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

CAdvAnlzData UddPacketBits(ULONGLONG value, unsigned char width)
{
    return CAdvAnlzData(value, width);
}

// An index path written in place.
struct Path
{
    CByteArray elements;
    Path(std::initializer_list<BYTE> list = {})
    {
        for (BYTE e : list)
            elements.Add(e);
    }
    operator const CByteArray&() const { return elements; }
};

std::vector<BYTE> Elements(const CByteArray& path)
{
    return std::vector<BYTE>(path.GetData(), path.GetData() + path.GetSize());
}

class PacketTest : public ::testing::Test
{
protected:
    PacketTest()
    {
        m_packet.SetErrorHandler(&m_errors);
        m_packet.SetFieldLookUpTablePtr(&m_table);
    }
    void Add(DWORD start, DWORD length, const char* id, ULONGLONG value = 0, int line = 1)
    {
        m_packet.AddField(start, length, CString("Name of ") + id, "", "", msbleft, id,
                          UddPacketBits(value, static_cast<unsigned char>(length > 64 ? 64 : length)), line);
    }
    int AddSub(DWORD start, DWORD length, const char* id, const char* parent, int line = 1)
    {
        return m_packet.AddSubField(start, length, CString("Name of ") + id, "", "", msbleft, id, CString(parent),
                                    line);
    }
    // The codes and lines recorded since the last call.
    std::vector<std::pair<UINT, int>> TakeErrors()
    {
        std::vector<std::pair<UINT, int>> out;
        for (int i = 0; i < m_errors.GetNumberOfErrors(); ++i)
            out.emplace_back(m_errors.GetErrorCode(i), m_errors.GetErrorLineNumber(i));
        m_errors.RemoveAllErrors();
        return out;
    }
    std::vector<std::string> TopIds() const
    {
        std::vector<std::string> ids;
        for (const auto& field : m_packet.GetArrayOfFields())
            ids.push_back(field->GetId().str());
        return ids;
    }

    CErrorHandler m_errors;
    CFieldLookUpTable m_table;
    CUDDPacket m_packet;
};

using Errors = std::vector<std::pair<UINT, int>>;

TEST_F(PacketTest, RepeatedIdentifiersGetSuffixesAndTheLastIsFound)
{
    Add(0, 8, "LEN");
    Add(8, 8, "LEN");
    Add(16, 8, "LEN");
    EXPECT_EQ(TopIds(), (std::vector<std::string>{"LEN", "LEN.1", "LEN.2"}));
    EXPECT_EQ(m_packet.FindFieldId("LEN"), 3);
    EXPECT_EQ(m_packet.FindFieldId("len"), 0);

    struct Lookup
    {
        const char* id;
        int exact;
        int found;
        std::vector<BYTE> path;
    };
    const Lookup lookups[] = {
        {"LEN", 0, 1, {2}},   {"LEN", 1, 1, {0}},   {"len", 1, 1, {0}},
        {"LEN.1", 1, 1, {1}}, {"LEN.1", 0, 1, {1}}, {"LENGTH", 0, 0, {}},
    };
    for (const Lookup& l : lookups) {
        CByteArray path;
        path.Add(9);
        EXPECT_EQ(m_packet.GetFieldIndex(l.id, path, l.exact), l.found) << l.id << " exact " << l.exact;
        EXPECT_EQ(Elements(path), l.path) << l.id << " exact " << l.exact;
    }
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PacketTest, AnIdentifierInAnotherCaseIsFoundWithoutSuffix)
{
    Add(0, 8, "LEN");
    CByteArray path;
    EXPECT_EQ(m_packet.GetFieldIndex("len", path, 0), 1);
    EXPECT_EQ(Elements(path), std::vector<BYTE>{0});
    // The count that makes suffixes compares exactly: a second field
    // written in another case keeps its identifier.
    Add(8, 8, "len");
    EXPECT_EQ(TopIds(), (std::vector<std::string>{"LEN", "len"}));
}

TEST_F(PacketTest, TopLevelFieldsMayLeaveGapsButNeverOverlap)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<DWORD, DWORD>> fields;
        std::vector<bool> accepted;
    };
    const Case cases[] = {
        {"end to end, then inside the second", {{0, 8}, {8, 8}, {12, 4}}, {true, true, false}},
        {"into a gap", {{0, 8}, {16, 8}, {10, 4}}, {true, true, true}},
        {"over a field past a gap", {{0, 8}, {16, 8}, {20, 8}}, {true, true, false}},
        {"out of order", {{16, 8}, {0, 8}, {8, 8}}, {true, true, true}},
        {"reaching into the next", {{8, 8}, {0, 9}}, {true, false}},
        {"zero length anywhere", {{0, 8}, {4, 0}, {8, 8}}, {true, true, true}},
        {"near the top of the range", {{0xFFFFFFF0u, 0x20}, {0, 8}, {0xFFFFFFFFu, 1}}, {true, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUDDPacket packet;
        packet.SetErrorHandler(&m_errors);
        std::vector<std::string> expected;
        for (size_t i = 0; i < c.fields.size(); ++i) {
            const std::string id = "F" + std::to_string(i);
            packet.AddField(c.fields[i].first, c.fields[i].second, "", "", "", msbleft, id.c_str(), UddPacketBits(0xAA, 8),
                            static_cast<int>(10 + i));
            if (c.accepted[i])
                expected.push_back(id);
            EXPECT_EQ(TakeErrors(), (c.accepted[i] ? Errors{} : Errors{{AslErrStartBitUsed, static_cast<int>(10 + i)}}))
                << "field " << i;
        }
        std::vector<std::string> ids;
        for (const auto& field : packet.GetArrayOfFields())
            ids.push_back(field->GetId().str());
        EXPECT_EQ(ids, expected);
    }
}

TEST_F(PacketTest, SubFieldsStayInsideTheirParentWithoutOverlapping)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<DWORD, DWORD>> subFields;  // in a parent of 16 bits
        std::vector<UINT> errors;                        // per sub-field, 0 when accepted
        bool tiles;
    };
    const Case cases[] = {
        {"halves", {{0, 8}, {8, 8}}, {0, 0}, true},
        {"overlapping the first", {{0, 8}, {4, 8}}, {0, AslErrStartBitUsed}, false},
        {"lengths past the parent", {{0, 8}, {8, 12}}, {0, AslErrSubFieldLength}, false},
        {"one ending past the parent", {{12, 8}}, {AslErrSubFieldLength}, false},
        {"gap then the rest", {{0, 4}, {8, 8}, {4, 4}}, {0, 0, 0}, false},
        {"second half first", {{8, 8}, {0, 8}}, {0, 0}, false},
        {"over a field past a gap", {{8, 4}, {4, 8}}, {0, AslErrStartBitUsed}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CUDDPacket packet;
        packet.SetErrorHandler(&m_errors);
        packet.AddField(0, 16, "", "", "", msbleft, "P", UddPacketBits(0xBEEF, 16), 1);
        int accepted = 0;
        for (size_t i = 0; i < c.subFields.size(); ++i) {
            const int line = static_cast<int>(20 + i);
            const int result = packet.AddSubField(c.subFields[i].first, c.subFields[i].second, "", "", "", msbleft,
                                                  "S", Path({0}), line);
            EXPECT_EQ(result, c.errors[i] == 0 ? 1 : 0) << "sub-field " << i;
            EXPECT_EQ(TakeErrors(), (c.errors[i] ? Errors{{c.errors[i], line}} : Errors{})) << "sub-field " << i;
            accepted += result;
        }
        EXPECT_EQ(packet.GetSubFieldsCount(Path({0})), accepted);
        EXPECT_EQ(packet.GetField(0)->SubFieldsCorrectnessRanges(), c.tiles ? 1 : 0);
        // Whether or not they tile, the parent's data is what it was.
        EXPECT_EQ(packet.GetFieldData(Path({0})), UddPacketBits(0xBEEF, 16));
    }
}

TEST_F(PacketTest, SubFieldsByParentIdentifier)
{
    Add(0, 16, "HDR", 0x1234);
    Add(16, 16, "HDR", 0xABCD);
    // The parent is the field added last with the identifier.
    EXPECT_EQ(AddSub(0, 8, "LOW", "HDR"), 1);
    EXPECT_EQ(m_packet.GetSubFieldsCount(Path({1})), 1);
    EXPECT_EQ(m_packet.GetFieldData(Path({1, 0})), UddPacketBits(0xCD, 8));
    // Identifiers of sub-fields count with the whole packet's.
    EXPECT_EQ(AddSub(8, 8, "HDR", "HDR.1"), 1);
    EXPECT_EQ(m_packet.GetFieldId(Path({1, 1})), "HDR.2");
    CByteArray path;
    EXPECT_EQ(m_packet.GetFieldIndex("HDR", path, 0), 1);
    EXPECT_EQ(Elements(path), (std::vector<BYTE>{1, 1}));
    EXPECT_TRUE(TakeErrors().empty());

    // A parent the packet lacks adds nothing.
    EXPECT_EQ(AddSub(0, 4, "X", "MISSING", 33), 0);
    EXPECT_EQ(TakeErrors(), (Errors{{AslErrUndeclaredField, 33}}));
    EXPECT_EQ(m_packet.GetSubFieldsCount(Path({0})), 0);
    EXPECT_EQ(m_packet.AddSubField(0, 4, "", "", "", msbleft, "X", CByteArray(), 34), 0);
    EXPECT_EQ(TakeErrors(), (Errors{{AslErrUndeclaredField, 0}}));
}

TEST_F(PacketTest, PathsThatNameNoFieldGiveEmptyResultsAndOneRecord)
{
    Add(0, 8, "A", 0x5A);
    m_packet.AddSubField(0, 4, "", "", "", msbleft, "B", Path({0}), 1);
    TakeErrors();
    const Path paths[] = {Path(), Path({1}), Path({0, 1}), Path({0, 0, 0})};
    const std::pair<const char*, std::function<bool(CUDDPacket&, const CByteArray&)>> accessors[] = {
        {"GetFieldName", [](CUDDPacket& p, const CByteArray& x) { return p.GetFieldName(x).IsEmpty(); }},
        {"GetFieldData", [](CUDDPacket& p, const CByteArray& x) { return p.GetFieldData(x).GetLength() == 0; }},
        {"GetFieldId", [](CUDDPacket& p, const CByteArray& x) { return p.GetFieldId(x).IsEmpty(); }},
        {"GetFieldLength", [](CUDDPacket& p, const CByteArray& x) { return p.GetFieldLength(x) == 0; }},
        {"GetFieldStartBit", [](CUDDPacket& p, const CByteArray& x) { return p.GetFieldStartBit(x) == 0; }},
        {"GetFieldOption", [](CUDDPacket& p, const CByteArray& x) { return p.GetFieldOption(x).IsEmpty(); }},
        {"GetFieldDataToString",
         [](CUDDPacket& p, const CByteArray& x) { return p.GetFieldDataToString(RadixHex, x).IsEmpty(); }},
        {"GetSubFieldsCount", [](CUDDPacket& p, const CByteArray& x) { return p.GetSubFieldsCount(x) == 0; }},
        {"GetFieldBitOrder",
         [](CUDDPacket& p, const CByteArray& x) {
             BitOrder order = lsbleft;
             p.GetFieldBitOrder(order, x);
             return order == lsbleft;
         }},
        {"SetFieldName",
         [](CUDDPacket& p, const CByteArray& x) {
             p.SetFieldName("changed", x);
             return p.GetField(0)->GetName() != "changed";
         }},
        {"SetFieldData",
         [](CUDDPacket& p, const CByteArray& x) {
             p.SetFieldData(UddPacketBits(0, 8), x);
             return p.GetField(0)->GetSubFieldData() == UddPacketBits(0x5A, 8);
         }},
    };
    for (const Path& path : paths) {
        for (const auto& [name, call] : accessors) {
            SCOPED_TRACE(std::string(name) + " on a path of " + std::to_string(path.elements.GetSize()));
            EXPECT_TRUE(call(m_packet, path));
            EXPECT_EQ(TakeErrors(), (Errors{{AslErrUndeclaredField, 0}}));
        }
        // The header alone is read without a record.
        EXPECT_EQ(m_packet.GetFieldHeader(path), "");
        EXPECT_TRUE(TakeErrors().empty());
    }
    EXPECT_EQ(m_packet.GetField(1), nullptr);
}

TEST_F(PacketTest, IdentifierFormsActOnNothingForAMissingField)
{
    Add(0, 8, "A", 0x11);
    Add(8, 8, "B", 0x22);
    m_packet.SetFieldHeader("B", "Header of B");
    m_packet.AddFieldOption("B", "Two", UddPacketBits(0x22, 8));

    EXPECT_EQ(m_packet.GetFieldData("MISSING").GetLength(), 0u);
    EXPECT_EQ(m_packet.GetFieldName("MISSING"), "");
    m_packet.SetFieldData(UddPacketBits(0xFF, 8), "MISSING");
    EXPECT_EQ(TakeErrors(), (Errors{{AslErrUndeclaredField, 0}, {AslErrUndeclaredField, 0}, {AslErrUndeclaredField, 0}}));
    EXPECT_EQ(m_packet.GetFieldOption("MISSING"), "");
    EXPECT_EQ(m_packet.GetFieldHeader("MISSING"), "");
    m_packet.SetFieldHeader("MISSING", "other");
    EXPECT_TRUE(TakeErrors().empty());

    // Nothing reached the last field.
    EXPECT_EQ(m_packet.GetFieldData("B"), UddPacketBits(0x22, 8));
    EXPECT_EQ(m_packet.GetFieldHeader("b"), "Header of B");
    EXPECT_EQ(m_packet.GetFieldOption("B"), "Two");
    EXPECT_EQ(m_packet.GetFieldName("b"), "Name of B");
    m_packet.SetFieldData(UddPacketBits(0x33, 8), "B");
    EXPECT_EQ(m_packet.GetFieldData(Path({1})), UddPacketBits(0x33, 8));
}

TEST_F(PacketTest, ValueOutsideItsRangeIsAProtocolErrorOfItsField)
{
    Add(0, 8, "LEN", 0x40);
    Add(8, 8, "LEN", 0x05);
    Add(16, 8, "TYPE", 0x09);
    m_packet.SetFieldValidRange("LEN", UddPacketBits(0, 8), UddPacketBits(0x10, 8));     // the last LEN: 5, inside
    m_packet.SetFieldValidRange("TYPE", UddPacketBits(1, 8), UddPacketBits(8, 8));       // 9, outside
    m_packet.SetFieldValidRange("OPTIONAL", UddPacketBits(1, 8), UddPacketBits(1, 8));   // no such field: nothing
    m_packet.CheckProtocolErrors();
    ASSERT_EQ(m_packet.GetNumberOfProtocolError(), 1);
    EXPECT_EQ(m_packet.GetProtocolErrorCode(0), static_cast<int>(AslErrInvalidRange));
    EXPECT_EQ(m_packet.GetProtocolErrorFieldName(0), "Name of TYPE");
    EXPECT_EQ(m_packet.GetProtocolErrorDescription(0), "Invalid range.");
    EXPECT_TRUE(TakeErrors().empty());
    // Outside the list: neutral answers.
    EXPECT_EQ(m_packet.GetProtocolErrorCode(1), 0);
    EXPECT_EQ(m_packet.GetProtocolErrorDescription(-1), "");

    // The first LEN (0x40) is outside LEN's range, but only the last one is
    // checked. A field's range is its full identifier's entry.
    m_packet.SetFieldValidRange("LEN.1", UddPacketBits(6, 8), UddPacketBits(6, 8));
    const std::pair<BYTE, ULONGLONG> ranges[] = {{0, 0}, {1, 6}, {2, 1}};
    for (const auto& [index, expectedLow] : ranges) {
        CAdvAnlzData low = UddPacketBits(0x77, 8), high;
        m_packet.GetFieldValidRanges(Path({index}), low, high);
        EXPECT_EQ(low, UddPacketBits(expectedLow, 8)) << int(index);
    }
    Add(24, 8, "NONE", 1);
    CAdvAnlzData low = UddPacketBits(0x77, 8), high;
    m_packet.GetFieldValidRanges(Path({3}), low, high);
    EXPECT_EQ(low, UddPacketBits(0x77, 8));
}

TEST_F(PacketTest, OptionsComeFromTheBaseIdentifiersEntry)
{
    Add(0, 8, "MODE", 0);
    Add(8, 8, "MODE", 7);
    m_packet.AddFieldOption("MODE", "Off", UddPacketBits(0, 8));
    m_packet.AddFieldOption("MODE", "On", UddPacketBits(1, 8), UddPacketBits(255, 8));
    m_packet.AddFieldOption("mode", "other case", UddPacketBits(0, 8), UddPacketBits(255, 8));
    ASSERT_EQ(m_table.size(), 2u);
    EXPECT_EQ(m_table[0]->GetOptions().size(), 2u);
    EXPECT_EQ(m_packet.GetFieldOption(Path({0})), "Off");
    EXPECT_EQ(m_packet.GetFieldOption(Path({1})), "On");   // MODE.1 takes MODE's options
    EXPECT_EQ(m_packet.GetFieldOption("MODE"), "On");

    // Without a table there are no options and nothing is kept.
    CUDDPacket bare;
    bare.SetErrorHandler(&m_errors);
    bare.AddField(0, 8, "", "", "", msbleft, "MODE", UddPacketBits(0, 8), 1);
    bare.AddFieldOption("MODE", "Off", UddPacketBits(0, 8));
    bare.SetFieldValidRange("MODE", UddPacketBits(1, 8), UddPacketBits(1, 8));
    bare.CheckProtocolErrors();
    EXPECT_EQ(bare.GetFieldOption(Path({0})), "");
    EXPECT_EQ(bare.GetNumberOfProtocolError(), 0);
    EXPECT_TRUE(TakeErrors().empty());
}

TEST_F(PacketTest, DataAsText)
{
    EXPECT_EQ(m_packet.GetPacketDataToString(RadixHex, msbleft), "");
    Add(0, 8, "LO", 0x34);
    EXPECT_EQ(m_packet.GetPacketDataToString(RadixHex, msbleft), "34");
    Add(8, 8, "HI", 0x12);
    EXPECT_EQ(m_packet.GetPacketDataToString(RadixHex, msbleft), "1234");
    EXPECT_EQ(m_packet.GetPacketDataToString(RadixHex, lsbleft), "1234");
    EXPECT_EQ(m_packet.GetPacketDataToString(RadixDec, lsbleft), "4660");

    // A field's text follows its bit order.
    m_packet.AddField(16, 4, "", "", "", msbleft, "M", UddPacketBits(1, 4), 1);
    m_packet.AddField(20, 4, "", "", "", lsbleft, "L", UddPacketBits(1, 4), 1);
    EXPECT_EQ(m_packet.GetFieldDataToString(RadixBin, Path({2})), "0001");
    EXPECT_EQ(m_packet.GetFieldDataToString(RadixBin, Path({3})), "1000");
    EXPECT_EQ(m_packet.GetLength(), 24u);
}

TEST_F(PacketTest, CopiesAreDeepAndAssignmentAppendsTheFields)
{
    Add(0, 16, "HDR", 0x1234);
    m_packet.AddSubField(0, 8, "", "", "", msbleft, "LO", Path({0}), 1);
    m_packet.AddProtocolError(AslErrInvalidRange, "Name of HDR");
    m_packet.SetPacketName("Request");

    CUDDPacket copy(m_packet);
    EXPECT_EQ(copy.GetPacketName(), "");
    EXPECT_EQ(copy.GetFieldLookUpTablePtr(), &m_table);
    EXPECT_EQ(copy.GetNumberOfProtocolError(), 1);
    ASSERT_EQ(copy.GetNumberOfFileds(), 1);
    m_packet.SetFieldData(UddPacketBits(0xFFFF, 16), Path({0}));
    EXPECT_EQ(copy.GetFieldData(Path({0, 0})), UddPacketBits(0x34, 8));

    CUDDPacket target;
    target.SetErrorHandler(&m_errors);
    target.AddField(0, 8, "", "", "", msbleft, "OWN", UddPacketBits(1, 8), 1);
    target.AddProtocolError(15717, "x");
    target.AddProtocolError(15717, "y");
    target = copy;
    EXPECT_EQ(target.GetNumberOfFileds(), 2);
    EXPECT_EQ(target.GetField(0)->GetId(), "OWN");
    EXPECT_EQ(target.GetField(1)->GetId(), "HDR");
    EXPECT_EQ(target.GetNumberOfProtocolError(), 1);

    const auto& same = target;  // a self-assignment, through a reference
    target = same;
    EXPECT_EQ(target.GetNumberOfFileds(), 4);
    EXPECT_TRUE(TakeErrors().empty());
}

} // namespace
