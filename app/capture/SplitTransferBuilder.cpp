/*
 * Groups the splits of a decoded capture into transfers and gives them out as built objects or as
 * a walk over transaction facts. Build and BuildStored reset the tables, let m_helper decode the
 * memories, then run groupTransfers, which links split indices into chains: m_heads holds a
 * transfer's first split, m_next the following one, with -1 at the end. GetTransfer and
 * WalkTransactions follow these chains and advance the shared m_numbers, so the order and number
 * of calls decide the numbers items get. SetWalkOnly has to come before a build, because it
 * decides whether packets or facts are kept.
 */
#include "app/capture/SplitTransferBuilder.h"

#include "app/capture/RawRecordDecoder.h"
#include "app/model/CapturedPayload.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <charconv>
#include <cstring>
#include <memory>
#include <new>

namespace {

// Transaction types the control-transfer rules test.
constexpr int kIn = CUSBTransaction::TypeAsyncIn;
constexpr int kOut = CUSBTransaction::TypeAsyncOut;
constexpr int kSetup = CUSBTransaction::TypeSetup;
constexpr int kPing = CUSBTransaction::TypePing;

// ACK and STALL are final answers to a status stage. After another handshake, such as NAK, the
// host may try again, so the scan has to go on.
bool endsStatus(int handshake)
{
    return handshake == CUSBPacket::PidAck || handshake == CUSBPacket::PidStall;
}

} // namespace

CSplitTransferBuilder::CSplitTransferBuilder(DWORD transfersBefore, DWORD splitsBefore, DWORD transactionsBefore,
                                             DWORD eventsBefore, DWORD packetsBefore)
    : m_numbers{transfersBefore, splitsBefore, transactionsBefore, packetsBefore, eventsBefore}
{
    // Every transfer is handed out, so every transaction is built once: the
    // packets the recognizer decoded for its table go into them as they are.
    m_helper.GetRecognizer().SetKeepPackets(TRUE);
}

CSplitTransferBuilder::~CSplitTransferBuilder() = default;

void CSplitTransferBuilder::SetNumbersBefore(DWORD transfersBefore, DWORD splitsBefore, DWORD transactionsBefore,
                                             DWORD eventsBefore, DWORD packetsBefore)
{
    // The braces fill the members by position, packets before events, while the parameters come
    // with events before packets. Keep the two orders apart when changing either list.
    m_numbers = {transfersBefore, splitsBefore, transactionsBefore, packetsBefore, eventsBefore};
}

// Empties the grouping tables but leaves m_numbers and the walk-only setting alone, so numbering
// can run on from one build to the next.
void CSplitTransferBuilder::clear()
{
    m_next.clear();
    m_heads.clear();
    m_taken.clear();
    m_controlPart.clear();
    m_nSplits = m_nTransfers = 0;
}

int CSplitTransferBuilder::Build(const SCaptureSettings& settings, const SCaptureBoard& board,
                                 CProtocolErrorRam* pErrors, CSamplingRam* pPort1, CSamplingRam* pPort2)
{
    clear();
    m_helper.Attach(settings, board, pErrors, pPort1, pPort2);
    groupTransfers();
    return 1;
}

int CSplitTransferBuilder::BuildStored(const SCaptureParameters* pParameters, CProtocolErrorRam* pErrors,
                                       CSamplingRam* pPort1, CSamplingRam* pPort2)
{
    clear();
    m_helper.AttachStored(pParameters, pErrors, pPort1, pPort2);
    groupTransfers();
    return 1;
}

// --- grouping ----------------------------------------------------------------------------------

void CSplitTransferBuilder::append(DWORD& tail, DWORD split)
{
    // Links the split behind the current tail and moves the tail on. Marking it taken keeps the
    // outer scan in groupTransfers from making it the head of a transfer of its own.
    m_next[tail] = static_cast<LONG>(split);
    m_next[split] = -1;
    m_taken[split] = true;
    m_controlPart[split] = true;
    tail = split;
}

