/*
 * Supplies the constant tables from which the reduced block command decoder takes its field names,
 * descriptions, default bit lengths, value names and command names. The rows sit in arrays private
 * to this file, and the three accessors at the end hand them out as read-only spans, so nothing is
 * copied here. Field ids tie the tables together: each option list is attached to an id that also
 * has a row in the field table. Command names are keyed by operation code instead.
 */
#include "decoders/massstorage/RbcTexts.h"

#include "decoders/massstorage/RbcProtocolSpec.h"

namespace {

// Two rows of kRbcFields point to this one text, the returned block address and the block length,
// so an edit has to read correctly for both.
constexpr const char* kBlockText =
    "Both the returned logical block address and the block length in bytes describe the medium: the "
    "address of the last logical block and the size of each block.";

// Every start bit is 0: a decoded field carries where it was read. The last
// two take, in practice, the rest of the data.
const SFieldRow kRbcFields[] = {
    {RbcOperationCode, "Operation Code", nullptr,
     "The operation code identifies the command to be executed and, through its group code, the length of "
     "the command descriptor block.",
     0, 8},
    {RbcReserved2, "Reserved", nullptr, "Reserved", 0, 2},
    {RbcReserved3, "Reserved", nullptr, "Reserved", 0, 3},
    {RbcReserved4, "Reserved", nullptr, "Reserved", 0, 4},
    {RbcReserved7, "Reserved", nullptr, "Reserved", 0, 7},
    {RbcReserved8, "Reserved", nullptr, "Reserved", 0, 8},
    {RbcControl, "CONTROL", nullptr, "CONTROL", 0, 8},
    {RbcLogicalBlockAddress, "LOGICAL_BLOCK_ADDRESS", nullptr,
     "The logical block at which the operation begins.", 0, 32},
    {RbcTransferLength, "TRANSFER_LENGTH", nullptr,
     "The number of contiguous logical blocks of data to be transferred. A transfer length of zero "
     "transfers no data.",
     0, 16},
    {RbcVerificationLength, "VERIFICATION_LENGTH", nullptr,
     "The number of contiguous logical blocks to be verified, starting at the logical block address. A "
     "verification length of zero verifies no blocks.",
     0, 16},
    {RbcReturnedLogicalBlockAddress, "RETURNED_LOGICAL_BLOCK_ADDRESS", nullptr, kBlockText, 0, 32},
    {RbcBlockLength, "BLOCK_LENGTH_IN_BYTES", nullptr, kBlockText, 0, 32},
    {RbcImmed, "IMMED", nullptr,
     "An IMMED bit of zero returns status when the operation has completed; one returns status as soon as "
     "the command descriptor block has been validated.",
     0, 1},
    {RbcPowerConditions, "POWER_CONDITIONS", nullptr,
     "The power condition the device is to enter; a non-zero value makes the device ignore START and LOEJ.", 0,
     4},
    {RbcLoej, "LOEJ", nullptr,
     "Load eject: with START zero the medium is ejected, with START one it is loaded; zero takes no action on "
     "the medium.",
     0, 1},
    {RbcStart, "START", nullptr,
     "One makes the medium ready for access; zero stops it (spins it down).", 0, 1},
    {RbcFua, "FUA", nullptr,
     "Force unit access: one writes the data to the medium before the command completes, bypassing the "
     "write cache.",
     0, 1},
    {RbcCommandDataBlock, "Command Data Block", nullptr, "Command Data Block", 0, 65535},
    {RbcUnexpectedData, "UnExpected Data", nullptr, "UnExpected Data", 0, 65535},
};

// Codes the list names no command of are "Unknown"; 43, 46 and 93 fall in
// no option.
const SOptionRow kOperationCodeOptions[] = {
    {0x04, 0x04, 0x04, "FORMAT_UNIT"},
    {0x12, 0x12, 0x12, "INQUIRY"},
    {0x15, 0x15, 0x15, "MODE_SELECT"},
    {0x1A, 0x1A, 0x1A, "MODE_SENSE"},
    {0x5E, 0x5E, 0x5E, "PERSISTENT_RESERVE_IN"},
    {0x5F, 0x5F, 0x5F, "PERSISTENT_RESERVE_OUT"},
    {0x1E, 0x1E, 0x1E, "PREVENT_ALLOW_MEDIUM_REMOVAL"},
    {0x28, 0x28, 0x28, "READ (10)", "Reads the given number of logical blocks from the medium, starting at the logical block address."},
    {0x25, 0x25, 0x25, "READ_CAPACITY", "Returns the address of the last logical block and the block length of the medium."},
    {0x17, 0x17, 0x17, "RELEASE (6)", "RELEASE"},
    {0x03, 0x03, 0x03, "REQUEST_SENSE"},
    {0x16, 0x16, 0x16, "RESERVE (6)", "RESERVE"},
    {0x1B, 0x1B, 0x1B, "START_STOP_UNIT", "Changes the power condition of the device, starts or stops the medium, or loads or ejects it."},
    {0x35, 0x35, 0x35, "SYNCHRONIZE_CACHE", "Writes every cached block to the medium before completing."},
    {0x00, 0x00, 0x00, "TEST_UNIT_READY"},
    {0x2F, 0x2F, 0x2F, "VERIFY (10)", "Verifies the given number of logical blocks on the medium, starting at the logical block address."},
    {0x2A, 0x2A, 0x2A, "WRITE (10)", "Writes the given number of logical blocks to the medium, starting at the logical block address."},
    {0x3B, 0x3B, 0x3B, "WRITE_BUFFER command", "WRITE_BUFFER"},
    {1, 3, 60, "Unknown"},
    {5, 17, 60, "Unknown"},
    {19, 20, 60, "Unknown"},
    {24, 25, 60, "Unknown"},
    {28, 29, 60, "Unknown"},
    {31, 36, 60, "Unknown"},
    {38, 39, 60, "Unknown"},
    {41, 41, 60, "Unknown"},
    {44, 45, 60, "Unknown"},
    {48, 52, 60, "Unknown"},
    {54, 58, 60, "Unknown"},
    {60, 92, 60, "Unknown"},
    {96, 255, 60, "Unknown"},
};

// The rows cover 0 to 15 without gap or overlap, which is every value a four-bit field can hold.
// Both bounds are inclusive: 11 lies between 8 and 15 and therefore falls in the last row.
const SOptionRow kPowerConditionOptions[] = {
    {0, 0, 0, "No change in power condition."},
    {1, 1, 1, "Place device in Active condition"},
    {2, 2, 2, "Place device in Idle condition"},
    {3, 3, 3, "Place device in Standby condition"},
    {4, 4, 4, "Reserved"},
    {5, 5, 5, "Place device in Sleep condition"},
    {6, 6, 6, "Reserved"},
    {7, 7, 7, "Device Control"},
    {8, 15, 8, "Reserved"},
};

// The number in each row is the width of the field in bits, 8 and 4, and equals the default length
// the same id has in kRbcFields. A change of width has to be made in both tables.
const SOptionListRows kRbcOptionLists[] = {
    {RbcOperationCode, 8, kOperationCodeOptions},
    {RbcPowerConditions, 4, kPowerConditionOptions},
};

// These are the codes of the named rows of kOperationCodeOptions, in the same order but partly
// with shorter names: 0x28 is "READ" here and "READ (10)" there. Nothing links the two tables, so
// a new command needs a row in each, and its code must also be taken out of the "Unknown" range
// that holds it there.
const SFormatRow kRbcFormats[] = {
    {0x04, "FORMAT_UNIT"},
    {0x12, "INQUIRY"},
    {0x15, "MODE_SELECT"},
    {0x1A, "MODE_SENSE"},
    {0x5E, "PERSISTENT_RESERVE_IN"},
    {0x5F, "PERSISTENT_RESERVE_OUT"},
    {0x1E, "PREVENT_ALLOW_MEDIUM_REMOVAL"},
    {0x28, "READ"},
    {0x25, "READ_CAPACITY"},
    {0x17, "RELEASE"},
    {0x03, "REQUEST_SENSE"},
    {0x16, "RESERVE"},
    {0x1B, "START_STOP_UNIT"},
    {0x35, "SYNCHRONIZE_CACHE"},
    {0x00, "TEST_UNIT_READY"},
    {0x2F, "VERIFY"},
    {0x2A, "WRITE"},
    {0x3B, "WRITE_BUFFER"},
};

} // namespace

// The span takes its length from the array, so a new row needs no count changed elsewhere. The
// array lives until the program ends, which lets a caller keep the span.
std::span<const SFieldRow> RbcFieldRows()
{
    return kRbcFields;
}

// Each element stands for one whole list of options, not for one option; the width and the option
// rows travel with the field id.
std::span<const SOptionListRows> RbcOptionLists()
{
    return kRbcOptionLists;
}

// The codes are not sorted, 0x04 comes first and 0x00 near the end, so a lookup has to compare
// codes and cannot use them as positions.
std::span<const SFormatRow> RbcFormatRows()
{
    return kRbcFormats;
}
