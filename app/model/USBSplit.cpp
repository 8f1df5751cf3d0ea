// CUSBSplit: structure, values, data, protocol errors, records and
// high-level decoding.
#include "app/model/USBSplit.h"

#include "app/model/FlatRecord.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/ItemDecoding.h"
#include "app/model/ItemRecycling.h"
#include "app/model/ItemRows.h"
#include "app/model/ProtocolErrorTexts.h"
#include "app/model/USBPacket.h"
#include "app/model/USBTransaction.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// --- name tables ------------------------------------------------------------

constexpr const char* kTypeNames[CUSBSplit::kTypeCount] = {
    "Bulk IN Split", "Bulk OUT Split", "Iso IN Split",     "Iso OUT Split",     "Int IN Split",
    "Int OUT Split", "SetUp Split",    "Control IN Split", "Control OUT Split", "User Defined"};

// Directions: 1 IN, 2 OUT, 0 setup (type 9 asks its transaction).
constexpr int kTypeDirections[CUSBSplit::kTypeCount] = {1, 2, 1, 2, 1, 2, 0, 1, 2, 0};

// The default transactions of each split type (-1 ends a list).
constexpr int kDefaultTransactions[CUSBSplit::kTypeCount][2] = {
    {CUSBTransaction::TypeBulkInSSplit, CUSBTransaction::TypeBulkInCSplit},
    {CUSBTransaction::TypeBulkOutSSplit, CUSBTransaction::TypeBulkOutCSplit},
    {CUSBTransaction::TypeIsoInSSplit, CUSBTransaction::TypeIsoInCSplit},
    {CUSBTransaction::TypeIsoOutSSplit, -1},
    {CUSBTransaction::TypeIntInSSplit, CUSBTransaction::TypeIntInCSplit},
    {CUSBTransaction::TypeIntOutSSplit, CUSBTransaction::TypeIntOutCSplit},
    {CUSBTransaction::TypeSetupSSplit, CUSBTransaction::TypeSetupCSplit},
    {CUSBTransaction::TypeControlInSSplit, CUSBTransaction::TypeControlInCSplit},
    {CUSBTransaction::TypeControlOutSSplit, CUSBTransaction::TypeControlOutCSplit},
    {CUSBTransaction::TypeSingle, -1}};

// --- protocol checks ----------------------------------------------------------

// The three smash counters of the split checks.
enum Counter
{
    StartSplit = 0,     // code 39
    CompleteSplit = 1,  // code 40
    FullLowSpeed = 2    // code 42
};
// Indexed by Counter, so the order must follow the enumerators. The same enumerators index the
// counters in GetErrorCodes and give the bit positions in haltCounters.
constexpr WORD kCounterCodes[3] = {CUSBSplit::ErrorStartSplitSmash, CUSBSplit::ErrorCompleteSplitSmash,
                                   CUSBSplit::ErrorFullLowSpeedSmash};

// One check: a transaction of a type with fewer packets than a limit raises
// a counter; its code is appended when the counter first reaches 1, or at
// every occurrence for the checks marked each.
struct SSplitCheck
{
    int transactionType;
    // A transaction with exactly this many packets passes the check.
    int fewerThan;  // INT_MAX: every transaction of the type
    Counter counter;
    bool each;
};

struct SSplitRules
{
    // Filled from the front; entries from checkCount on are zero and must not be read, since a
    // zero entry would look like a check of type 0.
    SSplitCheck checks[4];
    int checkCount;
    // Code 41 follows when a counter of this mask reaches exactly 3.
    int haltCounters;
};

// The bits of all three counters: 1 + 2 + 4.
constexpr int kAllCounters = 7;
// An empty mask, so code 41 is never raised for the split type that uses it.
constexpr int kNoCounter = 0;

// The checks of split types 0 to 6, in the order they are tried on each
// transaction; types 7 to 9 have none.
const SSplitRules kSplitRules[7] = {
    // 0 Bulk IN
    {{{CUSBTransaction::TypeBulkInSSplit, 3, StartSplit, false},
      {CUSBTransaction::TypeAsyncIn, INT_MAX, FullLowSpeed, false},
      {CUSBTransaction::TypeBulkInCSplit, 3, CompleteSplit, false},
      {CUSBTransaction::TypeAsyncIn, 3, CompleteSplit, false}},
     4,
     kAllCounters},
    // 1 Bulk OUT
    {{{CUSBTransaction::TypeBulkOutSSplit, 4, StartSplit, false},
      {CUSBTransaction::TypeAsyncOut, INT_MAX, FullLowSpeed, false},
      {CUSBTransaction::TypeBulkOutCSplit, 3, CompleteSplit, false},
      {CUSBTransaction::TypeAsyncOut, 3, CompleteSplit, false}},
     4,
     kAllCounters},
    // 2 Iso IN
    {{{CUSBTransaction::TypeIsoInSSplit, 2, StartSplit, true},
      {CUSBTransaction::TypeIsoIn, 2, FullLowSpeed, true},
      {CUSBTransaction::TypeIsoInCSplit, 3, CompleteSplit, false}},
     3,
     1 << CompleteSplit},
    // 3 Iso OUT
    {{{CUSBTransaction::TypeIsoOutSSplit, 3, StartSplit, true}}, 1, kNoCounter},
    // 4 Int IN
    {{{CUSBTransaction::TypeIntInSSplit, 2, StartSplit, false},
      {CUSBTransaction::TypeAsyncIn, INT_MAX, FullLowSpeed, false},
      {CUSBTransaction::TypeIntInCSplit, 3, CompleteSplit, false},
      {CUSBTransaction::TypeAsyncIn, 3, CompleteSplit, false}},
     4,
     kAllCounters},
    // 5 Int OUT
    {{{CUSBTransaction::TypeIntOutSSplit, 3, StartSplit, false},
      {CUSBTransaction::TypeAsyncOut, INT_MAX, FullLowSpeed, false},
      {CUSBTransaction::TypeIntOutCSplit, 3, CompleteSplit, false},
      {CUSBTransaction::TypeAsyncOut, 3, CompleteSplit, false}},
     4,
     kAllCounters},
    // 6 SetUp
    {{{CUSBTransaction::TypeSetupSSplit, 4, StartSplit, false},
      {CUSBTransaction::TypeSetupCSplit, 3, CompleteSplit, false},
      {CUSBTransaction::TypeSetup, 3, FullLowSpeed, false}},
     3,
     kAllCounters},
};

