// CUSBTransfer: construction, splits, values taken from the children,
// times, payload, protocol errors, archive and flat records, high-level
// decoding.
#include "app/model/USBTransfer.h"

#include "app/descriptors/USBDescriptors.h"
#include "app/model/FlatRecord.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/ItemDecoding.h"
#include "app/model/ItemRecycling.h"
#include "app/model/ItemRows.h"
#include "app/model/ProtocolErrorTexts.h"
#include "app/model/USBTransaction.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The fixed part of the flat record: kind, size, split count, comment
// length, type, bytes transferred, version, state word, data size.
constexpr DWORD kRecordFixedSize = 30;
// The kind word that starts a packet's flat record.
constexpr DWORD kPacketRecordKind = 0;

// The smallest archive record of a split: version, type, a one-byte count,
// an empty caption and a one-byte state.
constexpr ULONGLONG kMinSplitRecord = 5;


// A split that carries accepted control data whatever its handshake: the
// setup, control IN and control OUT splits.
bool isControlStageSplit(const CUSBSplit* split)
{
    const int type = split->GetType();
    return type == CUSBSplit::TypeSetup || type == CUSBSplit::TypeControlIn || type == CUSBSplit::TypeControlOut;
}

// A split whose payload counts as accepted: a control stage split, or one
// that ends with ACK or NYET.
bool carriesAcceptedData(const CUSBSplit* split)
{
    // Control stage splits pass before the handshake is looked at, so the handshake test below
    // decides only for the other split types.
    if (isControlStageSplit(split))
        return true;
    // Only the low byte is compared, because the PID constants it is matched with are one byte
    // wide in meaning. STALL, NAK or no handshake at all make the payload count as not accepted.
    const int handshake = split->GetHandshake() & 0xFF;
    return handshake == CUSBPacket::PidAck || handshake == CUSBPacket::PidNyet;
}

// The sum of count(split) over the transfer's splits.
template <class Count>
int sumOverSplits(const CUSBTransfer& transfer, Count count)
{
    int n = 0;
    for (int i = 0; i < transfer.GetSplitCount(); ++i)
        n += count(*transfer.GetSplitAt(i));
    return n;
}

// Calls mark(item) on every split, transaction and packet of the transfer,
// each before its children.
template <class Mark>
void markTree(const CUSBTransfer& transfer, Mark mark)
{
    // The index runs below GetSplitCount, so the null that GetSplitAt gives for a bad index cannot
    // turn up here. Callers pass a generic lambda, since mark is called with three different item
    // types.
    for (int i = 0; i < transfer.GetSplitCount(); ++i) {
        CUSBSplit* split = transfer.GetSplitAt(i);
        mark(*split);
        for (int t = 0; t < split->GetTransactionCount(); ++t) {
            CUSBTransaction* transaction = split->GetTransactionAt(t);
            mark(*transaction);
            for (int p = 0; p < transaction->GetPacketCount(); ++p)
                mark(*transaction->GetPacketAt(p));
        }
    }
}

// A SETUP transaction as the first transaction of a plain split.
bool isSetupTransaction(const CUSBTransaction* transaction)
{
    // A null transaction gives false, so an empty plain split is treated as not belonging to the
    // setup stage.
    return transaction && (transaction->GetType() == CUSBTransaction::TypeSetup ||
                           transaction->GetType() == CUSBTransaction::TypeSetupPre);
}

// Whether split i of a control transfer belongs to the setup stage.
bool isSetupStage(const CUSBSplit* split)
{
    // A plain split says nothing about the stage through its own type, so its first transaction
    // decides. Other splits name the stage themselves.
    if (split->GetType() == CUSBSplit::TypePlain)
        return isSetupTransaction(split->GetTransactionAt(0));
    return split->GetType() == CUSBSplit::TypeSetup;
}

void appendBytes(CByteArray& to, const CByteArray& from)
{
    // The source size is read again on each pass, so the two arrays must be different objects:
    // appending an array to itself would keep growing it.
    for (INT_PTR i = 0; i < from.GetSize(); ++i)
        to.Add(from[i]);
}

// The leading decimal number of a text; -1 when it is empty.
int leadingNumber(const CString& text)
{
    // Only an empty text gives -1. atoi stops at the first character that is not a digit, so "12 -
    // 15" gives 12, and a text that starts with a letter gives 0.
    if (text.IsEmpty())
        return -1;
    return std::atoi(text.c_str());
}

} // namespace

// --- construction and lifetime ---------------------------------------------------------

CUSBTransfer::CUSBTransfer()
{
    // Initialize deletes the descriptor it finds, so m_pDescriptor must already be null when the
    // constructor body starts.
    Initialize();
}

CUSBTransfer::~CUSBTransfer()
{
    // Every transfer owns its splits, a single-item transfer included: a
    // list that only borrows the splits it shows detaches them first
    // (DetachSplits).
    RemoveAllSplits();
    // RemoveAllSplits frees the descriptor and the payload but not the decoded items or the
    // layout, so these need a step of their own.
    ClearDecoding();
}

// Resets the transfer's own fields but leaves the split list, the comment and the decoded items
// alone. Only the descriptor is deleted; the interpreter, result, renderer and layout pointers are
// just set to null.
void CUSBTransfer::Initialize()
{
    m_nVersion = kCurrentVersion;
    m_bCommentPresent = 0;
    m_dwState = kInitialState;
    m_nLevelFlags = 0;
    m_defaultName.Empty();
    m_strAssignedName.Empty();
    m_nType = TypeNone;
    deleteDescriptor();
    m_pInterpreter = nullptr;
    m_pDecodingResult = nullptr;
    m_dwDecodingInfo = 0;
    m_pRowRenderer = nullptr;
    m_pDecodingLayout = nullptr;
    m_bAssignedName = FALSE;
    m_nBytesTransferred = 0;
    m_data.Clear();
    m_dwOwner[0] = m_dwOwner[1] = 0;
    m_pOrigin = nullptr;
    m_wClassId = 0xFFFF;
    m_bDataBlockPending = 0;
}

