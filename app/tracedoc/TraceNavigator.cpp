#include "app/tracedoc/TraceNavigator.h"

#include "app/capture/TransferList.h"
#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceEngine.h"
#include "platform/Archive.h"
#include "platform/File.h"

namespace {

constexpr DWORD kMaskPacket = 1;
constexpr DWORD kMaskTransaction = 3;
constexpr DWORD kMaskSplit = 7;
constexpr DWORD kMaskTransfer = 15;

// The index of a packet within a transaction, -1 when it is not there.
int indexIn(const CUSBTransaction* t, const CUSBPacket* packet)
{
    for (int p = 0; p < t->GetPacketCount(); ++p) {
        if (t->GetPacketAt(p) == packet)
            return p;
    }
    return -1;
}

// Matches of the searches below: the transaction itself, or the
// transaction that holds a packet (the packet's index in it is noted).
auto sameAs(const CUSBTransaction* key)
{
    return [key](const CUSBTransaction* t) { return t == key; };
}
auto holding(const CUSBPacket* packet, int& packetIndex)
{
    return [packet, &packetIndex](const CUSBTransaction* t) {
        packetIndex = indexIn(t, packet);
        return packetIndex >= 0;
    };
}

// The searches below point out at the first transaction that match
// accepts, setting the indices that lead to it; FALSE, out unchanged, when
// there is none.

// In the page's transaction list.
template <typename Match>
bool placeInTransactionList(CTraceEngine& engine, int page, Match match, CTracePosition& out)
{
    const int count = engine.GetPageTransactionCount(page);
    for (int i = 0; i < count; ++i) {
        const CUSBTransaction* t = engine.GetTransaction(page, i, CTraceNavigator::kBrowseBits);
        if (t && match(t)) {
            out.SetTransactionIndex(i);
            return true;
        }
    }
    return false;
}

// Under the page's split list: the split and the transaction within it.
template <typename Match>
bool placeInSplitList(CTraceEngine& engine, int page, Match match, CTracePosition& out)
{
    const int count = engine.GetPageSplitCount(page);
    for (int i = 0; i < count; ++i) {
        const CUSBSplit* s = engine.GetSplit(page, i, CTraceNavigator::kBrowseBits);
        for (int t = 0; s && t < s->GetTransactionCount(); ++t) {
            if (match(s->GetTransactionAt(t))) {
                out.SetSplitIndex(i);
                out.SetTransactionIndex(t);
                return true;
            }
        }
    }
    return false;
}

// Under the page's transfers: the transfer, the split within it and the
// transaction within that.
template <typename Match>
bool placeInTransfers(CTraceEngine& engine, int page, Match match, CTracePosition& out)
{
    const int count = engine.GetPageTransferCount(page);
    for (int i = 0; i < count; ++i) {
        const CUSBTransfer* transfer = engine.GetTransfer(page, i, CTraceNavigator::kBrowseBits);
        for (int s = 0; transfer && s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            for (int t = 0; t < split->GetTransactionCount(); ++t) {
                if (match(split->GetTransactionAt(t))) {
                    out.SetTransferIndex(i);
                    out.SetSplitIndex(s);
                    out.SetTransactionIndex(t);
                    return true;
                }
            }
        }
    }
    return false;
}

} // namespace

CTraceNavigator::CTraceNavigator(CDisplaySettings* settings, BYTE analyzerSpeed)
    : m_pSettings(settings), m_nAnalyzerSpeed(analyzerSpeed)
{
    if (m_pSettings) {
        m_pSettings->m_nVisibleLevels = kMaskTransfer;
        // The viewer's expand states: transfer (128), split (64),
        // transaction (32), payload (16) and decoding rows (8); bit 4 data
        // rows expanded, by the view mode.
        const CDisplaySettings& d = *m_pSettings;
        m_nViewFlags = static_cast<BYTE>((d.m_bTransferRowsExpanded ? 128 : 0) | (d.m_bPayloadRowsExpanded ? 16 : 0) |
                                         (d.m_bSplitRowsExpanded ? 64 : 0) | (d.m_bTransactionRowsExpanded ? 32 : 0) |
                                         (d.m_bDecodingRowsExpanded ? 8 : 0) | (d.m_nViewMode == 0 ? 4 : 0));
    }
}