// --- handshakes ------------------------------------------------------------------

int handshakeOf(const CUSBTransaction* transaction)
{
    // Reduced to the low byte so that it can be compared with the packet PID constants.
    return transaction->GetHandshakePid() & 0xFF;
}

bool isAckOrNyet(const CUSBTransaction* transaction)
{
    const int pid = handshakeOf(transaction);
    return pid == CUSBPacket::PidAck || pid == CUSBPacket::PidNyet;
}

// --- flat records ------------------------------------------------------------------

// Every fixed item of the flat record: kind, size, count, comment length,
// type and version.
constexpr DWORD kRecordHeaderSize = 18;

// The smallest archive record of a transaction: version, type, a one-byte
// count, an empty caption and a one-byte state.
constexpr ULONGLONG kMinTransactionRecord = 5;

} // namespace

// --- construction and lifetime -------------------------------------------------------------

CUSBSplit::CUSBSplit()
{
    Initialize();
}

CUSBSplit::CUSBSplit(int type, BOOL bBuild)
{
    // Must come before SetType, because Initialize sets the type back to TypePlain.
    Initialize();
    SetType(type, bBuild);
}

CUSBSplit::~CUSBSplit()
{
    // The split owns its transactions and its decoded items, and both are given up here.
    RemoveAll();
    ClearDecoding();
}

void CUSBSplit::Initialize()
{
    // Sets the members of the split itself and leaves the list of transactions alone. In
    // m_nLevelFlags one bit is cleared and the others keep their value.
    m_nVersion = kCurrentVersion;
    m_dwTransferState = kInitialTransferState;
    m_dwState = kInitialState;
    m_caption.Empty();
    m_strComment.Empty();
    m_nType = TypePlain;
    m_pInterpreter = nullptr;
    m_pDecodingResult = nullptr;
    m_nDecodingProtocol = 0;
    m_pRowRenderer = nullptr;
    m_pDecodingLayout = nullptr;
    m_nLevelFlags &= static_cast<BYTE>(~LevelSplitsExpanded);
}

CUSBSplit& CUSBSplit::operator=(const CUSBSplit& source)
{
    if (&source == this)
        return *this;
    // Reuses the transactions already present: surplus ones are removed from the end, lacking ones
    // are added without packets, and then each takes over the contents of its counterpart.
    // Version, transfer state, interpreter, decoding and renderer are not copied.
    const int count = source.GetTransactionCount();
    while (GetTransactionCount() > count)
        RemoveAt(GetTransactionCount() - 1);
    while (GetTransactionCount() < count)
        m_transactions.Add(newTransaction(CUSBTransaction::TypeSingle, FALSE));
    for (int i = 0; i < count; ++i)
        *transactionAt(i) = *source.transactionAt(i);
    m_nType = source.m_nType;
    m_caption = source.m_caption;
    m_dwState = source.m_dwState;
    m_strComment = source.m_strComment;
    return *this;
}

BOOL CUSBSplit::IsEqual(const CUSBSplit& other) const
{
    // Compares the type, caption, state, comment and transactions, which are what the assignment
    // copies, so a split equals its copy when its transactions do.
    if (GetTransactionCount() != other.GetTransactionCount() || m_nType != other.m_nType ||
        !m_caption.SameAs(other.m_caption) || m_dwState != other.m_dwState || m_strComment != other.m_strComment)
        return FALSE;
    for (int i = 0; i < GetTransactionCount(); ++i)
        if (!transactionAt(i)->IsEqual(*other.transactionAt(i)))
            return FALSE;
    return TRUE;
}

// --- transactions ----------------------------------------------------------------------------

CUSBTransaction* CUSBSplit::transactionAt(int i) const
{
    // Does not check the index; callers must stay below the count. GetTransactionAt is the checked
    // form and returns null outside the range.
    return static_cast<CUSBTransaction*>(m_transactions.GetAt(i));
}

CUSBTransaction* CUSBSplit::newTransaction(int type, BOOL bBuild)
{
    // The counterpart of the Release in RemoveAll: while recycling is on, transactions given back
    // there can be used again here.
    return CItemRecycling::MakeTransaction(type, bBuild);
}

CUSBTransaction* CUSBSplit::GetTransactionAt(int i) const
{
    return (i >= 0 && i < GetTransactionCount()) ? transactionAt(i) : nullptr;
}