// Makes this transfer a copy while reusing the splits it already has: the count is matched first,
// then each split takes over the contents of its counterpart. The version, the assigned name and
// the decoding are not copied and keep the target's values.
void CUSBTransfer::Assign(const CUSBTransfer& source)
{
    if (this == &source)
        return;
    const int count = source.GetSplitCount();
    // Surplus splits go from the end, so the indexes of the remaining ones stay put. With five
    // splits here and three in the source, splits 4 and 3 are deleted and 0 to 2 are overwritten
    // below.
    while (GetSplitCount() > count)
        RemoveSplitAt(GetSplitCount() - 1);
    while (GetSplitCount() < count)
        AddSplit(newSplit(CUSBSplit::TypePlain, FALSE));
    for (int i = 0; i < count; ++i)
        splitAt(i)->Assign(*source.splitAt(i));
    // The descriptor belongs to the old contents. It is dropped and not copied, because each
    // transfer deletes its own and a shared pointer would be freed twice.
    deleteDescriptor();
    m_nType = source.m_nType;
    m_dwState = source.m_dwState;
    m_strComment = source.m_strComment;
    m_defaultName = source.m_defaultName;
    m_nBytesTransferred = source.m_nBytesTransferred;
    m_data = source.m_data;
    m_dwOwner[0] = source.m_dwOwner[0];
    m_dwOwner[1] = source.m_dwOwner[1];
    m_pOrigin = source.m_pOrigin;
    m_wClassId = source.m_wClassId;
}

bool CUSBTransfer::operator==(const CUSBTransfer& other) const
{
    // The cheap comparisons come first, and the equal split counts checked here are what allows
    // the loop below to index both lists together. Version, owner, origin, class id and assigned
    // name do not take part.
    if (GetSplitCount() != other.GetSplitCount() || m_nType != other.m_nType || m_dwState != other.m_dwState ||
        m_strComment != other.m_strComment || !m_defaultName.SameAs(other.m_defaultName) ||
        m_nBytesTransferred != other.m_nBytesTransferred || !(m_data == other.m_data))
        return false;
    for (int i = 0; i < GetSplitCount(); ++i)
        if (!splitAt(i)->IsEqual(*other.splitAt(i)))
            return false;
    return true;
}

// --- splits ------------------------------------------------------------------------------

CUSBSplit* CUSBTransfer::GetSplitAt(int i) const
{
    // An index outside the list gives null. Much of the class relies on this by asking for split 0
    // and testing the pointer to handle an empty transfer.
    return i >= 0 && i < GetSplitCount() ? splitAt(i) : nullptr;
}

CUSBSplit* CUSBTransfer::newSplit(int splitType, BOOL bBuild)
{
    // New splits come from the recycler, the counterpart of the Release call in RemoveAllSplits.
    return CItemRecycling::MakeSplit(splitType, bBuild);
}

void CUSBTransfer::AddSplit(CUSBSplit* split)
{
    // The list takes ownership of the pointer, so the caller must not delete the split afterwards.
    // Null is ignored.
    if (split)
        m_splits.Add(split);
}

CUSBSplit* CUSBTransfer::AppendNewSplit(int splitType, BOOL bBuild)
{
    // The returned pointer is for filling the split in; the list already owns it.
    CUSBSplit* split = newSplit(splitType, bBuild);
    m_splits.Add(split);
    return split;
}

BOOL CUSBTransfer::InsertNewSplit(int index, int splitType)
{
    // An index equal to the count is valid and appends. A larger or negative one changes nothing.
    if (index < 0 || index > GetSplitCount())
        return FALSE;
    if (index == GetSplitCount())
        AppendNewSplit(splitType, TRUE);
    else
        m_splits.InsertAt(index, newSplit(splitType, TRUE));
    return TRUE;
}

BOOL CUSBTransfer::InsertSplit(int index, CUSBSplit* split)
{
    // On TRUE the transfer owns the split; on FALSE nothing was taken and the split is still the
    // caller's to free.
    if (!split || index < 0 || index > GetSplitCount())
        return FALSE;
    m_splits.InsertAt(index, split);
    return TRUE;
}

BOOL CUSBTransfer::SetSplitAt(int index, const CUSBSplit* split)
{
    // Unlike InsertSplit, this copies the contents into a split of the transfer's own, so the
    // caller keeps its object. ReadRecord depends on that when it passes a local split. An index
    // equal to the count appends.
    if (!split || index < 0 || index > GetSplitCount())
        return FALSE;
    if (index == GetSplitCount()) {
        AppendNewSplit(split->GetType(), FALSE)->Assign(*split);
        return TRUE;
    }
    CUSBSplit* target = splitAt(index);
    if (!target)
        return FALSE;
    target->Assign(*split);
    return TRUE;
}

BOOL CUSBTransfer::RemoveSplitAt(int index)
{
    if (index < 0 || index >= GetSplitCount())
        return FALSE;
    // The pointer is deleted before its slot is closed. Pointers to this split become invalid, and
    // the splits behind it move down by one index, which is why Assign removes from the end.
    delete splitAt(index);
    m_splits.RemoveAt(index);
    return TRUE;
}

void CUSBTransfer::RemoveAllSplits()
{
    if (CItemRecycling::IsOn()) {
        // A walk's worker: the splits and the list's room are kept.
        for (INT_PTR i = 0; i < m_splits.GetSize(); ++i) {
            auto* split = static_cast<CUSBSplit*>(m_splits[i]);
            // The split is emptied before it is handed back, so its old transactions do not stay
            // with an object waiting for reuse.
            split->RemoveAll();
            CItemRecycling::Release(split);
        }
        m_splits.SetSize(0);
    } else {
        for (INT_PTR i = 0; i < m_splits.GetSize(); ++i)
            delete static_cast<CUSBSplit*>(m_splits[i]);
        m_splits.RemoveAll();
    }
    // The descriptor and the payload describe the splits that have just gone, so both branches end
    // here. Decoded items are left alone; a caller that needs them gone calls ClearDecoding as
    // well.
    deleteDescriptor();
    m_data.Clear();
}

void CUSBTransfer::DetachSplits()
{
    // Forgets the pointers without deleting the splits, so someone else must own them. The
    // descriptor and the payload stay as they are.
    m_splits.RemoveAll();
}

void CUSBTransfer::deleteDescriptor()
{
    // Deleting null does nothing, and the pointer is cleared afterwards, so this may run
    // repeatedly, as it does from Initialize, Assign and RemoveAllSplits.
    delete m_pDescriptor;
    m_pDescriptor = nullptr;
}

// --- names and values ----------------------------------------------------------------------

CString CUSBTransfer::GetName() const
{
    return m_bAssignedName ? m_strAssignedName.Get() : m_defaultName.Get();
}

