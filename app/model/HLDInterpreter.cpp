#include "app/model/HLDInterpreter.h"

#include "app/model/HLDProtocolEndPoints.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/model/Vocabulary.h"

// --- the trace's endpoint search ------------------------------------------------------

void IHLDTrace::FindHLDNextEndpointTransfer(CTracePosition& out, const CTracePosition& position,
                                            const SHLDEndpointSearch& search)
{
    CTracePosition at;
    if (position.GetLevelMask() == 15)
        at = position;
    else
        ConvertHLDPosition(at, position, 15);
    out = CTracePosition();
    out.SetPage(-1);
    if (at.GetLevelMask() != 15 || at.GetPage() < 0 || at.GetTransferIndex() < 0)
        return;
    int index = at.GetTransferIndex() + 1;
    for (int page = at.GetPage(); GetHLDTransfer(page, 0) || page == at.GetPage(); ++page, index = 0) {
        for (int i = index;; ++i) {
            const CUSBTransfer* transfer = GetHLDTransfer(page, i);
            if (!transfer)
                break;
            const CUSBSplit* split = transfer->GetSplitAt(0);
            if (!split || split->GetFieldValue(CUSBPacket::FieldAddress) != search.address)
                continue;
            const int endpoint = split->GetFieldValue(CUSBPacket::FieldEndpoint);
            const bool plain = transfer->GetType() == CUSBTransfer::TypeNone;
            if (plain && split->GetDirection() == search.direction && endpoint == search.endpoint) {
                if (split->GetHandshake() == CUSBPacket::PidNak)
                    continue;
                out.Set(page, i, 15);
                return;
            }
            const bool ownEndpoint = endpoint == search.endpoint || endpoint == search.otherEndpoint;
            if (search.stopOnOthers && (!plain || ownEndpoint))
                return;
        }
    }
}

namespace {

// Whether a transfer of the device answers the device search: control
// transfers always; a lone item unless its first transaction is a PING or
// was refused (NAK, STALL).
bool answersDeviceSearch(const CUSBTransfer* transfer)
{
    if (transfer->GetType() != CUSBTransfer::TypeNone)
        return true;
    const CUSBSplit* split = transfer->GetSplitAt(0);
    if (!split)
        return false;
    if (split->GetType() == CUSBSplit::TypePlain) {
        const CUSBTransaction* first = split->GetTransactionAt(0);
        const int handshake = first ? first->GetHandshakePid() : 0;
        return first && first->GetType() != CUSBTransaction::TypePing && handshake != CUSBPacket::PidNak &&
               handshake != CUSBPacket::PidStall;
    }
    const int handshake = split->GetHandshake();
    return handshake != CUSBPacket::PidNak && handshake != CUSBPacket::PidStall;
}

} // namespace

void IHLDTrace::FindHLDDeviceTransfer(CTracePosition& out, const CTracePosition& position, int address,
                                      int endpoint, BOOL forward)
{
    CTracePosition at;
    if (position.GetLevelMask() == 15)
        at = position;
    else
        ConvertHLDPosition(at, position, 15);
    out = CTracePosition();
    out.SetPage(-1);
    if (at.GetLevelMask() != 15 || at.GetPage() < 0 || at.GetTransferIndex() < 0)
        return;
    const auto matches = [&](const CUSBTransfer* transfer) {
        const CUSBSplit* split = transfer->GetSplitAt(0);
        return split && split->GetFieldValue(CUSBPacket::FieldAddress) == address &&
               (endpoint == 0xFF || split->GetFieldValue(CUSBPacket::FieldEndpoint) == endpoint) &&
               answersDeviceSearch(transfer);
    };
    if (forward) {
        int index = at.GetTransferIndex() + 1;
        for (int page = at.GetPage(); GetHLDTransfer(page, 0) || page == at.GetPage(); ++page, index = 0)
            for (int i = index;; ++i) {
                const CUSBTransfer* transfer = GetHLDTransfer(page, i);
                if (!transfer)
                    break;
                if (matches(transfer)) {
                    out.Set(page, i, 15);
                    return;
                }
            }
        return;
    }
    for (int page = at.GetPage(), index = at.GetTransferIndex() - 1; page >= 0; --page, index = -1) {
        if (index < 0) {
            // The page's last transfer: its count is found by probing.
            if (page != at.GetPage()) {
                index = 0;
                while (GetHLDTransfer(page, index))
                    ++index;
                --index;
            }
        }
        for (int i = index; i >= 0; --i) {
            const CUSBTransfer* transfer = GetHLDTransfer(page, i);
            if (transfer && matches(transfer)) {
                out.Set(page, i, 15);
                return;
            }
        }
    }
}

// --- caption item ------------------------------------------------------------------

CHLDTransferInfo::CHLDTransferInfo() : m_pKey(std::make_unique<CTraceItemKey>(-1, 15, 0)) {}

CHLDTransferInfo::~CHLDTransferInfo() = default;

void CHLDTransferInfo::SetKey(const CTraceItemKey& key)
{
    m_pKey = std::make_unique<CTraceItemKey>(key.GetIndex(), key.GetLevelMask(), key.GetPage());
}

CString CHLDTransferInfo::GetShortCommandName() const
{
    if (m_strCommand.GetLength() < 51)
        return m_strCommand;
    return m_strCommand.Left(47) + "-->";
}

