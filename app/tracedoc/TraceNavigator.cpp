#include "app/tracedoc/TraceNavigator.h"

#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/tracedoc/TraceEngine.h"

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

} // namespace

CTraceNavigator::CTraceNavigator() = default;

CTraceNavigator::~CTraceNavigator() = default;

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

CUSBPacket* CTraceNavigator::packetAt(const CTracePosition& pos, int packetIndex)
{
    return m_pEngine ? m_pEngine->GetPacket(pos.GetPage(), packetIndex, kBrowseBits) : nullptr;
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
    const int rows = m_pEngine->GetPageRowCount(page);
    for (int i = 0; i < rows; ++i) {
        const CUSBPacket* candidate = m_pEngine->GetPacket(page, i, kBrowseBits);
        if (!candidate)
            break;
        if (candidate == packet)
            return i;
    }
    return -1;
}

// --- from packets ---------------------------------------------------------------------------

void CTraceNavigator::PacketToTransaction(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBPacket* key = packetAt(pos, pos.GetPacketIndex() < 0 ? 0 : pos.GetPacketIndex());
    if (!key)
        return;
    const int page = pos.GetPage();
    const int count = m_pEngine->GetPageTransactionCount(page);
    for (int i = 0; i < count; ++i) {
        const CUSBTransaction* t = m_pEngine->GetTransaction(page, i, kBrowseBits);
        const int p = t ? indexIn(t, key) : -1;
        if (p >= 0) {
            out.SetTransactionIndex(i);
            out.SetPacketIndex(p);
            return;
        }
    }
}

void CTraceNavigator::PacketToSplit(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBPacket* key = packetAt(pos, pos.GetPacketIndex() < 0 ? 0 : pos.GetPacketIndex());
    if (!key)
        return;
    const int page = pos.GetPage();
    const int count = m_pEngine->GetPageSplitCount(page);
    for (int i = 0; i < count; ++i) {
        const CUSBSplit* s = m_pEngine->GetSplit(page, i, kBrowseBits);
        for (int t = 0; s && t < s->GetTransactionCount(); ++t) {
            const int p = indexIn(s->GetTransactionAt(t), key);
            if (p >= 0) {
                out.SetSplitIndex(i);
                out.SetTransactionIndex(t);
                out.SetPacketIndex(p);
                return;
            }
        }
    }
}

void CTraceNavigator::PacketToTransfer(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBPacket* key = packetAt(pos, pos.GetPacketIndex() < 0 ? 0 : pos.GetPacketIndex());
    if (!key)
        return;
    const int page = pos.GetPage();
    const int count = m_pEngine->GetPageTransferCount(page);
    for (int i = 0; i < count; ++i) {
        const CUSBTransfer* transfer = m_pEngine->GetTransfer(page, i, kBrowseBits);
        for (int s = 0; transfer && s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            for (int t = 0; t < split->GetTransactionCount(); ++t) {
                const int p = indexIn(split->GetTransactionAt(t), key);
                if (p >= 0) {
                    out.SetTransferIndex(i);
                    out.SetSplitIndex(s);
                    out.SetTransactionIndex(t);
                    out.SetPacketIndex(p);
                    return;
                }
            }
        }
    }
}

// --- from transactions ----------------------------------------------------------------------

void CTraceNavigator::TransactionToPacket(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    if (!m_pEngine)
        return;
    const CUSBTransaction* t = m_pEngine->GetTransaction(pos.GetPage(), pos.GetTransactionIndex(), kBrowseBits);
    const int index = findInPacketList(pos.GetPage(), t ? t->GetPacketAt(pos.GetPacketIndex()) : nullptr);
    if (index < 0)
        return;
    out.SetPacketIndex(index);
    out.SetTransferIndex(-1);
    out.SetSplitIndex(-1);
    out.SetTransactionIndex(-1);
}