CTraceNavigator::~CTraceNavigator() = default;

void CTraceNavigator::SetLevelMask(BYTE mask)
{
    m_nLevelMask = mask;
    CTracePosition* cursors[] = {&m_xCursor, &m_yCursor, &m_triggerCursor};
    const bool zuvPages = m_pEngine && m_pEngine->HasZuvPages();
    if (mask == kMaskTransfer && zuvPages && m_triggerCursor.GetLevelMask() != kMaskTransfer) {
        for (CTracePosition* cursor : cursors) {
            CTracePosition out;
            m_pEngine->ConvertPosition(out, *cursor, CTraceEngine::kMaskZuv);
            out.SetLevelMask(kMaskTransfer);
            *cursor = out;
        }
    } else {
        if (m_triggerCursor.GetLevelMask() == kMaskTransfer && zuvPages && mask != kMaskTransfer) {
            for (CTracePosition* cursor : cursors)
                cursor->SetLevelMask(CTraceEngine::kMaskZuv);
        }
        for (CTracePosition* cursor : cursors) {
            CTracePosition out;
            if (m_pEngine)
                m_pEngine->ConvertPosition(out, *cursor, mask);
            else
                out = *cursor;
            out.SetLevelMask(mask);
            *cursor = out;
        }
    }
    if (m_pSettings)
        m_pSettings->m_nVisibleLevels = mask;
}

void CTraceNavigator::Serialize(CArchive& ar)
{
    CTracePosition* positions[] = {&m_xCursor, &m_yCursor, &m_triggerCursor, &m_fourth, &m_fifth};
    if (ar.IsStoring()) {
        if (m_pEngine && m_pEngine->IsZuvViewActive()) {
            for (int i = 0; i < 3; ++i) {
                CTracePosition zuv = *positions[i];
                zuv.SetLevelMask(CTraceEngine::kMaskZuv);
                CTracePosition store;
                m_pEngine->ZuvToStorePosition(store, zuv);
                if (store.GetLevelMask() == CTraceEngine::kMaskZuv)
                    store.SetLevelMask(kMaskTransfer);
                *positions[i] = store;
            }
        }
        ar << kVersion;
        for (CTracePosition* pos : positions)
            pos->Serialize(ar);
        for (DWORD word : m_dwWords)
            ar << word;
        ar << m_nAnalyzerSpeed << m_nLevelMask << m_nViewFlags;
        ar.Flush();
        m_nOffsetPosition = ar.GetFile() ? static_cast<LONG>(ar.GetFile()->GetPosition()) : -1;
        ar << static_cast<DWORD>(m_nPageTableOffset) << m_dwShowNonControl;
        return;
    }
    DWORD version = 0;
    ar >> version;
    for (CTracePosition* pos : positions)
        pos->Serialize(ar);
    for (DWORD& word : m_dwWords)
        ar >> word;
    ar >> m_nAnalyzerSpeed >> m_nLevelMask >> m_nViewFlags;
    ar.Flush();
    m_nOffsetPosition = ar.GetFile() ? static_cast<LONG>(ar.GetFile()->GetPosition()) : -1;
    DWORD offset = 0;
    ar >> offset;
    m_nPageTableOffset = static_cast<LONG>(offset);
    if (m_pSettings)
        m_pSettings->m_nVisibleLevels = m_nLevelMask;
    if (version < 3)
        m_nViewFlags = static_cast<BYTE>(m_nViewFlags | 4);
    if (version > 3)
        ar >> m_dwShowNonControl;
}

void CTraceNavigator::PatchPageTableOffset(LONG offset, CArchive& ar)
{
    m_nPageTableOffset = offset;
    ar.Flush();
    CFile* file = ar.GetFile();
    if (!file || m_nOffsetPosition < 0)
        return;
    const ULONGLONG here = file->GetPosition();
    file->Seek(m_nOffsetPosition, CFile::begin);
    const DWORD value = static_cast<DWORD>(offset);
    file->Write(&value, sizeof value);
    file->Flush();
    file->Seek(static_cast<LONGLONG>(here), CFile::begin);
}

