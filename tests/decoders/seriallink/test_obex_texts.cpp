// The texts of the OBEX decoder: its fields and their layer, the format
// names of the request and response codes, and the names of opcodes and
// header identifiers, where the first row that holds a value names it.
#include "ObexTestSupport.h"

#include "decoders/seriallink/OBEXTexts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

using namespace kelvadectest;

CAdvAnlzOBEXSpec& Spec()
{
    return *CAdvAnlzOBEXSpec::GetInstance();
}

std::string Str(const CString& s)
{
    return s.c_str();
}

TEST(ObexTexts, FieldsAndTheirLayer)
{
    struct FieldText
    {
        WORD id;
        const char* name;
        const char* abbr;
        const char* description;
        DWORD startBit;
        DWORD length;
    };
    const FieldText kFields[] = {
        {5000, "OpCode", "OP_ID", "Opcode ID", 0, 8},
        {5001, "Pkt len", "P_LEN", "Packet Length", 8, 16},
        {5002, "OBEX Ver", "VER", "OBEX Version number", 8, 8},
        {5003, "Flags", "FLAGS", "Flags", 8, 8},
        {5004, "Max OBEX Pkt len", "MAX_OBEX_P_LEN", "Maximum OBEX Packect length", 8, 16},
        {5005, "Hdr ID", "HDR_ID", "Header ID", 8, 8},
        {5006, "Hdr Len", "HDR_LEN", "Header Length", 8, 16},
        {5007, "OBEX Data", "DATA", "OBEX Data", 8, 65535},
        {5008, "Objects to be sent", "COUNT_OBGECTS", "Number of Objects to be sent", 8, 32},
        {5009, "Tot len of object", "Tot len of object", "Total length in bytes of the object", 8, 32},
        {5010, "Connection ID", "Conn ID", "Connection ID", 8, 32},
        {5011, "SetPath Flags", "SETPATH_FLAGS", "SetPath Flags", 8, 8},
        {5012, "SetPath Constants", "SETPATH_CONSTS", "SetPath Constants", 8, 8},
        {5013, "UnExpeced Data", "UnExpeced Data", "UnExpeced Data", 0, 65535},
    };
    ASSERT_EQ(14, Spec().GetNumberOfLayerFields());
    for (int i = 0; i < 14; ++i) {
        const FieldText& f = kFields[i];
        EXPECT_EQ(f.id, Spec().GetLayerFieldId(i));
        EXPECT_EQ(f.name, Str(Spec().GetLayerFieldName(f.id)));
        const SSpecFieldAttr* attr = Spec().GetDefaultFieldAttr(f.id);
        ASSERT_NE(nullptr, attr) << f.id;
        EXPECT_EQ(f.abbr, Str(attr->m_strAbbr)) << f.id;
        EXPECT_EQ(f.description, Str(Spec().GetFieldDescription(f.id, nullptr))) << f.id;
        EXPECT_EQ(f.startBit, attr->m_dwStartBit) << f.id;
        EXPECT_EQ(f.length, attr->m_dwLength) << f.id;
        EXPECT_EQ(f.length, attr->m_dwMinLength) << f.id;
        EXPECT_EQ(f.length, attr->m_dwMaxLength) << f.id;
    }
    // Outside the layer: no id, no name, no attribute; the base's shared
    // fields stay.
    EXPECT_EQ(0, Spec().GetLayerFieldId(-1));
    EXPECT_EQ(0, Spec().GetLayerFieldId(14));
    EXPECT_EQ("", Str(Spec().GetLayerFieldName(4999)));
    EXPECT_EQ("", Str(Spec().GetLayerFieldName(5014)));
    EXPECT_EQ(nullptr, Spec().GetDefaultFieldAttr(5014));
    EXPECT_NE(nullptr, Spec().GetDefaultFieldAttr(CProtocolSpec::UnexpectedFieldId));
}

TEST(ObexTexts, FormatsInRegistrationOrder)
{
    CByteArray formats;
    ASSERT_EQ(75, Spec().GetAvailableFormats(formats));
    const BYTE kFirst[] = {0x80, 0x81, 0x02, 0x03, 0x04, 0x85, 0xFF, 0x06};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(kFirst[i], formats[i]) << i;
    EXPECT_EQ(0xE0, formats[73]);
    EXPECT_EQ(0x61, formats[74]);
    std::set<BYTE> distinct(formats.begin(), formats.end());
    EXPECT_EQ(75u, distinct.size());

    const std::pair<BYTE, const char*> kNames[] = {
        {0x80, "Req_connect"},      {0x85, "Req_setpath"},         {0xFF, "Req_abort"},
        {0x0F, "Req_reserved"},     {0x84, "Req_reserved"},        {0x1F, "Req_user definable"},
        {0x82, "Req_finalput"},     {0x00, "Resp_reserved"},       {0xA0, "Resp_success"},
        {0x21, "Resp_created"},     {0x32, "Resp_movedtemporareily"}, {0x48, "Resp_reuesttimeout"},
        {0xD0, "Resp_internalservererror"}, {0x61, "Resp_databaselocked"},
        // Codes without a registration.
        {0xA1, ""}, {0x20, ""}, {0x5F, ""}, {0xE1, ""}, {0x60, ""},
    };
    for (const auto& [code, name] : kNames)
        EXPECT_EQ(name, Str(Spec().GetFormatName(code))) << int(code);
}

