// CUSBTransfer: the transfers of an exerciser program. The user picks a
// type, edits the setup packet, the "Bytes Transferred" field or the "Data"
// field, and the transfer reshapes its splits and transactions to match,
// asking first where the user may lose items, and has the program builder
// refresh the program afterwards.
#include "app/model/USBTransfer.h"

#include "app/model/DataBlockList.h"
#include "app/model/EndpointTable.h"
#include "app/model/ItemRows.h"
#include "app/model/TransferProgram.h"
#include "app/model/USBTransaction.h"
#include "platform/App.h"
#include "platform/MessageBox.h"

#include <algorithm>

namespace {

const char kAskDataStage[] = "Do you want to update data stage according to wLength and Direction field?";
const char kAskBytesTransferred[] = "Do you want to update this transfer according to 'Bytes Transferred' field?";
const char kAskFromData[] = "Do you want to update 'Bytes Transferred' field according to 'Data' field?";

// The setup packet a new control transfer starts with: Set Address 2.
const char kDefaultSetup[] = "0005020000000000";

BOOL askYesNo(const char* text)
{
    // Anything but Yes, such as No or a closed box, counts as a refusal.
    return AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES ? TRUE : FALSE;
}

// A question asked at most once per reshaping: FALSE when the user declined.
struct Question
{
    // A null text means the caller wants no question, and confirm() then agrees at once.
    const char* text;
    bool asked = false;

    // The first call shows the box; after a yes, later calls return TRUE silently, so one answer
    // covers the whole reshaping. A no is not remembered: a second call would return TRUE, so the
    // caller must return as soon as it gets FALSE.
    BOOL confirm()
    {
        if (asked || !text)
            return TRUE;
        asked = true;
        return askYesNo(text);
    }
};

int ceilDiv(int a, int b)
{
    // Rounds up for a not negative and b above 0: 65 bytes in packets of 64 give (65 + 63) / 64 =
    // 2, 64 bytes give 1, and 0 bytes give 0. Callers that need at least one item must raise the 0
    // themselves.
    return (a + b - 1) / b;
}

// A maximum packet size of 0 is never used.
int usablePacketSize(int maxPacketSize)
{
    // Negative sizes are replaced as well, which keeps the divisions by the packet size valid.
    return maxPacketSize > 0 ? maxPacketSize : CEndpointTable::kDefaultMaxPacketSize;
}


// The first data packet of the split's first transaction that carries one.
CUSBPacket* firstDataPacket(const CUSBSplit* split)
{
    // The split is const but the packet found is not: callers use this to change the payload in
    // place. They must expect nullptr, for a split whose transactions hold no data packet.
    for (int t = 0; t < split->GetTransactionCount(); ++t) {
        const CUSBTransaction* transaction = split->GetTransactionAt(t);
        for (int p = 0; p < transaction->GetPacketCount(); ++p) {
            CUSBPacket* packet = transaction->GetPacketAt(p);
            if (packet->IsPacket() && CUSBPacket::IsDataPid(packet->GetPid()))
                return packet;
        }
    }
    return nullptr;
}

void waitCursor(int code)
{
    // DoWaitCursor counts: 1 shows the hourglass and -1 takes it back, so each call with 1 needs
    // one with -1 on every path out.
    if (CWinApp* app = AfxGetApp())
        app->DoWaitCursor(code);
}

} // namespace

// --- types -------------------------------------------------------------------------------