void CUSBSplit::RemoveAll()
{
    if (CItemRecycling::IsOn()) {
        // A walk's worker: the transactions and the list's room are kept.
        for (CObject* transaction : m_transactions) {
            auto* t = static_cast<CUSBTransaction*>(transaction);
            // Emptied before it is handed back, so that its next user does not find packets of
            // this split.
            t->RemoveAllPackets();
            CItemRecycling::Release(t);
        }
        m_transactions.SetSize(0);
        return;
    }
    // The list holds plain pointers, so the objects are deleted before the pointers are dropped.
    for (CObject* transaction : m_transactions)
        delete transaction;
    m_transactions.RemoveAll();
}

BOOL CUSBSplit::RemoveAt(int i)
{
    CUSBTransaction* transaction = GetTransactionAt(i);
    if (!transaction)
        return FALSE;
    // Taken out of the list before it is deleted, so the list at no time holds a pointer to a dead
    // object.
    m_transactions.RemoveAt(i);
    delete transaction;
    return TRUE;
}

BOOL CUSBSplit::AddTransaction(int type, BOOL bBuild)
{
    m_transactions.Add(newTransaction(type, bBuild));
    return TRUE;
}

BOOL CUSBSplit::InsertTransactionAt(int i, int type, BOOL bBuild)
{
    // An index equal to the count is allowed and appends; anything beyond is refused, so the list
    // never gets a gap.
    if (i < 0 || i > GetTransactionCount())
        return FALSE;
    if (i == GetTransactionCount())
        return AddTransaction(type, bBuild);
    m_transactions.InsertAt(i, newTransaction(type, bBuild));
    return TRUE;
}

BOOL CUSBSplit::SetTransactionAt(int i, const CUSBTransaction* transaction, BOOL bBuild)
{
    if (!transaction || i < 0 || i > GetTransactionCount())
        return FALSE;
    // Writing just past the end appends a transaction first, after which index i is valid for the
    // copy below.
    if (i == GetTransactionCount())
        InsertTransactionAt(i, transaction->GetType(), bBuild);
    CUSBTransaction* target = transactionAt(i);
    // The contents are copied, so the caller keeps its own object. ReadFromBuffer relies on this
    // when it passes transactions that it deletes afterwards. Setting a transaction onto itself
    // changes nothing.
    if (target != transaction)
        *target = *transaction;
    return TRUE;
}

void CUSBSplit::SetType(int type, BOOL bBuild)
{
    // Stored before the range is checked, so an unknown type is kept too, and methods that index a
    // table by type test the range themselves. Without bBuild nothing else changes and the present
    // transactions stay.
    m_nType = static_cast<BYTE>(type);
    if (!bBuild)
        return;
    // Building replaces all transactions, and it does so even for an unknown type, which leaves
    // the split empty.
    RemoveAll();
    if (type < 0 || type >= kTypeCount)
        return;
    // Entries of -1 are filler and are skipped: Bulk IN gets a start and a complete split, Iso OUT
    // just a start split.
    for (int transactionType : kDefaultTransactions[type])
        if (transactionType >= 0)
            AddTransaction(transactionType, bBuild);
}

// --- type and values ------------------------------------------------------------------------------

const char* CUSBSplit::GetTypeName(int type)
{
    return (type >= 0 && type < kTypeCount) ? kTypeNames[type] : "";
}

void CUSBSplit::GetTypeName(CString& text) const
{
    text = GetTypeName(m_nType);
}

int CUSBSplit::GetDirection() const
{
    // A plain split has no direction of its own and asks its first transaction. Without one it
    // returns 0, the same value a setup split gives.
    if (m_nType == TypePlain) {
        const CUSBTransaction* first = GetTransactionAt(0);
        return first ? first->GetDirection() : 0;
    }
    return m_nType < kTypeCount ? kTypeDirections[m_nType] : 0;
}

BOOL CUSBSplit::IsHostDataType() const
{
    return (m_nType == TypeBulkOut || m_nType == TypeIsoOut || m_nType == TypeIntOut || m_nType == TypeSetup)
               ? TRUE
               : FALSE;
}

int CUSBSplit::GetSpeed() const
{
    // The first transaction speaks for the whole split; -1 means that there is none.
    const CUSBTransaction* first = GetTransactionAt(0);
    return first ? first->GetSpeed() : -1;
}

int CUSBSplit::GetPort() const
{
    const CUSBTransaction* first = GetTransactionAt(0);
    return first ? first->GetPort() : -1;
}

BOOL CUSBSplit::SetPort(int port)
{
    CUSBTransaction* first = GetTransactionAt(0);
    if (!first)
        return FALSE;
    first->SetPort(port);
    return TRUE;
}

BOOL CUSBSplit::SetSpeed(int speed)
{
    // Speed is stored in the transactions, so an empty split has nowhere to keep it and reports
    // failure.
    if (m_transactions.IsEmpty())
        return FALSE;
    for (CObject* transaction : m_transactions)
        static_cast<CUSBTransaction*>(transaction)->SetSpeed(speed);
    return TRUE;
}

double CUSBSplit::GetStartTime() const
{
    const CUSBTransaction* first = GetTransactionAt(0);
    return first ? first->GetStartTime() : -1.0;
}

