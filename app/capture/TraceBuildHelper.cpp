#include "app/capture/TraceBuildHelper.h"

#include "app/capture/PageMemoryDecoder.h"
#include "app/capture/RawRecordDecoder.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"

#include <new>

namespace {

// Transaction types of start splits, and of the complete splits that go
// with them.
int partnerOf(int startType)
{
    switch (startType) {
    case 6:
        return 13;
    case 7:
        return 14;
    case 8:
        return 15;
    case 9:
        return 16;
    case 10:
        return 17;
    case 11:
        return 18;
    case 12:
        return 19;
    case 24:
        return 25;
    case 26:
        return 27;
    default:
        return -1;
    }
}

bool isStartSplit(int type)
{
    return partnerOf(type) >= 0 && type != CUSBTransaction::TypeIsoOutSSplit;
}

// The transaction type of the downstream transaction a hub performs for a
// start split; -1 for control start splits (none is searched).
int downstreamType(int startType)
{
    switch (startType) {
    case 6:
    case 10:
        return CUSBTransaction::TypeAsyncIn;
    case 7:
    case 11:
        return CUSBTransaction::TypeAsyncOut;
    case 8:
        return CUSBTransaction::TypeIsoIn;
    case 9:
        return CUSBTransaction::TypeIsoOut;
    case 12:
        return CUSBTransaction::TypeSetup;
    default:
        return -1;
    }
}

// Isochronous OUT part codes (2 x S + E).
constexpr BYTE kPartMiddle = 0;
constexpr BYTE kPartEnd = 1;
constexpr BYTE kPartBegin = 2;

// The window of the complete-split search, and of the downstream search by
// the downstream speed, in seconds.
constexpr double kCompleteSplitWindow = 10.0;
constexpr double kFullSpeedWindow = 2.7e-6;
constexpr double kLowSpeedWindow = 21.3e-6;

} // namespace

CTraceBuildHelper::CTraceBuildHelper() = default;

CTraceBuildHelper::~CTraceBuildHelper() = default;

int CTraceBuildHelper::SplitTypeOf(int headType)
{
    return CPageMemoryDecoder::IsStartSplitType(headType) ? CPageMemoryDecoder::SplitTypeOf(headType)
                                                          : CUSBSplit::TypePlain;
}

void CTraceBuildHelper::clear()
{
    m_nTransactions1 = m_nTransactions2 = m_nSplits = 0;
    m_taken1.clear();
    m_taken2.clear();
    m_headOnPort2.clear();
    m_linkToPort2.clear();
    m_linkToPort1.clear();
    m_next1.clear();
    m_next2.clear();
    m_heads.clear();
    // Facts a walk held keep their room for the next capture.
    m_facts1.clear();
    m_facts2.clear();
}

void CTraceBuildHelper::ReleaseFacts()
{
    std::vector<STransactionFacts>().swap(m_facts1);
    std::vector<STransactionFacts>().swap(m_facts2);
}

int CTraceBuildHelper::Attach(const SCaptureSettings& settings, const SCaptureBoard& board, CProtocolErrorRam* pErrors,
                              CSamplingRam* pPort1, CSamplingRam* pPort2)
{
    clear();
    CRawRecordDecoder* decoder = m_recognizer.GetDecoder();
    decoder->Attach(settings, board, pErrors, pPort1, pPort2);
    if (!decoder->BuildIndexes(1, TRUE))
        return 0;
    m_recognizer.Configure(settings, board);
    return finish(m_recognizer.BuildTable(&m_facts1, &m_facts2));
}

int CTraceBuildHelper::AttachStored(const SCaptureParameters* pParameters, CProtocolErrorRam* pErrors,
                                    CSamplingRam* pPort1, CSamplingRam* pPort2)
{
    clear();
    CRawRecordDecoder* decoder = m_recognizer.GetDecoder();
    decoder->AttachStored(pParameters, pErrors, pPort1, pPort2);
    if (!decoder->BuildIndexes(1, TRUE))
        return 0;
    m_recognizer.ConfigureStored(pParameters);
    return finish(m_recognizer.BuildTable(&m_facts1, &m_facts2));
}

