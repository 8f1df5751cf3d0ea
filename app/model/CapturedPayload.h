// The payload bytes a captured trace's items moved between host and device:
// what a captured transfer's bytes transferred are.
#pragma once

class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

namespace capturedpayload {

// Whether a captured IN or OUT transaction delivered its data packet: the
// receiver answered ACK (an OUT's NYET too: the data was taken, the next
// may not be), or nothing answered a sound data packet at all, as on an
// isochronous endpoint. NAK, STALL, ERR and a missing answer to a damaged
// packet mean that the data did not arrive and comes again.
// The endpoint's kind, where it is known (1 isochronous, 2 bulk, 3
// interrupt), decides instead: an isochronous packet always delivers, a
// bulk or interrupt one only when acknowledged.
bool Delivers(const CUSBTransaction& transaction, int endpointKind = 0);

// The payload bytes of a split's data packets that got through: its plain
// IN and OUT transactions that delivered; a real split's data when the
// split completed (isochronous ones: every part). A setup stage, PING, lone
// packets and bus events move none; PID and CRC bytes are not payload.
int OfSplit(const CUSBSplit& split, int endpointKind = 0);

// The sum over a transfer's splits, for the endpoint kind its type names
// (CUSBTransfer::GetEndpointKind).
int OfTransfer(const CUSBTransfer& transfer);

} // namespace capturedpayload
