// CTransferList: the transfers of one trace page or of one exerciser
// program, in order. The list owns its transfers; deleting one returns its
// whole item tree to the pools.
//
// It also keeps the DATA0/DATA1 toggles of a program right: per device
// address and endpoint the data packets alternate, and a setup restarts the
// sequence.
#pragma once

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CTracePosition;
class CUSBTransfer;

class CTransferList : public CObject
{
public:
    CTransferList();
    // Deletes the transfers.
    ~CTransferList() override;
    CTransferList(const CTransferList&) = delete;
    CTransferList& operator=(const CTransferList&) = delete;

    int GetCount() const { return static_cast<int>(m_transfers.GetSize()); }
    // Transfer i; nullptr outside 0 to count - 1.
    CUSBTransfer* GetAt(int i) const;
    // The last transfer; nullptr when the list is empty.
    CUSBTransfer* GetLast() const { return GetAt(GetCount() - 1); }
    // Appends or inserts an existing transfer; the list owns it afterwards.
    // InsertAt clamps the index to 0..count.
    void Add(CUSBTransfer* transfer);
    void InsertAt(int i, CUSBTransfer* transfer);
    // A new empty pooled transfer appended, or inserted at i (nullptr, and
    // nothing created, when i is negative or above the count).
    CUSBTransfer* AddNew();
    CUSBTransfer* InsertNew(int i);
    // Deletes transfer i and removes its slot; nothing outside the list.
    void RemoveAt(int i);
    // Deletes every transfer.
    void RemoveAll();

    // Corrects the data toggles of the data packets: each sequence starts at
    // DATA0 (mode 0), DATA1 (mode 1) or the first data packet of the
    // endpoint (mode 2). While the automatic-toggle flag is set the whole
    // list is corrected whatever index says; while it is clear only
    // transfer index is, and an index of -1 does nothing. Nonzero when
    // nothing had to be changed.
    int UpdateDataToggles(int index, int mode);
    // The toggle walk: with fix 0 it only checks and gives the position of
    // the first mismatch (0 returned); with fix 1 it corrects the packets
    // in its scope. Returns 1 when no packet was wrong (fix 0) or changed
    // (fix 1), else 0.
    int ProcessDataToggles(CTracePosition* position, BOOL fix, int mode, int index);

    // Set while the program's toggles follow the program automatically.
    BOOL m_bAutoToggle = FALSE;

private:
    CTypedPtrArray<CObArray, CUSBTransfer*> m_transfers;
};