void CUSBTransfer::SetType(int type, BOOL bBuild)
{
    m_nBytesTransferred = 0;
    // The type has to be stored before anything is built, because insertControlStage and
    // appendDataItem choose the kind of split from m_nType.
    m_nType = static_cast<BYTE>(type);
    if (!bBuild)
        return;
    // This drops the data pattern along with the splits, so a rebuilt transfer starts without the
    // payload entered before.
    RemoveAllSplits();
    switch (type) {
    case TypeControl: {
        // The split is made empty so that the SETUP transaction added next is its only one.
        CUSBSplit* setup = AppendNewSplit(CUSBSplit::TypePlain, FALSE);
        setup->AddTransaction(CUSBTransaction::TypeSetup, TRUE);
        // The default request has a wLength of 0 and so no data stage: the transfer is just setup
        // and an IN status stage.
        insertControlStage(GetSplitCount(), 1);
        SetSetupDataText(kDefaultSetup, CDataPattern::FormatHex);
        // A count of -1 means no limit: RebuildDataStage only lets values from 0 up shorten the
        // data.
        m_nBytesTransferred = -1;
        break;
    }
    case TypeSplitControl: {
        CUSBSplit* setup = AppendNewSplit(CUSBSplit::TypeSetup, TRUE);
        // The data packet after the SPLIT and SETUP tokens.
        const CUSBTransaction* transaction = setup->GetTransactionAt(0);
        if (CUSBPacket* data = transaction ? transaction->GetPacketAt(2) : nullptr)
            data->SetDataText(kDefaultSetup, CDataPattern::FormatHex);
        insertControlStage(GetSplitCount(), 1);
        m_nBytesTransferred = -1;
        break;
    }
    default:
        appendDataItem();
        break;
    }
}

// Sets either transactionType, for a plain split around one transaction, or splitType, for a split
// that builds its own transactions. Control types and the trace types 1 to 4 add nothing, which
// callers notice by the unchanged split count.
void CUSBTransfer::appendDataItem()
{
    int transactionType = -1;
    int splitType = -1;
    switch (m_nType) {
    case TypeIsoIn:
        transactionType = CUSBTransaction::TypeIsoIn;
        break;
    case TypeIsoOut:
        transactionType = CUSBTransaction::TypeIsoOut;
        break;
    case TypeBulkIn:
    // Bulk and interrupt transfers share the same transaction shape; only the transfer type tells
    // them apart.
    case TypeIntIn:
        transactionType = CUSBTransaction::TypeAsyncIn;
        break;
    case TypeBulkOut:
    case TypeIntOut:
        transactionType = CUSBTransaction::TypeAsyncOut;
        break;
    case TypeSplitIsoIn:
        splitType = CUSBSplit::TypeIsoIn;
        break;
    case TypeSplitIsoOut:
        splitType = CUSBSplit::TypeIsoOut;
        break;
    case TypeSplitBulkIn:
        splitType = CUSBSplit::TypeBulkIn;
        break;
    case TypeSplitBulkOut:
        splitType = CUSBSplit::TypeBulkOut;
        break;
    case TypeSplitIntIn:
        splitType = CUSBSplit::TypeIntIn;
        break;
    case TypeSplitIntOut:
        splitType = CUSBSplit::TypeIntOut;
        break;
    default:
        return;
    }
    if (transactionType >= 0)
        AppendNewSplit(CUSBSplit::TypePlain, FALSE)->AddTransaction(transactionType, TRUE);
    else
        AppendNewSplit(splitType, TRUE);
}

// Any direction other than 1 builds an OUT stage. The index may run from 0 to the split count,
// where the count itself appends.
void CUSBTransfer::insertControlStage(int index, int direction)
{
    CUSBSplit* split = nullptr;
    if (m_nType == TypeSplitControl) {
        split = newSplit(direction == 1 ? CUSBSplit::TypeControlIn : CUSBSplit::TypeControlOut, TRUE);
    } else {
        split = newSplit(CUSBSplit::TypePlain, FALSE);
        split->AddTransaction(direction == 1 ? CUSBTransaction::TypeAsyncIn : CUSBTransaction::TypeAsyncOut, TRUE);
    }
    // A refused split was not taken over by the list, so it is still owned here and has to be
    // deleted.
    if (!InsertSplit(index, split))
        delete split;
}

int CUSBTransfer::stageDirection(int i) const
{
    const CUSBSplit* split = GetSplitAt(i);
    // An index outside the list gives 0, which equals neither IN nor OUT.
    return split ? split->GetDirection() : 0;
}

