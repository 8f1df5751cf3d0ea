// CUSBTransaction: construction, packets, types, values, marks, high-level
// decoding, archive and clipboard records. The protocol checks are in
// USBTransactionChecks.cpp, the row layout in USBTransactionRows.cpp.
#include "app/model/USBTransaction.h"

#include "app/model/DataBlockList.h"
#include "app/model/DataPattern.h"
#include "app/model/FlatRecord.h"
#include "app/model/HLDFieldBlockList.h"
#include "app/model/HLDInterpreter.h"
#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/ItemDecoding.h"
#include "app/model/ItemRecycling.h"
#include "app/model/ItemRows.h"
#include "app/model/ModelHost.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"

#include <cstdio>
#include <cstdlib>

namespace {

// --- PID classes -------------------------------------------------------------

bool isTokenPid(int pid)
{
    // SPLIT and PRE do not count as tokens, so role 0 and the address and endpoint setters reach
    // the token behind them.
    return pid == CUSBPacket::PidOut || pid == CUSBPacket::PidPing || pid == CUSBPacket::PidIn ||
           pid == CUSBPacket::PidSetup;
}


// The handshakes a transaction's roles know (PRE/ERR is not among them).
bool isHandshakeRolePid(int pid)
{
    // Callers that also accept PRE/ERR add it themselves, mostly with a test for high speed.
    return pid == CUSBPacket::PidAck || pid == CUSBPacket::PidNyet || pid == CUSBPacket::PidNak ||
           pid == CUSBPacket::PidStall;
}

// The PID of a packet; -1 for a bus event.
int pidOf(const CUSBPacket* packet)
{
    // A null packet gives -1 as well, so callers can hand on the result of a search without a
    // check of their own.
    return packet && packet->IsPacket() ? packet->GetPid() : -1;
}

// --- type tables -------------------------------------------------------------

constexpr int kTypeCount = 32;

// Indexed by the type code, which archive and clipboard records store as one byte. Moving an entry
// would rename the transactions already stored, so a new display order belongs in kTypeListCodes.
constexpr const char* kTypeNames[kTypeCount] = {
    "Async IN",          "Async OUT",         "Iso IN",          "Iso OUT",
    "SetUp",             "PING",              "Bulk IN SSplit",  "Bulk OUT SSplit",
    "Iso IN SSplit",     "Iso OUT SSplit",    "Int IN SSplit",   "Int OUT SSplit",
    "SetUp SSplit",      "Bulk IN CSplit",    "Bulk OUT CSplit", "Iso IN CSplit",
    "Iso OUT CSplit",    "Int IN CSplit",     "Int OUT CSplit",  "SetUp CSplit",
    "",                  "Async IN with Preamble", "Async OUT with Preamble", "Setup with Preamble",
    "Control IN SSplit", "Control IN CSplit", "Control OUT SSplit", "Control OUT CSplit",
    "KeepAlives",        "SOFs",              "High Speed Reset", "User Defined"};

// The order in which lists show the type names.
constexpr int kTypeListCodes[kTypeCount] = {0,  1,  2,  3,  4,  21, 22, 23, 5,  6,  7,  8,  9,  10, 11, 12,
                                            13, 14, 15, 16, 17, 18, 19, 24, 25, 26, 27, 29, 28, 30, 31, 20};

// Indexed by type code: 1 for IN, 2 for OUT (PING included), 0 for SETUP and for types without a
// direction.
constexpr BYTE kTypeDirections[kTypeCount] = {1, 2, 1, 2, 0, 2, 1, 2, 1, 2, 1, 2, 0, 1, 2, 1,
                                              2, 1, 2, 0, 0, 1, 2, 0, 1, 1, 2, 2, 0, 0, 0, 0};

// Indexed by type code: 1 for SETUP, 2 for IN, 3 for OUT and PING, 0 for no token. Unlike the
// directions, this tells a SETUP from a type that has no token at all.
constexpr BYTE kTypeTokenKinds[kTypeCount] = {2, 3, 2, 3, 1, 3, 2, 3, 2, 3, 2, 3, 1, 2, 3, 2,
                                              3, 2, 3, 1, 0, 2, 3, 1, 2, 2, 3, 3, 0, 0, 0, 0};

// One default packet of a type: its PID and, for a SPLIT, the SC, ET, S and
// E fields it is built with (-1: the packet default).
struct SDefaultPacket
{
    int pid;
    int sc = -1;
    int et = -1;
    int s = -1;
    int e = -1;
};

using P = CUSBPacket::Pid;

struct SDefaultPackets
{
    // Number of slots in use. The array has room for five because the preamble types, the longest
    // ones, need five packets.
    int count;
    SDefaultPacket packets[5];
};

// sc is 0 for a start split and 1 for a complete split; et is 0 control, 1 isochronous, 2 bulk, 3
// interrupt. S and E stay at the packet's default unless they are given.
SDefaultPacket splitPacket(int sc, int et, int s = -1, int e = -1)
{
    return SDefaultPacket{P::PidSplit, sc, et, s, e};
}

// The default packets of a type; an empty list for types without any.
SDefaultPackets defaultPackets(int type)
{
    // Types 16 and 28 to 31 have no case of their own and reach the default, so building one of
    // them leaves the transaction without packets.
    switch (type) {
    case 0:
        return {3, {{P::PidIn}, {P::PidData0}, {P::PidAck}}};
    case 1:
        return {3, {{P::PidOut}, {P::PidData0}, {P::PidAck}}};
    case 2:
        return {2, {{P::PidIn}, {P::PidData0}}};
    case 3:
        return {2, {{P::PidOut}, {P::PidData0}}};
    case 4:
        return {3, {{P::PidSetup}, {P::PidData0}, {P::PidAck}}};
    case 5:
        return {2, {{P::PidPing}, {P::PidAck}}};
    case 6:
        // An IN start split carries no data packet: the data come with the matching complete
        // split, type 13.
        return {3, {splitPacket(0, 2), {P::PidIn}, {P::PidAck}}};
    case 7:
        return {4, {splitPacket(0, 2), {P::PidOut}, {P::PidData0}, {P::PidAck}}};
    case 8:
        return {2, {splitPacket(0, 1), {P::PidIn}}};
    case 9:
        // S and E both set to 1 mark an isochronous OUT start split that carries its whole payload
        // at once.
        return {3, {splitPacket(0, 1, 1, 1), {P::PidOut}, {P::PidData0}}};
    case 10:
        return {2, {splitPacket(0, 3), {P::PidIn}}};
    case 11:
        return {3, {splitPacket(0, 3), {P::PidOut}, {P::PidData0}}};
    case 12:
        return {4, {splitPacket(0, 0), {P::PidSetup}, {P::PidData0}, {P::PidAck}}};
    case 13:
        return {3, {splitPacket(1, 2), {P::PidIn}, {P::PidData0}}};
    case 14:
        return {3, {splitPacket(1, 2), {P::PidOut}, {P::PidAck}}};
    case 15:
        return {3, {splitPacket(1, 1), {P::PidIn}, {P::PidData0}}};
    case 17:
        return {3, {splitPacket(1, 3), {P::PidIn}, {P::PidData0}}};
    case 18:
        return {3, {splitPacket(1, 3), {P::PidOut}, {P::PidAck}}};
    case 19:
        return {3, {splitPacket(1, 0), {P::PidSetup}, {P::PidAck}}};
    case 20:
        return {1, {{P::PidUserDefined}}};
    case 21:
        // PRE goes before what the host sends, here the token and the ACK; the data packet comes
        // from the device and has none. In the OUT and SETUP variants below the host sends token
        // and data instead, so the second PRE moves before the data.
        return {5, {{P::PidPre}, {P::PidIn}, {P::PidData0}, {P::PidPre}, {P::PidAck}}};
    case 22:
        return {5, {{P::PidPre}, {P::PidOut}, {P::PidPre}, {P::PidData0}, {P::PidAck}}};
    case 23:
        return {5, {{P::PidPre}, {P::PidSetup}, {P::PidPre}, {P::PidData0}, {P::PidAck}}};
    case 24:
        return {3, {splitPacket(0, 0), {P::PidIn}, {P::PidAck}}};
    case 25:
        return {3, {splitPacket(1, 0), {P::PidIn}, {P::PidData0}}};
    case 26:
        return {4, {splitPacket(0, 0), {P::PidOut}, {P::PidData0}, {P::PidAck}}};
    case 27:
        return {3, {splitPacket(1, 0), {P::PidOut}, {P::PidAck}}};
    default:
        return {0, {}};
    }
}

void setDecimalField(CUSBPacket* packet, int field, int value)
{
    // A negative value means the type does not fix this field, and the packet keeps the one it was
    // constructed with.
    if (value < 0)
        return;
    CString text;
    text.Format("%d", value);
    packet->SetFieldText(field, text, 0);
}

// --- span and time units ---------------------------------------------------------

constexpr LONGLONG kPsPerUnit[5] = {1000000000000LL, 1000000000LL, 1000000LL, 1000LL, 1LL};

// The largest unit (0 s to 4 ps) in which a span of ps picoseconds is at
// least 1.
int spanUnit(LONGLONG ps)
{
    // Tries the units from large to small: 2500000 ps is below a second and a millisecond but not
    // below a microsecond, so it gives unit 2 and is shown as 2.500.
    for (int unit = 0; unit < 4; ++unit) {
        if (ps >= kPsPerUnit[unit])
            return unit;
    }
    // Spans under 1000 ps end here, and so do zero and negative ones.
    return 4;
}

// Bit times per second by speed code.
double bitRate(int speed)
{
    // The rates are the reciprocals of bit times of 83 ns, 666 ns and 2.08 ns, so they differ
    // slightly from the nominal 12, 1.5 and 480 Mbit/s. An unknown speed, such as the -1 of an
    // empty transaction, counts as high speed.
    switch (speed) {
    case CUSBPacket::SpeedFull:
        return 12048192.771084337;
    case CUSBPacket::SpeedLow:
        return 1501501.5015015015;
    default:
        return 480769230.7692308;
    }
}

// --- flat records ------------------------------------------------------------------

// The size of a transaction record before its packet records.
constexpr DWORD kRecordHeaderSize = 22;
// The smallest archive record of a packet: version, empty name, flags,
// header word, time stamp, 32-bit duration and trailer count. Counts read
// from a file are checked against it before packets are made.
constexpr ULONGLONG kMinPacketArchiveRecord = 23;

// The role (FindPacketByRole) of a clipboard packet record's PID, and
// whether it vouches for the handshake of the transaction (a handshake, or
// a PING, SETUP or PRE after which no handshake record is expected).
int recordRole(int pid, bool& clearsMissingHandshake)
{
    // Cleared first, so that IN, OUT, data, SPLIT and unknown PIDs leave the question of the
    // handshake open.
    clearsMissingHandshake = false;
    switch (pid) {
    case CUSBPacket::PidOut:
    case CUSBPacket::PidIn:
        return 0;
    case CUSBPacket::PidPing:
    case CUSBPacket::PidSetup:
        clearsMissingHandshake = true;
        return 0;
    case CUSBPacket::PidData0:
    case CUSBPacket::PidData1:
    case CUSBPacket::PidData2:
    case CUSBPacket::PidMData:
        return 1;
    case CUSBPacket::PidAck:
    case CUSBPacket::PidNyet:
    case CUSBPacket::PidNak:
    case CUSBPacket::PidStall:
        clearsMissingHandshake = true;
        return 2;
    case CUSBPacket::PidSplit:
        return 3;
    case CUSBPacket::PidPre:
        clearsMissingHandshake = true;
        return 3;
    default:
        // FindPacketByRole finds nothing for -1, so ReadFromBuffer falls back on the record's
        // position in the list.
        return -1;
    }
}

} // namespace