void CUSBTransfer::SetAssignedName(const CString& name)
{
    // The flag is set even for an empty name. GetName then returns the empty text and GetNumber
    // returns -1 instead of falling back to the default number.
    m_strAssignedName = name;
    m_bAssignedName = TRUE;
}

int CUSBTransfer::GetNumber() const
{
    return m_bAssignedName ? leadingNumber(m_strAssignedName.Get()) : m_defaultName.Value();
}

namespace {

// Transaction types whose caption names the run's first and last item.
constexpr int kSofRun = 29;
constexpr int kKeepAliveRun = 30;
constexpr int kResetRun = 31;

} // namespace

// Hands out running numbers in display order. The counters live in the caller's structure and are
// advanced in place, so calling this for one transfer after another continues the numbering across
// them.
void CUSBTransfer::Renumber(SItemNumbers& next)
{
    // A transfer of type TypeNone only wraps a single item, so it uses up no transfer number and
    // leaves no gap in the sequence.
    if (m_nType != TypeNone)
        SetDefaultNumber(next.transfers++);
    for (int s = 0; s < GetSplitCount(); ++s) {
        CUSBSplit* split = GetSplitAt(s);
        // Plain splits are mere containers and take no split number.
        if (split->GetType() != CUSBSplit::TypePlain)
            split->SetCaptionNumber(next.splits++);
        for (int t = 0; t < split->GetTransactionCount(); ++t) {
            CUSBTransaction* transaction = split->GetTransactionAt(t);
            const int type = transaction->GetType();
            const int count = transaction->GetPacketCount();
            // The range is worked out before the packet loop below moves the counter. With
            // next.packets at 100 and five packets, the caption gets 100 to 104; the loop then
            // gives the packets the same numbers and leaves the counter at 105. Keep-alive and
            // reset runs do the same with the event counter.
            if (type == kSofRun)
                transaction->SetCaptionRange(next.packets, next.packets + static_cast<DWORD>(count) - 1);
            else if (type == kKeepAliveRun || type == kResetRun)
                transaction->SetCaptionRange(next.events, next.events + static_cast<DWORD>(count) - 1);
            else if (itemnumbers::TakesTransactionNumber(type))
                transaction->SetCaptionNumber(next.transactions++);
            for (int p = 0; p < count; ++p) {
                CUSBPacket* packet = transaction->GetPacketAt(p);
                // Packets and bus events are counted separately, so an event between two packets
                // does not interrupt the packet numbers.
                packet->SetNameNumber(packet->IsPacket() ? next.packets++ : next.events++);
            }
        }
    }
}

int CUSBTransfer::GetAssignedNumber() const
{
    // Reads the assigned name whether or not it is in use, where GetNumber would fall back to the
    // default number. -1 means that the name is empty.
    return leadingNumber(m_strAssignedName.Get());
}

void CUSBTransfer::SetHidden(BOOL b)
{
    if (b)
        m_dwState |= StateHidden;
    else
        m_dwState &= ~StateHidden;
}

// Speed, port, device address and endpoint are all taken from the first split, which stands for
// the whole transfer. 0xFF means that there is no split to ask.
BYTE CUSBTransfer::GetSpeed() const
{
    const CUSBSplit* split = GetSplitAt(0);
    return split ? static_cast<BYTE>(split->GetSpeed()) : 0xFF;
}

BYTE CUSBTransfer::GetPort() const
{
    const CUSBSplit* split = GetSplitAt(0);
    return split ? static_cast<BYTE>(split->GetPort()) : 0xFF;
}

BOOL CUSBTransfer::SetPort(int port)
{
    // Only the first split is changed, which is also the one GetPort reads.
    CUSBSplit* split = GetSplitAt(0);
    return split ? split->SetPort(port) : FALSE;
}

BYTE CUSBTransfer::GetDeviceAddress() const
{
    const CUSBSplit* split = GetSplitAt(0);
    return split ? static_cast<BYTE>(split->GetFieldValue(CUSBPacket::FieldAddress)) : 0xFF;
}

BYTE CUSBTransfer::GetEndpoint() const
{
    const CUSBSplit* split = GetSplitAt(0);
    return split ? static_cast<BYTE>(split->GetFieldValue(CUSBPacket::FieldEndpoint)) : 0xFF;
}

// Returns 1 for IN, 2 for OUT, 0 for a control transfer without a readable setup packet and 0xFF
// for a transfer without splits.
BYTE CUSBTransfer::GetDirection() const
{
    const CUSBSplit* split = GetSplitAt(0);
    if (!split)
        return 0xFF;
    // A control transfer starts with SETUP whichever way its data goes, so the direction comes
    // from bit 7 of the request type: 0x80 gives 1, 0x21 gives 2.
    if (IsControlType(m_nType)) {
        BOOL found = FALSE;
        const BYTE requestType = GetSetupRequestType(&found);
        if (!found)
            return 0;
        return (requestType & 0x80) ? 1 : 2;
    }
    return static_cast<BYTE>(split->GetDirection());
}

BOOL CUSBTransfer::IsOutTransfer() const
{
    const CUSBSplit* split = GetSplitAt(0);
    if (!split)
        return FALSE;
    // The same rule as in GetDirection. Without a setup packet the direction is unknown and the
    // answer is FALSE, so FALSE does not prove an IN transfer.
    if (IsControlType(m_nType)) {
        BOOL found = FALSE;
        const BYTE requestType = GetSetupRequestType(&found);
        return found && !(requestType & 0x80) ? TRUE : FALSE;
    }
    return split->GetDirection() == 2 ? TRUE : FALSE;
}

int CUSBTransfer::GetPacketCount() const
{
    return sumOverSplits(*this, [](const CUSBSplit& split) { return split.GetPacketCount(); });
}

int CUSBTransfer::GetRealSplitCount() const
{
    // Plain splits only hold transactions that were not split, so they do not count as real ones.
    return sumOverSplits(*this, [](const CUSBSplit& split) { return split.GetType() != CUSBSplit::TypePlain ? 1 : 0; });
}

int CUSBTransfer::GetRealTransactionCount() const
{
    return sumOverSplits(*this, [](const CUSBSplit& split) { return split.GetRealTransactionCount(); });
}

int CUSBTransfer::GetRealPacketCount() const
{
    return sumOverSplits(*this, [](const CUSBSplit& split) { return split.GetRealPacketCount(); });
}

