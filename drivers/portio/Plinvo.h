// The port I/O library (libplinvo.so): plain functions through which the
// suite drives parallel-port boards, byte reads and writes at offsets from a
// port's base. Callers load the library by name at run time and look its
// functions up one by one; nothing links it. A caller holds an opaque
// pointer to a port record that PlinvoOpen allocates and PlinvoClose frees.
//
// Offsets of a port: 0 data, 1 status, 2 control, 3 an EPP address cycle,
// 4 an EPP data cycle.
//
// Writes are collected in a batch of up to 1024 accesses (the batch size)
// and go to the port when the batch is full, at PlinvoFlush, before a single
// read, or at PlinvoFinishBatchedIo; a batch size of 1 sends every access at
// once. Between PlinvoStartBatchedIo and PlinvoFinishBatchedIo reads are
// queued too and their values land in the caller's results buffer, in order.
#pragma once

#include "platform/Types.h"

namespace plinvo {
class PortBackend;
}

extern "C" {

// Allocates the record of LPT `portNumber` (1 to 3), stores it in *port at
// once, and claims the port for this process. 0 when the port cannot be
// opened (the record stays in *port; the caller closes it).
int PlinvoOpen(void** port, int portNumber);
// Releases the port and frees the record.
int PlinvoClose(void* port);
// Takes the port's base and range; PlinvoDetach sets the base to 0.
int PlinvoAttach(void* port);
int PlinvoDetach(void* port);
int PlinvoRead(void* port, DWORD offset, BYTE* value);
int PlinvoWrite(void* port, DWORD offset, BYTE value);
int PlinvoFlush(void* port);
int PlinvoStartBatchedIo(void* port, BYTE* results, DWORD size);
int PlinvoFinishBatchedIo(void* port, DWORD* count);
DWORD PlinvoGetBatchSize(void* port);
// 0 above 1024; 0 acts as 1.
int PlinvoSetBatchSize(void* port, DWORD size);
int PlinvoPhysicalAddress(DWORD linear, ULONGLONG* physical);

// The back end under the library: ppdev by default; a test hands in its
// board simulator (nullptr puts the default back). Called while no port is
// open.
void PlinvoSetBackend(plinvo::PortBackend* backend);
}
