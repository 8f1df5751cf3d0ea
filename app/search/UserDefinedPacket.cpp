#include "app/search/UserDefinedPacket.h"

#include "app/model/ConvertBases.h"
#include "app/sequencer/PacketBitFormatter.h"

#include <algorithm>
#include <cctype>

namespace {

constexpr int kTokenPids[] = {CUSBPacket::PidIn, CUSBPacket::PidOut, CUSBPacket::PidSetup, CUSBPacket::PidPing};
constexpr int kDataPids[] = {CUSBPacket::PidData0, CUSBPacket::PidData1, CUSBPacket::PidData2, CUSBPacket::PidMData};
constexpr int kHexFormat = 2;
constexpr int kBinaryFormat = 4;
// Don't-care payload bytes of the data templates: longer than any packet.
constexpr int kDataTemplateBytes = 1024;

} // namespace

CUserDefinedPacketPattern::CUserDefinedPacketPattern(CPacketBitFormatter& formatter) : m_formatter(formatter)
{
    m_templates.resize(16);
    for (int pid = 1; pid <= 15; ++pid) {
        m_templates[pid] = std::make_unique<CUSBPacket>();
        m_templates[pid]->SetPid(pid);
    }
    for (int pid : kDataPids)
        m_templates[pid]->GetPayload().Fill('X', kDataTemplateBytes);
}

CUserDefinedPacketPattern::~CUserDefinedPacketPattern() = default;

CString CUserDefinedPacketPattern::Merge(const std::vector<CString>& texts)
{
    if (texts.empty())
        return CString();
    if (texts.size() == 1)
        return texts.front();
    int longest = 0;
    for (const CString& t : texts)
        longest = std::max(longest, t.GetLength());
    CString out;
    for (int p = 0; p < longest; ++p) {
        const bool shortText = std::any_of(texts.begin(), texts.end(), [p](const CString& t) { return t.GetLength() < p + 1; });
        if (shortText) {
            out += CString('X', longest - p);
            break;
        }
        const char first = static_cast<char>(std::toupper(static_cast<unsigned char>(texts.front()[p])));
        const bool differ = std::any_of(texts.begin(), texts.end(), [p, first](const CString& t) {
            return std::toupper(static_cast<unsigned char>(t[p])) != first;
        });
        out += (!differ && (first == '0' || first == '1')) ? first : 'X';
    }
    return out;
}

void CUserDefinedPacketPattern::BuildMergedPattern(CString& out, const int selected[16])
{
    std::vector<CString> texts;
    for (int pid = 1; pid <= 15; ++pid)
        if (selected[pid])
            texts.push_back(m_formatter.GetPacketBits(*m_templates[pid], CString()));
    out = Merge(texts);
}

CString CUserDefinedPacketPattern::GetPidBits(UINT pid)
{
    if (pid > 15)
        return CString();
    CString bits;
    for (int bit = 3; bit >= 0; --bit)
        bits += ((pid >> bit) & 1) ? '1' : '0';
    return bits;
}

const char* CUserDefinedPacketPattern::GetPidName(int pid)
{
    static const char* const kNames[17] = {"",     "Token Out", "ACK",  "Data0", "Ping",     "SOF",
                                           "NYet", "Data2",     "Split", "Token In", "NAK",  "Data1",
                                           "Preamble", "Setup", "Stall", "MData", "User Defined"};
    return pid >= 0 && pid <= 16 ? kNames[pid] : "";
}

std::vector<int> CUserDefinedPacketPattern::CoveredPids(const CString& pattern)
{
    std::vector<int> covered;
    if (pattern.GetLength() < 8)
        return covered;
    const CString pidPart = pattern.Mid(4, 4);
    for (int pid = 1; pid <= 15; ++pid)
        if (::CConvertBases::Match(pidPart, GetPidBits(pid)))
            covered.push_back(pid);
    return covered;
}

CString CUserDefinedPacketPattern::OverlapWarning(const std::vector<int>& covered)
{
    CString text = "Your selection automatically includes these packets: \n\n";
    int number = 1;
    for (int pid : covered) {
        CString line;
        line.Format("%d - ", number++);
        text += line + GetPidName(pid) + "\n";
    }
    text += "\n Do you want to proceed?";
    return text;
}

BOOL CUserDefinedPacketPattern::AddressAndEndpointApply(const int selected[16])
{
    for (int pid = 1; pid <= 15; ++pid)
        if (selected[pid] && std::find(std::begin(kTokenPids), std::end(kTokenPids), pid) == std::end(kTokenPids))
            return FALSE;
    return TRUE;
}

CString CUserDefinedPacketPattern::NormaliseAddress(const CString& hex)
{
    return ostrelva::CConvertBases::BinToHex(ostrelva::CConvertBases::HexToBin(hex, 7));
}

BOOL CUserDefinedPacketPattern::ReadAddressAndEndpoint(const CString& pattern, CString& address, CString& endpoint)
{
    if (pattern.GetLength() < 24)
        return FALSE;
    address = ostrelva::CConvertBases::BinToHex(pattern.Mid(9, 7));
    endpoint = pattern.Mid(21, 3) + pattern.Mid(8, 1);
    return TRUE;
}

void CUserDefinedPacketPattern::SetAddress(const CString& hex)
{
    for (int pid : kTokenPids)
        m_templates[pid]->SetFieldText(CUSBPacket::FieldAddress, hex, kHexFormat);
}

void CUserDefinedPacketPattern::SetEndpoint(const CString& bits)
{
    for (int pid : kTokenPids)
        m_templates[pid]->SetFieldText(CUSBPacket::FieldEndpoint, bits, kBinaryFormat);
}