int CUSBTransfer::GetEventCount() const
{
    return sumOverSplits(*this, [](const CUSBSplit& split) { return split.GetEventCount(); });
}

void CUSBTransfer::ClearBookmarks()
{
    // Reaches the splits, transactions and packets only; the bookmark bit in the transfer's own
    // state word is not touched.
    markTree(*this, [](auto& item) { item.SetBookmark(FALSE); });
}

void CUSBTransfer::ClearMarks()
{
    // The transfer's own mark is cleared separately because markTree starts at the splits.
    SetHidden(FALSE);
    markTree(*this, [](auto& item) { item.SetHidden(FALSE); });
}

// --- times -----------------------------------------------------------------------------------

double CUSBTransfer::GetStartTime() const
{
    // -1.0 stands for no time, since 0.0 is a valid start time.
    const CUSBSplit* split = GetSplitAt(0);
    return split ? split->GetStartTime() : -1.0;
}

double CUSBTransfer::GetDuration() const
{
    if (GetSplitCount() == 0)
        return -1.0;
    // The spans of the splits are added up instead of subtracting the first start from the last
    // end, so a pause between splits counts only as far as a split's own span includes it.
    double sum = 0.0;
    for (int i = 0; i < GetSplitCount(); ++i)
        sum += splitAt(i)->GetTimeSpan();
    return sum;
}

CString CUSBTransfer::GetStartTimeText(BOOL bGrouped) const
{
    return FormatSeconds(GetStartTime(), bGrouped);
}

CString CUSBTransfer::GetDurationText(BOOL bGrouped) const
{
    return FormatSeconds(GetDuration(), bGrouped);
}

CString CUSBTransfer::FormatSeconds(double seconds, BOOL bGrouped)
{
    char digits[64];
    // The sign is left out here and put in front at the end, so that the zero padding goes between
    // the sign and the digits: -1.25 becomes "-001.25000000".
    std::snprintf(digits, sizeof(digits), "%.8f", std::fabs(seconds));
    CString text = digits;
    // Twelve characters are three integer digits, the point and eight decimals. 1.25 prints as
    // "1.25000000", ten characters long, and gets two zeros in front. Longer numbers are left as
    // they are.
    if (text.GetLength() < 12)
        text = CString('0', 12 - text.GetLength()) + text;
    if (bGrouped) {
        // "001.25000000" becomes "001.250 000 00": milliseconds, microseconds
        // and ten-nanosecond steps.
        const int first = text.GetLength() - 5;
        // The cut is counted from the end, so the number of integer digits does not matter. For
        // "001.25000000" first is 7, which leaves "001.250" on the left. The second cut lies four
        // characters on, past the new blank and three digits.
        text = text.Left(first) + " " + text.Mid(first);
        const int second = first + 4;
        text = text.Left(second) + " " + text.Mid(second);
    }
    if (seconds < 0)
        text = "-" + text;
    return text;
}

// Gives the start of the deepest item the position names. Each level that finds no child under its
// index answers with its own time, so a position that names only a transaction gives the
// transaction's start.
double CUSBTransfer::GetItemStartTime(const CTracePosition* position) const
{
    if (GetSplitCount() == 0)
        return -1.0;
    // A null position, or one whose split index is not in this transfer, stands for the whole
    // transfer.
    const CUSBSplit* split = position ? GetSplitAt(position->GetSplitIndex()) : nullptr;
    if (!split)
        return GetStartTime();
    const CUSBTransaction* transaction = split->GetTransactionAt(position->GetTransactionIndex());
    if (!transaction)
        return split->GetStartTime();
    const CUSBPacket* packet = transaction->GetPacketAt(position->GetPacketIndex());
    if (!packet)
        return transaction->GetStartTime();
    return packet->GetTime();
}

double CUSBTransfer::GetItemEndTime(const CTracePosition* position) const
{
    if (GetSplitCount() == 0)
        return -1.0;
    const CUSBSplit* split = position ? GetSplitAt(position->GetSplitIndex()) : nullptr;
    // The whole transfer ends where its last split ends. The count test above makes the index
    // valid.
    if (!split)
        return splitAt(GetSplitCount() - 1)->GetEndTime();
    const CUSBTransaction* transaction = split->GetTransactionAt(position->GetTransactionIndex());
    if (!transaction)
        return split->GetEndTime();
    const CUSBPacket* packet = transaction->GetPacketAt(position->GetPacketIndex());
    if (!packet)
        return transaction->GetEndTime();
    return packet->GetTime() + packet->GetDuration();
}

double CUSBTransfer::GetSetupToDataGap() const
{
    if (!IsControlType(m_nType))
        return 0.0;
    for (int i = 0; i < GetSplitCount(); ++i) {
        const CUSBSplit* split = splitAt(i);
        if (isSetupStage(split))
            continue;
        // The first data-stage item; it needs a setup split before it and
        // must carry data.
        if (i == 0 || split->GetDataLength(TRUE) <= 0)
            return 0.0;
        const CUSBSplit* previous = splitAt(i - 1);
        // The gap runs from the end of the last setup split to the start of the data split. With
        // setup at 1.000000 lasting 0.000010 and data at 1.000025, the result is 0.000015. The
        // test of i above keeps i - 1 from going below zero.
        return split->GetStartTime() - previous->GetStartTime() - previous->GetTimeSpan();
    }
    // 0.0 also stands for no data stage found, so callers cannot tell that case from a gap of
    // zero.
    return 0.0;
}

// --- payload ------------------------------------------------------------------------------------

void CUSBTransfer::GetData(CByteArray& bytes, BOOL bAll) const
{
    // The output is emptied first, so earlier contents of the caller's array do not mix with the
    // payload. With bAll set, the payload of attempts that were not accepted is gathered too.
    bytes.RemoveAll();
    for (int i = 0; i < GetSplitCount(); ++i) {
        const CUSBSplit* split = splitAt(i);
        if (!bAll && !carriesAcceptedData(split))
            continue;
        CByteArray part;
        split->GetDataBytes(part, bAll);
        appendBytes(bytes, part);
    }
}

void CUSBTransfer::GetDataStage(CByteArray& bytes) const
{
    bytes.RemoveAll();
    if (m_nType != TypeControl)
        return;
    // Split 0 holds the setup packet, whose request bytes are not part of the data stage, so
    // gathering starts at split 1.
    for (int i = 1; i < GetSplitCount(); ++i) {
        const CUSBSplit* split = splitAt(i);
        if (!carriesAcceptedData(split))
            continue;
        CByteArray part;
        split->GetDataBytes(part, FALSE);
        appendBytes(bytes, part);
    }
}

