#include "asl/ErrorTexts.h"

#include <algorithm>
#include <iterator>

namespace {

// English texts, byte for byte as the engine has always shown and logged
// them (misspellings, trailing blanks and double blanks included: logs and
// users' notes quote them).
constexpr SAslErrorText kTexts[] = {
    {15449, "Invalid number."},
    {15451, "Invalid character"},
    {15452, "Can't open file"},
    {15453, "Invalid extension"},
    {15454, "Undeclared identifier."},
    {15458, "Expected then not found or incorrect expression"},
    {15463, "Expected DefineOptions not found"},
    {15465, "Expected ValidRanges not found"},
    {15478, "Expected EndOptions not found"},
    {15479, "Expected EndValidRanges not found"},
    {15480, "Expected ProductName not found or invalid string used before it."},
    {15481, "Expected QELT not found or invalid string used before it."},
    {15482, "Expected ProtocolName not found or invalid string used before it."},
    {15498, "Expected Request not found or invalid string used before it."},
    {15499, "Expected ProtocolTransferDefinition not found or invalid string used before it."},
    {15504, "Expected End not found or invalid string used before it."},
    {15505, "Expected USB not found or invalid string used before it."},
    {15506, "Expected Discriptors not found or invalid string used before it."},
    {15507, "Expected Discriptor not found or invalid string used before it."},
    {15508, "Expected Decoding not found or invalid string used before it."},
    {15509, "Expected Separated not found."},
    {15520, "Expected Number not found."},
    {15521, "Expected Identifier not found."},
    {15530, "Invalid keyword or Expected Equal not found  or invalid string used before it.."},
    {15532, "Expected Comma not found or invalid string used before it."},
    {15533, "Expected SemiColon not found or invalid string used before it."},
    {15534, "Expected OpenPar not found Or invalid string used before it."},
    {15535, "Expected ClosePar not found or invalid string used before it."},
    {15536, "Expected OpenBrace not found or invalid string used before it."},
    {15537, "Expected CloseBrace not found or invalid string used before it."},
    {15538, "Expected ConstantString not found or invalid string used before it."},
    {15539, "Expected OpenBracket not found or invalid string used before it."},
    {15540, "Expected CloseBracket not found or invalid string used before it."},
    {15700, "Type mismatch"},
    {15701, "Expected  AddField  or GetData not found or invalid string used before it."},
    {15702, "Expected  LSBLEFT or MSBLEFT not found or invalid string used before it."},
    {15703, "Invalid string before DefineOptios is used."},
    {15704, "Invalid string before ValidRanges is used."},
    {15705, "Invalid string before Main OpenBrace is used."},
    {15706, "Invalid string is used(in this line or before it)."},
    {15707, "Invalid Statement is used."},
    {15708, "Invalid Expression is used."},
    {15709, "Identifier redefinition."},
    {15711, "SubField has been defined for this Field."},
    {15713, "StartOf is supported hex or bin number."},
    {15714, "Loopcounter canot be more than 2000."},
    {15715, "Division by zero."},
    {15716, "Invalid range."},
    {15717, "Field length is not match with subfields."},
    {15719, "StartOf isnot supported for this field."},
    {15720, "More than one options with same value has been defined."},
    {15721, "Invalid identifier: identifier cannot be equal to one of ASL language keyword."},
    {15722, "Expected  Control or NonControl not found or invalid string used before it."},
    {15723, "This Identifier has been defined(EndpointId must be an unique identifier)."},
    {15724, "Expected Class Or Vendor not found or invalid string used before it."},
    {15725, "Defined Request number is invalid. Request number must be between 0 to 255."},
    {15726, "The defined endpoint structure exeed 30. EndPoint structure cannot be define more than 30."},
    {15727, "Defined EndpointNumber is invalid. EndpointNumber must be between 0 to 15."},
    {15728, "EndPointNumber redefinition."},
    {15729, "Expected EndPointType not found Or Invalid string used before it."},
    {15730, "EndPointType redefinition."},
    {15731, "Defined MaxPacketSize is invalid. MaxPacketSize must be between 0 to 1024."},
    {15732, "MaxPacketSize redefinition."},
    {15733, "Expected In or Out not found or invalid string used before it. "},
    {15734, "Direction redefinition."},
    {15735, "Expected endpoint identifier Or DataStageOfControlTransfer Or USBControlTransfer not found Or Invalid string used before it.  "},
    {15736, "Expected ISO/Bulk/Interrupt not found or invalid string used before it.  "},
    {15737, "Expected EndPointNumber not found or invalid string used before it.  "},
    {15738, "Expected MaxPacketSize not found or invalid string used before it.  "},
    {15739, "Expected Direction not found or invalid string used before it.   "},
    {15740, "Undeclared DataStageOfControlTransfer. The specification of DataStageOfControl transfer must be define before using it."},
    {15742, "Expected ProtocolCommad not found or invalid string used before it.    "},
    {15743, "RequestNumber redefinition."},
    {15745, "Redifinition of endpoint number. If two end point structures have same endpoint number, so direction of them must be difference."},
    {15746, "Defined descriptor type is invalid. Descriptor type must be between 0 to 255."},
    {15747, "Descriptor type redefinition."},
    {15748, "USBControlTransferBlock redefinition."},
    {15749, "ControlType redefinition."},
    {15750, "ControlRequest redefinition."},
    {15751, "Invalid keyword. Expected Number or Direction or Type or MaxPacketSize not found Or Invalid string used before it.  "},
    {15752, "ProtocolCommand redefinition."},
    {15753, "ProtocolData redefinition."},
    {15754, "ProtocolStatus redefinition."},
    {15755, "Undeclared sectionType."},
    {15757, "Invalid String is used before descriptor."},
    {15758, "Error in adding field to packet. Specified start bit used for another field before."},
    {15759, "Mismatch in length of field and its subfields."},
    {15760, "Undeclared EndPoint Identifier."},
    {15761, "Expected MSS or IsOptional not found or invalid string used before it."},
    {15762, "Expected MDS or IsOptional not found or invalid string used before it."},
    {15763, "Expected MCS  or invalid string used before it."},
    {15764, "ToggleEndPoints redefinition."},
    {15765, "Invalid endpoint number. Endpoint number must be between 0 to 15."},
    {15766, "End point number redifinition in ToggleEndPoints statement."},
    {15767, "Invalid keyword. Expected Number  or Type or MaxPacketSize not found Or Invalid string used before it.  "},
    {15768, "Invalid keyword. Expected  Type or MaxPacketSize not found or invalid string used before it.   "},
    {15769, "Invalid keyword. Expected Type or Diretion not found or invalid string used before it.  "},
    {15770, "Invalid keyword. Expected Number or MaxSize not found or invalid string used before it.   "},
    {15771, "Invalid keyword. Expected Number or Direction not found or invalid string used before it.    "},
    {15772, "Invalid keyword. Expected  MaxpacketSize or Direction not found or invalid string used before it.     "},
    {15773, "Invalid keyword. Expected   number or MaxPacketSize or direction not found or invalid string used before it.      "},
    {15774, "Invalid keyword. Expected  MaxPacketSize or Type Or Direction not found or invalid string used before it.       "},
    {15775, "Invalid keyword. Expected  Type or Number or Direction not found or invalid string used before it.       "},
    {15776, "Invalid keyword. Expected Type or number or MaxPacketSize not found or invalid string used before it.     "},
    {15777, "Startbit/Length of  field cannot be a negative number."},
    {15778, "Field length cannot be more than 1000 bytes."},
    {15779, "Undeclared field."},
    {15780, "Expected Comma or ClosePar not found or invalid string used before it."},
    {15781, "Expected InterfaceKeyword not found or invalid string used before it."},
    {15782, "Expected ControlType not found or invalid string used before it."},
    {15783, "Expected End  or ProtocolTransferRequirement not found."},
    {15784, "Expected CloseBrace or ControlRequest not found."},
    {15785, "Expected CloseBrace or ValidKeyword(ProtocolData, protocolStatus ToggleEndPoints) not found."},
    {15786, "Expected CloseBrace or ValidKeyword(EndPoint, USBControlTransfer) not found."},
    {15787, "Expected FieldId or ConstantString not found."},
};

constexpr bool ascending()
{
    for (size_t i = 1; i < std::size(kTexts); ++i)
        if (kTexts[i - 1].nCode >= kTexts[i].nCode)
            return false;
    return true;
}
static_assert(ascending(), "error codes must be unique and ascending: lookup is a binary search");

} // namespace

std::span<const SAslErrorText> AslErrorTexts()
{
    return kTexts;
}

const char* FindAslErrorText(UINT code)
{
    const auto* end = std::end(kTexts);
    const auto* row =
        std::lower_bound(std::begin(kTexts), end, code, [](const SAslErrorText& r, UINT c) { return r.nCode < c; });
    return row != end && row->nCode == code ? row->pszText : nullptr;
}