CString CHLDTransferInfo::GetProtocolText() const
{
    if (m_nProtocolType == CHLDProtocolEndPoints::kUserDefined)
        return m_strUserProtocolName;
    // AT commands and PPP travel in the encapsulated requests of the
    // communication class; its other requests are the class's own.
    if ((m_nProtocolType == 7 || m_nProtocolType == 8) && m_strCommand.Find("SEND_ENCAPSULATED_COMMAND") < 0 &&
        m_strCommand.Find("GET_ENCAPSULATED_RESPONSE") < 0)
        return VocabularyText(g_szClassDecoders, 5);
    return VocabularyText(g_szClassDecoders, m_nProtocolType);
}

// --- interpreter -------------------------------------------------------------------

CHLDInterpreter::CHLDInterpreter() = default;

CHLDInterpreter::~CHLDInterpreter()
{
    for (CHLDTransferInfo* item : m_items)
        delete item;
    m_items.RemoveAll();
}

void CHLDInterpreter::Interpret(CTracePosition) {}

void CHLDInterpreter::InterpretToPackets(CTracePosition, CTracePosition*, CObArray*) {}

void CHLDInterpreter::InterpretDescriptorObject(CTracePosition, CObArray*, CUSBDesNonStandard*) {}
void CHLDInterpreter::DecodeClassDescriptor(const CByteArray&, BYTE, BYTE, BYTE, BYTE, CObArray&) const {}

CTracePosition CHLDInterpreter::MapPosition(CTracePosition position)
{
    return position;
}

BOOL CHLDInterpreter::IsEndpointAssigned(BYTE endpoint, BYTE direction) const
{
    return m_pEntry ? m_pEntry->IsEndpointAssigned(endpoint, direction) : FALSE;
}

ULONGLONG CHLDInterpreter::ReadBigEndian(const CByteArray& bytes, UINT first, UINT last, int* failed)
{
    const bool fits = first <= last && last < static_cast<UINT>(bytes.GetSize());
    if (failed)
        *failed = fits ? 0 : 1;
    if (!fits)
        return 0;
    ULONGLONG value = 0;
    for (UINT i = first; i <= last; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

void CHLDInterpreter::CopyBytes(const CByteArray& source, CByteArray& target, UINT first, UINT last)
{
    target.RemoveAll();
    if (first > last || last >= static_cast<UINT>(source.GetSize()))
        return;
    for (UINT i = first; i <= last; ++i)
        target.Add(source[i]);
}

CUSBTransfer* CHLDInterpreter::TransferOf(const CTracePosition& position, CTracePosition* transferPosition) const
{
    if (!m_pTrace)
        return nullptr;
    CTracePosition at;
    if (position.GetLevelMask() == 15)
        at = position;
    else
        m_pTrace->ConvertHLDPosition(at, position, 15);
    if (transferPosition)
        *transferPosition = at;
    if (at.GetLevelMask() != 15 || at.GetTransferIndex() < 0)
        return nullptr;
    return m_pTrace->GetHLDTransfer(at.GetPage(), at.GetTransferIndex());
}

std::unique_ptr<CTraceItemKey> CHLDInterpreter::transferKey(const CTracePosition& position) const
{
    // A position under another mask names the transfer that holds it.
    if (position.GetLevelMask() != 15 && m_pTrace) {
        CTracePosition at;
        m_pTrace->ConvertHLDPosition(at, position, 15);
        if (at.GetLevelMask() != 15 || at.GetTransferIndex() < 0)
            return nullptr;
        return std::make_unique<CTraceItemKey>(at.GetTransferIndex(), 15, at.GetPage());
    }
    // A position under the transfer mask names its transfer itself.
    if (position.GetLevelMask() != 15 || position.GetTransferIndex() < 0)
        return nullptr;
    return std::make_unique<CTraceItemKey>(position.GetTransferIndex(), 15, position.GetPage());
}

void CHLDInterpreter::AddItem(const CTracePosition& position, const CString& command,
                              const CString& userProtocolName)
{
    std::unique_ptr<CTraceItemKey> key = transferKey(position);
    if (!key || FindItemIndex(*key) >= 0)
        return;
    auto item = std::make_unique<CHLDTransferInfo>();
    item->SetKey(*key);
    item->SetCommand(command);
    const int type = m_pEntry ? m_pEntry->GetProtocolType() : CHLDProtocolEndPoints::kUserDefined;
    item->SetProtocolType(type);
    if (type == CHLDProtocolEndPoints::kUserDefined)
        item->SetUserProtocolName(userProtocolName);
    m_items.InsertAt(FindInsertIndex(*key), item.release());
}

CHLDTransferInfo* CHLDInterpreter::FindItem(const CTracePosition& position) const
{
    std::unique_ptr<CTraceItemKey> key = transferKey(position);
    if (!key)
        return nullptr;
    const int index = FindItemIndex(*key);
    return index >= 0 ? m_items[index] : nullptr;
}

int CHLDInterpreter::FindInsertIndex(const CTraceItemKey& key) const
{
    int low = 0;
    int high = GetItemCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (m_items[middle]->GetKey().IsGreater(key))
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

int CHLDInterpreter::FindItemIndex(const CTraceItemKey& key) const
{
    int low = 0;
    int high = GetItemCount() - 1;
    while (low <= high) {
        const int middle = low + (high - low) / 2;
        const CTraceItemKey& candidate = m_items[middle]->GetKey();
        if (candidate.IsEqual(key))
            return middle;
        if (candidate.IsLess(key))
            low = middle + 1;
        else if (candidate.IsGreater(key))
            high = middle - 1;
        else
            return -1;  // same page and index under another mask
    }
    return -1;
}

CHLDTransferInfo* CHLDInterpreter::GetItemAt(int i) const
{
    return i >= 0 && i < GetItemCount() ? m_items[i] : nullptr;
}