int CUSBTransfer::GetDataStageLength() const
{
    // The bytes are really gathered just to be counted, so a caller that needs both should call
    // GetDataStage and use the size of its result.
    CByteArray bytes;
    GetDataStage(bytes);
    return static_cast<int>(bytes.GetSize());
}

// Serves both passes of a measure-then-copy scheme: with bLengthOnly it only adds up the length,
// otherwise it copies as well. The buffer must have room for the length that a measuring call
// reports, because no size is passed in.
void CUSBTransfer::GetControlDataStage(DWORD& length, BYTE* buffer, BOOL bLengthOnly) const
{
    length = 0;
    if (m_nType != TypeControl)
        return;
    for (int i = 1; i < GetSplitCount(); ++i) {
        const CUSBSplit* split = splitAt(i);
        if (!carriesAcceptedData(split))
            continue;
        int n = 0;
        const BYTE* data = split->GetData(n, TRUE);
        if (!data || n <= 0)
            continue;
        // length doubles as the write offset. Splits of 64, 64 and 18 bytes go to offsets 0, 64
        // and 128, and the final length is 146.
        if (!bLengthOnly && buffer)
            std::memcpy(buffer + length, data, static_cast<size_t>(n));
        length += static_cast<DWORD>(n);
    }
}

void CUSBTransfer::GetControlDataStage(CByteArray& bytes) const
{
    DWORD length = 0;
    // The first pass measures, so that the array can be sized once before the second pass writes
    // straight into it. The second pass starts length again from 0 and must see the same splits.
    GetControlDataStage(length, nullptr, TRUE);
    bytes.SetSize(static_cast<INT_PTR>(length));
    if (length)
        GetControlDataStage(length, bytes.GetData(), FALSE);
}

BOOL CUSBTransfer::IsIncomplete() const
{
    if (GetSplitCount() == 0)
        return TRUE;
    const CUSBSplit* last = splitAt(GetSplitCount() - 1);
    // A transfer that stops after its setup split has neither a data nor a status stage.
    if (last->GetType() == CUSBSplit::TypeSetup)
        return TRUE;
    // Without transactions the index is -1, and this counts on GetTransactionAt giving null for
    // it; both branches below test for that.
    const CUSBTransaction* transaction = last->GetTransactionAt(last->GetTransactionCount() - 1);
    if (last->GetType() == CUSBSplit::TypePlain) {
        if (!transaction)
            return TRUE;
        // A plain split that ends with SETUP is taken as complete without looking at its
        // handshake.
        if (transaction->GetType() == CUSBTransaction::TypeSetup)
            return FALSE;
        const int handshake = transaction->GetHandshakePid() & 0xFF;
        // Only ACK and NYET end a plain transfer properly. NAK, STALL or a missing handshake leave
        // it incomplete.
        return handshake == CUSBPacket::PidAck || handshake == CUSBPacket::PidNyet ? FALSE : TRUE;
    }
    if (!transaction)
        return TRUE;
    const CUSBPacket* packet = transaction->GetPacketAt(transaction->GetPacketCount() - 1);
    // A bus event in last place cannot close the transfer, so only a real packet is examined
    // further.
    if (!packet || !packet->IsPacket())
        return TRUE;
    const int pid = packet->GetPid();
    if (pid == CUSBPacket::PidAck || pid == CUSBPacket::PidNyet)
        return FALSE;
    // In a split control IN, the hub answers the complete-split with the data packet itself and no
    // handshake follows, so DATA0 or DATA1 in last place is a proper end.
    if ((pid == CUSBPacket::PidData0 || pid == CUSBPacket::PidData1) && last->GetType() == CUSBSplit::TypeControlIn)
        return FALSE;
    return TRUE;
}

// --- protocol errors -----------------------------------------------------------------------------

void CUSBTransfer::GetErrorCodes(WORD* codes, WORD& count) const
{
    // The array must have room for three codes: a speed error of the data stage, one of the status
    // stage, and data in the status stage. A missing status stage returns early and so stays below
    // that.
    count = 0;
    if (m_nType != TypeControl || GetSplitCount() == 0)
        return;
    const int speed = splitAt(0)->GetSpeed();
    // The last split is taken as the status stage. With a single split that is the setup split
    // itself, which then fails the direction test below.
    const int last = GetSplitCount() - 1;

    // The data stage runs at the speed of the setup stage.
    for (int i = 1; i < last; ++i) {
        if (splitAt(i)->GetSpeed() != speed) {
            codes[count++] = ErrorDataStageSpeed;
            // One report is enough however many data splits run at a different speed.
            break;
        }
    }

    BOOL found = FALSE;
    const BYTE requestType = GetSetupRequestType(&found);
    // Without a setup packet the data direction is unknown, so the status stage cannot be judged.
    if (!found)
        return;

    // The status stage runs against the data direction: IN after a
    // host-to-device request, OUT after a device-to-host one.
    const CUSBSplit* status = splitAt(last);
    const CUSBTransaction* first = status->GetTransactionAt(0);
    if (requestType & 0x80) {
        // A status split passes when its own type fits or when its first transaction does, which
        // covers split and plain traffic. An empty split has no first transaction and is not
        // reported.
        if (status->GetType() != CUSBSplit::TypeControlOut && first && first->GetType() != CUSBTransaction::TypeAsyncOut) {
            codes[count++] = ErrorNoStatusStage;
            return;
        }
    } else {
        if (status->GetType() != CUSBSplit::TypeControlIn && first && first->GetType() != CUSBTransaction::TypeAsyncIn) {
            codes[count++] = ErrorNoStatusStage;
            return;
        }
    }
    if (status->GetSpeed() != speed)
        codes[count++] = ErrorStatusStageSpeed;

    // The status stage carries no data.
    for (int t = 0; t < status->GetTransactionCount(); ++t) {
        const CUSBTransaction* transaction = status->GetTransactionAt(t);
        for (int p = 0; p < transaction->GetPacketCount(); ++p) {
            const CUSBPacket* packet = transaction->GetPacketAt(p);
            if (!packet->IsPacket() || !CUSBPacket::IsDataPid(packet->GetPid()))
                continue;
            // The first data packet decides and ends the search. A zero-length one is the normal
            // form of a status stage.
            if (packet->GetPayloadByteCount() != 0)
                codes[count++] = ErrorStatusStage;
            return;
        }
    }
}