// --- free functions -------------------------------------------------------------------

BOOL IsHandshakePacket(const CUSBPacket* packet)
{
    // PRE/ERR counts here at any speed, while GetHandshakePid and GetHandshakePacket accept it at
    // high speed only.
    const int pid = pidOf(packet);
    return (isHandshakeRolePid(pid) || pid == CUSBPacket::PidPre) ? TRUE : FALSE;
}

BOOL IsDataPacket(const CUSBPacket* packet)
{
    return CUSBPacket::IsDataPid(pidOf(packet)) ? TRUE : FALSE;
}

const char* HandshakePidName(int pid)
{
    // Only the low byte is compared. The 0 that GetHandshakePid returns for no handshake ends in
    // the default. PRE reads as an error because USB uses the same PID value for ERR.
    switch (pid & 0xFF) {
    case CUSBPacket::PidAck:
        return "Acknowledged";
    case CUSBPacket::PidNyet:
        return "NYet";
    case CUSBPacket::PidNak:
        return "Not Acknowledged";
    case CUSBPacket::PidPre:
        return "Error";
    case CUSBPacket::PidStall:
        return "Stalled";
    default:
        return "No Handshake";
    }
}

int TransactionTypeDirection(int type)
{
    // A code outside the table gives 0, the same answer as a type without a direction.
    return type >= 0 && type < kTypeCount ? kTypeDirections[type] : 0;
}

int TransactionTypeTokenKind(int type)
{
    return type >= 0 && type < kTypeCount ? kTypeTokenKinds[type] : 0;
}

// --- construction ------------------------------------------------------------------

CUSBTransaction::CUSBTransaction()
{
    Initialize();
}

// Delegates first because Initialize sets the type to TypeSingle; run after SetType, it would undo
// the type given here.
CUSBTransaction::CUSBTransaction(int type, BOOL bBuild) : CUSBTransaction()
{
    SetType(type, bBuild);
}

CUSBTransaction::~CUSBTransaction()
{
    // The packets belong to the transaction, and so do the decoded items and their layout, which
    // ClearDecoding removes while the row pointer is still set.
    RemoveAllPackets();
    ClearDecoding();
}