TEST(ObexTexts, OptionListsKeepEveryRowInOrder)
{
    ASSERT_EQ(104, Spec().GetNumberOfFieldOptions(ObexOpCode));
    ASSERT_EQ(40, Spec().GetNumberOfFieldOptions(ObexHeaderId));
    // Each option's id is its low bound; rows that an earlier one hides
    // are kept.
    for (WORD field : {ObexOpCode, ObexHeaderId})
        for (const SFieldOption* option : *Spec().GetFieldOptions(field))
            EXPECT_EQ(option->m_wOptionId, option->m_Lowest.Cast8Bits()) << Str(option->m_strName);
    const CFieldOptionArray& opcodes = *Spec().GetFieldOptions(ObexOpCode);
    EXPECT_EQ("Endof Continue", Str(opcodes[51]->m_strName));
    EXPECT_EQ("UnKnown", Str(opcodes[103]->m_strName));
    EXPECT_EQ(0xE2, opcodes[103]->m_Lowest.Cast8Bits());
    EXPECT_EQ(0xEF, opcodes[103]->m_Highest.Cast8Bits());
    const CFieldOptionArray& ids = *Spec().GetFieldOptions(ObexHeaderId);
    EXPECT_EQ("HI Count", Str(ids[0]->m_strName));
    EXPECT_EQ(0xF0, ids[39]->m_Lowest.Cast8Bits());
}

struct NameCase
{
    WORD field;
    BYTE value;
    const char* name;
    const char* abbr;
};

TEST(ObexTexts, TheFirstRowThatHoldsAValueNamesIt)
{
    const NameCase kCases[] = {
        {ObexOpCode, 0xA1, "Created", "Created"},
        {ObexOpCode, 0x21, "Endof Created", "Endof Created"},
        {ObexOpCode, 0x10, "Used Reserved", "UsedReserved"},
        {ObexOpCode, 0x86, "UnKnown", "UnKnown"},
        {ObexOpCode, 0x01, "Unknown", "Unknown"},
        {ObexOpCode, 0x0A, "Unused Reserved", "UnUsedReserved"},
        {ObexOpCode, 0x82, "Final Put", "FPut"},
        {ObexOpCode, 0x80, "Connect", "Connect"},
        {ObexOpCode, 0xC1, "UnAuthorized", "Un Authorized"},
        {ObexOpCode, 0x48, "Endof Reqe sttimeout", "Endof Reqesttimeout"},
        {ObexOpCode, 0xF5, "", ""},
        {ObexHeaderId, 0x4F, "HI ObjectClass", "ObjCls"},
        {ObexHeaderId, 0xCB, "HI Connection", "CnnId"},
        {ObexHeaderId, 0x41, "", ""},
        {ObexHeaderId, 0x97, "UnKnown", "UnKnown"},
        {ObexHeaderId, 0x35, "HI UserDefined", "UserDef"},
        {ObexHeaderId, 0x20, "HI Reserved", "Reserved"},
        {ObexHeaderId, 0xF0, "UnKnown", "UnKnown"},
    };
    for (const NameCase& c : kCases) {
        const CAdvAnlzData value(c.value, 8);
        EXPECT_EQ(c.name, Str(Spec().GetFieldOptionName(c.field, value))) << c.field << " " << int(c.value);
        EXPECT_EQ(c.abbr, Str(Spec().GetFieldOptionAbbr(c.field, value))) << c.field << " " << int(c.value);
    }
}

TEST(ObexTexts, ADecodedPacketShowsItsNames)
{
    const auto packet = DecodeObex("80 00 07 10 00 20 00");
    EXPECT_EQ("OpCode", Str(packet->GetFieldName(1)));
    EXPECT_EQ("Max OBEX Pkt len", Str(packet->GetFieldName(5)));
    DWORD bytes = 0;
    EXPECT_EQ("Connect", Str(packet->GetFieldBriefPattern(1, 6, bytes)));
    EXPECT_EQ("Req_connect", Str(Spec().GetFormatName(packet->GetPacketFormat())));
}

} // namespace