const char* CUSBTransfer::GetErrorText(int code)
{
    return ProtocolErrorDescription(ErrorLevel::Transfer, code);
}

// --- archive record ---------------------------------------------------------------------------------

BOOL CUSBTransfer::IsControlType(int type)
{
    return type == TypeControl || type == TypeSplitControl ? TRUE : FALSE;
}

BOOL CUSBTransfer::IsOutProgramType(int type)
{
    // Control types are left out because their direction depends on the request, not on the type.
    return type == TypeIsoOut || type == TypeBulkOut || type == TypeIntOut || type == TypeSplitIsoOut ||
                   type == TypeSplitBulkOut || type == TypeSplitIntOut
               ? TRUE
               : FALSE;
}

void CUSBTransfer::Serialize(CArchive& ar)
{
    // Storing and loading must go through the same fields in the same order under the same version
    // tests, as nothing in the stream marks a field. Storing uses the transfer's own version, so a
    // transfer loaded from an older record is written back in that layout.
    if (ar.IsStoring()) {
        const BYTE version = m_nVersion;
        ar << version << m_nType;
        ar << static_cast<int>(GetSplitCount());
        for (int i = 0; i < GetSplitCount(); ++i)
            splitAt(i)->Serialize(ar);
        ar << m_defaultName.Get();
        // The hidden and selected marks live only while the trace is open.
        const DWORD state = m_dwState & ~(StateHidden | StateSelected);
        if (version <= 2)
            ar << static_cast<BYTE>(state);
        else
            ar << state;
        if (version >= 2)
            ar << m_bCommentPresent;
        // Version 1 has no comment flag, so the bookmark bit alone says that a comment follows.
        // From version 2 on, both must be set.
        if ((m_dwState & StateBookmark) && (version == 1 || m_bCommentPresent))
            ar << m_strComment.Get();
        if (version >= 4 && m_nType != TypeNone) {
            // Versions 4 and 5 hold the count in 16 bits, later ones in 32. Loading must choose
            // the same width or everything behind this field shifts.
            if (version <= 5)
                ar << static_cast<WORD>(m_nBytesTransferred);
            else
                ar << static_cast<DWORD>(m_nBytesTransferred);
        }
        if (version >= 5 && IsTransferDataMode() && IsOutProgramType(m_nType))
            m_data.Serialize(ar);
        return;
    }

    RemoveAllSplits();
    // What the record holds only in some versions or states starts empty,
    // so that nothing of an earlier use of this transfer survives loading.
    m_strComment.Empty();
    m_nBytesTransferred = 0;
    m_data.Clear();
    m_bDataBlockPending = 0;
    ar >> m_nVersion >> m_nType;
    int count = 0;
    ar >> count;
    // Each split needs at least five bytes, so a count of 1000 with 4999 bytes left is refused
    // before any split is created. The negative test comes first because the cast would turn such
    // a count into a huge one, and the 64-bit product cannot overflow.
    if (count < 0 || static_cast<ULONGLONG>(count) * kMinSplitRecord > ar.GetRemaining())
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    for (int i = 0; i < count; ++i) {
        // The split joins the list before it loads, so that a record that
        // breaks off leaves nothing unowned.
        CUSBSplit* split = AppendNewSplit(CUSBSplit::TypePlain, FALSE);
        split->Serialize(ar);
    }
    ar >> m_defaultName.TextToFill();
    if (m_nVersion <= 2) {
        BYTE state = 0;
        ar >> state;
        // A one-byte state predates the row height: full height, set
        // explicitly.
        m_dwState = state | StateFullHeight | StateHeightSet;
    } else {
        ar >> m_dwState;
    }
    // The view marks are never stored; a record that has them set did not
    // come from this program.
    m_dwState &= ~(StateHidden | StateSelected);
    if (m_nVersion >= 2)
        ar >> m_bCommentPresent;
    else
        m_bCommentPresent = 0;
    // Mirrors the condition used for storing, so it needs both the state word and the comment flag
    // to have been read already.
    if ((m_dwState & StateBookmark) && (m_nVersion == 1 || m_bCommentPresent))
        ar >> m_strComment.ForWrite();
    if (m_nVersion >= 4 && m_nType != TypeNone) {
        if (m_nVersion <= 5) {
            WORD bytes = 0;
            ar >> bytes;
            m_nBytesTransferred = bytes;
        } else {
            DWORD bytes = 0;
            ar >> bytes;
            m_nBytesTransferred = static_cast<int>(bytes);
        }
    }
    // The payload has no marker of its own in the record. Its presence is worked out from the
    // version, mode and type, which therefore have to be restored before this point.
    if (m_nVersion >= 5 && IsTransferDataMode() && IsOutProgramType(m_nType)) {
        m_data.Serialize(ar);
        if (UsesDataBlock())
            m_bDataBlockPending = 1;
    }
}

// --- flat record -----------------------------------------------------------------------------------

DWORD CUSBTransfer::GetRecordSize() const
{
    // A TypeNone transfer has no record of its own: the wrapped item's record stands for it.
    // WriteRecord makes the same choice, so size and contents agree.
    if (m_nType == TypeNone && GetSplitCount() > 0)
        return splitAt(0)->GetBufferSize();
    // The size covers everything from the kind word on. A 10-character comment, an 8-byte payload
    // record and splits of 100 and 60 bytes give 30 + 10 + 8 + 160 = 208.
    DWORD size = kRecordFixedSize + static_cast<DWORD>(m_strComment.GetLength()) + m_data.GetRecordSize();
    for (int i = 0; i < GetSplitCount(); ++i)
        size += splitAt(i)->GetBufferSize();
    return size;
}

DWORD CUSBTransfer::WriteRecord(BYTE* buffer) const
{
    if (m_nType == TypeNone && GetSplitCount() > 0)
        return splitAt(0)->WriteToBuffer(buffer);
    // The buffer must have room for GetRecordSize bytes. The size goes into the head before the
    // children are written, so every part must write exactly as many bytes as it announced.
    const DWORD size = GetRecordSize();
    BYTE* p =
        flatrecord::WriteListHead(buffer, kRecordKind, size, static_cast<DWORD>(GetSplitCount()), m_strComment.Get());
    // These 14 bytes follow the comment: type at 0, bytes transferred at 1, version at 5, state at
    // 6 and payload size at 10. With the 16 bytes of the list head they make up the fixed 30, and
    // ReadRecord uses the same offsets.
    p[0] = m_nType;
    flatrecord::WriteDword(p + 1, static_cast<DWORD>(m_nBytesTransferred));
    p[5] = m_nVersion;
    flatrecord::WriteDword(p + 6, m_dwState);
    const DWORD dataSize = m_data.GetRecordSize();
    flatrecord::WriteDword(p + 10, dataSize);
    p += 14;
    p += m_data.WriteRecord(p);
    for (int i = 0; i < GetSplitCount(); ++i)
        p += splitAt(i)->WriteToBuffer(p);
    return size;
}