void CUSBTransfer::ConvertToSplitType()
{
    if (!IsSplitTransfer())
        return;
    // The program types 5 to 10 and their split forms 12 to 17 stand in the same order, so one
    // offset of 7 converts them: bulk OUT 8 becomes 15. Control is mapped by hand, 0 to 11. A new
    // type must keep this order. Types that are already split forms stay as they are, so a second
    // call changes nothing.
    if (m_nType == TypeControl)
        m_nType = TypeSplitControl;
    else if (m_nType >= TypeIsoIn && m_nType <= TypeIntOut)
        m_nType = static_cast<BYTE>(m_nType + (TypeSplitIsoIn - TypeIsoIn));
}

BOOL CUSBTransfer::IsSplitTransfer() const
{
    // Judged by the first split and not by m_nType, so the answer can be TRUE while the type is
    // still a plain one. ConvertToSplitType relies on that.
    const CUSBSplit* split = GetSplitAt(0);
    return split && split->GetType() != CUSBSplit::TypePlain ? TRUE : FALSE;
}

CString CUSBTransfer::GetTypeName() const
{
    switch (m_nType) {
    case TypeControl:
        return "Control";
    case TypeIsoIn:
    case TypeIsoOut:
        return "Isochronous";
    case TypeBulkIn:
    case TypeBulkOut:
        return "Bulk";
    case TypeIntIn:
    case TypeIntOut:
        return "Interrupt";
    default:
        return CString();
    }
}

CString CUSBTransfer::GetDirectionText() const
{
    switch (m_nType) {
    case TypeIsoIn:
    case TypeBulkIn:
    case TypeIntIn:
    case TypeSplitIsoIn:
    case TypeSplitBulkIn:
    case TypeSplitIntIn:
        return "In";
    case TypeIsoOut:
    case TypeBulkOut:
    case TypeIntOut:
    case TypeSplitIsoOut:
    case TypeSplitBulkOut:
    case TypeSplitIntOut:
        return "Out";
    // Control transfers get no text, as their direction depends on the setup packet and not on the
    // type.
    default:
        return CString();
    }
}

int CUSBTransfer::GetEndpointKind() const
{
    switch (m_nType) {
    case TypeIsoIn:
    case TypeIsoOut:
        return 1;
    case TypeBulkIn:
    case TypeBulkOut:
        return 2;
    case TypeIntIn:
    case TypeIntOut:
        return 3;
    default:
        return 0;
    }
}

int CUSBTransfer::GetTotalBytes() const
{
    // Isochronous data has no handshake: every payload counts; bulk and
    // interrupt data count when the device accepted or delivered it.
    const BOOL bAll = GetEndpointKind() == 1 ? TRUE : FALSE;
    int total = 0;
    for (int i = 0; i < GetSplitCount(); ++i)
        total += splitAt(i)->GetDataLength(bAll);
    return total;
}

CString CUSBTransfer::GetSplitCountText() const
{
    return FormatString("%d", GetSplitCount());
}

CString CUSBTransfer::GetBytesTransferredText(int format) const
{
    // The unsigned copy makes the shift below bring in zeros, so the loop ends for negative counts
    // too: -1 reads as 32 ones in binary, FFFFFFFF in hexadecimal and -1 in decimal.
    const DWORD value = static_cast<DWORD>(m_nBytesTransferred);
    if (format == 0)
        return FormatString("%d", m_nBytesTransferred);
    if (format == 4 || format == 5) {
        CString digits;
        DWORD v = value;
        // Digits are put in front, lowest bit first: 6 gives "0", "10", then "110". The test comes
        // at the end so that 0 still yields one digit.
        do {
            digits = CString((v & 1) ? '1' : '0') + digits;
            v >>= 1;
        } while (v);
        return digits;
    }
    return FormatString("%X", value);
}

void CUSBTransfer::SetTransferDataMode(BOOL on)
{
    // Only the flag changes; the splits and their payload stay until RebuildDataStage or another
    // reshaping is called.
    if (on)
        m_dwState |= StateTransferData;
    else
        m_dwState &= ~StateTransferData;
}