// Leaves the packet list alone: a caller that wants an empty transaction has to remove the packets
// itself.
void CUSBTransaction::Initialize()
{
    // This is the layout Serialize writes, so a new transaction is stored in the current one,
    // while a loaded one keeps the version it came with.
    m_nVersion = kCurrentVersion;
    m_dwCommentPresent = 0;
    m_dwState = kInitialState;
    m_caption.Empty();
    m_strComment.Empty();
    m_pInterpreter = nullptr;
    m_pDecodingResult = nullptr;
    m_nDecodingProtocol = 0;
    // A layout held before is owned: it goes, and the row lets go of it.
    SetDecodingLayout(nullptr);
    // Must come after SetDecodingLayout, which needs the row pointer to make the row drop the old
    // layout.
    m_pRowRenderer = nullptr;
    m_nType = TypeSingle;
}

// Copies packets, type, caption, state and comment. The interpreter, the decoding result, the
// layout and the row are not copied: the target keeps its own.
CUSBTransaction& CUSBTransaction::operator=(const CUSBTransaction& source)
{
    if (this == &source)
        return *this;
    const int count = source.GetPacketCount();
    // The list is brought to the source's length first and the packets are then assigned in place.
    // With 3 packets here and 5 in the source, two are created and all five overwritten, so
    // pointers to the first three stay valid.
    while (GetPacketCount() > count)
        RemovePacketAt(GetPacketCount() - 1);
    while (GetPacketCount() < count)
        m_packets.Add(new CUSBPacket);
    for (int i = 0; i < count; ++i)
        *m_packets[i] = *source.m_packets[i];
    m_nType = source.m_nType;
    m_caption = source.m_caption;
    m_dwState = source.m_dwState;
    m_strComment = source.m_strComment;
    return *this;
}

BOOL CUSBTransaction::IsEqual(const CUSBTransaction& other) const
{
    // The whole state word takes part, so two transactions with the same packets are unequal when
    // only one of them is marked as selected.
    if (GetRealPacketCount() != other.GetRealPacketCount() || m_nType != other.m_nType ||
        m_caption.Get(true) != other.effectiveCaption() || m_dwState != other.m_dwState ||
        m_strComment != other.m_strComment)
        return FALSE;
    for (int i = 0; i < GetPacketCount(); ++i) {
        // Only the real packets were counted above, so bus events can make the other list shorter.
        // GetPacketAt then gives null and the two count as different.
        const CUSBPacket* theirs = other.GetPacketAt(i);
        if (!theirs || !m_packets[i]->IsEqual(*theirs))
            return FALSE;
    }
    return TRUE;
}

// --- packets -----------------------------------------------------------------------

CUSBPacket* CUSBTransaction::GetPacketAt(int i) const
{
    // Out-of-range indexes are allowed and give null. Callers rely on this when they ask for
    // GetPacketCount() - 1 on an empty list.
    return i >= 0 && i < GetPacketCount() ? m_packets[i] : nullptr;
}

// Packet pointers taken earlier must not be used after this call: the packets have been deleted or
// handed to the recycler.
void CUSBTransaction::RemoveAllPackets()
{
    if (CItemRecycling::IsOn()) {
        // A walk's worker: the packets and the list's room are kept.
        for (CUSBPacket* packet : m_packets)
            CItemRecycling::Release(packet);
        m_packets.SetSize(0);
        return;
    }
    for (CUSBPacket* packet : m_packets)
        delete packet;
    m_packets.RemoveAll();
}

BOOL CUSBTransaction::RemovePacketAt(int i)
{
    if (i < 0 || i >= GetPacketCount())
        return FALSE;
    // The list holds plain pointers, so the packet is deleted before its slot goes. Later packets
    // move down by one index.
    delete m_packets[i];
    m_packets.RemoveAt(i);
    return TRUE;
}

BOOL CUSBTransaction::SetPacketAt(int i, const CUSBPacket* packet)
{
    // An index equal to the count is valid and appends; anything beyond it would leave a gap and
    // is refused.
    if (!packet || i < 0 || i > GetPacketCount())
        return FALSE;
    if (i < GetPacketCount()) {
        *m_packets[i] = *packet;
        return TRUE;
    }
    // The list gets a copy of its own, and the caller keeps the packet it passed.
    CUSBPacket* copy = new CUSBPacket;
    *copy = *packet;
    m_packets.Add(copy);
    return TRUE;
}

BOOL CUSBTransaction::AddPacket(int code, BOOL bPacket)
{
    m_packets.Add(new CUSBPacket(code, bPacket));
    return TRUE;
}

BOOL CUSBTransaction::InsertPacketAt(int i, int code, BOOL bPacket)
{
    // With 3 packets, index 3 appends and index 4 is refused.
    if (i < 0 || i > GetPacketCount())
        return FALSE;
    if (i == GetPacketCount())
        return AddPacket(code, bPacket);
    m_packets.InsertAt(i, new CUSBPacket(code, bPacket));
    return TRUE;
}

BOOL CUSBTransaction::InsertPacketCopyAt(int i, const CUSBPacket* packet)
{
    if (!packet)
        return FALSE;
    // The new packet is made with the source's own code and kind, and the source is then assigned
    // over it. The range check is left to InsertPacketAt. The source may come from this same list,
    // since inserting moves pointers and not packets.
    int code = 0;
    const BOOL bPacket = packet->GetTypeCode(code);
    if (!InsertPacketAt(i, code, bPacket))
        return FALSE;
    *m_packets[i] = *packet;
    return TRUE;
}

void CUSBTransaction::SetType(int type, BOOL bBuild)
{
    m_nType = static_cast<BYTE>(type);
    if (bBuild) {
        RemoveAllPackets();
        buildDefaultPackets(type);
    }
    // Runs even when nothing was rebuilt, so setting a type on existing packets replaces the times
    // of all but the first.
    SpacePacketTimes();
}

void CUSBTransaction::buildDefaultPackets(int type)
{
    // Appends to the list, which is why SetType empties it first.
    const SDefaultPackets list = defaultPackets(type);
    for (int i = 0; i < list.count; ++i) {
        const SDefaultPacket& d = list.packets[i];
        CUSBPacket* packet = new CUSBPacket(d.pid, TRUE);
        m_packets.Add(packet);
        // Only a SPLIT has preset fields; those at -1 are skipped by setDecimalField.
        if (d.pid == CUSBPacket::PidSplit) {
            setDecimalField(packet, CUSBPacket::FieldSC, d.sc);
            setDecimalField(packet, CUSBPacket::FieldET, d.et);
            setDecimalField(packet, CUSBPacket::FieldS, d.s);
            setDecimalField(packet, CUSBPacket::FieldE, d.e);
        }
    }
}