double CUSBSplit::GetEndTime() const
{
    // For an empty split the index is -1, which GetTransactionAt answers with null, so the end
    // time is -1.0.
    const CUSBTransaction* last = GetTransactionAt(GetTransactionCount() - 1);
    return last ? last->GetEndTime() : -1.0;
}

double CUSBSplit::GetTimeSpan() const
{
    if (m_transactions.IsEmpty())
        return -1.0;
    // Adds up the spans of the transactions and does not subtract start from end, so the result
    // can differ from GetEndTime() - GetStartTime().
    double span = 0.0;
    for (const CObject* transaction : m_transactions)
        span += static_cast<const CUSBTransaction*>(transaction)->GetTimeSpan();
    return span;
}

double CUSBSplit::GetLastStoredEndTime() const
{
    // An empty split gives 0.0 here, not the -1.0 of the other time methods.
    const CUSBTransaction* last = GetTransactionAt(GetTransactionCount() - 1);
    return last ? last->GetLastStoredEndTime() : 0.0;
}

int CUSBSplit::GetPacketCount() const
{
    int count = 0;
    for (const CObject* transaction : m_transactions)
        count += static_cast<const CUSBTransaction*>(transaction)->GetPacketCount();
    return count;
}

int CUSBSplit::GetRealPacketCount() const
{
    int count = 0;
    for (const CObject* transaction : m_transactions)
        count += static_cast<const CUSBTransaction*>(transaction)->GetRealPacketCount();
    return count;
}

int CUSBSplit::GetEventCount() const
{
    // Whatever is not counted as a real packet is an event, so the two counts must keep covering
    // the same transactions.
    return GetPacketCount() - GetRealPacketCount();
}

int CUSBSplit::GetRealTransactionCount() const
{
    // Transactions of TypeSingle are left out, so this can be lower than GetTransactionCount.
    int count = 0;
    for (const CObject* transaction : m_transactions)
        if (static_cast<const CUSBTransaction*>(transaction)->GetType() != CUSBTransaction::TypeSingle)
            ++count;
    return count;
}

int CUSBSplit::GetHandshake() const
{
    // The last transaction holds the answer to the split. The value is returned unmasked;
    // handshakeOf and IsSuccessful take its low byte before comparing.
    const CUSBTransaction* last = GetTransactionAt(GetTransactionCount() - 1);
    return last ? last->GetHandshakePid() : 0;
}

int CUSBSplit::GetFieldValue(int field) const
{
    // The first transaction that knows the field wins, in list order. As -1 means absent, a stored
    // value of -1 could not be told apart from it.
    for (const CObject* transaction : m_transactions) {
        const int value = static_cast<const CUSBTransaction*>(transaction)->GetFieldValue(field);
        if (value != -1)
            return value;
    }
    return -1;
}

int CUSBSplit::FindTransactionWithField(int field) const
{
    for (int i = 0; i < GetTransactionCount(); ++i)
        if (transactionAt(i)->FindPacketWithField(field) != -1)
            return i;
    return -1;
}

void CUSBSplit::SetDeviceAddress(int address)
{
    // Goes to every transaction, so the start and complete splits keep naming the same device.
    for (CObject* transaction : m_transactions)
        static_cast<CUSBTransaction*>(transaction)->SetDeviceAddress(address);
}

void CUSBSplit::SetEndpoint(int endpoint)
{
    for (CObject* transaction : m_transactions)
        static_cast<CUSBTransaction*>(transaction)->SetEndpoint(endpoint);
}

int CUSBSplit::FindDataPid(int* transactionIndex, int* packetIndex) const
{
    // Both outputs are set to -1 before the first return, so callers find defined values when the
    // list is empty or the type is unknown.
    if (transactionIndex)
        *transactionIndex = -1;
    if (packetIndex)
        *packetIndex = -1;
    if (m_transactions.IsEmpty())
        return 0;
    int searched;
    switch (m_nType) {
    // The IN splits carry their data in the complete split, the last
    // transaction; a control IN split is one of them.
    case TypeBulkIn:
    case TypeIsoIn:
    case TypeIntIn:
    case TypeControlIn:
        // With a single transaction this is index 0, and the start split is searched.
        searched = GetTransactionCount() - 1;
        break;
    // The OUT and setup splits carry it in the start split.
    case TypeBulkOut:
    case TypeIsoOut:
    case TypeIntOut:
    case TypeSetup:
    case TypeControlOut:
    case TypePlain:
        searched = 0;
        break;
    default:
        return 0;
    }
    // Tells which transaction was searched, whether or not a data packet turns up in it; the
    // packet index shows whether one was found.
    if (transactionIndex)
        *transactionIndex = searched;
    int index = -1;
    const int pid = transactionAt(searched)->FindDataPid(&index);
    if (packetIndex)
        *packetIndex = index;
    return pid;
}

BOOL CUSBSplit::IsSuccessful() const
{
    const CUSBTransaction* last = GetTransactionAt(GetTransactionCount() - 1);
    // Without transactions only the isochronous splits succeed.
    if (!last)
        return (m_nType == TypeIsoIn || m_nType == TypeIsoOut) ? TRUE : FALSE;
    const CUSBTransaction* first = GetTransactionAt(0);
    // The first transaction's own verdict counts for a plain split alone. For the other types
    // FALSE is passed and the static form ignores it.
    return IsSuccessful(m_nType, last->GetHandshakePid(), m_nType == TypePlain && first ? first->IsSuccessful() : FALSE);
}