void CUSBTransfer::SetUseDataBlock(BOOL on)
{
    if (on)
        m_dwState |= StateUseDataBlock;
    else
        m_dwState &= ~StateUseDataBlock;
}

// --- marks and token fields ---------------------------------------------------------------

void CUSBTransfer::SetLoopStart(BOOL on)
{
    // The mark is kept in the very first packet and not in the transfer. Without a split,
    // transaction or packet the call does nothing.
    const CUSBSplit* split = GetSplitAt(0);
    const CUSBTransaction* transaction = split ? split->GetTransactionAt(0) : nullptr;
    if (CUSBPacket* packet = transaction ? transaction->GetPacketAt(0) : nullptr)
        packet->SetLoopStart(on);
}

BOOL CUSBTransfer::IsLoopStart() const
{
    const CUSBSplit* split = GetSplitAt(0);
    const CUSBTransaction* transaction = split ? split->GetTransactionAt(0) : nullptr;
    const CUSBPacket* packet = transaction ? transaction->GetPacketAt(0) : nullptr;
    return packet ? packet->IsLoopStart() : FALSE;
}

void CUSBTransfer::SetLoopEnd(BOOL on)
{
    // The mark goes to the packet that is last at this moment, so set it after splits have been
    // added or removed. In an empty transfer the index is -1, for which GetSplitAt returns
    // nullptr.
    const CUSBSplit* split = GetSplitAt(GetSplitCount() - 1);
    const CUSBTransaction* transaction = split ? split->GetTransactionAt(split->GetTransactionCount() - 1) : nullptr;
    if (CUSBPacket* packet = transaction ? transaction->GetPacketAt(transaction->GetPacketCount() - 1) : nullptr)
        packet->SetLoopEnd(on);
}

BOOL CUSBTransfer::IsLoopEnd() const
{
    const CUSBSplit* split = GetSplitAt(GetSplitCount() - 1);
    const CUSBTransaction* transaction = split ? split->GetTransactionAt(split->GetTransactionCount() - 1) : nullptr;
    const CUSBPacket* packet = transaction ? transaction->GetPacketAt(transaction->GetPacketCount() - 1) : nullptr;
    return packet ? packet->IsLoopEnd() : FALSE;
}

void CUSBTransfer::SetDeviceAddress(int address)
{
    for (int i = 0; i < GetSplitCount(); ++i)
        splitAt(i)->SetDeviceAddress(address);
}

void CUSBTransfer::SetEndpoint(int endpoint)
{
    for (int i = 0; i < GetSplitCount(); ++i)
        splitAt(i)->SetEndpoint(endpoint);
}

void CUSBTransfer::MarkDataPackets()
{
    for (int i = 0; i < GetSplitCount(); ++i)
        if (CUSBPacket* packet = firstDataPacket(splitAt(i)))
            packet->SetPayloadValid(UsesDataBlock() ? FALSE : TRUE);
}

// --- reshaping ------------------------------------------------------------------------------

ITransferProgram* CUSBTransfer::rendererBuilder() const
{
    return m_pRowRenderer ? m_pRowRenderer->GetTransferProgram() : nullptr;
}

void CUSBTransfer::refreshProgram(ITransferProgram* builder)
{
    // The builder receives the transfer as it now stands, so this call belongs after the last
    // change to the splits.
    if (builder)
        builder->RetimeTransfer(this);
}

