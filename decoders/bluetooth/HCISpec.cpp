#include "decoders/bluetooth/HCISpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/bluetooth/HCITexts.h"

#include <algorithm>

namespace {

const CFieldBlock kFieldBlock(HCIFieldRows());

// The widest field the rest of a packet is read into.
constexpr DWORD kRestFieldBits = 65535;

// Connection handles 0x0F00 to 0x0FFF are reserved.
constexpr ULONGLONG kFirstReservedHandle = 0x0F00;

constexpr BYTE kVendorGroup = 63;

struct SOcfRange
{
    WORD first;
    WORD last;
};

// The OCFs of each command group (OGF 1 to 6) that Bluetooth 1.1 defines.
constexpr SOcfRange kLinkControlOcfs[] = {{0x01, 0x07}, {0x09, 0x0F}, {0x11, 0x11}, {0x13, 0x13},
                                          {0x15, 0x15}, {0x17, 0x17}, {0x19, 0x19}, {0x1B, 0x1B},
                                          {0x1D, 0x1D}, {0x1F, 0x1F}};
constexpr SOcfRange kLinkPolicyOcfs[] = {{0x01, 0x01}, {0x03, 0x07}, {0x09, 0x09}, {0x0B, 0x0D}};
constexpr SOcfRange kHostControllerOcfs[] = {{0x01, 0x01}, {0x03, 0x03}, {0x05, 0x05}, {0x08, 0x0B},
                                             {0x0D, 0x0D}, {0x11, 0x2F}, {0x31, 0x31}, {0x33, 0x33},
                                             {0x35, 0x3E}};
constexpr SOcfRange kInformationOcfs[] = {{0x01, 0x01}, {0x03, 0x03}, {0x05, 0x05}, {0x07, 0x07}, {0x09, 0x09}};
constexpr SOcfRange kStatusOcfs[] = {{0x01, 0x03}, {0x05, 0x05}};
constexpr SOcfRange kTestingOcfs[] = {{0x01, 0x03}};

// A command group: its OCFs and its opcode fields.
struct SCommandGroup
{
    std::span<const SOcfRange> ocfs;
    WORD ocfField;
    WORD ogfField;
};

// By OGF, 1 to 6.
const SCommandGroup kGroups[] = {
    {kLinkControlOcfs, HCILinkOcf, HCILinkOgf},        {kLinkPolicyOcfs, HCIPolicyOcf, HCIPolicyOgf},
    {kHostControllerOcfs, HCIHostOcf, HCIHostOgf},     {kInformationOcfs, HCIInformationOcf, HCIInformationOgf},
    {kStatusOcfs, HCIStatusOcf, HCIStatusOgf},         {kTestingOcfs, HCITestingOcf, HCITestingOgf},
};

// The group of the OGF; null outside 1 to 6.
const SCommandGroup* GroupOf(ULONGLONG ogf)
{
    return ogf >= 1 && ogf <= std::size(kGroups) ? &kGroups[ogf - 1] : nullptr;
}

bool IsCommandOf(const SCommandGroup& group, ULONGLONG ocf)
{
    return std::any_of(group.ocfs.begin(), group.ocfs.end(),
                       [ocf](const SOcfRange& range) { return ocf >= range.first && ocf <= range.last; });
}

const SHCILinkCommand* FindLinkCommand(ULONGLONG ocf)
{
    for (const SHCILinkCommand& command : HCILinkCommands())
        if (command.ocf == ocf)
            return &command;
    return nullptr;
}

} // namespace

// A decoding under way: where it reads, the fields it has added and the
// OCF field it names.
struct CHCISpec::SDecoding
{
    SFieldCursor cursor;
    CReqRespProtocolPacket& packet;
    int fields = 0;
    int opCodeOcf = 0;

    bool DataRemains() const { return cursor.DataRemains(); }
};

// --- CHCISpec -------------------------------------------------------------------------