void CSplitTransferBuilder::groupTransfers()
{
    try {
        m_nSplits = m_helper.GetSplitCount();
        m_next.assign(m_nSplits, -1);
        m_taken.assign(m_nSplits, false);
        m_controlPart.assign(m_nSplits, false);
        std::unique_ptr<CUSBSplit> work;
        // Heads are found in ascending order and the stage scans only look forward from their
        // head, so a split lands in exactly one chain. Splits a scan passes over stay free and get
        // their turn here.
        for (DWORD s = 0; s < m_nSplits; ++s) {
            if (m_taken[s])
                continue;
            m_taken[s] = true;
            m_heads.push_back(s);
            const int splitType = m_helper.GetSplitType(s);
            const CTraceBuildHelper::STransactionFacts& first = m_helper.GetHeadFacts(s);
            // Control transfers start in two ways: with a setup split, or with a plain split whose
            // first transaction is a SETUP. Any other split stays a chain of one.
            if (splitType != CUSBSplit::TypeSetup && !(splitType == CUSBSplit::TypePlain && first.type == kSetup))
                continue;
            // Marked before the setup data is read, so that a setup stage with no readable data
            // still counts as a control transfer.
            m_controlPart[s] = true;
            // The direction from bmRequestType in the setup data; without
            // setup data the transfer is the setup stage alone.
            if (!work)
                work = std::make_unique<CUSBSplit>();
            m_helper.GetSplit(static_cast<LONG>(s), work.get());
            int length = 0;
            const BYTE* setup = work->GetData(length, FALSE);
            if (!setup || length < 1)
                continue;
            // Bit 7 of bmRequestType gives the direction of the data stage: 0x80 (a standard
            // GET_DESCRIPTOR) is device to host, 0x00 (SET_ADDRESS) is host to device.
            const bool deviceToHost = (setup[0] & 0x80) != 0;
            DWORD tail = s;
            if (splitType == CUSBSplit::TypeSetup)
                groupSplitControl(s, tail, deviceToHost);
            else
                groupPlainControl(s, tail, deviceToHost);
        }
    } catch (const std::bad_alloc&) {
        // A half-built chain table must not be used, so running out of memory leaves no transfers
        // at all. The build still returns 1; callers see the failure only as a transfer count of
        // 0.
        clear();
    }
    m_nTransfers = static_cast<DWORD>(m_heads.size());
    // Grouping is the last step here that needs the facts when transfers are built. A walk reads
    // them again in WalkTransactions, so they have to stay for it.
    if (!m_bWalkOnly)
        m_helper.ReleaseFacts();
}

// Collects the later stages of a control transfer made of typed splits. For a device-to-host
// request, control-in splits are gathered until a control-out split to endpoint 0 of the same
// address; for host to device, control-out splits are gathered until the first matching control-in
// split, which is the status stage. With setup 0, outs 1 and 2 and in 3, the chain becomes 0, 1,
// 2, 3.
void CSplitTransferBuilder::groupSplitControl(DWORD head, DWORD& tail, bool deviceToHost)
{
    const CTraceBuildHelper::STransactionFacts& h = m_helper.GetHeadFacts(head);
    for (DWORD j = head + 1; j < m_nSplits; ++j) {
        if (m_taken[j])
            continue;
        const int type = m_helper.GetSplitType(j);
        const CTraceBuildHelper::STransactionFacts& f = m_helper.GetHeadFacts(j);
        if (type == CUSBSplit::TypeSetup)
            return;
        const bool device = f.address == h.address;
        const bool samePort = f.port == h.port;
        if (deviceToHost) {
            if (type == CUSBSplit::TypeControlOut && f.endpoint == 0 && device) {
                // The end of the data stage; the status stage when on the
                // head's port.
                if (samePort)
                    append(tail, j);
                return;
            }
            if (type == CUSBSplit::TypeControlIn && device && samePort)
                append(tail, j);
        } else {
            if (type == CUSBSplit::TypeControlIn && f.endpoint == 0 && device && samePort) {
                append(tail, j);
                return;
            }
            if (type == CUSBSplit::TypeControlOut && f.endpoint == 0 && device && samePort)
                append(tail, j);
        }
    }
}