// Keeps the time of the first packet and derives the others from it: the second starts 5
// microseconds after the first ends, and each later one starts where its predecessor ends. With a
// first packet at 0 lasting 1 microsecond and a second lasting 2, the starts are 0, 6 and 8.
void CUSBTransaction::SpacePacketTimes()
{
    const int count = GetPacketCount();
    if (count < 2)
        return;
    double end = m_packets[0]->GetTime() + m_packets[0]->GetBusTime();
    m_packets[1]->SetTime(end + 5e-6);
    // Has to run in ascending order, because each step reads the time just given to the packet
    // before.
    for (int i = 2; i < count; ++i) {
        const CUSBPacket* previous = m_packets[i - 1];
        end = previous->GetTime() + previous->GetBusTime();
        m_packets[i]->SetTime(end);
    }
}

// The index returned counts every packet, including host packets that bDeviceOnly skipped, so it
// can go straight to GetPacketAt.
int CUSBTransaction::FindPid(int pid, BOOL bDeviceOnly) const
{
    for (int i = 0; i < GetPacketCount(); ++i) {
        const CUSBPacket* packet = m_packets[i];
        if (bDeviceOnly && packet->IsHostPacket())
            continue;
        if (pidOf(packet) == pid)
            return i;
    }
    return -1;
}

int CUSBTransaction::FindPacketWithField(int field) const
{
    // A single packet does not take part in field searches by index, even when it has the field;
    // GetFieldValue still reads it.
    if (m_nType == TypeSingle)
        return -1;
    for (int i = 0; i < GetPacketCount(); ++i) {
        if (m_packets[i]->HasField(field))
            return i;
    }
    return -1;
}

// The roles are those recordRole returns: 0 token, 1 data, 2 handshake, 3 SPLIT or PRE. The first
// match in list order wins, so with two PRE packets the one before the token is found.
int CUSBTransaction::FindPacketByRole(int role) const
{
    for (int i = 0; i < GetPacketCount(); ++i) {
        const int pid = pidOf(m_packets[i]);
        bool match = false;
        switch (role) {
        case 0:
            match = isTokenPid(pid);
            break;
        case 1:
            match = CUSBPacket::IsDataPid(pid);
            break;
        case 2:
            match = isHandshakeRolePid(pid);
            break;
        case 3:
            match = pid == CUSBPacket::PidSplit || pid == CUSBPacket::PidPre;
            break;
        default:
            return -1;
        }
        if (match)
            return i;
    }
    return -1;
}

// --- type and names ----------------------------------------------------------------

const char* CUSBTransaction::GetTypeNameOf(int type)
{
    return type >= 0 && type < kTypeCount ? kTypeNames[type] : "";
}

void CUSBTransaction::GetTypeName(CString& text) const
{
    text = GetTypeNameOf(m_nType);
}

int CUSBTransaction::GetTypeListCount()
{
    return kTypeCount;
}

const char* CUSBTransaction::GetTypeListName(int i)
{
    // The argument is a place in the list and not a type code: place 5 holds code 21, the IN with
    // a preamble. GetTypeListCode makes the same step for the code itself.
    return i >= 0 && i < kTypeCount ? kTypeNames[kTypeListCodes[i]] : "";
}

int CUSBTransaction::GetTypeListCode(int i)
{
    return i >= 0 && i < kTypeCount ? kTypeListCodes[i] : -1;
}

int CUSBTransaction::GetDirection() const
{
    return TransactionTypeDirection(m_nType);
}

int CUSBTransaction::GetTokenKind() const
{
    return TransactionTypeTokenKind(m_nType);
}

// Not const, because for the user-defined type the question can change the second record's host
// mark before it is answered.
BOOL CUSBTransaction::IsHostDataType()
{
    switch (m_nType) {
    case 1:
    case 3:
    case 4:
    case 5:
    case 7:
    case 9:
    case 11:
    case 12:
    case 14:
    case 16:
    case 18:
    case 19:
    case 22:
    case 23:
        return TRUE;
    case TypeUserDefined: {
        // The Chirp_K of a high-speed handshake comes from the device.
        CUSBPacket* second = GetPacketAt(1);
        if (second && !second->IsPacket() && second->GetEventCode() == 26)
            second->SetHostPacket(FALSE);
        return FALSE;
    }
    default:
        return FALSE;
    }
}

BOOL CUSBTransaction::HasOptionFlag() const
{
    // These are the types without a SPLIT whose default packets end in an ACK.
    switch (m_nType) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 21:
    case 22:
    case 23:
        return TRUE;
    default:
        return FALSE;
    }
}

// --- values taken from the packets ----------------------------------------------------

int CUSBTransaction::GetRealPacketCount() const
{
    // Bus events share the list with the packets and are left out here, so the result can be
    // smaller than GetPacketCount.
    int n = 0;
    for (const CUSBPacket* packet : m_packets) {
        if (packet->IsPacket())
            ++n;
    }
    return n;
}

int CUSBTransaction::GetSpeed() const
{
    const CUSBPacket* first = GetPacketAt(0);
    if (!first)
        return -1;
    // A PRE is sent at full speed to announce low-speed traffic, so the speed of the transaction
    // is that of the packet behind it. A PRE on its own gives -1.
    if (pidOf(first) == CUSBPacket::PidPre) {
        const CUSBPacket* second = GetPacketAt(1);
        return second ? second->GetSpeed() : -1;
    }
    return first->GetSpeed();
}

BOOL CUSBTransaction::SetSpeed(int speed)
{
    if (m_packets.IsEmpty())
        return FALSE;
    for (CUSBPacket* packet : m_packets)
        packet->SetSpeed(speed);
    return TRUE;
}

int CUSBTransaction::GetPort() const
{
    const CUSBPacket* first = GetPacketAt(0);
    return first ? first->GetPort() : -1;
}

BOOL CUSBTransaction::SetPort(int port)
{
    CUSBPacket* first = GetPacketAt(0);
    if (!first)
        return FALSE;
    // Only the first packet is written, the same one GetPort and GetFacts read the port from.
    first->SetPort(port);
    return TRUE;
}

double CUSBTransaction::GetStartTime() const
{
    const CUSBPacket* first = GetPacketAt(0);
    return first ? first->GetTime() : -1.0;
}

double CUSBTransaction::GetEndTime() const
{
    // For an empty list the index is -1 and GetPacketAt gives null, which leads to -1.0.
    const CUSBPacket* last = GetPacketAt(GetPacketCount() - 1);
    return last ? last->GetEndTime() : -1.0;
}

double CUSBTransaction::GetTimeSpan() const
{
    // Tested here because the two getters both give -1.0 for an empty list, and their difference
    // would look like a real span of 0.
    if (m_packets.IsEmpty())
        return -1.0;
    return GetEndTime() - GetStartTime();
}

double CUSBTransaction::GetLastStoredEndTime() const
{
    const CUSBPacket* last = GetPacketAt(GetPacketCount() - 1);
    // Adds the raw duration to the packet's time instead of asking for its end time as GetEndTime
    // does. An empty list gives 0.0 here, not -1.0.
    return last ? last->GetTime() + last->GetRawDuration() : 0.0;
}

