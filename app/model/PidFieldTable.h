// What the rows of the trace views show: which fields a packet of a given
// PID carries at a given speed, which PIDs make up a transaction of a given
// type, and which transaction types make up a split transaction of a given
// type. The row renderers lay out their cells from it and the pattern
// editors offer fields by it. Built once by code; never changed.
#pragma once

#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Types.h"

// The transaction types of one split transaction type.
class CSplitTypeList : public CObject
{
public:
    CSplitTypeList() = default;
    ~CSplitTypeList() override = default;

    void Add(UINT transactionType) { m_arTransactionTypes.Add(transactionType); }
    int GetSplitType() const { return m_nSplitType; }
    void SetSplitType(int type) { m_nSplitType = type; }
    const CUIntArray& GetTransactionTypes() const { return m_arTransactionTypes; }

private:
    int m_nSplitType = 0;
    CUIntArray m_arTransactionTypes;
};

// The PIDs of one transaction type, in order.
class CTransactionPidList : public CObject
{
public:
    CTransactionPidList() = default;
    ~CTransactionPidList() override = default;

    void Add(UINT pid) { m_arPids.Add(pid); }
    int GetTransactionType() const { return m_nTransactionType; }
    void SetTransactionType(int type) { m_nTransactionType = type; }
    const CUIntArray& GetPids() const { return m_arPids; }

private:
    CUIntArray m_arPids;
    int m_nTransactionType = 0;
};

// The fields (CUSBPacket field ids) a packet of one PID shows at one speed,
// in the order they are shown.
class CPidFieldList : public CObject
{
public:
    CPidFieldList() = default;
    ~CPidFieldList() override = default;

    // Appends a field id at the end.
    void AddField(UINT field) { m_arFields.Add(field); }
    // The id at that position; 0 (the id of HSynch too) when the index is
    // not below the count, so callers bound their loops by GetFieldCount.
    UINT GetField(UINT index) const
    {
        return index < static_cast<UINT>(m_arFields.GetSize()) ? m_arFields[static_cast<INT_PTR>(index)] : 0;
    }
    int GetFieldCount() const { return static_cast<int>(m_arFields.GetSize()); }
    int GetPid() const { return m_nPid; }
    void SetPid(int pid) { m_nPid = pid; }
    // The speed code the layout is for (0 high, 1 full, 2 low).
    BYTE GetSpeedFlag() const { return m_bySpeed; }
    void SetSpeedFlag(BYTE speed) { m_bySpeed = speed; }
    const CUIntArray& GetFields() const { return m_arFields; }

private:
    CUIntArray m_arFields;
    int m_nPid = 0;
    BYTE m_bySpeed = 0;
};

class CPidFieldTable
{
public:
    // Builds the three tables.
    CPidFieldTable();
    virtual ~CPidFieldTable();
    CPidFieldTable(const CPidFieldTable&) = delete;
    CPidFieldTable& operator=(const CPidFieldTable&) = delete;

    // Appends every layout: packets (all PIDs at high speed, then full, then
    // low), then transactions, then splits. A second Build appends a second
    // copy; the lookups keep answering with the first.
    void Build();

    // The first layout with that code, or NULL.
    const CSplitTypeList* FindSplitTypes(int splitType) const;
    const CTransactionPidList* FindTransactionPids(int transactionType) const;
    // Speed codes: 0 high, 1 full, 2 low.
    const CPidFieldList* FindPidFields(int pid, BYTE speed) const;

    int GetSplitLayoutCount() const { return static_cast<int>(m_splitLayouts.GetSize()); }
    int GetTransactionLayoutCount() const { return static_cast<int>(m_transactionLayouts.GetSize()); }
    int GetPacketLayoutCount() const { return static_cast<int>(m_packetLayouts.GetSize()); }

private:
    void removeAll();

    CTypedPtrArray<CObArray, CSplitTypeList*> m_splitLayouts;
    CTypedPtrArray<CObArray, CTransactionPidList*> m_transactionLayouts;
    CTypedPtrArray<CObArray, CPidFieldList*> m_packetLayouts;
};