// Does the same for plain splits, judged by the type of their head transaction. The data loop and
// the status loop share j: the data loop breaks without stepping past the split that ended it, so
// the status loop examines that split again and can append it.
void CSplitTransferBuilder::groupPlainControl(DWORD head, DWORD& tail, bool deviceToHost)
{
    const CTraceBuildHelper::STransactionFacts& h = m_helper.GetHeadFacts(head);
    auto pipe0 = [&](const CTraceBuildHelper::STransactionFacts& f) {
        return f.endpoint == 0 && f.address == h.address && f.port == h.port;
    };
    auto device = [&](const CTraceBuildHelper::STransactionFacts& f) {
        return f.address == h.address && f.port == h.port;
    };
    auto setupOnPort = [&](const CTraceBuildHelper::STransactionFacts& f) {
        return f.type == kSetup && f.port == h.port;
    };
    DWORD j = head + 1;
    // The data stage.
    if (deviceToHost) {
        for (; j < m_nSplits; ++j) {
            if (m_taken[j])
                continue;
            const CTraceBuildHelper::STransactionFacts& f = m_helper.GetHeadFacts(j);
            if (setupOnPort(f) || f.type == kPing || (f.type == kOut && pipe0(f)))
                break;
            if (f.type == kIn && pipe0(f))
                append(tail, j);
        }
    } else {
        while (j < m_nSplits && m_taken[j])
            ++j;
        // The first free split after the setup decides: if there is none, or its head transaction
        // has no packets, the transfer remains the setup stage alone.
        if (j >= m_nSplits || m_helper.GetHeadFacts(j).packets == 0)
            return;
        for (; j < m_nSplits; ++j) {
            if (m_taken[j])
                continue;
            const CTraceBuildHelper::STransactionFacts& f = m_helper.GetHeadFacts(j);
            if (setupOnPort(f) || (f.type == kIn && pipe0(f)))
                break;
            // A high-speed host may send PING to ask whether the endpoint has room before it sends
            // OUT data, so PINGs belong to the data stage in this direction.
            if ((f.type == kOut || f.type == kPing) && pipe0(f))
                append(tail, j);
        }
    }
    // The status stage, from where the data stage ended: the other way, up
    // to the first handshake that settles it.
    for (; j < m_nSplits; ++j) {
        if (m_taken[j])
            continue;
        const CTraceBuildHelper::STransactionFacts& f = m_helper.GetHeadFacts(j);
        if (setupOnPort(f))
            return;
        // The status stage runs against the data direction. For a host-to-device request, two INs
        // answered with NAK and a third with ACK are all appended if they go to endpoint 0, and
        // the third ends the scan.
        const bool status = deviceToHost ? (f.type == kOut || f.type == kPing) : f.type == kIn;
        if (!status || !device(f))
            continue;
        if (f.endpoint == 0)
            append(tail, j);
        if (endsStatus(f.handshake))
            return;
    }
}

// --- transfers ------------------------------------------------------------------------------------

int CSplitTransferBuilder::GetTransfer(LONG n, CUSBTransfer* pTransfer)
{
    if (!pTransfer)
        return 0;
    pTransfer->RemoveAllSplits();
    pTransfer->SetDefaultName(CString());
    pTransfer->SetType(CUSBTransfer::TypeNone, FALSE);
    // The transfer may be one reused in place: the lists that hold built
    // items rely on their carrying no view marks.
    pTransfer->SetHidden(FALSE);
    // Checked after the reset above, so an index out of range gives the caller an empty transfer
    // and takes no numbers.
    if (n < 0 || static_cast<DWORD>(n) >= m_nTransfers)
        return 0;
    const DWORD head = m_heads[static_cast<size_t>(n)];
    const bool control = m_controlPart[head];
    pTransfer->SetType(control ? CUSBTransfer::TypeControl : CUSBTransfer::TypeNone, FALSE);
    for (LONG s = static_cast<LONG>(head); s >= 0; s = m_next[static_cast<size_t>(s)]) {
        CUSBSplit* split = pTransfer->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
        m_helper.GetSplit(s, split);
    }
    // Renumber and the byte count both work on the finished transfer, so they follow the loop.
    // Renumber advances m_numbers: building the same transfer twice gives it new numbers the
    // second time.
    pTransfer->Renumber(m_numbers);
    pTransfer->SetBytesTransferred(capturedpayload::OfTransfer(*pTransfer));
    return 1;
}

// Walking and building need opposite things from the recognizer: packets are kept only for
// building, item facts are gathered only for walking. Without walkOnly, itemFacts has no effect.
void CSplitTransferBuilder::SetWalkOnly(bool walkOnly, bool itemFacts)
{
    m_bWalkOnly = walkOnly;
    m_helper.GetRecognizer().SetKeepPackets(walkOnly ? FALSE : TRUE);
    m_helper.GetRecognizer().GatherItemFacts(walkOnly && itemFacts ? TRUE : FALSE);
}