int CTraceBuildHelper::finish(int built)
{
    if (!built) {
        ReleaseFacts();
        return 0;
    }
    m_nTransactions1 = m_recognizer.GetTransactionCount(1);
    m_nTransactions2 = m_recognizer.GetTransactionCount(2);
    try {
        m_taken1.assign(m_nTransactions1, false);
        m_taken2.assign(m_nTransactions2, false);
        m_linkToPort2.assign(m_nTransactions1, false);
        m_linkToPort1.assign(m_nTransactions2, false);
        m_next1.assign(m_nTransactions1, -1);
        m_next2.assign(m_nTransactions2, -1);
        groupSplits();
    } catch (const std::bad_alloc&) {
        clear();
        return 0;
    }
    m_nSplits = static_cast<DWORD>(m_heads.size());
    return 1;
}

void CTraceBuildHelper::groupSplits()
{
    // Both ports in time order, port 1 first on equal times; every
    // transaction not yet taken heads a split.
    DWORD i1 = 0;
    DWORD i2 = 0;
    for (;;) {
        while (i1 < m_nTransactions1 && m_taken1[i1])
            ++i1;
        while (i2 < m_nTransactions2 && m_taken2[i2])
            ++i2;
        if (i1 >= m_nTransactions1 && i2 >= m_nTransactions2)
            break;
        const bool port1 =
            i2 >= m_nTransactions2 || (i1 < m_nTransactions1 && m_facts1[i1].start <= m_facts2[i2].start);
        if (!port1) {
            m_taken2[i2] = true;
            m_heads.push_back(i2);
            m_headOnPort2.push_back(true);
            continue;
        }
        const DWORD head = i1;
        m_taken1[head] = true;
        m_heads.push_back(head);
        m_headOnPort2.push_back(false);
        const int type = m_facts1[head].type;
        const bool port2Live = i2 < m_nTransactions2;
        if (isStartSplit(type) || (type == CUSBTransaction::TypeIsoOutSSplit && port2Live))
            chainCompleteSplits(head, i2);
        else if (type == CUSBTransaction::TypeIsoOutSSplit)
            chainIsoOutParts(head);
    }
}

void CTraceBuildHelper::chainCompleteSplits(DWORD head, DWORD port2Next)
{
    m_dWindow = kCompleteSplitWindow;
    const STransactionFacts& h = m_facts1[head];
    const int partner = partnerOf(h.type);
    DWORD tail = head;
    double previousEnd = h.end;
    for (DWORD j = head + 1; j < m_nTransactions1; ++j) {
        if (m_taken1[j])
            continue;
        const STransactionFacts& f = m_facts1[j];
        if (f.start - previousEnd >= m_dWindow)
            break;
        previousEnd = f.end;
        if (f.address != h.address || f.endpoint != h.endpoint)
            continue;
        if (f.type == partner) {
            m_next1[tail] = static_cast<LONG>(j);
            tail = j;
            m_taken1[j] = true;
            // A NYET, or an isochronous complete split, leaves more to come.
            if (f.handshake != CUSBPacket::PidNyet && f.type != CUSBTransaction::TypeIsoInCSplit &&
                f.type != CUSBTransaction::TypeIsoOutCSplit)
                break;
            continue;
        }
        if (f.type == h.type)
            break;  // the pipe's next start split
    }
    findDownstream(head, port2Next);
}

