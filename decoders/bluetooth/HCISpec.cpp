/*
 * Turns the bits of one HCI packet into a flat list of request fields, driven by tables rather
 * than by code for each command. InterpretPacketData puts a cursor, the packet and two counters
 * into an SDecoding on the stack and picks a reader by packet type. The reader peeks at the opcode
 * or event code, finds its table row and passes the row's field ids to Read, which moves the
 * cursor. Nearly every step then asks DataRemains, so truncated data ends the walk early. The
 * constructor fills the option lists and the two attribute maps, which the readers only look up.
 */
#include "decoders/bluetooth/HCISpec.h"

#include "decoders/DecoderTables.h"
#include "decoders/bluetooth/HCIEventTexts.h"
#include "decoders/bluetooth/HCITexts.h"

#include <algorithm>
#include <utility>

namespace {

// Handed to the base class by the CHCISpec constructor, so it has to be built before the first
// instance is made.
const CFieldBlock kFieldBlock(HCIFieldRows());

// The widest field the rest of a packet is read into.
constexpr DWORD kRestFieldBits = 65535;

// Connection handles 0x0F00 to 0x0FFF are reserved.
constexpr ULONGLONG kFirstReservedHandle = 0x0F00;

// The largest value the six OGF bits can hold.
constexpr BYTE kVendorGroup = 63;

// Both ends belong to the range, so a single OCF is written with first equal to last, as in {0x11,
// 0x11}.
struct SOcfRange
{
    WORD first;
    WORD last;
};

// The OCFs of each command group (OGF 1 to 6) that Bluetooth 1.1 defines.
constexpr SOcfRange kLinkControlOcfs[] = {{0x01, 0x07}, {0x09, 0x0F}, {0x11, 0x11}, {0x13, 0x13},
                                          {0x15, 0x15}, {0x17, 0x17}, {0x19, 0x19}, {0x1B, 0x1B},
                                          {0x1D, 0x1D}, {0x1F, 0x1F}};
// The gaps matter: 0x02, 0x08 and 0x0A lie in no range, so CheckCommandCode reads such opcodes as
// "UnKnown" instead of passing them to the group's reader.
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
    // A view of one of the constant arrays above, which live as long as the program.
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
    // The test for 1 comes first because OGF 0 would wrap in the unsigned subtraction. OGF 3 gives
    // kGroups[2], the host controller row, so the rows have to stay in OGF order.
    return ogf >= 1 && ogf <= std::size(kGroups) ? &kGroups[ogf - 1] : nullptr;
}

// The OCF and OGF fields of an opcode of the OGF: the group's own for 1 to
// 6, the vendor OCF for 63, and an OCF that names no command for any other
// group. Commands and both events read an opcode into these.
std::pair<WORD, WORD> OpcodeFields(ULONGLONG ogf)
{
    if (const SCommandGroup* group = GroupOf(ogf))
        return {group->ocfField, group->ogfField};
    // Groups without a row of their own borrow the link control OGF field; only the OCF field
    // tells a vendor opcode from an unknown one.
    return {ogf == kVendorGroup ? WORD{HCIVendorOcf} : WORD{HCIUnknownGroupOcf}, WORD{HCILinkOgf}};
}

bool IsCommandOf(const SCommandGroup& group, ULONGLONG ocf)
{
    return std::any_of(group.ocfs.begin(), group.ocfs.end(),
                       [ocf](const SOcfRange& range) { return ocf >= range.first && ocf <= range.last; });
}

// Needs an OGF of 2 to 6 and checks nothing; the callers pass constants. Link control is missing
// from this table because its commands are rows of HCILinkCommands, so OGF 2 is at index 0.
const SHCICommandGroup& GroupTable(BYTE ogf)
{
    return HCICommandGroups()[ogf - 2];
}

const SHCICommand* FindCommand(const SHCICommandGroup& group, ULONGLONG ocf)
{
    for (const SHCICommand& command : group.commands)
        if (command.ocf == ocf)
            return &command;
    return nullptr;
}