DWORD CUSBTransfer::ReadRecord(const BYTE* buffer, DWORD available)
{
    // Offsets count from the kind word, four bytes before buffer, as the
    // record's own size does.
    flatrecord::ListHead head;
    if (!flatrecord::ReadListHead(buffer, available, kRecordFixedSize, head))
        return 0;
    const DWORD size = head.size;
    const BYTE* base = head.base;
    const DWORD count = head.count;
    const DWORD commentLength = head.commentLength;
    const BYTE* p = base + 16 + commentLength;
    const DWORD dataSize = flatrecord::ReadDword(p + 10);
    // The payload can take at most what the fixed part and the comment leave: 168 bytes in a
    // record of 208 with a 10-character comment. The test stands before the first change, so a
    // refused record leaves the transfer as it was.
    if (dataSize > size - kRecordFixedSize - commentLength)
        return 0;

    RemoveAllSplits();
    ClearDecoding();
    m_strComment = head.Comment();
    m_nType = p[0];
    m_nBytesTransferred = static_cast<int>(flatrecord::ReadDword(p + 1));
    m_nVersion = p[5];
    m_dwState = flatrecord::ReadDword(p + 6);
    // A payload that cannot be read is dropped but does not end the reading: the children are
    // found through dataSize, which is known either way.
    if (dataSize == 0 || m_data.ReadRecord(p + 14, dataSize) == 0)
        m_data.Clear();

    DWORD offset = kRecordFixedSize + commentLength + dataSize;
    for (DWORD i = 0; i < count; ++i) {
        // A child needs at least its kind and size words. The subtraction cannot wrap, because
        // offset starts within size and grows only by item sizes that were checked against the
        // rest.
        if (size - offset < 8)
            break;
        const DWORD kind = flatrecord::ReadDword(base + offset);
        const DWORD itemSize = flatrecord::ReadDword(base + offset + 4);
        // A size under 8 cannot even hold the two words, and 0 would read the same item again on
        // each pass. Breaking off keeps the children read so far.
        if (itemSize < 8 || itemSize > size - offset)
            break;
        // The children's readers expect the same convention as this method: the pointer stands
        // just behind the kind word, and the available length leaves those four bytes out.
        const BYTE* item = base + offset + 4;
        const DWORD itemAvailable = itemSize - 4;
        if (kind == CUSBTransaction::kClipboardKind) {
            // A plain transaction: read it once to learn its type, then into
            // a transaction of that type built with its default packets.
            CUSBTransaction probe(CUSBTransaction::TypeAsyncIn, TRUE);
            if (probe.ReadFromBuffer(item, itemAvailable)) {
                CUSBTransaction transaction(probe.GetType(), TRUE);
                transaction.ReadFromBuffer(item, itemAvailable);
                CUSBSplit* split = AppendNewSplit(CUSBSplit::TypePlain, FALSE);
                split->SetTransactionAt(0, &transaction, TRUE);
            }
        } else if (kind == CUSBSplit::kRecordKind) {
            CUSBSplit split;
            // A child that cannot be read is skipped. The index equal to the count makes
            // SetSplitAt append a copy, so the local split may go out of scope.
            if (split.ReadFromBuffer(item, itemAvailable))
                SetSplitAt(GetSplitCount(), &split);
        } else if (kind == kPacketRecordKind) {
            // A lone packet or bus event writes its own record: it goes back
            // into a lone-item transaction of a plain split.
            CUSBPacket packet;
            if (packet.CopyFromBuffer(item, itemAvailable)) {
                CUSBTransaction transaction(CUSBTransaction::TypeSingle, FALSE);
                transaction.SetPacketAt(0, &packet);
                AppendNewSplit(CUSBSplit::TypePlain, FALSE)->SetTransactionAt(0, &transaction, FALSE);
            }
        }
        // The step uses the size stated in the child's own record, so a child of another kind or
        // one that failed to load does not throw off those behind it.
        offset += itemSize;
    }

    m_dwState &= ~(StateHidden | StateSelected);
    // A control transfer keeps a status stage.
    if (GetSplitCount() < 2) {
        if (m_nType == TypeControl)
            AppendNewSplit(CUSBSplit::TypePlain, FALSE)->AddTransaction(CUSBTransaction::TypeAsyncIn, TRUE);
        else if (m_nType == TypeSplitControl)
            AppendNewSplit(CUSBSplit::TypeControlIn, TRUE);
    }
    // The returned size counts from the kind word and is the stated one even when the loop broke
    // off early. 0 is kept for a refused record.
    return size;
}

// --- high-level decoding -----------------------------------------------------------------------------

void CUSBTransfer::DecodeHighLevel(CHLDInterpreter* interpreter, const CTracePosition& position, BOOL bClear)
{
    // A wrapped single item is decoded at its own level, so the transfer keeps no result of its
    // own; the getters below look it up in the same place.
    if (m_nType == TypeNone) {
        if (CUSBSplit* split = GetSplitAt(0))
            split->SetInterpreter(position, interpreter, bClear);
        return;
    }
    for (int i = 0; i < GetSplitCount(); ++i) {
        // Each split gets a copy of the position with its own index, so the position used for the
        // transfer itself further down stays unchanged.
        CTracePosition splitPosition = position;
        splitPosition.SetSplitIndex(i);
        splitAt(i)->SetInterpreter(splitPosition, interpreter, bClear);
    }
    itemdecoding::SMembers& decoding = m_decoding.Make();
    decoding.start = position;
    const itemdecoding::EAttach how = itemdecoding::Attach(
        itemdecoding::StateOf(decoding, m_pInterpreter, m_pDecodingResult), interpreter, bClear,
        [this] { ClearDecoding(); });
    // Only a decoding that was really carried out in this call goes on. The interpreter is used
    // below without a null test, so this check must stay in front.
    if (how != itemdecoding::EAttach::Interpreted)
        return;
    const CHLDProtocolEndPoints* entry = interpreter->GetProtocolEntry();
    const int protocol = entry ? entry->GetProtocolType() : 0;
    // A class-specific descriptor of a standard GET_DESCRIPTOR or
    // SET_DESCRIPTOR request is decoded by the HID decoder too.
    constexpr int kDescriptorDecoder = 13;
    BOOL found = FALSE;
    const BYTE request = GetSetupRequest(&found);
    if (protocol == kDescriptorDecoder && found && GetSetupType() == 0 && (request == 6 || request == 7)) {
        auto* descriptor = dynamic_cast<CUSBDesNonStandard*>(GetStandardDescriptor());
        // Null covers both a missing descriptor and one of another class, since dynamic_cast gives
        // null for either.
        if (descriptor) {
            interpreter->InterpretDescriptorObject(decoding.start, &decoding.items, descriptor);
            // The result is looked up again because the descriptor's items joined the list after
            // Attach had run.
            m_pDecodingResult = interpreter->FindItem(decoding.start);
        }
    }
}