CHCISpec::CHCISpec() : CFieldBlockSpec(kFieldBlock)
{
    InitOptions_HCIVendorCommand();
    InitOptions_HCILinkControl();
    InitOptions_HCIDATAPacket();

    for (const SHCILinkCommand& command : HCILinkCommands()) {
        if (!command.describedParameter)
            continue;
        SSpecFieldAttr attr(*GetDefaultFieldAttr(command.describedParameter));
        attr.m_strDescription = command.description;
        m_LinkCommandAttrs.emplace(command.ocf, attr);
    }
}

CHCISpec::~CHCISpec() = default;

void CHCISpec::InitOptions_HCIVendorCommand()
{
    for (const SOptionListRows& list : HCIVendorOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

void CHCISpec::InitOptions_HCILinkControl()
{
    for (const SOptionListRows& list : HCILinkControlOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

void CHCISpec::InitOptions_HCIDATAPacket()
{
    for (const SOptionListRows& list : HCIDataPacketOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

void CHCISpec::InitOptions_HCIErrorMessage(WORD fieldId)
{
    AddFieldOptionList(NewOptionList({fieldId, 8, HCIErrorCodeOptions()}));
}

int CHCISpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int flag)
{
    InterpretPacketData(data, packet, flag, HCICommandPacket);
    return 0;
}

int CHCISpec::InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/,
                                  HCIPacketType type)
{
    CReqRespProtocolPacket* request = StartDecoding(packet);
    if (!request)
        return 0;
    SDecoding decoding{SFieldCursor(data, *request), *request};
    switch (type) {
    case HCICommandPacket:
        ReadHCICommandPacketTypeElements(decoding);
        break;
    case HCIAclHostToControllerPacket:
        ReadHCIACLDataPacketTypeElements(decoding, HCIAclHostBroadcastFlag);
        break;
    case HCIAclControllerToHostPacket:
        ReadHCIACLDataPacketTypeElements(decoding, HCIAclControllerBroadcastFlag);
        break;
    case HCIScoDataPacket:
        ReadHCISCODataPacketTypeElements(decoding);
        break;
    case HCIEventPacket:
    default:
        break;
    }
    request->SetNumberOfRequestFields(static_cast<BYTE>(std::min(decoding.fields, 255)));
    request->SetNumberOfResponseFields(0);
    request->SetHasResponse(0);
    if (auto* hci = dynamic_cast<CHCIPacket*>(request))
        hci->m_nOpCodeOCF = decoding.opCodeOcf;
    return CheckProtocol(*request) == 0 ? 1 : 0;
}

DWORD CHCISpec::Read(SDecoding& decoding, WORD fieldId, ULONGLONG* value, DWORD length, const SSpecFieldAttr* attr)
{
    const SSpecFieldAttr* defaults = attr ? attr : GetDefaultFieldAttr(fieldId);
    const DWORD before = decoding.cursor.startBit;
    if (ReadFieldMatching(decoding.cursor, *defaults, length ? length : defaults->m_dwLength,
                          KeptCopyMatch::LayoutAndDescription, FieldBytesAsCaptured, value))
        ++decoding.fields;
    return decoding.cursor.startBit - before;
}

DWORD CHCISpec::ReadRest(SDecoding& decoding, WORD fieldId)
{
    DWORD total = 0;
    while (decoding.DataRemains()) {
        const DWORD read = Read(decoding, fieldId, nullptr, kRestFieldBits);
        if (!read)
            break;
        total += read;
    }
    return total;
}

DWORD CHCISpec::ReadHCICommandPacketTypeElements(SDecoding& decoding)
{
    const DWORD start = decoding.cursor.startBit;
    if (!decoding.DataRemains() || !CheckCommandCode(decoding))
        return decoding.cursor.startBit - start;
    const ULONGLONG ogf = decoding.cursor.data.GetBits(start + 10, 6).Cast64Bits();
    const SCommandGroup* group = GroupOf(ogf);
    if (!group) {
        decoding.opCodeOcf = HCIUnexpected;
        return 0;
    }
    decoding.opCodeOcf = group->ocfField;
    if (group->ocfField == HCILinkOcf)
        return ReadLinkCommandElements(decoding);
    return ReadGroupCommandHeader(decoding, group->ocfField, group->ogfField);
}

bool CHCISpec::CheckCommandCode(SDecoding& decoding)
{
    const CAdvAnlzData& data = decoding.cursor.data;
    const DWORD start = decoding.cursor.startBit;
    const ULONGLONG ocf = data.GetBits(start, 10).Cast64Bits();
    const ULONGLONG ogf = data.GetBits(start + 10, 6).Cast64Bits();
    CReqRespProtocolPacket& packet = decoding.packet;

    const SCommandGroup* group = GroupOf(ogf);
    if (group && IsCommandOf(*group, ocf)) {
        if (group->ocfField == HCIInformationOcf)
            packet.SetRequestName(HCIInformationCommandName(static_cast<WORD>(ocf)));
        return true;
    }
    if (ogf == kVendorGroup) {
        packet.SetRequestName("Vendor Command");
        Read(decoding, HCIVendorOcf);
        if (!decoding.DataRemains())
            return false;
        Read(decoding, HCILinkOgf);
        if (!decoding.DataRemains())
            return false;
        decoding.opCodeOcf = HCIVendorOcf;
        ReadRest(decoding, HCIVendorData);
        return false;
    }
    packet.SetRequestName("UnKnown");
    if (group) {
        // A known group's unknown OCF goes into that group's OCF field, whose
        // option list names it "UnKnown"; the OGF stays in the rest.
        Read(decoding, group->ocfField);
        if (!decoding.DataRemains())
            return false;
        decoding.opCodeOcf = group->ocfField;
        ReadRest(decoding, HCIUnexpected);
        return false;
    }
    Read(decoding, HCILinkOcf);
    if (!decoding.DataRemains())
        return false;
    Read(decoding, HCILinkOgf);
    if (!decoding.DataRemains())
        return false;
    decoding.opCodeOcf = HCILinkOcf;
    ReadRest(decoding, HCIUnexpected);
    return false;
}

DWORD CHCISpec::ReadGroupCommandHeader(SDecoding& decoding, WORD ocfFieldId, WORD ogfFieldId)
{
    const DWORD start = decoding.cursor.startBit;
    for (WORD id : {ocfFieldId, ogfFieldId, static_cast<WORD>(HCITotalLength)}) {
        Read(decoding, id);
        if (!decoding.DataRemains())
            return decoding.cursor.startBit - start;
    }
    ReadRest(decoding, HCIUnexpected);
    return decoding.cursor.startBit - start;
}

DWORD CHCISpec::ReadLinkCommandElements(SDecoding& decoding)
{
    const DWORD start = decoding.cursor.startBit;
    const auto read = [&] { return decoding.cursor.startBit - start; };
    ULONGLONG ocf = 0;
    Read(decoding, HCILinkOcf, &ocf);
    if (!decoding.DataRemains())
        return read();
    const SHCILinkCommand* command = FindLinkCommand(ocf);
    if (command)
        decoding.packet.SetRequestName(command->name);
    Read(decoding, HCILinkOgf);
    if (!decoding.DataRemains())
        return read();
    Read(decoding, HCITotalLength);
    if (!decoding.DataRemains())
        return read();
    if (command) {
        const auto described = m_LinkCommandAttrs.find(command->ocf);
        for (WORD id : command->parameters) {
            const bool own = described != m_LinkCommandAttrs.end() && id == command->describedParameter;
            Read(decoding, id, nullptr, 0, own ? &described->second : nullptr);
            if (!decoding.DataRemains())
                return read();
        }
    }
    ReadRest(decoding, HCIUnexpected);
    return read();
}

DWORD CHCISpec::ReadHCIACLDataPacketTypeElements(SDecoding& decoding, WORD broadcastFieldId)
{
    const DWORD start = decoding.cursor.startBit;
    const auto read = [&] { return decoding.cursor.startBit - start; };
    if (!decoding.DataRemains())
        return 0;
    decoding.packet.SetRequestName("HCI ACL Data Packet");
    ULONGLONG handle = 0;
    Read(decoding, HCIAclHandle, &handle);
    if (!decoding.DataRemains())
        return read();
    // A reserved handle: the rest is unexpected, and the boundary flag that
    // follows finds nothing.
    if (handle >= kFirstReservedHandle)
        ReadRest(decoding, HCIUnexpected);
    Read(decoding, HCIAclBoundaryFlag);
    if (!decoding.DataRemains())
        return read();
    Read(decoding, broadcastFieldId);
    if (!decoding.DataRemains())
        return read();
    ULONGLONG length = 0;
    Read(decoding, HCIAclLength, &length);
    if (!decoding.DataRemains())
        return read();
    // A length of 0 reads the data field's default length.
    Read(decoding, HCIAclData, nullptr, 8u * static_cast<WORD>(length));
    if (!decoding.DataRemains())
        return read();
    ReadRest(decoding, HCIUnexpected);
    return read();
}

DWORD CHCISpec::ReadHCISCODataPacketTypeElements(SDecoding& decoding)
{
    const DWORD start = decoding.cursor.startBit;
    const auto read = [&] { return decoding.cursor.startBit - start; };
    if (!decoding.DataRemains())
        return 0;
    decoding.packet.SetRequestName("HCI SCO Data Packet");
    ULONGLONG handle = 0;
    Read(decoding, HCIScoHandle, &handle);
    if (!decoding.DataRemains())
        return read();
    if (handle >= kFirstReservedHandle)
        ReadRest(decoding, HCIUnexpected);
    Read(decoding, HCIScoReserved);
    if (!decoding.DataRemains())
        return read();
    ULONGLONG length = 0;
    Read(decoding, HCIScoLength, &length);
    if (!decoding.DataRemains())
        return read();
    Read(decoding, HCIScoData, nullptr, 8u * static_cast<BYTE>(length));
    if (!decoding.DataRemains())
        return read();
    ReadRest(decoding, HCIUnexpected);
    return read();
}

DWORD CHCISpec::ReadHCIErrorMessagePacketTypeElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    StartDecoding(packet);
    SDecoding decoding{SFieldCursor(data, packet), packet};
    DWORD read = 0;
    if (decoding.DataRemains()) {
        const ULONGLONG code = data.GetBits(0, 8).Cast64Bits();
        if (code >= 0x01 && code <= 0x2A) {
            read = Read(decoding, HCIErrorMessageCode);
        } else {
            packet.SetRequestName("UnKnown");
            ReadRest(decoding, HCIUnexpected);
        }
    }
    packet.SetNumberOfRequestFields(static_cast<BYTE>(std::min(decoding.fields, 255)));
    packet.SetNumberOfResponseFields(0);
    packet.SetHasResponse(0);
    return read;
}

// --- CHCIPacket -------------------------------------------------------------------------

CHCIPacket::CHCIPacket() : CReqRespProtocolPacket(CHCISpec::GetInstance())
{
}

CHCIPacket::CHCIPacket(const CAdvAnlzData& data, HCIPacketType type) : CHCIPacket()
{
    RestructBy(data, type);
}

CHCIPacket::CHCIPacket(const CByteArray& bytes, HCIPacketType type) : CHCIPacket()
{
    RestructBy(CAdvAnlzData(bytes), type);
}

CHCIPacket::~CHCIPacket() = default;

int CHCIPacket::RestructBy(const CAdvAnlzData& data, HCIPacketType type)
{
    return CHCISpec::GetInstance()->InterpretPacketData(data, *this, 0, type);
}
