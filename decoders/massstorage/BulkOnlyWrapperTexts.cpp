/*
 * Holds the constant tables that describe the wrapper's fields and their named values, and hands
 * them out as spans. The spec builds its field block from the first span and its option lists from
 * the second. The tables are tied together by field id, and a field's width appears both in its
 * row and in its option list.
 */
#include "decoders/massstorage/BulkOnlyWrapperTexts.h"

#include "decoders/massstorage/BulkOnlyWrapperSpec.h"

namespace {

// Used for the CBW's tag; the CSW's tag has its own row and text, although both start at bit 32.
constexpr const char* kTagText =
    "A tag sent by the host. The device echoes it in the dCSWTag field of the associated CSW, which "
    "links the status to its command.";

// Start bits and lengths place each field in the wrapper; the CSW's fields
// after its signature lie where the CBW's first ones do.
const SFieldRow kBulkOnlyWrapperFields[] = {
    {BotSignature, "Signature", nullptr,
     "Signature that identifies the packet: 43425355h (little endian) for a CBW, 53425355h for a CSW.", 0, 32},
    {BotTag, "Tag", nullptr, kTagText, 32, 32},
    {BotDataTransferLength, "Data Transport Length", nullptr,
     "The number of bytes of data the host expects to transfer on the Bulk-In or Bulk-Out endpoint during "
     "the execution of this command. When zero, no data is transferred between the CBW and its CSW and the "
     "device ignores the Direction bit.",
     64, 32},
    {BotFlagsReserved, "Flags-Reserved", nullptr, "Reserved", 96, 6},
    {BotFlagsObsolete, "Flags-Absolete", nullptr, "Obsolete. The host sets this bit to zero.", 102, 1},
    {BotFlagsDirection, "Flags-Direction", nullptr,
     "The direction of the data transfer: 0 data out from host to device, 1 data in from device to host. "
     "Ignored when the transfer length is zero.",
     103, 1},
    {BotLun, "LUN", nullptr, "The logical unit number to which the command block is sent.", 104, 4},
    {BotLunReserved, "Reserved", nullptr, "Reserved", 108, 4},
    {BotCommandBlockLength, "CB Length", nullptr,
     "The valid length of the command block in bytes; the only legal values are 1 through 16.", 112, 5},
    {BotCommandBlockLengthReserved, "Reserved", nullptr, "Reserved", 117, 3},
    {BotCommandBlock, "CB", nullptr,
     "The command block to be executed by the device, as defined by the command set of the device, in the "
     "order of the wire.",
     120, 128},
    {BotStatusTag, "Tag", nullptr,
     "The device sets this field to the value received in the dCBWTag of the associated CBW.", 32, 32},
    {BotDataResidue, "Data Residue", nullptr,
     "For data out, the difference between the data the host announced and the data the device processed; "
     "for data in, the difference between the data announced and the relevant data the device sent.",
     64, 32},
    {BotStatus, "Status", nullptr,
     "The success or failure of the command: 0 passed, 1 failed, 2 phase error.", 96, 8},
};

// The third number is the same in both rows, so only the first two tell a CBW from a CSW.
const SOptionRow kSignatureOptions[] = {
    {0x43425355, 0x43425355, 21333, "CBW", "Data Packet is CBW"},
    {0x53425355, 0x53425355, 21333, "CSW", "Data Packet is CSW"},
};

// The direction is bit 103, which is bit 7 of byte 12 (103 = 12 * 8 + 7). A flags byte of 80h
// therefore reads as 1, "Data In", and 00h as "Data Out".
const SOptionRow kBulkOnlyWrapperDirectionOptions[] = {
    {0, 0, 0, "Data Out", "CBW-Flags direction-Data Out"},
    {1, 1, 1, "Data In", "CBW-Flags direction-Data In"},
};

// Every status beyond the four named ones is reserved.
const SOptionRow kStatusOptions[] = {
    {0, 0, 0, "Command Passed"}, {1, 1, 1, "Command Failed"},    {2, 2, 2, "Phase Error"},
    {3, 3, 3, "Reserved Obsolete"}, {4, 255, 4, "Reserved"},
};

// The number after each id equals the length in that field's row (32, 1 and 8 bits); a change of
// width has to be made in both places.
const SOptionListRows kBulkOnlyWrapperOptionLists[] = {
    {BotSignature, 32, kSignatureOptions},
    {BotFlagsDirection, 1, kBulkOnlyWrapperDirectionOptions},
    {BotStatus, 8, kStatusOptions},
};

} // namespace

// Called while the spec's file initialises its static field block. The rows must therefore need no
// construction at run time, or they could be read before they are built.
std::span<const SFieldRow> BulkOnlyWrapperFieldRows()
{
    return kBulkOnlyWrapperFields;
}

// The spec's constructor goes through this span and adds one option list for each entry, so a new
// list needs only an entry in the table.
std::span<const SOptionListRows> BulkOnlyWrapperOptionLists()
{
    return kBulkOnlyWrapperOptionLists;
}