double CUSBTransaction::GetPacketGap(int i, int j) const
{
    const CUSBPacket* first = GetPacketAt(i);
    const CUSBPacket* second = GetPacketAt(j);
    if (!first || !second)
        return -1.0;
    // Measured from start to start: packets at 10 and 16 microseconds give 6, however long the
    // first one lasts. The result is negative when j lies before i in time.
    return second->GetTime() - first->GetTime();
}

double CUSBTransaction::GetDuration() const
{
    // Adds up bus and idle time packet by packet, while GetTimeSpan takes the last end minus the
    // first start. GetFacts forms the same sum and has to stay in step.
    double total = 0.0;
    for (const CUSBPacket* packet : m_packets)
        total += packet->GetBusTime() + packet->GetIdleTime();
    return total;
}

void CUSBTransaction::GetStartTimeText(CString& text, int unit) const
{
    text.Empty();
    const CUSBPacket* first = GetPacketAt(0);
    if (!first)
        return;
    // An unknown unit falls back to seconds.
    if (unit < 0 || unit > 4)
        unit = 0;
    // Units run from 0 for seconds to 4 for picoseconds: a start at 1500000 ps gives 1.500 in unit
    // 2. The unit itself is not part of the text.
    const double value = static_cast<double>(first->GetTimePs()) / static_cast<double>(kPsPerUnit[unit]);
    text.Format("%.3f", value);
}

int CUSBTransaction::GetByteCount() const
{
    int total = 0;
    for (const CUSBPacket* packet : m_packets)
        total += packet->GetByteCount();
    return total;
}

int CUSBTransaction::GetHandshakePid() const
{
    // A lone packet is not searched for a handshake, even if it is one.
    if (GetPacketCount() < 2)
        return 0;
    const bool highSpeed = GetSpeed() == CUSBPacket::SpeedHigh;
    for (const CUSBPacket* packet : m_packets) {
        const int pid = pidOf(packet);
        // At high speed this PID value means ERR, which is a handshake; at other speeds it is a
        // preamble and must not end the search. The recorded lack of a response also counts as an
        // answer here. GetFacts repeats this test.
        if (isHandshakeRolePid(pid) || pid == CUSBPacket::PidNoResponse || (pid == CUSBPacket::PidPre && highSpeed))
            return pid;
    }
    return 0;
}

CUSBPacket* CUSBTransaction::GetHandshakePacket() const
{
    if (GetPacketCount() < 2)
        return nullptr;
    const bool highSpeed = GetSpeed() == CUSBPacket::SpeedHigh;
    for (CUSBPacket* packet : m_packets) {
        const int pid = pidOf(packet);
        // PidNoResponse is not accepted here, so GetHandshakePid can return a PID while this
        // returns null.
        if (isHandshakeRolePid(pid) || (pid == CUSBPacket::PidPre && highSpeed))
            return packet;
    }
    return nullptr;
}

CUSBPacket* CUSBTransaction::firstDataPacket(int* index) const
{
    for (int i = 0; i < GetPacketCount(); ++i) {
        if (IsDataPacket(m_packets[i])) {
            if (index)
                *index = i;
            return m_packets[i];
        }
    }
    // The index is optional, but a caller that passes one gets -1 when there is no data packet,
    // never an old value.
    if (index)
        *index = -1;
    return nullptr;
}

int CUSBTransaction::FindDataPid(int* index) const
{
    // Returns 0 and not -1 when there is no data packet; the index tells the same through its -1.
    const CUSBPacket* data = firstDataPacket(index);
    return data ? data->GetPid() : 0;
}

BOOL CUSBTransaction::HasDataPacket() const
{
    return firstDataPacket() ? TRUE : FALSE;
}

int CUSBTransaction::GetDataLength() const
{
    const CUSBPacket* data = firstDataPacket();
    return data ? data->GetPayloadByteCount() : 0;
}

// Collects in a single pass what the separate getters would find in several. The rules are the
// getters' own, so a change to GetHandshakePid, GetDataLength, GetFieldValue or GetDuration has to
// be made here as well.
void CUSBTransaction::GetFacts(STransactionFacts& facts) const
{
    // An empty transaction returns with these defaults, so nothing from an earlier use of the
    // structure remains.
    facts = STransactionFacts();
    const int n = GetPacketCount();
    if (n == 0)
        return;
    const CUSBPacket* first = m_packets[0];
    facts.port = first->GetPort();
    facts.startTime = first->GetTime();
    facts.speed = GetSpeed();
    const bool highSpeed = facts.speed == CUSBPacket::SpeedHigh;
    // With fewer than two packets there is no handshake to look for.
    bool handshakeFound = n < 2;
    bool addressFound = false;
    bool endpointFound = false;
    for (const CUSBPacket* packet : m_packets) {
        const int pid = pidOf(packet);
        if (packet->IsPacket())
            ++facts.realPackets;
        // Only the first match counts, as in GetHandshakePid; the flag also keeps later packets
        // from replacing it.
        if (!handshakeFound && (isHandshakeRolePid(pid) || pid == CUSBPacket::PidNoResponse ||
                                (pid == CUSBPacket::PidPre && highSpeed))) {
            facts.handshakePid = pid;
            handshakeFound = true;
        }
        if (!facts.hasData && CUSBPacket::IsDataPid(pid)) {
            facts.hasData = TRUE;
            facts.dataLength = packet->GetPayloadByteCount();
        }
        // The flag is needed because the first packet that has the field decides, whatever value
        // it holds. The endpoint below follows the same rule.
        if (!addressFound && packet->HasField(CUSBPacket::FieldAddress)) {
            facts.address = packet->GetFieldValue(CUSBPacket::FieldAddress);
            addressFound = true;
        }
        if (!endpointFound && packet->HasField(CUSBPacket::FieldEndpoint)) {
            facts.endpoint = packet->GetFieldValue(CUSBPacket::FieldEndpoint);
            endpointFound = true;
        }
        facts.duration += packet->GetBusTime() + packet->GetIdleTime();
        facts.byteCount += packet->GetByteCount();
    }
}

// The pattern returned is the packet's own, so changes made through it reach the packet. A
// reference to a data block is not resolved here; GetData does that.
CDataPattern* CUSBTransaction::GetDataPattern(int& length, int& index) const
{
    CUSBPacket* data = firstDataPacket(&index);
    if (!data) {
        length = 0;
        index = -1;
        return nullptr;
    }
    length = data->GetPayload().GetLength();
    return &data->GetPayload();
}