void CTraceNavigator::Reset()
{
    m_nOffsetPosition = -1;
    m_pEngine = nullptr;
    m_bookmarks.RemoveAll();
    for (CTracePosition* pos : {&m_xCursor, &m_yCursor, &m_triggerCursor, &m_fourth, &m_fifth})
        pos->Reset();
    for (DWORD& word : m_dwWords)
        word = 0;
    m_nPageTableOffset = -1;
    m_nViewFlags = 4;
}

void CTraceNavigator::ConvertLevel(CTracePosition& out, const CTracePosition& pos, DWORD mask)
{
    if (pos.GetPage() == -1) {
        out = pos;
        return;
    }
    out = pos;
    const DWORD from = pos.GetLevelMask();
    if (from != mask) {
        switch (from * 16 + mask) {
        case kMaskPacket * 16 + kMaskTransaction:
            PacketToTransaction(out, pos);
            break;
        case kMaskPacket * 16 + kMaskSplit:
            PacketToSplit(out, pos);
            break;
        case kMaskPacket * 16 + kMaskTransfer:
            PacketToTransfer(out, pos);
            break;
        case kMaskTransaction * 16 + kMaskPacket:
            TransactionToPacket(out, pos);
            break;
        case kMaskTransaction * 16 + kMaskSplit:
            TransactionToSplit(out, pos);
            break;
        case kMaskTransaction * 16 + kMaskTransfer:
            TransactionToTransfer(out, pos);
            break;
        case kMaskSplit * 16 + kMaskPacket:
            SplitToPacket(out, pos);
            break;
        case kMaskSplit * 16 + kMaskTransaction:
            SplitToTransaction(out, pos);
            break;
        case kMaskSplit * 16 + kMaskTransfer:
            SplitToTransfer(out, pos);
            break;
        case kMaskTransfer * 16 + kMaskPacket:
            TransferToPacket(out, pos);
            break;
        case kMaskTransfer * 16 + kMaskTransaction:
            TransferToTransaction(out, pos);
            break;
        case kMaskTransfer * 16 + kMaskSplit:
            TransferToSplit(out, pos);
            break;
        default:
            out = CTracePosition();
            break;
        }
    }
    out.SetLevelMask(mask);
}

// --- items named by a position -----------------------------------------------------------

CUSBPacket* CTraceNavigator::packetAt(const CTracePosition& pos)
{
    const int index = pos.GetPacketIndex() < 0 ? 0 : pos.GetPacketIndex();
    return m_pEngine ? m_pEngine->GetPacket(pos.GetPage(), index, kBrowseBits) : nullptr;
}

CUSBTransaction* CTraceNavigator::transactionAt(const CTracePosition& pos)
{
    return m_pEngine ? m_pEngine->GetTransaction(pos.GetPage(), pos.GetTransactionIndex(), kBrowseBits) : nullptr;
}

CUSBSplit* CTraceNavigator::splitAt(const CTracePosition& pos)
{
    return m_pEngine ? m_pEngine->GetSplit(pos.GetPage(), pos.GetSplitIndex(), kBrowseBits) : nullptr;
}

CUSBSplit* CTraceNavigator::splitOfTransfer(const CTracePosition& pos)
{
    if (!m_pEngine)
        return nullptr;
    const CUSBTransfer* transfer = m_pEngine->GetTransfer(pos.GetPage(), pos.GetTransferIndex(), kBrowseBits);
    return transfer ? transfer->GetSplitAt(pos.GetSplitIndex()) : nullptr;
}

CUSBTransaction* CTraceNavigator::transactionOfTransfer(const CTracePosition& pos)
{
    const CUSBSplit* split = splitOfTransfer(pos);
    return split ? split->GetTransactionAt(pos.GetTransactionIndex()) : nullptr;
}

CUSBPacket* CTraceNavigator::packetOfTransfer(const CTracePosition& pos)
{
    const CUSBTransaction* t = transactionOfTransfer(pos);
    return t ? t->GetPacketAt(pos.GetPacketIndex()) : nullptr;
}

int CTraceNavigator::findInPacketList(int page, const CUSBPacket* packet)
{
    if (!packet || !m_pEngine)
        return -1;
    // The page's packet list is in time order: the packet is found by its
    // time, not by a walk over the page.
    CTransferList* list = m_pEngine->GetPageTransfers(page, kBrowseBits, TRUE);
    if (!list)
        return -1;
    list->BuildPacketList();
    const int index = list->FindPacketByTime(packet);
    return index < m_pEngine->GetPageRowCount(page) ? index : -1;
}