// Split 0 is the setup stage, the last split the status stage, and those between are the data
// stage, one per packet. A wLength of 18 with packets of 8 needs 3 data splits, 5 splits in all.
void CUSBTransfer::UpdateDataStage(int maxPacketSize, BOOL bAsk)
{
    if (!IsControlType(m_nType))
        return;
    // Nothing can be lost here, so the IN stage is added without a question.
    if (GetSplitCount() < 2) {
        insertControlStage(GetSplitCount(), 1);
        refreshProgram(rendererBuilder());
        return;
    }
    const int packetSize = usablePacketSize(maxPacketSize);
    const int dataDirection = GetDirection();
    BOOL found = FALSE;
    const WORD length = GetSetupLength(&found);
    // A setup packet too short to hold wLength is treated like a wLength of 0, which means no data
    // stage.
    const int needed = found ? ceilDiv(length, packetSize) : 0;
    Question question{bAsk ? kAskDataStage : nullptr};

    // Removes the data stage: the splits between setup and status.
    auto removeDataStage = [this]() {
        // Taking the last but one each time leaves the setup and status stages in place.
        while (GetSplitCount() > 2)
            RemoveSplitAt(GetSplitCount() - 2);
    };

    if (needed == 0) {
        if (GetSplitCount() >= 3) {
            if (!question.confirm())
                return;
            removeDataStage();
            // Two splits are left, so index 1 is the status stage. Without a data stage it has to
            // be IN.
            if (stageDirection(GetSplitCount() - 1) != 1) {
                RemoveSplitAt(1);
                insertControlStage(GetSplitCount(), 1);
            }
        }
        refreshProgram(rendererBuilder());
        return;
    }

    // The first data split stands for the whole stage. When it runs the wrong way, all data splits
    // go, and the branch for too few items below creates them anew in the right direction.
    if (GetSplitCount() >= 3 && stageDirection(1) != dataDirection) {
        // A no leaves the transfer untouched, because the question comes before the first change
        // and a yes is not asked for again further down.
        if (!question.confirm())
            return;
        removeDataStage();
    }
    // At least two splits exist at this point, so the number is never negative.
    const int present = GetSplitCount() - 2;
    if (present > needed) {
        if (!question.confirm())
            return;
        // Surplus items are cut from the end of the data stage, so the earlier ones keep their
        // contents.
        while (GetSplitCount() - 2 > needed)
            RemoveSplitAt(GetSplitCount() - 2);
    } else if (present < needed) {
        if (!question.confirm())
            return;
        // Inserting at count - 1 puts each new item after the existing data and before the status
        // stage.
        while (GetSplitCount() - 2 < needed)
            insertControlStage(GetSplitCount() - 1, dataDirection == 1 ? 1 : 2);
    }
    // The status stage runs against the data.
    if (stageDirection(GetSplitCount() - 1) == dataDirection) {
        if (!question.confirm())
            return;
        RemoveSplitAt(GetSplitCount() - 1);
        insertControlStage(GetSplitCount(), dataDirection == 1 ? 2 : 1);
    }
    refreshProgram(rendererBuilder());
}

void CUSBTransfer::ApplyBytesTransferred(int maxPacketSize, BOOL bAsk, ITransferProgram* builder)
{
    const int packetSize = usablePacketSize(maxPacketSize);
    // Only the low 16 bits of bytes transferred count.
    const int bytes = static_cast<int>(static_cast<DWORD>(m_nBytesTransferred) & 0xFFFF);
    // Each split is one data item: 1000 bytes in packets of 512 need 2. A count of 0 still keeps
    // one item, so the transfer never becomes empty.
    const int needed = std::max(1, ceilDiv(bytes, packetSize));
    if (needed > GetSplitCount()) {
        if (bAsk && !askYesNo(kAskBytesTransferred))
            return;
        while (GetSplitCount() < needed) {
            const int before = GetSplitCount();
            appendDataItem();
            // Types without a default data item add nothing, and the loop would not end without
            // this check.
            if (GetSplitCount() == before)
                break;
        }
    } else if (needed < GetSplitCount()) {
        if (bAsk && !askYesNo(kAskBytesTransferred))
            return;
        while (GetSplitCount() > needed)
            RemoveSplitAt(GetSplitCount() - 1);
    }
    // The caller's builder goes first; the renderer's is used only when none was passed.
    refreshProgram(builder ? builder : rendererBuilder());
}

void CUSBTransfer::SetTransactionCount(int n)
{
    if (n <= 0)
        return;
    // The early return stands before this call, and no path leaves between here and the matching
    // -1.
    waitCursor(1);
    while (GetSplitCount() < n) {
        const int before = GetSplitCount();
        appendDataItem();
        if (GetSplitCount() == before)
            break;
    }
    while (GetSplitCount() > n)
        RemoveSplitAt(GetSplitCount() - 1);
    refreshProgram(rendererBuilder());
    waitCursor(-1);
}