BOOL CUSBSplit::IsSuccessful(int type, int lastHandshakePid, BOOL firstSuccessful)
{
    // Judges by values alone, without a split at hand. The low byte is enough, because the PID
    // constants are compared in that width.
    const int handshake = lastHandshakePid & 0xFF;
    switch (type) {
    // An IN complete split that returned data has no handshake.
    case TypeBulkIn:
    case TypeIntIn:
    case TypeControlIn:
        return handshake == 0 ? TRUE : FALSE;
    case TypeBulkOut:
    case TypeIntOut:
    case TypeSetup:
    case TypeControlOut:
        // Only ACK counts here. NYET, which isAckOrNyet lets through for the data methods, does
        // not make the split successful.
        return handshake == CUSBPacket::PidAck ? TRUE : FALSE;
    case TypeIsoIn:
    case TypeIsoOut:
        return TRUE;
    case TypePlain:
        return firstSuccessful;
    default:
        return FALSE;
    }
}

// --- data --------------------------------------------------------------------------------------------

BOOL CUSBSplit::carriesAcceptedData(const CUSBTransaction* transaction) const
{
    // The payload the device side accepted: a transaction answered with ACK,
    // or with NYET (accepted, the next one may be refused).
    return isAckOrNyet(transaction) ? TRUE : FALSE;
}

const BYTE* CUSBSplit::GetData(int& length, BOOL bAckedOnly) const
{
    // Returns the data of the first transaction that has any, not the joined data of all. Length
    // is 0 whenever null is returned. The pointer is the one the transaction hands out, so it is
    // not the caller's to delete; GetAllData makes a copy.
    length = 0;
    if (bAckedOnly && m_nType != TypePlain && m_nType != TypeControlIn && m_nType != TypeSetup &&
        m_nType != TypeControlOut)
        return nullptr;
    for (CObject* object : m_transactions) {
        auto* transaction = static_cast<CUSBTransaction*>(object);
        // A plain split requires ACK itself, setup and control OUT take NYET as well, and control
        // IN is not tested for a handshake. The remaining types have already returned null.
        if (bAckedOnly) {
            if (m_nType == TypePlain && handshakeOf(transaction) != CUSBPacket::PidAck)
                continue;
            if ((m_nType == TypeSetup || m_nType == TypeControlOut) && !carriesAcceptedData(transaction))
                continue;
        }
        int n = 0;
        if (const BYTE* data = transaction->GetData(n)) {
            length = n;
            return data;
        }
    }
    return nullptr;
}

std::unique_ptr<BYTE[]> CUSBSplit::GetAllData(int& length, BOOL bCopy) const
{
    std::vector<BYTE> bytes;
    for (CObject* object : m_transactions) {
        int n = 0;
        const BYTE* data = static_cast<CUSBTransaction*>(object)->GetData(n);
        if (data && n > 0)
            bytes.insert(bytes.end(), data, data + n);
    }
    // Set in either case, so a caller that only wants the total length can pass bCopy as FALSE and
    // ignore the null result.
    length = static_cast<int>(bytes.size());
    if (!bCopy)
        return nullptr;
    // With no data this is still a non-null pointer, to an array of length zero. The copy is
    // skipped then because the vector's own pointer may be null.
    auto copy = std::make_unique<BYTE[]>(bytes.size());
    if (!bytes.empty())
        std::memcpy(copy.get(), bytes.data(), bytes.size());
    return copy;
}

void CUSBSplit::GetDataBytes(CByteArray& bytes, BOOL bAll) const
{
    // Emptied before the type is tested, so a type that yields nothing does not leave the caller
    // with old bytes.
    bytes.RemoveAll();
    if (m_nType != TypePlain && m_nType != TypeControlIn && m_nType != TypeSetup && m_nType != TypeControlOut)
        return;
    for (CObject* object : m_transactions) {
        auto* transaction = static_cast<CUSBTransaction*>(object);
        // Control IN skips the handshake test, since a complete split that returned data carries
        // no handshake. With bAll the test is dropped for the other types too.
        if (!bAll && m_nType != TypeControlIn && !carriesAcceptedData(transaction))
            continue;
        int n = 0;
        const BYTE* data = transaction->GetData(n);
        for (int i = 0; data && i < n; ++i)
            bytes.Add(data[i]);
    }
}

int CUSBSplit::GetDataLength(BOOL bAll) const
{
    int length = 0;
    for (const CObject* object : m_transactions) {
        const auto* transaction = static_cast<const CUSBTransaction*>(object);
        // Has no test for the split type, unlike GetDataBytes: for a bulk split that method
        // returns no bytes while a length can still be counted here.
        if (bAll || isAckOrNyet(transaction))
            length += transaction->GetDataLength();
    }
    return length;
}

// --- caption and marks ---------------------------------------------------------------------------------

BOOL CUSBSplit::IsSelected() const
{
    // A plain split shows the mark of its first transaction; its own mark is used when it has
    // none.
    if (m_nType == TypePlain)
        if (const CUSBTransaction* first = GetTransactionAt(0))
            return first->IsSelected();
    return (m_dwState & StateSelected) ? TRUE : FALSE;
}