void CTraceNavigator::setPacketRow(CTracePosition& out, int page, const CUSBPacket* packet)
{
    const int index = findInPacketList(page, packet);
    if (index < 0)
        return;
    out.SetPacketIndex(index);
    out.SetTransferIndex(-1);
    out.SetSplitIndex(-1);
    out.SetTransactionIndex(-1);
}

// --- from packets ---------------------------------------------------------------------------

void CTraceNavigator::PacketToTransaction(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBPacket* key = packetAt(pos);
    int p = -1;
    if (key && placeInTransactionList(*m_pEngine, pos.GetPage(), holding(key, p), out))
        out.SetPacketIndex(p);
}

void CTraceNavigator::PacketToSplit(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBPacket* key = packetAt(pos);
    int p = -1;
    if (key && placeInSplitList(*m_pEngine, pos.GetPage(), holding(key, p), out))
        out.SetPacketIndex(p);
}

void CTraceNavigator::PacketToTransfer(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBPacket* key = packetAt(pos);
    int p = -1;
    if (key && placeInTransfers(*m_pEngine, pos.GetPage(), holding(key, p), out))
        out.SetPacketIndex(p);
}

// --- from transactions ----------------------------------------------------------------------

void CTraceNavigator::TransactionToPacket(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBTransaction* t = transactionAt(pos);
    setPacketRow(out, pos.GetPage(), t ? t->GetPacketAt(pos.GetPacketIndex()) : nullptr);
}

void CTraceNavigator::TransactionToSplit(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    if (const CUSBTransaction* key = transactionAt(pos))
        placeInSplitList(*m_pEngine, pos.GetPage(), sameAs(key), out);
}

void CTraceNavigator::TransactionToTransfer(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    if (const CUSBTransaction* key = transactionAt(pos))
        placeInTransfers(*m_pEngine, pos.GetPage(), sameAs(key), out);
}

// --- from splits ------------------------------------------------------------------------------

void CTraceNavigator::SplitToPacket(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBSplit* s = splitAt(pos);
    const CUSBTransaction* t = s ? s->GetTransactionAt(pos.GetTransactionIndex()) : nullptr;
    setPacketRow(out, pos.GetPage(), t ? t->GetPacketAt(pos.GetPacketIndex()) : nullptr);
}

void CTraceNavigator::SplitToTransaction(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    if (pos.GetTransactionIndex() < 0)
        return;
    const CUSBSplit* s = splitAt(pos);
    const CUSBTransaction* key = s ? s->GetTransactionAt(pos.GetTransactionIndex()) : nullptr;
    if (key && placeInTransactionList(*m_pEngine, pos.GetPage(), sameAs(key), out))
        out.SetSplitIndex(-1);
}

void CTraceNavigator::SplitToTransfer(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBSplit* key = splitAt(pos);
    if (!key)
        return;
    const int page = pos.GetPage();
    const int count = m_pEngine->GetPageTransferCount(page);
    for (int i = 0; i < count; ++i) {
        const CUSBTransfer* transfer = m_pEngine->GetTransfer(page, i, kBrowseBits);
        for (int s = 0; transfer && s < transfer->GetSplitCount(); ++s) {
            if (transfer->GetSplitAt(s) == key) {
                out.SetTransferIndex(i);
                out.SetSplitIndex(s);
                return;
            }
        }
    }
}

// --- from transfers ---------------------------------------------------------------------------

void CTraceNavigator::TransferToPacket(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    setPacketRow(out, pos.GetPage(), packetOfTransfer(pos));
}

void CTraceNavigator::TransferToTransaction(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBTransaction* key = transactionOfTransfer(pos);
    if (key)
        placeInTransactionList(*m_pEngine, pos.GetPage(), sameAs(key), out);
}

void CTraceNavigator::TransferToSplit(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBSplit* key = splitOfTransfer(pos);
    if (!key)
        return;
    const int page = pos.GetPage();
    const int count = m_pEngine->GetPageSplitCount(page);
    for (int i = 0; i < count; ++i) {
        if (m_pEngine->GetSplit(page, i, kBrowseBits) == key) {
            out.SetSplitIndex(i);
            return;
        }
    }
}
