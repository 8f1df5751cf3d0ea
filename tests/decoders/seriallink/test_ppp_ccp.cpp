// CCP frames: the layouts the Code chooses, the compression options and the
// bits of their octets, options whose Length disagrees, and the check that
// the options fill the Length.
#include "PppTestSupport.h"

#include "support/KeptInputs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

struct CcpCase
{
    const char* name;
    // The CCP packet (Code onwards).
    PppBytes packet;
    // The fields after Code, Id and Length.
    std::vector<PppField> fields;
    std::vector<WORD> errors;
};

PppField C(WORD id, DWORD width, ULONGLONG value = 0)
{
    return {id, width, value};
}

PppField T(BYTE type)
{
    return {PppCcpType, 8, type};
}

PppField L(BYTE length)
{
    return {PppCcpDataLength, 8, length};
}

PppBytes Req(const PppBytes& options)
{
    return PppControl(1, 1, options);
}

std::vector<CcpCase> CcpCases()
{
    return {
        // Codes without options: their data is one field, none for the
        // Reset-Request and -Reply of four octets.
        {"ResetRequestOfFour", PppControl(14, 1, {}), {}, {}},
        {"ResetAckOfFour", PppControl(15, 1, {}), {}, {}},
        {"TerminateWithData", PppControl(5, 1, {1, 2}), {C(PppCcpData, 16, 0x0102)}, {}},
        {"TerminateCutShort", PppBytes{5, 1, 0, 8, 1, 2}, {C(PppCcpData, 16, 0x0102)},
         {PppErrorWidth, PppErrorCcpLength}},
        {"CodeSixteen", PppControl(16, 1, {}), {}, {PppErrorCcpCode}},
        // One option or more fill the Length.
        {"DeflateAlone", Req({26, 4, 0x78, 0x00}),
         {T(26), L(4), C(PppCcpDeflateWindow, 4, 7), C(PppCcpDeflateMethod, 4, 8), C(PppCcpDeflateMbz, 6, 0),
          C(PppCcpDeflateCheck, 2, 0)},
         {}},
        {"DeflateThenBsd", Req({26, 4, 0xF5, 0xFE, 21, 3, 0x2F}),
         {T(26), L(4), C(PppCcpDeflateWindow, 4, 15), C(PppCcpDeflateMethod, 4, 5), C(PppCcpDeflateMbz, 6, 0x3F),
          C(PppCcpDeflateCheck, 2, 2), T(21), L(3), C(PppCcpBsdVersion, 3, 1), C(PppCcpBsdDictionary, 5, 15)},
         {}},
        {"PredictorOfLengthTwo", Req({1, 2}), {T(1), L(2)}, {}},
        {"PredictorsThenOui", Req({1, 2, 2, 2, 0, 7, 0, 0, 1, 2, 0xEE}),
         {T(1), L(2), T(2), L(2), T(0), L(7), C(PppCcpOui, 24, 1), C(PppCcpSubtype, 8, 2), C(PppCcpValues, 8, 0xEE)},
         {}},
        // MPPC/MPPE: H is the first octet's lowest bit; M, S, L, D the
        // fourth octet's top bits and C its lowest.
        {"MppHAndC", Req({18, 6, 0x01, 0x00, 0x00, 0x01}),
         {T(18), L(6), C(PppCcpMppUndefined, 7, 0), C(PppCcpMppH, 1, 1), C(PppCcpMppUndefined, 16, 0),
          C(PppCcpMppM, 1, 0), C(PppCcpMppS, 1, 0), C(PppCcpMppL, 1, 0), C(PppCcpMppD, 1, 0),
          C(PppCcpMppUndefined, 3, 0), C(PppCcpMppC, 1, 1)},
         {}},
        {"MppEveryOtherBit", Req({18, 6, 0xFE, 0x12, 0x34, 0xAE}),
         {T(18), L(6), C(PppCcpMppUndefined, 7, 0x7F), C(PppCcpMppH, 1, 0), C(PppCcpMppUndefined, 16, 0x1234),
          C(PppCcpMppM, 1, 1), C(PppCcpMppS, 1, 0), C(PppCcpMppL, 1, 1), C(PppCcpMppD, 1, 0),
          C(PppCcpMppUndefined, 3, 7), C(PppCcpMppC, 1, 0)},
         {}},
        {"MvrcaAndDce", Req({24, 4, 0xB3, 0x10, 25, 3, 2}),
         {T(24), L(4), C(PppCcpMvrcaFe, 2, 2), C(PppCcpMvrcaP, 1, 1), C(PppCcpMvrcaHistory, 5, 19),
          C(PppCcpMvrcaContexts, 8, 16), T(25), L(3), C(PppCcpDceMode, 8, 2)},
         {}},
        {"LzsAndLzsDcp", Req({17, 5, 0, 1, 3, 23, 6, 0, 2, 1, 2}),
         {T(17), L(5), C(PppCcpLzsHistory, 16, 1), C(PppCcpLzsCheckMode, 8, 3), T(23), L(6),
          C(PppCcpDcpHistory, 16, 2), C(PppCcpDcpCheckMode, 8, 1), C(PppCcpDcpProcessMode, 8, 2)},
         {}},
        // FZA and the types without a layout: one data field.
        {"FzaIsData", Req({19, 4, 1, 2}), {T(19), L(4), C(PppCcpData, 16, 0x0102)}, {}},
        {"UnknownTypeIsData", Req({200, 3, 9, 26, 4, 0x78, 0}),
         {T(200), L(3), C(PppCcpData, 8, 9), T(26), L(4), C(PppCcpDeflateWindow, 4, 7), C(PppCcpDeflateMethod, 4, 8),
          C(PppCcpDeflateMbz, 6, 0), C(PppCcpDeflateCheck, 2, 0)},
         {}},
        // A Length of 0 or 1: no data; the next octet is the next Type.
        {"OptionOfLengthOne", Req({1, 1, 25, 3, 1}), {T(1), L(1), T(25), L(3), C(PppCcpDceMode, 8, 1)},
         {PppErrorWidth}},
        // A fixed layout whose Length is another: the next option starts
        // where the layout ended.
        {"DeflateOfLengthFive", Req({26, 5, 0x78, 0, 25, 3, 1}),
         {T(26), L(5), C(PppCcpDeflateWindow, 4, 7), C(PppCcpDeflateMethod, 4, 8), C(PppCcpDeflateMbz, 6, 0),
          C(PppCcpDeflateCheck, 2, 0), T(25), L(3), C(PppCcpDceMode, 8, 1)},
         {PppErrorWidth}},
        {"DeflateOfLengthSixLast", Req({26, 6, 0x78, 0, 0, 0}),
         {T(26), L(6), C(PppCcpDeflateWindow, 4, 7), C(PppCcpDeflateMethod, 4, 8), C(PppCcpDeflateMbz, 6, 0),
          C(PppCcpDeflateCheck, 2, 0), C(PppUnexpectedField, 16, 0)},
         {PppErrorWidth, PppErrorMissingField}},
        // The Length promises more than the frame holds.
        {"LengthPastTheOptions", PppBytes{1, 1, 0, 12, 26, 4, 0x78, 0},
         {T(26), L(4), C(PppCcpDeflateWindow, 4, 7), C(PppCcpDeflateMethod, 4, 8), C(PppCcpDeflateMbz, 6, 0),
          C(PppCcpDeflateCheck, 2, 0)},
         {PppErrorMissingField}},
    };
}

