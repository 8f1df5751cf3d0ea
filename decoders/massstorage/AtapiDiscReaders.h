// The readers of the ATAPI commands that return the disc's own structures:
// Read Format Capacities (23h), Read Sub-channel (42h), Read TOC/PMA/ATIP
// (43h), Read Track Information (52h), Report Key (A4h), Load/Unload
// Medium (A6h) and Read DVD Structure (ADh).
//
// Each entry reader is called by the dispatch after the operation code; the
// cursor stands at the command block's second byte. It reads the rest of
// the command block (the request part), hands the value of the field that
// selects the layout of the returned data (a format or key format, 0 when
// the block ends before it) to the response reader, which reads the data
// the device returned with the layout of that value and makes it the
// response part: counts, flag and name. A value without a layout adds no
// response field. Every field of a layout is added even when the data ends
// first (with the bits left, possibly none), and bits behind the last field
// are not shown. Layouts are tables of (field id, offset, bits, byte order);
// a row whose offset lies behind the end of the row before it skips those
// bits without a field, and the fields after it hold the data that follows.
//
// Only the first TOC track descriptor, full-TOC or PMA entry and DVD
// structure-list entry are shown; the formattable capacity descriptors are
// all walked (at most 31, as the list length says). Keys, challenges and
// title keys are shown as they pass.
//
// The readers keep nothing between calls: decoding is safe on several
// threads at once.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"
#include "platform/Types.h"

class CATAPISpec;

namespace atapidisc {

// An entry reader: reads the command at the cursor and its returned data
// into the packet, sets the counts, the flag and the response name; the
// dispatch names the request. Returns the bits of the data it consumed.
using EntryReader = DWORD (*)(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet);

DWORD ReadFormatCapacity(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet);
DWORD ReadSubChannel(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet);
DWORD ReadTocPmaAtip(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet);
DWORD ReadTrackInformation(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet);
DWORD ReadReportKey(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet);
// No returned data: only the request count is set.
DWORD ReadLoadUnloadMedium(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet);
DWORD ReadDvdStructure(CATAPISpec& spec, SFieldCursor& cursor, CReqRespProtocolPacket& packet);

// The response names a returned layout gets; "SubchannelHeader" is the one
// of a Read Sub-channel answer that holds only its header (SUBQ 0) or a
// format without a layout of its own.
inline constexpr const char* SubchannelHeaderName = "SubchannelHeader";

} // namespace atapidisc