void CUSBSplit::SetSelected(BOOL on)
{
    // For a plain split the mark goes to the first transaction, where IsSelected looks, and to the
    // split as well, so it is still there if that transaction is removed.
    if (m_nType == TypePlain)
        if (CUSBTransaction* first = GetTransactionAt(0))
            first->SetSelected(on);
    setState(StateSelected, on);
}

void CUSBSplit::SetLoopStart(BOOL on)
{
    // The loop marks live in packets, not in the split: the start on the first packet of the first
    // transaction, the end on the last packet of the last one. Without such a packet the call does
    // nothing.
    if (CUSBTransaction* first = GetTransactionAt(0))
        if (CUSBPacket* packet = first->GetPacketAt(0))
            packet->SetLoopStart(on);
}

BOOL CUSBSplit::IsLoopStart() const
{
    const CUSBTransaction* first = GetTransactionAt(0);
    const CUSBPacket* packet = first ? first->GetPacketAt(0) : nullptr;
    return packet ? packet->IsLoopStart() : FALSE;
}

void CUSBSplit::SetLoopEnd(BOOL on)
{
    if (CUSBTransaction* last = GetTransactionAt(GetTransactionCount() - 1))
        if (CUSBPacket* packet = last->GetPacketAt(last->GetPacketCount() - 1))
            packet->SetLoopEnd(on);
}

BOOL CUSBSplit::IsLoopEnd() const
{
    const CUSBTransaction* last = GetTransactionAt(GetTransactionCount() - 1);
    const CUSBPacket* packet = last ? last->GetPacketAt(last->GetPacketCount() - 1) : nullptr;
    return packet ? packet->IsLoopEnd() : FALSE;
}

// --- high-level decoding ------------------------------------------------------------------------------

void CUSBSplit::SetInterpreter(const CTracePosition& position, CHLDInterpreter* interpreter, BOOL bClear)
{
    // A plain split passes the interpreter on to its first transaction and attaches nothing to
    // itself.
    if (m_nType == TypePlain) {
        if (CUSBTransaction* first = GetTransactionAt(0))
            first->SetInterpreter(position, interpreter, bClear);
        return;
    }
    // The decoding members are obtained through Make here, whereas DecodeIfNeeded and
    // ClearDecoding use Find and do nothing when there are none.
    itemdecoding::SMembers& decoding = m_decoding.Make();
    decoding.start = position;
    // ClearDecoding is handed over as the way to drop an old result, because it removes the layout
    // before the items the layout points to.
    itemdecoding::Attach(itemdecoding::StateOf(decoding, m_pInterpreter, m_pDecodingResult), interpreter,
                         bClear, [this] { ClearDecoding(); });
}

void CUSBSplit::DecodeIfNeeded()
{
    if (itemdecoding::SMembers* decoding = m_decoding.Find())
        itemdecoding::DecodeOnDemand(itemdecoding::StateOf(*decoding, m_pInterpreter, m_pDecodingResult));
}

void CUSBSplit::ClearDecoding()
{
    // The layout refers to the decoded items: it goes first. Only the
    // layout the split took is its own; one the row holds of its own is
    // left to the row.
    itemdecoding::ReplaceLayout(m_pRowRenderer, m_pDecodingLayout, nullptr);
    if (itemdecoding::SMembers* decoding = m_decoding.Find())
        itemdecoding::DeleteItems(decoding->items);
}

void CUSBSplit::SetDecodingProtocol(int code)
{
    // The same division as in SetInterpreter: for a plain split the code goes to the first
    // transaction and m_nDecodingProtocol stays as it was.
    if (m_nType == TypePlain) {
        if (CUSBTransaction* first = GetTransactionAt(0))
            first->SetDecodingProtocol(code);
        return;
    }
    m_nDecodingProtocol = code;
}

void CUSBSplit::SetRowRenderer(ISplitRows* renderer)
{
    m_pRowRenderer = renderer;
    // Pairs the rows with the transactions by index, and null detaches every one of them. A
    // transaction added later gets no renderer until this is called again.
    for (int i = 0; i < GetTransactionCount(); ++i)
        transactionAt(i)->SetRowRenderer(renderer ? renderer->GetTransactionRows(i) : nullptr);
}

// --- protocol errors -----------------------------------------------------------------------------------

const char* CUSBSplit::GetErrorName(int code)
{
    return ProtocolErrorName(ErrorLevel::Split, code);
}

const char* CUSBSplit::GetErrorDescription(int code)
{
    return ProtocolErrorDescription(ErrorLevel::Split, code);
}

void CUSBSplit::GetErrorCodes(WORD* codes, WORD& count, int capacity) const
{
    count = 0;
    // The rule table has entries for types 0 to 6, so this test also guards the index below. The
    // count is already 0 when the method leaves here.
    if (m_nType >= 7 || !codes)
        return;
    const SSplitRules& rules = kSplitRules[m_nType];
    auto append = [&](WORD code) {
        // Codes beyond the capacity are dropped without notice, but the counters keep running, so
        // the halt test below does not depend on the room given.
        if (count < capacity)
            codes[count++] = code;
    };
    // Three Bulk IN start splits of two packets each bring the start counter to 3: code 39 is
    // appended at the first, and code 41 follows after the loop.
    int counters[3] = {0, 0, 0};
    for (const CObject* object : m_transactions) {
        const auto* transaction = static_cast<const CUSBTransaction*>(object);
        const int type = transaction->GetType();
        const int packets = transaction->GetPacketCount();
        // The loop does not stop at the first match. In a Bulk IN split one TypeAsyncIn
        // transaction with two packets raises both the full/low-speed and the complete-split
        // counter.
        for (int c = 0; c < rules.checkCount; ++c) {
            const SSplitCheck& check = rules.checks[c];
            if (check.transactionType != type || packets >= check.fewerThan)
                continue;
            // The increment stands first so that it also runs for checks marked each; with the
            // operands swapped those would no longer be counted.
            if (++counters[check.counter] == 1 || check.each)
                append(kCounterCodes[check.counter]);
        }
    }
    for (int c = 0; c < 3; ++c) {
        // A fourth occurrence takes the counter past 3 and no halt code is given. The break keeps
        // it to one code when several counters stand at 3.
        if ((rules.haltCounters & (1 << c)) && counters[c] == 3) {
            append(ErrorEndpointHalt);
            break;
        }
    }
}