TEST(PppCcp, CodesAndOptionsAsFieldsAndTheirChecks)
{
    for (const CcpCase& c : CcpCases()) {
        const PppBytes frame = PppFrame(PppProtocolCcp, c.packet);
        const auto packet = DecodePpp(frame);
        std::vector<PppField> fields = PppFields(*packet);
        ASSERT_GE(fields.size(), 4u) << c.name;
        EXPECT_EQ(PppCcpCode, fields[1].id) << c.name;
        EXPECT_EQ(PppCcpLength, fields[3].id) << c.name;
        fields.erase(fields.begin(), fields.begin() + 4);
        EXPECT_EQ(c.fields, fields) << c.name;
        EXPECT_EQ(c.errors, PppErrors(*packet)) << c.name;
        EXPECT_EQ(c.errors.empty() ? 1 : 0, PppResult(frame)) << c.name;
    }
}

TEST(PppCcp, AnOptionCutShortKeepsTheBitsItRead)
{
    // An MPP option whose frame ends after its 16 unassigned bits, and a
    // BSD octet cut to 5 bits: what is there is read as captured.
    const auto mpp = DecodePpp(PppFrame(PppProtocolCcp, {1, 1, 0, 10, 18, 6, 0x01, 0x12, 0x34}));
    const std::vector<PppField> fields = PppFields(*mpp);
    ASSERT_EQ(9u, fields.size());
    EXPECT_EQ((PppField{PppCcpMppH, 1, 1}), fields[7]);
    EXPECT_EQ((PppField{PppCcpMppUndefined, 16, 0x1234}), fields[8]);
    EXPECT_FALSE(PppErrors(*mpp).empty());

    const ByteArrayOf bsd({0x80, 0xFD, 1, 1, 0, 7, 21, 3, 0x2F});
    const auto cut = DecodePppBits(CAdvAnlzData(bsd.array, 8 * 8 + 5));
    const std::vector<PppField> cutFields = PppFields(*cut);
    ASSERT_EQ(8u, cutFields.size());
    EXPECT_EQ(PppCcpBsdVersion, cutFields[6].id);
    EXPECT_EQ(3u, cutFields[6].width);
    EXPECT_EQ(PppCcpBsdDictionary, cutFields[7].id);
    EXPECT_EQ(2u, cutFields[7].width);
}

TEST(PppCcp, BitFieldsNearTheFieldLimitGiveTheRestAsOneField)
{
    // Undefined frames up to the field limit, then a CCP frame of BSD
    // options: nothing captured is lost, whichever field the limit meets.
    for (int frames = 45; frames <= 50; ++frames) {
        PppBytes bytes;
        for (int i = 0; i < frames; ++i)
            bytes = Joined({bytes, PppFrame(0x8031, PppControl(1, static_cast<BYTE>(i), {}))});
        bytes = Joined({bytes, PppFrame(PppProtocolCcp, Req({21, 3, 0x2F, 21, 3, 0x2F, 21, 3, 0x2F, 21, 3, 0x2F,
                                                             21, 3, 0x2F, 21, 3, 0x2F}))});
        const auto packet = DecodePpp(bytes);
        EXPECT_LE(packet->GetNumberOfFields(), CAdvAnlzPacket::MaxFields) << frames;
    }
}

TEST(PppControlSeeds, TheFuzzSeedsAreWholeFramesThatKeepTheRules)
{
    // The seeds of the fuzz target: LCP and CCP frames that break no rule,
    // whole and cut.
    const int inputs = testsupport::ForEachKeptInput(
        "class-decoder-seeds", [](const std::filesystem::path& path, const std::vector<BYTE>& bytes) {
            EXPECT_EQ("", PppInputFault(bytes.data(), bytes.size())) << path.filename().string();
            EXPECT_EQ(1, PppResult(PppBytes(bytes.begin(), bytes.end()))) << path.filename().string();
        });
    EXPECT_GE(inputs, 4);
}

} // namespace
