#include "app/model/PidFieldTable.h"

#include "app/model/USBPacket.h"

#include <initializer_list>
#include <memory>

namespace {

using P = CUSBPacket;

// The PIDs in the order their packet layouts are built for each speed.
constexpr int kPacketLayoutOrder[] = {P::PidSof,  P::PidOut,   P::PidIn,    P::PidSetup, P::PidPing, P::PidData0,
                                      P::PidData1, P::PidData2, P::PidMData, P::PidAck,   P::PidNak,  P::PidStall,
                                      P::PidNyet,  P::PidPre,   P::PidSplit, P::PidUserDefined};

// The fields of a packet layout. The sync field comes first: the high-speed
// sync at high speed, the full- and low-speed sync otherwise; PING, NYET and
// MDATA keep the high-speed sync at full speed and SPLIT at every speed.
std::vector<UINT> packetFields(int pid, BYTE speed)
{
    if (pid == P::PidUserDefined)
        return {P::FieldData};
    bool highSync = speed == P::SpeedHigh || pid == P::PidSplit;
    if (speed == P::SpeedFull && (pid == P::PidPing || pid == P::PidNyet || pid == P::PidMData))
        highSync = true;
    std::vector<UINT> fields = {static_cast<UINT>(highSync ? P::FieldHSynch : P::FieldSynch), P::FieldPid,
                                P::FieldCheck};
    auto append = [&fields](std::initializer_list<UINT> more) { fields.insert(fields.end(), more); };
    switch (pid) {
    case P::PidOut:
    case P::PidPing:
    case P::PidIn:
    case P::PidSetup:
        append({P::FieldAddress, P::FieldEndpoint, P::FieldCRC5});
        break;
    case P::PidSof:
        append({P::FieldFrame, P::FieldCRC5});
        break;
    case P::PidData0:
    case P::PidData1:
    case P::PidData2:
    case P::PidMData:
        append({P::FieldData, P::FieldCRC16});
        break;
    case P::PidSplit:
        append({P::FieldHubAddress, P::FieldSC, P::FieldHubPort, P::FieldS, P::FieldE, P::FieldET, P::FieldCRC5});
        break;
    default:  // handshakes
        break;
    }
    return fields;
}

struct TransactionLayout
{
    int type;
    std::initializer_list<UINT> pids;
};

// In the order they are built.
const TransactionLayout kTransactionLayouts[] = {
    {0, {P::PidIn, P::PidData0, P::PidAck}},
    {1, {P::PidOut, P::PidData0, P::PidAck}},
    {2, {P::PidIn, P::PidData0}},
    {3, {P::PidOut, P::PidData0}},
    {4, {P::PidSetup, P::PidData0, P::PidAck}},
    {5, {P::PidPing, P::PidAck}},
    {7, {P::PidSplit, P::PidOut, P::PidData0, P::PidAck}},
    {11, {P::PidSplit, P::PidOut, P::PidData0}},
    {12, {P::PidSplit, P::PidSetup, P::PidData0, P::PidAck}},
    {9, {P::PidSplit, P::PidOut}},
    {6, {P::PidSplit, P::PidIn, P::PidAck}},
    {10, {P::PidSplit, P::PidIn}},
    {8, {P::PidSplit, P::PidIn}},
    {14, {P::PidSplit, P::PidOut, P::PidAck}},
    {18, {P::PidSplit, P::PidOut, P::PidAck}},
    {19, {P::PidSplit, P::PidSetup, P::PidAck}},
    {13, {P::PidSplit, P::PidIn, P::PidData0}},
    {17, {P::PidSplit, P::PidIn, P::PidData0}},
    {15, {P::PidSplit, P::PidIn, P::PidData0}},
    {21, {P::PidPre, P::PidIn, P::PidData0, P::PidPre, P::PidAck}},
    {22, {P::PidPre, P::PidOut, P::PidPre, P::PidData0, P::PidAck}},
    {23, {P::PidPre, P::PidSetup, P::PidPre, P::PidData0, P::PidAck}},
};

struct SplitLayout
{
    int type;
    std::initializer_list<UINT> transactionTypes;
};

// In the order they are built.
const SplitLayout kSplitLayouts[] = {
    {1, {7, 14}}, {5, {11, 18}}, {6, {12, 19}}, {3, {9}}, {0, {6, 13}},
};

} // namespace

CPidFieldTable::CPidFieldTable()
{
    Build();
}

CPidFieldTable::~CPidFieldTable()
{
    removeAll();
}

void CPidFieldTable::Build()
{
    for (BYTE speed : {BYTE(P::SpeedHigh), BYTE(P::SpeedFull), BYTE(P::SpeedLow)}) {
        for (int pid : kPacketLayoutOrder) {
            auto layout = std::make_unique<CPidFieldList>();
            layout->SetPid(pid);
            layout->SetSpeedFlag(speed);
            for (UINT field : packetFields(pid, speed))
                layout->AddField(field);
            m_packetLayouts.Add(layout.release());
        }
    }
    for (const TransactionLayout& t : kTransactionLayouts) {
        auto layout = std::make_unique<CTransactionPidList>();
        layout->SetTransactionType(t.type);
        for (UINT pid : t.pids)
            layout->Add(pid);
        m_transactionLayouts.Add(layout.release());
    }
    for (const SplitLayout& s : kSplitLayouts) {
        auto layout = std::make_unique<CSplitTypeList>();
        layout->SetSplitType(s.type);
        for (UINT type : s.transactionTypes)
            layout->Add(type);
        m_splitLayouts.Add(layout.release());
    }
}

const CSplitTypeList* CPidFieldTable::FindSplitTypes(int splitType) const
{
    for (const CSplitTypeList* layout : m_splitLayouts)
        if (layout->GetSplitType() == splitType)
            return layout;
    return nullptr;
}

const CTransactionPidList* CPidFieldTable::FindTransactionPids(int transactionType) const
{
    for (const CTransactionPidList* layout : m_transactionLayouts)
        if (layout->GetTransactionType() == transactionType)
            return layout;
    return nullptr;
}

const CPidFieldList* CPidFieldTable::FindPidFields(int pid, BYTE speed) const
{
    for (const CPidFieldList* layout : m_packetLayouts)
        if (layout->GetPid() == pid && layout->GetSpeedFlag() == speed)
            return layout;
    return nullptr;
}

void CPidFieldTable::removeAll()
{
    for (CSplitTypeList* layout : m_splitLayouts)
        delete layout;
    m_splitLayouts.RemoveAll();
    for (CTransactionPidList* layout : m_transactionLayouts)
        delete layout;
    m_transactionLayouts.RemoveAll();
    for (CPidFieldList* layout : m_packetLayouts)
        delete layout;
    m_packetLayouts.RemoveAll();
}