void CUSBTransfer::DecodeGathered(CHLDInterpreter* interpreter, const CTracePosition& position, BOOL bClear)
{
    // Attaches the interpreter to the transfer alone: unlike DecodeHighLevel, the splits are not
    // visited and no descriptor is decoded in addition.
    itemdecoding::SMembers& decoding = m_decoding.Make();
    decoding.start = position;
    itemdecoding::Attach(itemdecoding::StateOf(decoding, m_pInterpreter, m_pDecodingResult), interpreter,
                         bClear, [this] { ClearDecoding(); });
}

CHLDInterpreter* CUSBTransfer::GetDecodingInterpreter() const
{
    // A real transfer answers for itself. A wrapped item is asked at the level where it sits: the
    // first transaction of a plain split, or otherwise the split. GetLoneDecodingResult follows
    // the same path.
    if (m_nType != TypeNone)
        return m_pInterpreter;
    const CUSBSplit* split = GetSplitAt(0);
    if (split && split->GetType() == CUSBSplit::TypePlain) {
        const CUSBTransaction* first = split->GetTransactionAt(0);
        return first ? first->GetInterpreter() : nullptr;
    }
    return split ? split->GetInterpreter() : nullptr;
}

CHLDTransferInfo* CUSBTransfer::GetLoneDecodingResult() const
{
    if (m_nType != TypeNone)
        return m_pDecodingResult;
    const CUSBSplit* split = GetSplitAt(0);
    if (split && split->GetType() == CUSBSplit::TypePlain) {
        const CUSBTransaction* first = split->GetTransactionAt(0);
        return first ? first->GetDecodingResult() : nullptr;
    }
    return split ? split->GetDecodingResult() : nullptr;
}

CObArray& CUSBTransfer::GetDecodedItems()
{
    itemdecoding::SMembers& decoding = m_decoding.Make();
    // Decoding may be put off until the items are wanted, so this must run before the list is
    // handed out. The returned array belongs to the transfer, and ClearDecoding deletes what is in
    // it.
    itemdecoding::DecodeOnDemand(itemdecoding::StateOf(decoding, m_pInterpreter, m_pDecodingResult));
    return decoding.items;
}

void CUSBTransfer::ClearDecoding()
{
    // Find is used instead of Make, so clearing a transfer that has no decoding members does not
    // create them.
    if (itemdecoding::SMembers* decoding = m_decoding.Find())
        itemdecoding::DeleteItems(decoding->items);
    SetDecodingLayout(nullptr);
}

void CUSBTransfer::SetDecodingLayout(CHLDFieldBlockList* layout)
{
    itemdecoding::ReplaceLayout(m_pRowRenderer, m_pDecodingLayout, layout);
}

void CUSBTransfer::SetDecodingInfo(DWORD info)
{
    if (m_nType == TypeNone) {
        if (CUSBSplit* split = GetSplitAt(0))
            split->SetDecodingProtocol(static_cast<int>(info));
        return;
    }
    m_dwDecodingInfo = info;
}

void CUSBTransfer::GetHighLevelItemPosition(CTracePosition& position) const
{
    position.SetLevelMask(31);
    const CUSBSplit* first = GetSplitAt(0);
    // Only plain splits are searched for a command; otherwise the position goes back with its
    // split index unchanged.
    if (!first || first->GetType() != CUSBSplit::TypePlain)
        return;
    // The command: the first split that is not a PING.
    auto isPing = [](const CUSBSplit* split) {
        const CUSBTransaction* transaction = split->GetTransactionAt(0);
        return transaction && transaction->GetType() == CUSBTransaction::TypePing;
    };
    int index = -1;
    for (int i = 0; i < GetSplitCount(); ++i) {
        if (!isPing(splitAt(i))) {
            index = i;
            break;
        }
    }
    // Nothing but PINGs leaves no command to name.
    if (index < 0)
        return;
    position.SetSplitIndex(index);
    // Only IN transfers, direction 1, can end with the wrapper looked for below. The others keep
    // the first split that is not a PING.
    if (splitAt(index)->GetDirection() != 1)
        return;
    // An IN transfer ending with a mass-storage status wrapper ("USBS") is
    // named by the wrapper.
    for (int i = GetSplitCount() - 1; i >= 0; --i) {
        const CUSBSplit* split = splitAt(i);
        if (isPing(split))
            continue;
        CUSBTransaction* transaction = split->GetTransactionAt(0);
        int length = 0;
        const BYTE* data = transaction ? transaction->GetData(length) : nullptr;
        // The length is tested first so that four bytes are there to read. Read as a little-endian
        // number, the characters 55 53 42 53 give 0x53425355. Only the last split that is not a
        // PING is examined, whatever the outcome.
        if (data && length >= 4 && flatrecord::ReadDword(data) == 0x53425355u)
            position.SetSplitIndex(i);
        break;
    }
}

void CUSBTransfer::AttachRowRenderer(ITransferRows* renderer)
{
    m_pRowRenderer = renderer;
    // Each split gets the rows object that belongs to its index, and a null renderer detaches them
    // all. Only the splits present now are covered, so the call has to be repeated after the list
    // changes.
    for (int i = 0; i < GetSplitCount(); ++i)
        splitAt(i)->SetRowRenderer(renderer ? renderer->GetSplitRows(i) : nullptr);
}