void CTraceNavigator::TransactionToSplit(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    if (!m_pEngine)
        return;
    const int page = pos.GetPage();
    const CUSBTransaction* key = m_pEngine->GetTransaction(page, pos.GetTransactionIndex(), kBrowseBits);
    if (!key)
        return;
    const int count = m_pEngine->GetPageSplitCount(page);
    for (int i = 0; i < count; ++i) {
        const CUSBSplit* s = m_pEngine->GetSplit(page, i, kBrowseBits);
        for (int t = 0; s && t < s->GetTransactionCount(); ++t) {
            if (s->GetTransactionAt(t) == key) {
                out.SetSplitIndex(i);
                out.SetTransactionIndex(t);
                return;
            }
        }
    }
}

void CTraceNavigator::TransactionToTransfer(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    if (!m_pEngine)
        return;
    const int page = pos.GetPage();
    const CUSBTransaction* key = m_pEngine->GetTransaction(page, pos.GetTransactionIndex(), kBrowseBits);
    if (!key)
        return;
    const int count = m_pEngine->GetPageTransferCount(page);
    for (int i = 0; i < count; ++i) {
        const CUSBTransfer* transfer = m_pEngine->GetTransfer(page, i, kBrowseBits);
        for (int s = 0; transfer && s < transfer->GetSplitCount(); ++s) {
            const CUSBSplit* split = transfer->GetSplitAt(s);
            for (int t = 0; t < split->GetTransactionCount(); ++t) {
                if (split->GetTransactionAt(t) == key) {
                    out.SetTransferIndex(i);
                    out.SetSplitIndex(s);
                    out.SetTransactionIndex(t);
                    return;
                }
            }
        }
    }
}

// --- from splits ------------------------------------------------------------------------------

void CTraceNavigator::SplitToPacket(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    if (!m_pEngine)
        return;
    const CUSBSplit* s = m_pEngine->GetSplit(pos.GetPage(), pos.GetSplitIndex(), kBrowseBits);
    const CUSBTransaction* t = s ? s->GetTransactionAt(pos.GetTransactionIndex()) : nullptr;
    const int index = findInPacketList(pos.GetPage(), t ? t->GetPacketAt(pos.GetPacketIndex()) : nullptr);
    if (index < 0)
        return;
    out.SetPacketIndex(index);
    out.SetTransferIndex(-1);
    out.SetSplitIndex(-1);
    out.SetTransactionIndex(-1);
}

void CTraceNavigator::SplitToTransaction(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    if (!m_pEngine || pos.GetTransactionIndex() < 0)
        return;
    const int page = pos.GetPage();
    const CUSBSplit* s = m_pEngine->GetSplit(page, pos.GetSplitIndex(), kBrowseBits);
    const CUSBTransaction* key = s ? s->GetTransactionAt(pos.GetTransactionIndex()) : nullptr;
    if (!key)
        return;
    const int count = m_pEngine->GetPageTransactionCount(page);
    for (int i = 0; i < count; ++i) {
        if (m_pEngine->GetTransaction(page, i, kBrowseBits) == key) {
            out.SetTransactionIndex(i);
            out.SetSplitIndex(-1);
            return;
        }
    }
}

void CTraceNavigator::SplitToTransfer(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    if (!m_pEngine)
        return;
    const int page = pos.GetPage();
    const CUSBSplit* key = m_pEngine->GetSplit(page, pos.GetSplitIndex(), kBrowseBits);
    if (!key)
        return;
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
    const int index = findInPacketList(pos.GetPage(), packetOfTransfer(pos));
    if (index < 0)
        return;
    out.SetPacketIndex(index);
    out.SetTransferIndex(-1);
    out.SetSplitIndex(-1);
    out.SetTransactionIndex(-1);
}

void CTraceNavigator::TransferToTransaction(CTracePosition& out, const CTracePosition& pos)
{
    out = pos;
    const CUSBTransaction* key = transactionOfTransfer(pos);
    if (!key)
        return;
    const int page = pos.GetPage();
    const int count = m_pEngine->GetPageTransactionCount(page);
    for (int i = 0; i < count; ++i) {
        if (m_pEngine->GetTransaction(page, i, kBrowseBits) == key) {
            out.SetTransactionIndex(i);
            return;
        }
    }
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
