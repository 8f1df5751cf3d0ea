#include "decoders/seriallink/HDLCTexts.h"

#include "decoders/seriallink/HDLCSpec.h"

namespace {

// "befor" and "come" are spelt as the fields have always been described;
// the protocol octets' descriptions end with a blank.
const SFieldRow kHDLCFields[] = {
    {HdlcInformation, "Information", nullptr, "Information that come befor or in the middle of HDLC", 0, 8},
    {HdlcFlag, "Flag", nullptr,
     "Each frame begins and ends with a Flag Sequence, which is the\n"
     "binary sequence 01111110 (hexadecimal 0x7e).",
     0, 8},
    {HdlcAddress, "Address", nullptr,
     "The Address field is a single octet, which contains the binary\n"
     "sequence 11111111 (hexadecimal 0xff), the All-Stations address.",
     8, 8},
    {HdlcControl, "Control", nullptr,
     "The Control field is a single octet, which contains the binary\n"
     "sequence 00000011 (hexadecimal 0x03), the Unnumbered Information\n"
     "(UI) command with the Poll/Final (P/F) bit set to zero.",
     16, 8},
    {HdlcProtocolHigh, "Protocol High", "Protocol_High", "High byte Protocol ", 24, 8},
    {HdlcProtocolLow, "Protocol Low", "Protocol_Low", "Low byte Protocol ", 32, 8},
    {HdlcFcs, "FCS", nullptr,
     "The Frame Check Sequence field defaults to 16 bits (two octets).\n"
     "The FCS is transmitted least significant octet first, which\n"
     "contains the coefficient of the highest term.\n"
     "The FCS field is calculated over all bits of the Address, Control,\n"
     "Protocol, Information and Padding fields, not including any start\n"
     "and stop bits (asynchronous) nor any bits (synchronous) or octets\n"
     "(asynchronous or synchronous) inserted for transparency.  This\n"
     "also does not include the Flag Sequences nor the FCS field itself.",
     40, 16},
    {HdlcData, "Data", nullptr, "Data Befor Frame.", 0, 8},
};

} // namespace

std::span<const SFieldRow> HDLCFieldRows()
{
    return kHDLCFields;
}