// --- archive record ------------------------------------------------------------------------------------

void CUSBSplit::Serialize(CArchive& ar)
{
    // Both halves keep one order: version, type, count, transactions, caption, state, transfer
    // state word, comment. The version decides the width of the count and the state and whether
    // the word is present, so a change on one side must be made on the other.
    if (ar.IsStoring()) {
        const DWORD count = static_cast<DWORD>(GetTransactionCount());
        // A split is written in the layout it was read from unless its contents do not fit. The
        // raised version applies to this record only; m_nVersion does not change.
        BYTE version = m_nVersion;
        // An older layout counts transactions in one byte: a longer list is
        // written in the current layout rather than cut.
        if (version <= 4 && count > 0xFF)
            version = kCurrentVersion;
        // The one-byte state of versions 2 and 3 cannot hold the comment
        // mark, and their comment flag takes the place of the transfer
        // state word: a comment goes in the current layout, which keeps both.
        if ((version == 2 || version == 3) && (m_dwState & StateBookmark) && (m_dwState & StateCommentStored))
            version = kCurrentVersion;
        // The version must be final before this line, since a reader chooses the widths of all
        // later fields by it.
        ar << version << m_nType;
        if (version <= 4)
            ar << static_cast<BYTE>(count);
        else
            ar << count;
        for (CObject* transaction : m_transactions)
            transaction->Serialize(ar);
        ar << m_caption.Get();
        // The hidden and selected marks stay in memory only.
        const DWORD state = m_dwState & ~static_cast<DWORD>(StateHidden | StateSelected);
        if (version <= 3)
            ar << static_cast<BYTE>(state & 0xFF);
        else
            ar << state;
        // Version 1 has no separate comment flag, so there the bookmark alone announces a comment.
        // Later versions need StateCommentStored too. The loading half repeats this condition and
        // would lose its place in the archive if the two differed.
        bool withComment = (state & StateBookmark) && (version == 1 || (state & StateCommentStored));
        if (version >= 2)
            ar << m_dwTransferState;
        if (withComment)
            ar << m_strComment.Get();
        return;
    }

    // Loading replaces the transactions, so the old ones go first.
    RemoveAll();
    BYTE version = 0;
    BYTE type = 0;
    ar >> version;
    // A record of a later layout cannot be read field by field.
    if (version > kCurrentVersion)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    ar >> type;
    DWORD count = 0;
    if (version <= 4) {
        BYTE small = 0;
        ar >> small;
        count = small;
    } else {
        ar >> count;
    }
    // Tests the count against what is left of the archive before anything is created: 1000
    // transactions need at least 1000 * 5 = 5000 bytes. Without it a damaged count could ask for
    // billions of objects.
    ar.RequireRemaining(count, kMinTransactionRecord);
    for (DWORD i = 0; i < count; ++i) {
        CUSBTransaction* transaction = newTransaction(CUSBTransaction::TypeSingle, FALSE);
        // Added to the list before it is read, so that it already has an owner if reading throws.
        m_transactions.Add(transaction);
        transaction->Serialize(ar);
    }
    ar >> m_caption.TextToFill();
    if (version <= 3) {
        BYTE state = 0;
        ar >> state;
        // The one-byte state replaces the whole word, so the upper three bytes become zero.
        m_dwState = state;
        SetFullHeightExplicit(TRUE);
    } else {
        ar >> m_dwState;
    }
    // Cleared on loading as well, for records that carry these marks all the same.
    m_dwState &= ~static_cast<DWORD>(StateHidden | StateSelected);
    if (version >= 2) {
        DWORD word = 0;
        ar >> word;
        // The mark bit tells the two uses of this word apart. With it the word is a transfer
        // state; a non-zero word without it is the older comment flag; zero leaves both members as
        // they are.
        if (word & kTransferStateMark)
            m_dwTransferState = word;
        else if (word != 0)
            m_dwState |= StateCommentStored;
    }
    // The text is read only when the flags announce it, so a comment from before the load has to
    // be removed here.
    m_strComment.Empty();
    if ((m_dwState & StateBookmark) && (version == 1 || (m_dwState & StateCommentStored)))
        ar >> m_strComment.ForWrite();
    // In versions 1 and 2 a type above TypeSetup is not taken over and the split becomes a plain
    // one.
    if (version <= 2 && type > TypeSetup)
        type = TypePlain;
    m_nType = type;
    m_nVersion = version;
}

// --- clipboard record ------------------------------------------------------------------------------------

