// The PPP decoder's texts: the field catalogue and its layer, the names of
// the protocol numbers and the protocol mask.
#include "PppTestSupport.h"

#include "decoders/seriallink/PPPTexts.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

using namespace kelvadectest;

CAdvAnlzPPPSpec& Spec()
{
    return *CAdvAnlzPPPSpec::GetInstance();
}

std::string Str(const CString& s)
{
    return s.c_str();
}

TEST(PppTexts, TheCatalogueHoldsEveryIdOnceWithItsOwnRecord)
{
    ASSERT_EQ(158u, PPPFieldRows().size());
    ASSERT_EQ(158, Spec().GetNumberOfLayerFields());
    std::set<WORD> layerIds;
    for (int i = 0; i < 158; ++i) {
        const WORD id = static_cast<WORD>(6000 + i);
        const SSpecFieldAttr* attr = Spec().GetDefaultFieldAttr(id);
        ASSERT_NE(nullptr, attr) << id;
        EXPECT_EQ(id, attr->m_wFieldId);
        EXPECT_EQ(Str(attr->m_strName), Str(Spec().GetLayerFieldName(id))) << id;
        EXPECT_FALSE(attr->m_strDescription.IsEmpty()) << id;
        EXPECT_LE(attr->m_dwMinLength, attr->m_dwLength) << id;
        EXPECT_GE(attr->m_dwMaxLength, attr->m_dwLength) << id;
        layerIds.insert(Spec().GetLayerFieldId(i));
    }
    EXPECT_EQ(158u, layerIds.size());
    EXPECT_EQ(6000u, *layerIds.begin());
    EXPECT_EQ(6157u, *layerIds.rbegin());
    // The layer lists the character set before the language, as the
    // option carries them; everything else in id order.
    EXPECT_EQ(6070, Spec().GetLayerFieldId(70));
    EXPECT_EQ(6072, Spec().GetLayerFieldId(71));
    EXPECT_EQ(6071, Spec().GetLayerFieldId(72));
    EXPECT_EQ(6073, Spec().GetLayerFieldId(73));
    for (int index : {-1, 158, 1000})
        EXPECT_EQ(0, Spec().GetLayerFieldId(index)) << index;
    for (WORD id : {5999, 6158, 0})
        EXPECT_EQ("", Str(Spec().GetLayerFieldName(id))) << id;
    EXPECT_EQ(nullptr, Spec().GetDefaultFieldAttr(5999));
    EXPECT_EQ(nullptr, Spec().GetDefaultFieldAttr(6158));
}

struct Entry
{
    WORD id;
    const char* name;
    const char* abbr;
    DWORD start;
    DWORD length;
    DWORD minLength;
    DWORD maxLength;
};