const BYTE* CUSBTransaction::GetData(int& length)
{
    // Set first, so that every null return below comes with a length of 0.
    length = 0;
    CUSBPacket* data = firstDataPacket();
    if (!data)
        return nullptr;
    CDataPattern& payload = data->GetPayload();
    if (payload.UsesDataBlock()) {
        // The block's bits fill the pattern; the reference stays, so that
        // the packet still follows the block.
        const CDataBlockList* blocks = data->GetDataBlockList();
        // The packet's own block list goes first, and the program's list is used when the packet
        // has none.
        if (!blocks)
            blocks = modelhost::ProgramDataBlocks();
        if (!blocks)
            return nullptr;
        // Read before the fill, since the reference has to be set again once SetBinText has put
        // the bits into the pattern.
        const int blockIndex = payload.GetDataBlockIndex();
        // When the list has no block at this index, the pattern is returned with whatever it
        // already holds.
        if (const CDataBlock* block = blocks->GetAt(blockIndex)) {
            payload.SetBinText(block->GetDataString());
            payload.SetDataBlock(blockIndex);
        }
    }
    length = payload.GetLength();
    // Points into the packet's payload, so it is good only until the payload changes or the packet
    // goes.
    return payload.GetBytes();
}

void CUSBTransaction::GetDataBytes(CByteArray& bytes)
{
    bytes.RemoveAll();
    int length = 0;
    // Goes through GetData, so block references are resolved first; that can write to the payload,
    // which is why this method is not const.
    const BYTE* data = GetData(length);
    for (int i = 0; data && i < length; ++i)
        bytes.Add(data[i]);
}

int CUSBTransaction::GetFieldValue(int field) const
{
    for (const CUSBPacket* packet : m_packets) {
        if (packet->HasField(field))
            return packet->GetFieldValue(field);
    }
    return -1;
}

void CUSBTransaction::GetFieldText(CString& text, int field, int format) const
{
    text.Empty();
    // A run of SOFs answers for field 0 only, with the frame numbers of its first and last record,
    // such as 5 -> 12. Other fields leave the text empty.
    if (m_nType == TypeSofs) {
        if (field == 0 && !m_packets.IsEmpty()) {
            text = m_packets[0]->GetFieldText(CUSBPacket::FieldFrame, format) + " -> " +
                   m_packets[GetPacketCount() - 1]->GetFieldText(CUSBPacket::FieldFrame, format);
        }
        return;
    }
    for (const CUSBPacket* packet : m_packets) {
        if (packet->HasField(field)) {
            text = packet->GetFieldText(field, format);
            return;
        }
    }
}

void CUSBTransaction::SetDeviceAddress(int address)
{
    CString text;
    // Only the low byte is used: 261 becomes 5.
    text.Format("%d", address & 0xFF);
    for (CUSBPacket* packet : m_packets) {
        // A SPLIT in front is not a token here and keeps its own fields.
        if (isTokenPid(pidOf(packet)))
            packet->SetFieldText(CUSBPacket::FieldAddress, text, 0);
    }
}

void CUSBTransaction::SetEndpoint(int endpoint)
{
    CString text;
    text.Format("%d", endpoint & 0xFF);
    for (CUSBPacket* packet : m_packets) {
        if (isTokenPid(pidOf(packet)))
            packet->SetFieldText(CUSBPacket::FieldEndpoint, text, 0);
    }
}

// --- caption, marks and options ------------------------------------------------------------

CString CUSBTransaction::effectiveCaption() const
{
    // A run of keep-alives that has records takes its caption from the type names of the first and
    // last one; every other transaction uses the stored caption.
    if (m_nType != TypeKeepAlives || m_packets.IsEmpty())
        return m_caption.Get(true);
    CString first;
    CString last;
    m_packets[0]->GetTypeName(first);
    m_packets[GetPacketCount() - 1]->GetTypeName(last);
    return first + " -> " + last;
}

void CUSBTransaction::GetCaption(CString& text)
{
    text = effectiveCaption();
    // A run's caption made from its records is kept as its text.
    if (m_nType == TypeKeepAlives && !m_packets.IsEmpty())
        m_caption.SetText(text);
}

int CUSBTransaction::GetCaptionNumber() const
{
    // For such a run the caption comes from the records, so a number stored in m_caption must not
    // be used.
    const bool fromRecords = m_nType == TypeKeepAlives && !m_packets.IsEmpty();
    if (!fromRecords && m_caption.IsNumber())
        return static_cast<int>(m_caption.GetNumber());
    const CString caption = effectiveCaption();
    // A range has no single number. Without this test a text such as 3 -> 7 would be read as 3.
    if (caption.IsEmpty() || caption.Find("->") >= 0)
        return -1;
    // Reads the leading digits only: 12 ms gives 12, and text that does not start with a number
    // gives 0.
    return std::atoi(caption.c_str());
}

BOOL CUSBTransaction::IsSelected() const
{
    // For a single packet the mark on the packet is the one that counts; the transaction's own bit
    // is read only for other types or an empty list.
    if (m_nType == TypeSingle && !m_packets.IsEmpty())
        return m_packets[0]->IsSelected();
    return testState(StateSelected);
}

void CUSBTransaction::SetSelected(BOOL bOn)
{
    if (m_nType == TypeSingle && !m_packets.IsEmpty())
        m_packets[0]->SetSelected(bOn);
    // The transaction's bit is set in every case, so the mark is still found when the type later
    // stops being single.
    setState(StateSelected, bOn);
}

void CUSBTransaction::SetLoopStart(BOOL bOn)
{
    // The start mark goes on the first packet and the end mark on the last; on an empty list
    // neither call does anything.
    if (CUSBPacket* first = GetPacketAt(0))
        first->SetLoopStart(bOn);
}

void CUSBTransaction::SetLoopEnd(BOOL bOn)
{
    if (CUSBPacket* last = GetPacketAt(GetPacketCount() - 1))
        last->SetLoopEnd(bOn);
}

BOOL CUSBTransaction::HasLoopStart() const
{
    // Searches the whole list and not just the first packet, so a mark is still found after
    // something was inserted in front of it.
    for (const CUSBPacket* packet : m_packets) {
        if (!packet)
            break;
        if (packet->IsLoopStart())
            return TRUE;
    }
    return FALSE;
}

BOOL CUSBTransaction::HasLoopEnd() const
{
    for (const CUSBPacket* packet : m_packets) {
        if (!packet)
            break;
        if (packet->IsLoopEnd())
            return TRUE;
    }
    return FALSE;
}

BOOL CUSBTransaction::IsSuccessful() const
{
    // Takes both the PID and the packet because they can disagree: a missing response has a PID
    // but no handshake packet.
    return IsSuccessful(m_nType, GetHandshakePid(), GetHandshakePacket() ? TRUE : FALSE);
}

// Works from plain values, so a caller that already has the type and handshake can ask without a
// transaction.
BOOL CUSBTransaction::IsSuccessful(int type, int handshakePid, BOOL hasHandshakePacket)
{
    switch (type) {
    case 0:
    case 1:
    case 4:
    case 5:
    case 6:
    case 7:
    case 12:
    case 14:
    case 18:
    case 19:
    case 21:
    case 22:
    case 23:
        // Only an ACK counts as success; NAK, NYET, STALL and no handshake at all do not.
        return (handshakePid & 0xFF) == CUSBPacket::PidAck ? TRUE : FALSE;
    case 2:
    case 3:
    case 8:
    case 9:
    case 10:
    case 11:
    case 20:
        // Nothing in these types acknowledges the transfer, so there is no answer that could show
        // a failure.
        return TRUE;
    case 13:
    case 15:
    case 17:
        // An IN complete split that worked brings data; a handshake packet in its place means that
        // no data came.
        return hasHandshakePacket ? FALSE : TRUE;
    default:
        return FALSE;
    }
}