DWORD CUSBSplit::GetBufferSize() const
{
    // A plain split around one transaction is written as that bare transaction, with no split
    // header. WriteToBuffer tests the same condition, and the two must agree or the size would not
    // match the bytes written.
    if (m_nType == TypePlain && GetTransactionCount() == 1)
        return transactionAt(0)->GetBufferSize();
    // With a comment of 10 characters and two transaction records of 40 bytes the size is 18 + 10
    // + 80 = 108.
    DWORD size = kRecordHeaderSize + static_cast<DWORD>(m_strComment.GetLength());
    for (const CObject* transaction : m_transactions)
        size += static_cast<const CUSBTransaction*>(transaction)->GetBufferSize();
    return size;
}

DWORD CUSBSplit::WriteToBuffer(BYTE* buffer) const
{
    if (m_nType == TypePlain && GetTransactionCount() == 1)
        return transactionAt(0)->WriteToBuffer(buffer);
    // The buffer must have room for this many bytes; the method is not told its size and cannot
    // check it.
    const DWORD size = GetBufferSize();
    BYTE* p = flatrecord::WriteListHead(buffer, kRecordKind, size, static_cast<DWORD>(GetTransactionCount()),
                                        m_strComment.Get());
    // Type and version follow the comment, which puts them at offsets 16 and 17 plus the comment
    // length, where ReadFromBuffer looks for them.
    p[0] = m_nType;
    p[1] = m_nVersion;
    p += 2;
    // Each transaction returns the length it wrote, and that places the next record directly
    // behind it.
    for (const CObject* transaction : m_transactions)
        p += static_cast<const CUSBTransaction*>(transaction)->WriteToBuffer(p);
    return size;
}

DWORD CUSBSplit::ReadFromBuffer(const BYTE* buffer, DWORD available)
{
    // buffer points at the size word; offsets below count from the kind
    // word four bytes before it, as the record's sizes do, so offset o lies
    // at buffer + o - 4.
    flatrecord::ListHead head;
    // A return of 0 means refused, and up to the assignments near the end every refusal leaves the
    // split unchanged.
    if (!flatrecord::ReadListHead(buffer, available, kRecordHeaderSize, head))
        return 0;
    const DWORD size = head.size;
    auto at = [buffer](DWORD offset) { return buffer + offset - 4; };
    const DWORD count = head.count;
    const DWORD commentLength = head.commentLength;
    const BYTE type = *at(16 + commentLength);
    const BYTE version = *at(17 + commentLength);
    // A later layout than this program writes could not be stored again.
    if (version > kCurrentVersion)
        return 0;

    // Read every transaction record into a transaction of its own type
    // before anything changes, so that a record that does not fit leaves the
    // split as it was. A record is read once to learn its type, then again
    // into a transaction of that type built with its default packets.
    std::vector<std::unique_ptr<CUSBTransaction>> read;
    DWORD offset = kRecordHeaderSize + commentLength;
    for (DWORD i = 0; i < count; ++i) {
        // A record needs at least its kind and size words, 8 bytes in all. The check on recordSize
        // keeps offset from passing size after each round, so this unsigned difference does not
        // wrap from one record to the next.
        if (size - offset < 8)
            return 0;
        const DWORD recordSize = flatrecord::ReadDword(at(offset + 4));
        // The lower limit also makes sure that offset moves on with each record; the upper one
        // keeps a record inside the split's own size.
        if (recordSize < 8 || recordSize > size - offset)
            return 0;
        CUSBTransaction probe(CUSBTransaction::TypeAsyncIn, TRUE);
        // The pointer starts at the size word, past the four bytes of the kind, so the length
        // handed over is four less as well.
        if (!probe.ReadFromBuffer(at(offset + 4), recordSize - 4))
            return 0;
        auto transaction = std::make_unique<CUSBTransaction>(probe.GetType(), TRUE);
        transaction->ReadFromBuffer(at(offset + 4), recordSize - 4);
        read.push_back(std::move(transaction));
        offset += recordSize;
    }

    m_strComment = head.Comment();
    m_nType = type;
    m_nVersion = version;
    // The index rises from 0, so each step either overwrites a present transaction or appends
    // exactly at the end, which is as far as SetTransactionAt goes.
    for (size_t i = 0; i < read.size(); ++i)
        SetTransactionAt(static_cast<int>(i), read[i].get(), TRUE);
    // View marks of the copied split do not come along.
    m_dwState &= ~static_cast<DWORD>(StateHidden | StateSelected);
    // The bytes used, counted from the kind word and thus including the four before buffer.
    return offset;
}

// --- trigger ---------------------------------------------------------------------------------------------

BOOL CUSBSplit::FindTriggerPacket(CTracePosition& position) const
{
    // Counts the transactions that are not hidden, so the index matches the rows on view: with the
    // first transaction hidden and the trigger in the third, the index is 1.
    int visible = 0;
    for (const CObject* object : m_transactions) {
        const auto* transaction = static_cast<const CUSBTransaction*>(object);
        if (transaction->FindTriggerPacket(position)) {
            position.SetTransactionIndex(visible);
            return TRUE;
        }
        if (!transaction->IsHidden())
            ++visible;
    }
    // Both indexes are reset on failure, so position does not keep the place of an earlier search.
    position.SetTransactionIndex(-1);
    position.SetPacketIndex(-1);
    return FALSE;
}