BOOL CUSBTransfer::SyncBytesTransferredFromData()
{
    int length = m_data.GetLength();
    // With a data block the pattern only names the block, so the length is looked up through the
    // renderer. Only whole bytes count: 20 bits give 2. A block that is not found gives 0, which
    // ends the call below.
    if (UsesDataBlock() && m_pRowRenderer) {
        const CDataBlockList* blocks = m_pRowRenderer->GetRowDataBlocks();
        const CDataBlock* block = blocks ? blocks->GetAt(m_data.GetDataBlockIndex()) : nullptr;
        length = block ? static_cast<int>(block->GetBitLength() / 8) : 0;
    }
    // Empty data or a count that already matches leaves nothing to offer, so no box appears.
    if (length == 0 || length == m_nBytesTransferred)
        return FALSE;
    if (!askYesNo(kAskFromData))
        return FALSE;
    m_nBytesTransferred = length;
    const CEndpointTable* endpoints = m_pRowRenderer ? m_pRowRenderer->GetRowEndpointTable() : nullptr;
    const int packetSize =
        endpoints ? endpoints->GetMaxPacketSize(GetDeviceAddress(), GetEndpoint()) : CEndpointTable::kDefaultMaxPacketSize;
    // The user has just agreed, so the splits are reshaped without a second question.
    ApplyBytesTransferred(packetSize, FALSE, rendererBuilder());
    return TRUE;
}

// Fills the data packets of the splits that exist and never adds or removes one, so the split
// count has to be settled first, as by ApplyBytesTransferred.
void CUSBTransfer::RebuildDataStage(const CDataBlockList* dataBlocks, const CEndpointTable* endpointTable,
                                    ITransferProgram* builder)
{
    CString text;
    if (UsesDataBlock()) {
        const CDataBlock* block = dataBlocks ? dataBlocks->GetAt(m_data.GetDataBlockIndex()) : nullptr;
        if (block)
            text = block->GetDataString();
    } else {
        text = m_data.GetBinText();
    }
    // The text holds one character per bit, so 8 characters make a byte and all offsets into it
    // are in bits.
    int length = text.GetLength() / 8;
    // Bytes transferred can only shorten the data. A larger count, or the -1 of a built control
    // transfer, leaves the length of the data itself.
    if (m_nBytesTransferred >= 0 && m_nBytesTransferred <= length)
        length = m_nBytesTransferred;
    const int packetSize = usablePacketSize(
        endpointTable ? endpointTable->GetMaxPacketSize(GetDeviceAddress(), GetEndpoint())
                      : CEndpointTable::kDefaultMaxPacketSize);
    // Index of the last item that gets data. With packets of 64, 130 bytes give 2, and item 2
    // takes the remaining 2 bytes; 128 bytes divide evenly, so 2 is lowered to 1, a full packet. A
    // length of 0 gives -1, which no item matches.
    int last = length / packetSize;
    if (length % packetSize == 0)
        --last;
    const int bitsPerItem = packetSize * 8;

    for (int i = 0; i < GetSplitCount(); ++i) {
        // Items beyond the last keep this empty slice, which is still written below so that no
        // earlier payload remains in them.
        CString slice;
        if (i < last) {
            slice = text.Mid(i * bitsPerItem, bitsPerItem);
        } else if (i == last) {
            // The last item takes the rest of the length: a full packet when
            // the length fills it exactly, never more than the length.
            const int rest = length % packetSize;
            slice = text.Mid(i * bitsPerItem, (rest ? rest : packetSize) * 8);
        }
        CUSBPacket* packet = firstDataPacket(splitAt(i));
        if (!packet)
            continue;
        packet->SetDataText(slice, CDataPattern::FormatBinary);
        // The builder is given the packet only once its new payload is in place.
        if (builder)
            builder->FillDataPacket(packet);
    }
}