void CUSBTransaction::GetSpanText(CString& text) const
{
    text.Empty();
    if (m_nType != TypeKeepAlives || m_packets.IsEmpty())
        return;
    const CUSBPacket* first = m_packets[0];
    const CUSBPacket* last = m_packets[GetPacketCount() - 1];
    // From the start of the first record to the start of the last; the length of the last one is
    // not included.
    const LONGLONG ps = last->GetTimePs() - first->GetTimePs();
    // In this mode the span is shown as a count and not as a time: in sampling clocks for sampled
    // records, else in bit times. At full speed 1000000 ps gives 12.05.
    if (m_nSpanDisplayMode) {
        const double seconds = static_cast<double>(ps) / 1e12;
        const double rate =
            first->IsSamplingMode() ? static_cast<double>(first->GetSamplingClock()) : bitRate(GetSpeed());
        text.Format("%.2f", seconds * rate);
        return;
    }
    // The text carries no unit. GetSpanUnit forms the same span and returns the matching unit, so
    // the two must be kept alike.
    const int unit = spanUnit(ps);
    text.Format("%.3f", static_cast<double>(ps) / static_cast<double>(kPsPerUnit[unit]));
}

int CUSBTransaction::GetSpanUnit() const
{
    if (m_packets.IsEmpty())
        return 4;
    return spanUnit(m_packets[GetPacketCount() - 1]->GetTimePs() - m_packets[0]->GetTimePs());
}

// --- high-level decoding ----------------------------------------------------------------

void CUSBTransaction::SetInterpreter(const CTracePosition& position, CHLDInterpreter* interpreter, BOOL bClear)
{
    // The decoding members are made here, while DecodeIfNeeded and ClearDecoding only look for
    // them and pass over a transaction that has none.
    itemdecoding::SMembers& decoding = m_decoding.Make();
    decoding.start = position;
    itemdecoding::Attach(itemdecoding::StateOf(decoding, m_pInterpreter, m_pDecodingResult), interpreter,
                         bClear, [this] { ClearDecoding(); });
}

void CUSBTransaction::DecodeIfNeeded()
{
    if (itemdecoding::SMembers* decoding = m_decoding.Find())
        itemdecoding::DecodeOnDemand(itemdecoding::StateOf(*decoding, m_pInterpreter, m_pDecodingResult));
}

void CUSBTransaction::ClearDecoding()
{
    if (itemdecoding::SMembers* decoding = m_decoding.Find())
        itemdecoding::DeleteItems(decoding->items);
    // Done even when no decoding members exist, since the layout is held apart from them.
    SetDecodingLayout(nullptr);
}

void CUSBTransaction::SetDecodingLayout(CHLDFieldBlockList* layout)
{
    // The row may be drawing the layout held here, so both pointers are changed in one step.
    // Setting m_pDecodingLayout directly would leave the row with the old one.
    itemdecoding::ReplaceLayout(m_pRowRenderer, m_pDecodingLayout, layout);
}

// --- archive record ----------------------------------------------------------------------

void CUSBTransaction::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        const DWORD count = static_cast<DWORD>(GetPacketCount());
        // A local copy: if the layout has to be raised for this record, the transaction still
        // keeps its own version.
        BYTE version = m_nVersion;
        // An older layout counts packets in one byte: a longer list is
        // written in the current layout rather than cut.
        if (version <= 3 && count > 0xFF)
            version = kCurrentVersion;
        // Up to version 3 the count is one byte, later a DWORD; up to version 2 the state is one
        // byte, later a DWORD; the comment flag exists from version 2 on. The loading branch must
        // read the same fields in the same order and widths.
        ar << version << m_nType;
        if (version <= 3)
            ar << static_cast<BYTE>(count);
        else
            ar << count;
        for (CUSBPacket* packet : m_packets)
            packet->Serialize(ar);
        ar << m_caption.Get(true);
        // The hidden and selected marks stay in memory only.
        const DWORD state = m_dwState & ~static_cast<DWORD>(StateHidden | StateSelected);
        if (version <= 2)
            ar << static_cast<BYTE>(state & 0xFF);
        else
            ar << state;
        if (version >= 2)
            ar << m_dwCommentPresent;
        // The comment is stored only for a bookmarked transaction, and from version 2 on only if
        // the flag is set too. Loading tests the same condition; if the two differed, all that
        // follows in the archive would be read at the wrong place.
        if ((state & StateBookmark) && (version < 2 || m_dwCommentPresent))
            ar << m_strComment.Get();
        return;
    }

    BYTE version = 0;
    BYTE type = 0;
    ar >> version;
    // A record of a later layout cannot be read field by field.
    if (version > kCurrentVersion)
        AfxThrowArchiveException(CArchiveException::badSchema, ar.m_strFileName);
    ar >> type;
    // Old one-byte counts are widened into this variable, so a single check covers both layouts.
    // With 100 bytes left, 100 / 23 gives 4, and a count of 5 is refused.
    DWORD count = 0;
    if (version <= 3) {
        BYTE small = 0;
        ar >> small;
        count = small;
    } else {
        ar >> count;
    }
    // Every packet record takes bytes of the archive: a count the archive
    // cannot hold comes from a damaged file.
    if (count > ar.GetRemaining() / kMinPacketArchiveRecord)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    // Members change only from here on, so a record refused above leaves the transaction as it
    // was.
    m_nVersion = version;
    m_nType = type;
    RemoveAllPackets();
    for (DWORD i = 0; i < count; ++i) {
        // Owned by the list before it loads, so that a failing load leaves
        // nothing behind.
        CUSBPacket* packet = new CUSBPacket;
        m_packets.Add(packet);
        packet->Serialize(ar);
    }
    ar >> m_caption.TextToFill();
    if (version <= 2) {
        BYTE state = 0;
        ar >> state;
        // Old records knew no row heights: their rows are at full height,
        // set explicitly.
        m_dwState = static_cast<DWORD>(state) | StateFullHeight | StateHeightSet;
    } else {
        ar >> m_dwState;
    }
    // Masked on loading as well, so a record that does contain these bits still comes in visible
    // and unselected.
    m_dwState &= ~static_cast<DWORD>(StateHidden | StateSelected);
    m_dwCommentPresent = 0;
    if (version >= 2)
        ar >> m_dwCommentPresent;
    // Emptied first, because a record without a comment would otherwise leave the previous one in
    // place.
    m_strComment.Empty();
    if ((m_dwState & StateBookmark) && (version < 2 || m_dwCommentPresent))
        ar >> m_strComment.ForWrite();
}

// --- clipboard record ---------------------------------------------------------------------