void CTraceBuildHelper::findDownstream(DWORD head, DWORD port2Next)
{
    if (port2Next >= m_nTransactions2)
        return;
    const int kind = downstreamType(m_facts1[head].type);
    if (kind < 0)
        return;
    // The hub's downstream transaction runs at full or low speed; a port-2
    // link at high speed carries none.
    const STransactionFacts& first = m_facts2[port2Next];
    if (first.speed == CUSBPacket::SpeedFull)
        m_dWindow = kFullSpeedWindow;
    else if (first.speed == CUSBPacket::SpeedLow)
        m_dWindow = kLowSpeedWindow;
    else
        return;
    const double firstEnd = first.end;
    for (DWORD k = port2Next; k < m_nTransactions2; ++k) {
        if (m_taken2[k])
            continue;
        const STransactionFacts& f = m_facts2[k];
        if (f.start - firstEnd >= m_dWindow)
            return;
        if (f.type != kind)
            continue;
        if (f.end - firstEnd >= m_dWindow)
            return;
        // Into the chain in time order: after the start split, before the
        // complete splits that began after it.
        DWORD previous = head;
        while (m_next1[previous] >= 0 && !m_linkToPort2[previous] &&
               m_facts1[static_cast<DWORD>(m_next1[previous])].start <= f.start)
            previous = static_cast<DWORD>(m_next1[previous]);
        const LONG after = m_next1[previous];
        m_next1[previous] = static_cast<LONG>(k);
        m_linkToPort2[previous] = true;
        m_next2[k] = after;
        m_linkToPort1[k] = after >= 0;
        m_taken2[k] = true;
        return;
    }
}

void CTraceBuildHelper::chainIsoOutParts(DWORD head)
{
    const STransactionFacts& h = m_facts1[head];
    // An all part stands alone; a middle or end part that reaches the walk
    // continues no open chain.
    if (h.part != kPartBegin)
        return;
    DWORD tail = head;
    for (DWORD j = head + 1; j < m_nTransactions1; ++j) {
        if (m_taken1[j])
            continue;
        const STransactionFacts& f = m_facts1[j];
        if (f.type != CUSBTransaction::TypeIsoOutSSplit || f.part == kNone || f.address != h.address ||
            f.endpoint != h.endpoint)
            continue;
        if (f.part != kPartMiddle && f.part != kPartEnd)
            break;  // a new begin part or an all part of the pipe: the walk takes it from here
        m_next1[tail] = static_cast<LONG>(j);
        tail = j;
        m_taken1[j] = true;
        if (f.part == kPartEnd)
            break;
    }
}

// --- splits ---------------------------------------------------------------------------------------

int CTraceBuildHelper::GetSplit(LONG n, CUSBSplit* pSplit)
{
    if (!pSplit)
        return 0;
    pSplit->RemoveAll();
    pSplit->SetType(CUSBSplit::TypePlain, FALSE);
    pSplit->SetCaption(CString());
    if (n < 0 || static_cast<DWORD>(n) >= m_nSplits)
        return 0;
    ForEachTransaction(static_cast<DWORD>(n), [&](DWORD index, int port) {
        // A split of more than one transaction takes its type from the first.
        if (pSplit->GetTransactionCount() == 1)
            pSplit->SetType(SplitTypeOf(pSplit->GetTransactionAt(0)->GetType()), FALSE);
        pSplit->AddTransaction(CUSBTransaction::TypeSingle, FALSE);
        CUSBTransaction* transaction = pSplit->GetTransactionAt(pSplit->GetTransactionCount() - 1);
        m_recognizer.GetTransaction(static_cast<LONG>(index), transaction, port);
    });
    return 1;
}

int CTraceBuildHelper::GetSplitType(DWORD n) const
{
    if (n >= m_nSplits || m_headOnPort2[n])
        return CUSBSplit::TypePlain;
    const DWORD head = m_heads[n];
    if (m_next1[head] < 0 || head >= m_facts1.size())
        return CUSBSplit::TypePlain;
    return SplitTypeOf(m_facts1[head].type);
}

const CTraceBuildHelper::STransactionFacts& CTraceBuildHelper::GetFacts(DWORD n, int port) const
{
    static const STransactionFacts none;
    const std::vector<STransactionFacts>& facts = port == 2 ? m_facts2 : m_facts1;
    return n < facts.size() ? facts[n] : none;
}

const CTraceBuildHelper::STransactionFacts& CTraceBuildHelper::GetHeadFacts(DWORD n) const
{
    static const STransactionFacts none;
    if (n >= m_nSplits)
        return none;
    const std::vector<STransactionFacts>& facts = m_headOnPort2[n] ? m_facts2 : m_facts1;
    const DWORD head = m_heads[n];
    return head < facts.size() ? facts[head] : none;
}