// Puts the OGF above the ten OCF bits: OGF 3 with OCF 0x03 gives 0x0C00 | 0x03 = 0x0C03. It is the
// key of m_GroupCommandAttrs, so storing and looking up must both go through it.
WORD Opcode(BYTE ogf, WORD ocf)
{
    return static_cast<WORD>(ogf << 10 | ocf);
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
    // The same packet the cursor was built on; kept here so that readers can set the request name.
    CReqRespProtocolPacket& packet;
    // Counts the fields Read managed to add; it becomes the packet's number of request fields at
    // the end.
    int fields = 0;
    // Stays 0 until a reader knows which field names the command, and is copied to a CHCIPacket
    // after the decoding.
    int opCodeOcf = 0;

    bool DataRemains() const { return cursor.DataRemains(); }
};

// --- CHCISpec -------------------------------------------------------------------------

CHCISpec::CHCISpec() : CFieldBlockSpec(kFieldBlock)
{
    InitOptions_HCIVendorCommand();
    InitOptions_HCILinkControl();
    InitOptions_HCIPolicyControl();
    InitOptions_HCIHostControl();
    InitOptions_HCIInformationParameters();
    InitOptions_HCIStatusParameters();
    InitOptions_HCITestingCommand();
    InitOptions_HCIEvent();
    InitOptions_HCIReturnParameter();
    InitOptions_HCIDATAPacket();

    for (const SHCILinkCommand& command : HCILinkCommands()) {
        if (!command.describedParameter)
            continue;
        // Copies the field's default attribute and replaces only the description, so the other
        // settings stay those of the field. emplace keeps the first entry of a key, so a second
        // row with the same OCF would change nothing.
        SSpecFieldAttr attr(*GetDefaultFieldAttr(command.describedParameter));
        attr.m_strDescription = command.description;
        m_LinkCommandAttrs.emplace(command.ocf, attr);
    }
    for (const SHCICommandGroup& group : HCICommandGroups()) {
        for (const SHCICommand& command : group.commands) {
            if (!command.describedParameter)
                continue;
            SSpecFieldAttr attr(*GetDefaultFieldAttr(command.describedParameter));
            attr.m_strDescription = command.description;
            // Keyed by the whole opcode because OCFs repeat between groups: OCF 0x01 is 0x0801 in
            // group 2 but 0x0C01 in group 3.
            m_GroupCommandAttrs.emplace(Opcode(group.ogf, command.ocf), attr);
        }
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

void CHCISpec::InitOptions_HCIPolicyControl()
{
    for (const SOptionListRows& list : HCIPolicyOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

void CHCISpec::InitOptions_HCIHostControl()
{
    for (const SOptionListRows& list : HCIHostControlOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

void CHCISpec::InitOptions_HCIInformationParameters()
{
    for (const SOptionListRows& list : HCIInformationOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

void CHCISpec::InitOptions_HCIStatusParameters()
{
    for (const SOptionListRows& list : HCIStatusOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

void CHCISpec::InitOptions_HCITestingCommand()
{
    for (const SOptionListRows& list : HCITestingOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

void CHCISpec::AddStatusOptions(WORD fieldId, const char* abbr, const char* name)
{
    // The field ends up with two lists under one id: the shared error codes, then a single row for
    // 0x00 with the field's own wording.
    InitOptions_HCIErrorMessage(fieldId);
    const SOptionRow success[] = {{0x00, 0x00, 0, abbr, name}};
    AddFieldOptionList(NewOptionList({fieldId, 8, success}));
}

void CHCISpec::InitOptions_HCIEvent()
{
    AddFieldOptionList(NewOptionList(HCIEventCodeOptionList()));
    for (const SHCISuccessOption& status : HCIEventSuccessOptions())
        AddStatusOptions(status.fieldId, status.abbr, status.name);
    for (const SOptionListRows& list : HCIEventParameterOptionLists())
        AddFieldOptionList(NewOptionList(list));
}

void CHCISpec::InitOptions_HCIReturnParameter()
{
    // In field id order: a command's status lists before its parameters'.
    const std::span<const SHCISuccessOption> statuses = HCIReturnSuccessOptions();
    const std::span<const SOptionListRows> parameters = HCIReturnParameterOptionLists();
    size_t s = 0;
    size_t p = 0;
    // Merges two tables that must each be in ascending field id order. With statuses 5 and 9 and a
    // parameter 7, the order built is 5, 7, 9. Equal ids take the parameter list first.
    while (s < statuses.size() || p < parameters.size()) {
        // Testing p first keeps parameters[p] from being read past its end. Once the statuses run
        // out the condition is false, and the loop condition then guarantees that a parameter list
        // is left.
        if (p == parameters.size() || (s < statuses.size() && statuses[s].fieldId < parameters[p].fieldId)) {
            AddStatusOptions(statuses[s].fieldId, statuses[s].abbr, statuses[s].name);
            ++s;
        } else {
            AddFieldOptionList(NewOptionList(parameters[p]));
            ++p;
        }
    }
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
    // Null when the packet cannot take request fields; nothing has been decoded then and the
    // result is 0.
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
        ReadHCIEventPacketTypeElements(decoding);
        break;
    default:
        break;
    }
    // The count is stored in one byte, so it is capped: 300 fields are reported as 255, where a
    // plain cast would give 44.
    request->SetNumberOfRequestFields(static_cast<BYTE>(std::min(decoding.fields, 255)));
    request->SetNumberOfResponseFields(0);
    request->SetHasResponse(0);
    // Other request/response packets can be decoded too, but only a CHCIPacket has a place for
    // this id. It is written on each decoding, so an earlier id does not survive a new one that
    // finds none.
    if (auto* hci = dynamic_cast<CHCIPacket*>(request))
        hci->m_nOpCodeOCF = decoding.opCodeOcf;
    return CheckProtocol(*request) == 0 ? 1 : 0;
}

DWORD CHCISpec::Read(SDecoding& decoding, WORD fieldId, ULONGLONG* value, DWORD length, const SSpecFieldAttr* attr)
{
    // The id must have a default attribute unless attr is given, since the pointer is used
    // unchecked. A length of 0 stands for the attribute's own length, so callers cannot ask for an
    // empty field.
    const SSpecFieldAttr* defaults = attr ? attr : GetDefaultFieldAttr(fieldId);
    const DWORD before = decoding.cursor.startBit;
    if (ReadFieldMatching(decoding.cursor, *defaults, length ? length : defaults->m_dwLength,
                          KeptCopyMatch::LayoutAndDescription, FieldBytesAsCaptured, value))
        ++decoding.fields;
    // Measured from the cursor rather than from the length asked for, so a field cut short by the
    // end of the data reports what it really took.
    return decoding.cursor.startBit - before;
}

DWORD CHCISpec::ReadRest(SDecoding& decoding, WORD fieldId)
{
    DWORD total = 0;
    // With 70000 bits left this makes two fields, of 65535 and 4465 bits. When nothing is left it
    // adds no field, so readers can call it without testing first.
    while (decoding.DataRemains()) {
        const DWORD read = Read(decoding, fieldId, nullptr, kRestFieldBits);
        // A packet that takes no more fields leaves the cursor where it is; without this exit the
        // loop would never end.
        if (!read)
            break;
        total += read;
    }
    return total;
}

DWORD CHCISpec::ReadHCICommandPacketTypeElements(SDecoding& decoding)
{
    const DWORD start = decoding.cursor.startBit;
    // When CheckCommandCode refuses the opcode it has already read the command itself, so only the
    // distance moved is left to report.
    if (!decoding.DataRemains() || !CheckCommandCode(decoding))
        return decoding.cursor.startBit - start;
    // CheckCommandCode moves nothing when it returns true, so the opcode still begins at start. In
    // 0x0C03 the bits from 10 up hold 3, the OGF.
    const ULONGLONG ogf = decoding.cursor.data.GetBits(start + 10, 6).Cast64Bits();
    const SCommandGroup* group = GroupOf(ogf);
    if (!group) {
        decoding.opCodeOcf = HCIUnexpected;
        return 0;
    }
    // The group reader called next reads this same field first, so the id points at a field the
    // packet really gets.
    decoding.opCodeOcf = group->ocfField;
    switch (ogf) {
    case 1:
        return ReadLinkCommandElements(decoding);
    case 2:
        return ReadPolicyCommandElements(decoding);
    case 3:
        return ReadHostCommandElements(decoding);
    case 4:
        return ReadInformationParametersElements(decoding);
    case 5:
        return ReadStatusParametersElements(decoding);
    // Only OGF 6 gets here, since GroupOf has already ruled out whatever lies outside 1 to 6.
    default:
        return ReadTestingCommandElements(decoding);
    }
}

bool CHCISpec::CheckCommandCode(SDecoding& decoding)
{
    const CAdvAnlzData& data = decoding.cursor.data;
    const DWORD start = decoding.cursor.startBit;
    // Peeks at both halves of the opcode without moving the cursor: the OCF comes first in the
    // data, but the group that decides its field id comes after it.
    const ULONGLONG ocf = data.GetBits(start, 10).Cast64Bits();
    const ULONGLONG ogf = data.GetBits(start + 10, 6).Cast64Bits();
    CReqRespProtocolPacket& packet = decoding.packet;

    const SCommandGroup* group = GroupOf(ogf);
    if (group && IsCommandOf(*group, ocf)) {
        // Named before anything is read, so an information command has its name even when the data
        // ends inside its header.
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
        // Reached only when data follows the opcode; a vendor opcode with nothing behind it leaves
        // the id at 0.
        decoding.opCodeOcf = HCIVendorOcf;
        ReadRest(decoding, HCIVendorData);
        return false;
    }
    packet.SetRequestName("UnKnown");
    if (group) {
        // A known group's unknown OCF goes into that group's OCF field, whose
        // option list names it "UnKnown"; the OGF stays in the rest.
        Read(decoding, group->ocfField);
        // For opcode 0x0802 (group 2, OCF 0x02) the policy OCF field has taken ten bits here, and
        // the six OGF bits begin the "UnExpected" field.
        if (!decoding.DataRemains())
            return false;
        decoding.opCodeOcf = group->ocfField;
        ReadRest(decoding, HCIUnexpected);
        return false;
    }
    // An unknown group (a single byte reads as group 0).
    Read(decoding, HCIUnknownGroupOcf);
    if (!decoding.DataRemains())
        return false;
    Read(decoding, HCILinkOgf);
    if (!decoding.DataRemains())
        return false;
    decoding.opCodeOcf = HCIUnknownGroupOcf;
    ReadRest(decoding, HCIUnexpected);
    return false;
}

DWORD CHCISpec::ReadPolicyCommandElements(SDecoding& decoding)
{
    return ReadGroupCommandElements(decoding, GroupTable(2));
}

DWORD CHCISpec::ReadHostCommandElements(SDecoding& decoding)
{
    return ReadGroupCommandElements(decoding, GroupTable(3));
}

DWORD CHCISpec::ReadInformationParametersElements(SDecoding& decoding)
{
    return ReadGroupCommandElements(decoding, GroupTable(4));
}

DWORD CHCISpec::ReadStatusParametersElements(SDecoding& decoding)
{
    return ReadGroupCommandElements(decoding, GroupTable(5));
}

DWORD CHCISpec::ReadTestingCommandElements(SDecoding& decoding)
{
    return ReadGroupCommandElements(decoding, GroupTable(6));
}

DWORD CHCISpec::ReadGroupCommandElements(SDecoding& decoding, const SHCICommandGroup& group)
{
    const DWORD start = decoding.cursor.startBit;
    // Captures the cursor by reference, so each exit reports the bits consumed up to that moment.
    const auto read = [&] { return decoding.cursor.startBit - start; };
    ULONGLONG ocf = 0;
    Read(decoding, group.ocfField, &ocf);
    if (!decoding.DataRemains())
        return read();
    // The OCF ranges above and the command table have to agree. An OCF that the ranges admit but
    // that has no row here gets no name from this walk, and its parameters end up in "UnExpected".
    const SHCICommand* command = FindCommand(group, ocf);
    // The two naming modes differ for short data: AfterOcf names the command as soon as anything
    // follows the OCF, while WithParameters waits until at least one bit follows the total length.
    if (command && group.naming == HCIRequestNaming::AfterOcf)
        decoding.packet.SetRequestName(command->name);
    Read(decoding, group.ogfField);
    if (!decoding.DataRemains())
        return read();
    Read(decoding, HCITotalLength);
    if (!decoding.DataRemains())
        return read();
    if (command) {
        if (group.naming == HCIRequestNaming::WithParameters)
            decoding.packet.SetRequestName(command->name);
        // False means no data is left, so there is no rest to read. True may leave bytes that the
        // layout does not cover, and those go to ReadRest.
        if (!ReadCommandParameters(decoding, group, *command))
            return read();
    }
    ReadRest(decoding, HCIUnexpected);
    return read();
}

bool CHCISpec::ReadCommandParameters(SDecoding& decoding, const SHCICommandGroup& group, const SHCICommand& command)
{
    // The first field of the described id carries the command's own text;
    // later entries of a counted list keep the field's own.
    const auto own = m_GroupCommandAttrs.find(Opcode(group.ogf, command.ocf));
    // Starts as true when the command has no text of its own, which also keeps own->second from
    // being used on the end iterator.
    bool described = own == m_GroupCommandAttrs.end();
    // Reads one field; true while data remains after it.
    const auto field = [&](WORD id, ULONGLONG* value = nullptr) {
        const SSpecFieldAttr* attr = nullptr;
        if (!described && id == command.describedParameter) {
            attr = &own->second;
            described = true;
        }
        // A null attr makes Read fall back to the field's default attribute, and the length of 0
        // to its default length.
        Read(decoding, id, value, 0, attr);
        return decoding.DataRemains();
    };
    const std::span<const WORD> parameters = command.parameters;
    switch (command.layout) {
    case HCIParameterLayout::InOrder:
        for (WORD id : parameters)
            if (!field(id))
                return false;
        return true;
    // The first id is the count, the remaining ids form one entry. With ids {n, a, b} and a count
    // of 3 the fields are n, a, b, a, b, a, b. A count of 0 reads no entry and returns true, so
    // bytes that follow become "UnExpected".
    case HCIParameterLayout::CountedList: {
        ULONGLONG count = 0;
        if (parameters.empty() || !field(parameters.front(), &count))
            return false;
        // The field limit of the packet ends a list that runs past it: its
        // last field then holds all that is left.
        for (ULONGLONG entry = 0; entry < static_cast<BYTE>(count); ++entry)
            for (WORD id : parameters.subspan(1))
                if (!field(id))
                    return false;
        return true;
    }
    // The fields depend on values met on the way, so the ids are chosen here and the command's
    // parameter row is not used.
    case HCIParameterLayout::EventFilter: {
        ULONGLONG filterType = 0;
        if (!field(HCIFilterType, &filterType))
            return false;
        const BYTE filter = static_cast<BYTE>(filterType);
        // Other filter types have no condition fields; returning true leaves whatever follows to
        // the caller's ReadRest.
        if (filter != 0x01 && filter != 0x02)
            return true;
        ULONGLONG conditionType = 0;
        if (!field(filter == 0x01 ? HCIInquiryResultFilterConditionType : HCIConnectionSetupFilterConditionType,
                   &conditionType))
            return false;
        // Rows are indexed by condition type 0 to 2. A 0 pads the shorter rows and is skipped by
        // the loop below, which works because field ids start at 27000. Filter 0x02 with condition
        // 0x01 reads the class of device, its mask and the auto accept flag; filter 0x01 with
        // condition 0x02 reads only HCIBdAddr.
        static constexpr WORD kInquiryConditions[3][2] = {
            {HCICondition, 0}, {HCIConditionClassOfDevice, HCIConditionClassOfDeviceMask}, {HCIBdAddr, 0}};
        static constexpr WORD kConnectionConditions[3][3] = {
            {HCIConditionAutoAcceptFlag, 0, 0},
            {HCIConditionClassOfDevice, HCIConditionClassOfDeviceMask, HCIConditionAutoAcceptFlag},
            {HCIBdAddr, HCIConditionAutoAcceptFlag, 0}};
        const BYTE condition = static_cast<BYTE>(conditionType);
        // Keeps the index inside the three rows; a higher condition type is kept as a field and
        // its data goes to "UnExpected".
        if (condition > 0x02)
            return true;
        const std::span<const WORD> fields =
            filter == 0x01 ? std::span<const WORD>(kInquiryConditions[condition])
                           : std::span<const WORD>(kConnectionConditions[condition]);
        for (WORD id : fields)
            if (id && !field(id))
                return false;
        return true;
    }
    }
    return true;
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
    // Set only once data follows the OCF, and before the OGF is read, so a command cut off in its
    // header still has its name.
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
            // Each parameter with the described id gets the command's text here, whereas
            // ReadCommandParameters gives it to the first one only.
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
    // The length counts bytes while Read takes bits: 27 becomes 216. The largest value, 65535,
    // gives 524280, which still fits a DWORD. Bytes beyond the stated length become "UnExpected".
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
    // 0x0EFF is the last handle accepted. For a reserved one ReadRest uses up the data, so the
    // next read finds nothing and the function returns there.
    if (handle >= kFirstReservedHandle)
        ReadRest(decoding, HCIUnexpected);
    Read(decoding, HCIScoReserved);
    if (!decoding.DataRemains())
        return read();
    ULONGLONG length = 0;
    Read(decoding, HCIScoLength, &length);
    if (!decoding.DataRemains())
        return read();
    // The SCO length is a single byte, so the field asks for at most 255 * 8 = 2040 bits. A length
    // of 0 makes Read use the field's default length, as for ACL data.
    Read(decoding, HCIScoData, nullptr, 8u * static_cast<BYTE>(length));
    if (!decoding.DataRemains())
        return read();
    ReadRest(decoding, HCIUnexpected);
    return read();
}

bool CHCISpec::ReadFieldsInOrder(SDecoding& decoding, std::span<const WORD> fields)
{
    for (WORD id : fields) {
        Read(decoding, id);
        // Also false when the last field ends exactly with the data: it tells callers that nothing
        // is left, not that a field was missing. An empty list returns true.
        if (!decoding.DataRemains())
            return false;
    }
    return true;
}

DWORD CHCISpec::ReadHCIEventPacketTypeElements(SDecoding& decoding)
{
    const DWORD start = decoding.cursor.startBit;
    const auto read = [&] { return decoding.cursor.startBit - start; };
    if (!decoding.DataRemains() || !CheckEventCode(decoding))
        return 0;
    ULONGLONG code = 0;
    Read(decoding, HCIEventCode, &code);
    if (!decoding.DataRemains())
        return read();
    Read(decoding, HCIEventTotalLength);
    if (!decoding.DataRemains())
        return read();
    // CheckEventCode let only 0x01 to 0x20 through and this is the same byte, so the index stays
    // within 0 to 31. Code 0x0E takes row 13, which relies on the table being in code order.
    const SHCIEvent& event = HCIEvents()[code - 1];
    CReqRespProtocolPacket& packet = decoding.packet;
    packet.SetRequestName(event.name);
    const std::span<const WORD> parameters = event.parameters;
    switch (event.layout) {
    case HCIEventLayout::InOrder:
        if (!ReadFieldsInOrder(decoding, parameters))
            return read();
        break;
    // The row needs at least the count's id, since front() is taken unchecked. The count is cut to
    // a byte as well, so the BYTE loop variable can reach it and the loop ends even at 255.
    case HCIEventLayout::Records: {
        ULONGLONG count = 0;
        Read(decoding, parameters.front(), &count);
        if (!decoding.DataRemains())
            return read();
        // The field limit of the packet ends records that run past it: its
        // last field then holds all that is left.
        for (BYTE record = 0; record < static_cast<BYTE>(count); ++record)
            if (!ReadFieldsInOrder(decoding, parameters.subspan(1)))
                return read();
        break;
    }
    case HCIEventLayout::CommandComplete:
        // The returned bit count is not needed: the cursor shows how far the reader got, and
        // ReadRest below takes what it left.
        ReadHCIReturnParameters(decoding);
        break;
    case HCIEventLayout::CommandStatus: {
        if (!ReadFieldsInOrder(decoding, parameters))
            return read();
        const CAdvAnlzData& data = decoding.cursor.data;
        const DWORD at = decoding.cursor.startBit;
        // The group, from what is present of the opcode's top six bits.
        const BYTE ogf = data.GetBits(at + 10, 6).Cast8Bits();
        const auto [ocfField, ogfField] = OpcodeFields(ogf);
        Read(decoding, ocfField);
        if (!decoding.DataRemains())
            return read();
        // Named as the OCF field shows the command: its name in groups 1 to
        // 6, "Vendor Command" for a vendor opcode, "UnKnown" otherwise.
        const CString command = packet.GetFieldPattern(packet.GetFieldIndex(ocfField), 6);
        packet.SetRequestName(command + " Command Status Event");
        Read(decoding, ogfField);
        if (!decoding.DataRemains())
            return read();
        // Holds for the vendor group too, as GroupOf knows only 1 to 6. A status event for a known
        // group leaves the id at 0.
        if (!GroupOf(ogf))
            decoding.opCodeOcf = HCIUnexpected;
        break;
    }
    }
    ReadRest(decoding, HCIUnexpected);
    return read();
}

bool CHCISpec::CheckEventCode(SDecoding& decoding)
{
    const BYTE code = decoding.cursor.data.GetBits(decoding.cursor.startBit, 8).Cast8Bits();
    if (code >= 0x01 && code <= 0x20)
        return true;
    CReqRespProtocolPacket& packet = decoding.packet;
    // The only one of the special codes whose length byte is read as a field and used to size the
    // data; bytes beyond that size follow as "UnExpected".
    if (code == 0xFF) {
        packet.SetRequestName("Vendor Event");
        Read(decoding, HCIEventCode);
        if (!decoding.DataRemains())
            return false;
        ULONGLONG length = 0;
        Read(decoding, HCIEventTotalLength, &length);
        if (!decoding.DataRemains())
            return false;
        // A length of 0 reads the data field's default length: all that is
        // left.
        Read(decoding, HCIVendorData, nullptr, 8u * static_cast<BYTE>(length));
        ReadRest(decoding, HCIUnexpected);
        return false;
    }
    // Logo testing and unknown codes share one path, and only the name and the field id differ.
    // Their length byte is not split off; it is the first byte of the rest field.
    const bool logo = code == 0xFE;
    packet.SetRequestName(logo ? "Bluetooth Logo Testing" : "UnKnown");
    Read(decoding, HCIEventCode);
    ReadRest(decoding, logo ? HCILogoTestingData : HCIUnexpected);
    return false;
}

DWORD CHCISpec::ReadHCIReturnParameters(SDecoding& decoding)
{
    const DWORD start = decoding.cursor.startBit;
    const auto read = [&] { return decoding.cursor.startBit - start; };
    Read(decoding, HCINumCommandPackets);
    if (!decoding.DataRemains())
        return read();
    // Read ahead of the OCF for the same reason as in a command: the group in the upper six bits
    // decides which field the OCF goes into.
    const BYTE peeked = decoding.cursor.data.GetBits(decoding.cursor.startBit + 10, 6).Cast8Bits();
    const SCommandGroup* group = GroupOf(peeked);
    const auto [ocfField, ogfField] = OpcodeFields(peeked);
    ULONGLONG ocf = 0;
    Read(decoding, ocfField, &ocf);
    if (!decoding.DataRemains())
        return 0;
    ULONGLONG ogf = 0;
    Read(decoding, ogfField, &ogf);
    if (!decoding.DataRemains())
        return 0;
    CReqRespProtocolPacket& packet = decoding.packet;
    if (!group) {
        decoding.opCodeOcf = HCIUnexpected;
        packet.SetRequestName("UnKnown");
        // The bytes after a vendor or unknown opcode stay unread here; the event reader then
        // collects them as "UnExpected".
        return read();
    }
    // The index is valid because group is not null and ogf holds the six bits peeked above. For
    // opcode 0x0C03 this walks entry 2 and looks for OCF 0x03. A row without parameters still
    // gives the event its name.
    for (const SHCIReturnParameters& command : HCIReturnParameterGroups()[ogf - 1].commands) {
        if (command.ocf != ocf)
            continue;
        packet.SetRequestName(command.name);
        ReadFieldsInOrder(decoding, command.parameters);
        return read();
    }
    packet.SetRequestName("UnKnown");
    return read();
}

DWORD CHCISpec::ReadHCIErrorMessagePacketTypeElements(const CAdvAnlzData& data, CReqRespProtocolPacket& packet)
{
    // The result can be ignored, since the parameter type already guarantees a request/response
    // packet.
    StartDecoding(packet);
    SDecoding decoding{SFieldCursor(data, packet), packet};
    DWORD read = 0;
    if (decoding.DataRemains()) {
        const ULONGLONG code = data.GetBits(0, 8).Cast64Bits();
        // Code 0x00 is refused like those above 0x2A. The refused data is added as fields, but
        // read stays 0 because it counts only the code field.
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

// Delegating to the default constructor first attaches the spec and sets the OCF id to 0 before
// any decoding starts.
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
    // Passes itself, so the dynamic_cast in InterpretPacketData finds a CHCIPacket and refreshes
    // its OCF id. That also works when called from the constructors, whose bodies already run with
    // this class as the dynamic type.
    return CHCISpec::GetInstance()->InterpretPacketData(data, *this, 0, type);
}