DWORD CUSBTransaction::GetBufferSize() const
{
    // A single packet is stored as a plain packet record with no transaction header. WriteToBuffer
    // makes the same test, and the two must agree or the caller's buffer has the wrong size.
    if (m_nType == TypeSingle && GetPacketCount() == 1)
        return m_packets[0]->GetBufferSize();
    // For example, a comment of 10 characters and packets of 40 and 30 bytes need 22 + 10 + 70 =
    // 102 bytes.
    DWORD size = kRecordHeaderSize + static_cast<DWORD>(m_strComment.GetLength());
    for (const CUSBPacket* packet : m_packets)
        size += packet->GetBufferSize();
    return size;
}

DWORD CUSBTransaction::WriteToBuffer(BYTE* buffer) const
{
    if (m_nType == TypeSingle && GetPacketCount() == 1) {
        m_packets[0]->CopyToBuffer(buffer);
        return m_packets[0]->GetBufferSize();
    }
    const DWORD size = GetBufferSize();
    BYTE* p =
        flatrecord::WriteListHead(buffer, kClipboardKind, size, static_cast<DWORD>(GetPacketCount()), m_strComment.Get());
    // The state word, the type and the version take the six bytes after the comment. With the 16
    // bytes of the list head they make up the 22 of kRecordHeaderSize.
    flatrecord::WriteDword(p, m_dwState);
    p[4] = m_nType;
    p[5] = m_nVersion;
    p += 6;
    for (const CUSBPacket* packet : m_packets) {
        packet->CopyToBuffer(p);
        p += packet->GetBufferSize();
    }
    return size;
}

// Fills packets the transaction already holds and creates none, so the caller has to build them
// first. Returns 0 with the transaction unchanged when the record is refused, else the offset at
// which the last packet record it went through ends.
DWORD CUSBTransaction::ReadFromBuffer(const BYTE* record, DWORD available)
{
    // Offsets below count from the kind word, four bytes before record, as
    // the record's own size does.
    flatrecord::ListHead head;
    if (!flatrecord::ReadListHead(record, available, kRecordHeaderSize, head))
        return 0;
    const DWORD size = head.size;
    const BYTE* base = head.base;
    const DWORD count = head.count;
    const DWORD commentLength = head.commentLength;
    // With a comment of 10 characters the state lies at 26, the type at 30, the version at 31, and
    // the packet records start at 32.
    const DWORD stateOffset = 16 + commentLength;
    const DWORD state = flatrecord::ReadDword(base + stateOffset);
    const BYTE type = base[stateOffset + 4];
    const BYTE version = base[stateOffset + 5];
    // A record of a later layout than this program writes is refused, as
    // in the archive: it could not be stored again in its own layout.
    if (version > kCurrentVersion)
        return 0;

    // The packet records: each must lie inside the record and read back as
    // a packet; a size of 0 ends them (no later record can be found).
    struct SPacketRecord
    {
        DWORD offset;
        DWORD size;
    };
    // The records are checked and noted in a first pass and applied in a second, so a bad one late
    // in the list cannot leave a half-filled transaction.
    std::vector<SPacketRecord> packetRecords;
    DWORD offset = kRecordHeaderSize + commentLength;
    for (DWORD i = 0; i < count; ++i) {
        // Room for the first four bytes and the size word that is read next.
        if (size - offset < 8)
            return 0;
        const DWORD packetSize = flatrecord::ReadDword(base + offset + 4);
        if (packetSize == 0)
            break;
        // Compared with what is left instead of adding it to the offset, since a huge stored size
        // could make the sum wrap round. It also keeps offset from passing size.
        if (packetSize > size - offset)
            return 0;
        // A trial read into a scratch packet; the transaction's own packets are not touched yet.
        CUSBPacket probe;
        if (!probe.CopyFromBuffer(base + offset + 4, packetSize - 4))
            return 0;
        packetRecords.push_back({offset, packetSize});
        offset += packetSize;
    }

    m_strComment = head.Comment();
    m_dwState = state;
    m_nType = type;
    m_nVersion = version;

    // For these types the loop stops after the first record that finds a packet, and the handshake
    // step below is skipped.
    const bool run = type == TypeSofs || type == TypeHighSpeedReset || type == TypeUserDefined;
    bool handshakeMissing = true;
    DWORD end = kRecordHeaderSize + commentLength;
    bool runDone = false;
    for (size_t i = 0; i < packetRecords.size() && !runDone; ++i) {
        const SPacketRecord& r = packetRecords[i];
        end = r.offset + r.size;
        CUSBPacket scratch;
        scratch.CopyFromBuffer(base + r.offset + 4, r.size - 4);
        bool clears = false;
        const int role = recordRole(pidOf(&scratch), clears);
        if (clears)
            handshakeMissing = false;
        // A record goes to the packet with the same role, wherever that stands: an ACK record
        // replaces a NAK packet. Only without such a packet does the record's own position decide.
        int target = FindPacketByRole(role);
        if (target < 0)
            target = static_cast<int>(i);
        CUSBPacket* packet = GetPacketAt(target);
        // No packet has this role or position, so the record is passed over; its bytes still count
        // towards the end returned.
        if (!packet)
            continue;
        // Kept across the copy, so the packet stays a host or device packet as it was before,
        // whatever the record says.
        const BOOL host = packet->IsHostPacket();
        packet->CopyFromBuffer(base + r.offset + 4, r.size - 4);
        packet->SetHostPacket(host);
        packet->SetRawBytesText(packet->GetRawBytesText(2, FALSE), 2);
        runDone = run;
    }
    // No record vouched for a handshake, so the one left from the existing packets is not part of
    // the copied transaction. IN and DATA0 read into IN, DATA0, ACK lose the ACK, and the type
    // changes from Async IN to Iso IN.
    if (!runDone && handshakeMissing) {
        const int handshake = FindPacketByRole(2);
        if (handshake >= 0)
            RemovePacketAt(handshake);
        // Searched again because only one handshake was removed; while another remains, the type
        // stays as it is.
        if (FindPacketByRole(2) < 0) {
            if (m_nType == TypeAsyncIn)
                m_nType = TypeIsoIn;
            else if (m_nType == TypeAsyncOut)
                m_nType = TypeIsoOut;
        }
    }
    // View marks of the copied transaction do not come along.
    m_dwState &= ~static_cast<DWORD>(StateHidden | StateSelected);
    return end;
}

// --- trigger --------------------------------------------------------------------------------

BOOL CUSBTransaction::FindTriggerPacket(CTracePosition& position) const
{
    // The position counts visible packets only. With a hidden packet, a visible one and then the
    // trigger, the index is 1, not 2.
    int visible = 0;
    for (const CUSBPacket* packet : m_packets) {
        if (packet->IsTrigger()) {
            position.SetPacketIndex(visible);
            return TRUE;
        }
        if (!packet->IsHidden())
            ++visible;
    }
    position.SetPacketIndex(-1);
    return FALSE;
}
