// The HCI error codes that name status values, and the stand-alone error
// message reader (which no packet type reaches).
#include "HciTestSupport.h"

#include "decoders/bluetooth/HCITexts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace kelvadectest;

// The name the error-code list gives a value, with a success list of the
// field's own after it, as the status fields' builders append them.
std::string StatusName(BYTE value)
{
    // The list from NewOptionList is owned here and freed when the function returns.
    std::unique_ptr<SFieldOptionList> codes(NewOptionList({27092, 8, HCIErrorCodeOptions()}));
    SFieldOptionList success(27092);
    success.AddOption("Success", 0, CAdvAnlzData(0, 8));
    std::string name;
    // The error codes are searched before the success list, and the break leaves just the inner
    // loop, so a match in the second list would replace one from the first. As the error rows
    // start at 1, the value 0x00 is named by the success list alone.
    for (const SFieldOptionList* list : {codes.get(), &success})
        for (INT_PTR i = 0; i < list->m_Options.GetSize(); ++i)
            if (list->m_Options[i]->Matches(CAdvAnlzData(value, 8))) {
                name = list->m_Options[i]->m_strName.c_str();
                break;
            }
    return name;
}

TEST(HciErrorCodes, NameEveryCodeAndTheReservedRange)
{
    // 0x29 is the last code with a text of its own; 0x2A and 0xFF are the two ends of the reserved
    // range.
    const std::pair<BYTE, const char*> cases[] = {
        {0x00, "Success"},
        {0x01, "Error: Unknown HCI Command"},
        {0x05, "Error: Authentication Failure"},
        {0x0F, "Error: Host Rejected Due To Remote Device Is Only A Personal Device"},
        {0x13, "Error: Other End Terminated Connection User Ended Connection"},
        {0x1B, "Error: SCOOffset Rejected"},
        {0x29, "Error: Pairing With Unit Key Not Supported"},
        {0x2A, "Error: Reserved"},
        {0xFF, "Error: Reserved"},
    };
    for (const auto& [code, name] : cases)
        EXPECT_EQ(name, StatusName(code)) << int(code);
    // 41 rows for the single codes 0x01 to 0x29, then one row for the reserved range.
    ASSERT_EQ(42u, HCIErrorCodeOptions().size());
    for (size_t i = 0; i < 41; ++i) {
        EXPECT_EQ(i + 1, HCIErrorCodeOptions()[i].number);
        EXPECT_EQ(i + 1, HCIErrorCodeOptions()[i].low);
    }
}

TEST(HciErrorCodes, TheErrorMessageReaderTakesCodesOneTo0x2A)
{
    CHCISpec* spec = CHCISpec::GetInstance();
    CHCIPacket packet;
    packet.SetRequestName("earlier");
    // The reader returns the bits it used: 8 for an accepted code, 0 for a refused one or for no
    // data.
    EXPECT_EQ(8u, spec->ReadHCIErrorMessagePacketTypeElements(HciBits({0x2A}), packet));
    EXPECT_EQ((std::vector<HciField>{{HCIErrorMessageCode, 0, 8, 0x2A}}), HciFieldsOf(packet));
    EXPECT_EQ("earlier", std::string(packet.GetRequestName()));
    EXPECT_EQ(1, packet.GetNumberOfRequestFields());

    // 0x2B and 0xFF are refused here although the option list names them as reserved. Both bytes
    // then become one unexpected field: 2B 01 reads as 0x12B.
    for (BYTE refused : {0x00, 0x2B, 0xFF}) {
        EXPECT_EQ(0u, spec->ReadHCIErrorMessagePacketTypeElements(HciBits({refused, 0x01}), packet));
        EXPECT_EQ("UnKnown", std::string(packet.GetRequestName()));
        EXPECT_EQ((std::vector<HciField>{{HCIUnexpected, 0, 16, static_cast<ULONGLONG>(0x100 | refused)}}),
                  HciFieldsOf(packet));
    }
    // The loop left the name as UnKnown, so it is set again to show that empty data clears the
    // fields but keeps the name.
    packet.SetRequestName("earlier");
    EXPECT_EQ(0u, spec->ReadHCIErrorMessagePacketTypeElements(CAdvAnlzData(), packet));
    EXPECT_EQ(0, packet.GetNumberOfFields());
    EXPECT_EQ("earlier", std::string(packet.GetRequestName()));
}

} // namespace