void CSplitTransferBuilder::WalkTransactions(const TransactionVisitor& visit)
{
    const CTransactionRecognizer& recognizer = m_helper.GetRecognizer();
    // One visit record is reused for the whole walk and changes after each call, so a visitor has
    // to copy what it wants to keep.
    STransactionVisit v;
    for (DWORD n = 0; n < m_nTransfers; ++n) {
        const DWORD head = m_heads[n];
        v.transfer = static_cast<int>(n);
        v.transferNumber = m_controlPart[head] ? static_cast<int>(m_numbers.transfers++) : -1;
        v.split = 0;
        for (LONG s = static_cast<LONG>(head); s >= 0; s = m_next[static_cast<size_t>(s)], ++v.split) {
            v.transaction = 0;
            v.splitType = m_helper.GetSplitType(static_cast<DWORD>(s));
            m_helper.ForEachTransaction(static_cast<DWORD>(s), [&](DWORD index, int port) {
                const CTransactionRecognizer::SFacts& facts = m_helper.GetFacts(index, port);
                v.items = recognizer.GetItemFacts(facts);
                v.captionNumber = -1;
                if (itemnumbers::TakesTransactionNumber(facts.type)) {
                    // The number is used up even when the caption doesn't show it. If a suspend
                    // run takes 12, its captionNumber is -1 and the next numbered transaction gets
                    // 13.
                    const DWORD number = m_numbers.transactions++;
                    // A suspend run's caption names its records.
                    if (facts.type != CUSBTransaction::TypeKeepAlives)
                        v.captionNumber = static_cast<int>(number);
                }
                v.index = index;
                v.port = port;
                v.facts = &facts;
                visit(v);
                ++v.transaction;
            });
            // Plain splits take no split number. The count moves on once per split of another
            // type, after its transactions were visited.
            if (v.splitType != CUSBSplit::TypePlain)
                ++m_numbers.splits;
        }
    }
}

const CDataPattern* CSplitTransferBuilder::ReadPayload(const STransactionVisit& visit, CUSBPacket& packet)
{
    if (!visit.facts || visit.facts->data == CTransactionRecognizer::kNone)
        return nullptr;
    if (!m_helper.GetRecognizer().ReadTransactionItem(visit.index, visit.port, visit.facts->data, packet))
        return nullptr;
    // The pointer leads to the payload of the caller's packet, so it holds only as long as that
    // packet is neither refilled nor destroyed.
    return &packet.GetPayload();
}

BOOL CSplitTransferBuilder::FindTrigger(LONG& transfer, LONG& split, LONG& transaction, LONG& packet)
{
    // One work transfer serves the whole search, since GetTransfer empties it before each refill.
    // The search stops at the first marked packet, so the numbers advance only for the transfers
    // rebuilt up to there.
    auto work = std::make_unique<CUSBTransfer>();
    for (DWORD n = 0; n < m_nTransfers; ++n) {
        GetTransfer(static_cast<LONG>(n), work.get());
        for (int s = 0; s < work->GetSplitCount(); ++s) {
            const CUSBSplit* pSplit = work->GetSplitAt(s);
            if (pSplit->GetPort() != 1)
                continue;
            for (int t = 0; t < pSplit->GetTransactionCount(); ++t) {
                const CUSBTransaction* pTransaction = pSplit->GetTransactionAt(t);
                for (int p = 0; p < pTransaction->GetPacketCount(); ++p) {
                    if (pTransaction->GetPacketAt(p)->IsTrigger()) {
                        transfer = static_cast<LONG>(n);
                        split = s;
                        transaction = t;
                        packet = p;
                        return TRUE;
                    }
                }
            }
        }
    }
    return FALSE;
}

DWORD CSplitTransferBuilder::GetTransactionCount()
{
    CTransactionRecognizer& recognizer = m_helper.GetRecognizer();
    return recognizer.GetTransactionCount(1) + recognizer.GetTransactionCount(2);
}

DWORD CSplitTransferBuilder::GetPacketLevelCount()
{
    const CRawRecordDecoder* decoder = m_helper.GetRecognizer().GetDecoder();
    // Without a decoder there is nothing to count, and the result is 0.
    return decoder ? decoder->GetItemCount(1) + decoder->GetItemCount(2) : 0;
}
