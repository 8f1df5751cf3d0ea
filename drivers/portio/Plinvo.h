// The port I/O library (libplinvo.so): plain functions through which the
// suite drives parallel-port boards, byte reads and writes at offsets from a
// port's base. Callers load the library by name at run time and look its
// functions up one by one; nothing links it. A caller holds an opaque
// pointer to a port record that PlinvoOpen allocates and PlinvoClose frees.
//
// Offsets of a port: 0 data, 1 status, 2 control, 3 an EPP address cycle,
// 4 an EPP data cycle.
//
// Ports are reached through the kernel's ppdev driver (/dev/parport0 to
// /dev/parport2), or, in a privileged process whose environment sets
// OSTRELVA_PORTIO_DIRECT=1, directly with the processor's port
// instructions at 0x378, 0x278 and 0x3BC.
//
// Writes are collected in a batch of up to 1024 accesses (the batch size)
// and go to the port when the batch is full, at PlinvoFlush, before a single
// read, or at PlinvoFinishBatchedIo; a batch size of 1 sends every access at
// once.
//
// Attach also puts each port's extended control register in byte (PS/2)
// mode, LPT1 to LPT3 in order, stopping at the first that cannot be opened.
//
// PCI configuration space is read and written through the kernel's sysfs
// files (<root>/bus/pci/devices/0000:BB:DD.F/config, root "/sys" unless
// set); a PCI address is bus << 8 | device << 3 | function. Between PlinvoStartBatchedIo and PlinvoFinishBatchedIo reads are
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

int PlinvoReadPciByte(void* port, WORD pciAddress, DWORD reg, BYTE* value);
int PlinvoReadPciWord(void* port, WORD pciAddress, DWORD reg, WORD* value);
int PlinvoReadPciDword(void* port, WORD pciAddress, DWORD reg, DWORD* value);
int PlinvoWritePciByte(void* port, WORD pciAddress, DWORD reg, BYTE value);
int PlinvoWritePciWord(void* port, WORD pciAddress, DWORD reg, WORD value);
int PlinvoWritePciDword(void* port, WORD pciAddress, DWORD reg, DWORD value);
// The folder that stands for /sys in PCI accesses (tests point it at a tree
// of their own); nullptr puts /sys back.
int PlinvoSetSysfsRoot(void* port, const char* root);

// The physical address of an address of this process, from
// /proc/self/pagemap; 0 when the page is not present or the kernel hides
// physical frames (a process without CAP_SYS_ADMIN).
int PlinvoPhysicalAddress(void* port, UINT_PTR linear, ULONGLONG* physical);

// The back end under the library: ppdev by default; a test hands in its
// board simulator (nullptr puts the default back). Called while no port is
// open.
void PlinvoSetBackend(plinvo::PortBackend* backend);
}

// The same operations as members of an object over a port record of its
// own, for programs that would rather hold an object than a record. Every
// member is virtual, so that a program that loads the library by name
// reaches them through an object of PlinvoCreateObject without linking the
// library; such a program deletes the object when done.
class CPlinvo
{
public:
    // No port open, batch size 1024.
    CPlinvo();
    // Closes the port.
    virtual ~CPlinvo();
    CPlinvo(const CPlinvo&) = delete;
    CPlinvo& operator=(const CPlinvo&) = delete;

    // Opens LPT `portNumber` (1 to 3) as PlinvoOpen does, the record set
    // back as fresh (batch size 1024); a port this object had open is
    // closed first.
    virtual int Open(int portNumber);
    // Closes the port; the object stays, and may open a port again. 1 when
    // nothing was open.
    virtual int Close();
    virtual int Attach();
    virtual int Detach();
    virtual int Read(DWORD offset, BYTE* value);
    virtual int Write(DWORD offset, BYTE value);
    virtual int Flush();
    virtual int StartBatchedIo(BYTE* results, DWORD size);
    virtual int FinishBatchedIo(DWORD* count);
    virtual DWORD GetBatchSize();
    virtual int SetBatchSize(DWORD size);
    virtual int ReadPci(WORD pciAddress, DWORD reg, BYTE* value);
    virtual int ReadPci(WORD pciAddress, DWORD reg, WORD* value);
    virtual int ReadPci(WORD pciAddress, DWORD reg, DWORD* value);
    virtual int WritePci(WORD pciAddress, DWORD reg, BYTE value);
    virtual int WritePci(WORD pciAddress, DWORD reg, WORD value);
    virtual int WritePci(WORD pciAddress, DWORD reg, DWORD value);
    virtual int SetSysfsRoot(const char* root);

private:
    void* m_port;  // the record the plain functions work on
};

extern "C" {
// A new CPlinvo (no port open).
CPlinvo* PlinvoCreateObject();
}