TEST(PppTexts, EntriesAsTheyHaveAlwaysBeenSpelt)
{
    const Entry kEntries[] = {
        {6000, "PPP Header", "PPP Header", 0, 16, 16, 16},
        {6004, "Undefined Field", "Undefined Field", 48, 8, 0, 65535},
        {6006, "Identifier", "Id", 24, 8, 8, 8},
        {6015, "Magic Number", "Magic number", 16, 32, 32, 32},
        {6018, "Values", "Values", 16, 0, 0, 65535},
        {6039, "Data", "Data", 16, 624, 624, 624},
        {6040, "Data", "Data", 16, 320, 320, 320},
        {6051, "Lcp Type Authenticatio Protocol", "Athn-Prtcl", 64, 16, 16, 16},
        {6061, "Multilink Max-Receive-Reconstructed-Unit ", "MMRRU", 64, 16, 16, 16},
        {6064, "MP+  Option", "Option", 64, 16, 16, 16},
        {6071, "Internationalization Language ", "Intr-Language ", 96, 8, 8, 8},
        {6072, "Internationalization MBI Enum ", "MBI Enum ", 64, 32, 32, 32},
        {6076, "Internet Header Lerngth", "IHL", 4, 4, 4, 4},
        {6080, "TOS , Raliability", "TOS_R", 13, 1, 1, 1},
        {6082, "TOS , Reserved", "TOS_R", 15, 1, 1, 1},
        {6091, "Distination IP Address", "DistIPAddr", 128, 32, 32, 32},
        {6105, "Data", "Data", 160, 65535, 65535, 65535},
        {6124, "MVRCA  FE", "FE", 64, 2, 2, 2},
        {6154, "Suboption TYPE", "Suboption TYPE", 32, 16, 16, 16},
        {6157, "Unexpected Field", "Unexp", 0, 0, 0, 0xFFFFFFFF},
    };
    for (const Entry& e : kEntries) {
        const SSpecFieldAttr* attr = Spec().GetDefaultFieldAttr(e.id);
        ASSERT_NE(nullptr, attr) << e.id;
        EXPECT_EQ(e.name, Str(attr->m_strName)) << e.id;
        EXPECT_EQ(e.abbr, Str(attr->m_strAbbr)) << e.id;
        EXPECT_EQ(e.start, attr->m_dwStartBit) << e.id;
        EXPECT_EQ(e.length, attr->m_dwLength) << e.id;
        EXPECT_EQ(e.minLength, attr->m_dwMinLength) << e.id;
        EXPECT_EQ(e.maxLength, attr->m_dwMaxLength) << e.id;
    }
    EXPECT_EQ("c023 (hex) for Password Authentication Protocol.", Str(Spec().GetFieldDescription(6051, nullptr)));
    EXPECT_EQ("three octets.  The vendor's Organizationally Unique Identifier.",
              Str(Spec().GetFieldDescription(6016, nullptr)));
    // Three entries have texts of their own rather than their neighbours'.
    for (auto [own, other] : {std::pair<WORD, WORD>{6022, 6023}, {6073, 6060}, {6152, 6151}})
        EXPECT_NE(Str(Spec().GetFieldDescription(own, nullptr)), Str(Spec().GetFieldDescription(other, nullptr)))
            << own;
}

TEST(PppTexts, ProtocolNumbersHaveTheirNames)
{
    const std::pair<WORD, const char*> kNames[] = {
        {0x0000, "UnKnown"}, {0x0020, "UnKnown"}, {0x0021, "IP"},     {0x0022, "UnKnown"}, {0x002D, "UnKnown"},
        {0x8021, "IPCP"},    {0x8057, "IPV6CP"},  {0x80FD, "CCP"},    {0x80FE, "UnKnown"}, {0xC021, "LCP"},
        {0xC223, "CHAP"},    {0xC227, "UnKnown"}, {0xFFFF, "UnKnown"},
    };
    for (const auto& [protocol, name] : kNames)
        EXPECT_EQ(name, Str(Spec().GetFieldOptionAbbr(PppHeader, CAdvAnlzData(protocol, 16)))) << protocol;
    const CFieldOptionArray* options = Spec().GetFieldOptions(PppHeader);
    ASSERT_NE(nullptr, options);
    ASSERT_EQ(13, options->GetSize());
    std::vector<WORD> numbers;
    for (const SFieldOption* option : *options)
        numbers.push_back(option->m_wOptionId);
    EXPECT_EQ((std::vector<WORD>{6, 3, 6, 4, 6, 5, 6, 1, 6, 0, 6, 2, 6}), numbers);
}

TEST(PppTexts, TheMaskAndTheProtocolList)
{
    const std::pair<WORD, WORD> kMasks[] = {
        {0x0021, 0x10}, {0x8021, 0x20}, {0x8057, 0x40}, {0x80FD, 0x04}, {0xC021, 0x02},
        {0xC223, 0x08}, {0xC227, 0},    {0x002D, 0},    {0x002F, 0},    {0x0000, 0},
    };
    for (const auto& [protocol, mask] : kMasks)
        EXPECT_EQ(mask, CAdvAnlzPPPSpec::GetProtocolMask(protocol)) << protocol;
    const auto list = [](WORD mask) {
        CWordArray out;
        out.Add(0x1234);  // replaced
        Spec().GetProtocolList(mask, out);
        return std::vector<WORD>(out.begin(), out.end());
    };
    EXPECT_EQ((std::vector<WORD>{0xC021, 0xC223}), list(0x0A));
    EXPECT_EQ(std::vector<WORD>{}, list(0x01));
    EXPECT_EQ((std::vector<WORD>{0x0021, 0x8021, 0x8057, 0x80FD, 0xC021, 0xC223}), list(0xFFFF));
}

} // namespace
