/*
 * Turns items of a trace or program into one block of clipboard bytes and back. Copying takes the
 * selected rows, fetches each item at the source's visible level, folds bus reset runs into single
 * events for the trace viewer, and appends the images to a CImageWriter. The block is a four-byte
 * item count followed by the images, each beginning with its kind and its size; the count is
 * filled in last, by Finish. Reading checks the count, kinds and sizes before it builds objects,
 * and yields either all the items or none with an error text.
 */
#include "app/viewer/ItemClipboard.h"

#include "app/model/FlatRecord.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"

#include <optional>

namespace itemclipboard {

namespace {

// The fixed part of each kind's image: the head and the kind's own fields.
constexpr DWORD kFixedSize[] = {74, 22, 18, 30};
// Every image has at least its kind, size and third head word.
constexpr DWORD kSmallestImage = 12;
// Event codes: a bus reset and the chirps that follow a high-speed one.
constexpr int kBusReset = 6;
// A transaction type, not an event code: CopyItems compares it with GetType.
constexpr BYTE kTransactionMergedReset = 31;

// Accepts null, which CopyItems passes for a row that led to no packet.
bool isHighSpeedReset(const CUSBPacket* packet)
{
    return packet && !packet->IsPacket() && packet->GetSpeed() == CUSBPacket::SpeedHigh &&
           packet->GetEventCode() == kBusReset;
}

bool isChirp(const CUSBPacket* packet)
{
    if (!packet || packet->IsPacket() || packet->GetSpeed() != CUSBPacket::SpeedHigh)
        return false;
    const int code = packet->GetEventCode();
    return code == 26 || code == 27 || code == 28;
}

// The transaction rule of CanCopyItem.
bool transactionCopyable(const CUSBTransaction* transaction, int packetIndex)
{
    if (!transaction)
        return false;
    // A single-packet transaction is named through its packet, index 0. Other types are copied
    // whole, so the position must name the transaction itself, with packet index -1.
    if (transaction->GetType() == CUSBTransaction::TypeSingle)
        return packetIndex == 0;
    return packetIndex == -1;
}

bool splitCopyable(const CUSBSplit* split, int transactionIndex, int packetIndex)
{
    if (!split)
        return false;
    // The same pattern one level up: a plain split is only a wrapper and hands the question to its
    // first transaction, while other splits must be named themselves.
    if (split->GetType() != CUSBSplit::TypePlain)
        return transactionIndex == -1;
    return transactionIndex == 0 && transactionCopyable(split->GetTransactionAt(0), packetIndex);
}

// An item of the visible level and what its wrappers lead to.
struct SReached
{
    CUSBTransfer* transfer = nullptr;
    CUSBSplit* split = nullptr;
    CUSBTransaction* transaction = nullptr;
    CUSBPacket* packet = nullptr;
    // Set only for the item of the visible level. The pointers are borrowed from the source, and
    // those of levels not reached stay null.
    bool found = false;
};

// Fetches the item of the visible level at (page, index) and follows its
// wrappers (a transfer of kind 4 to its first split, a split of type 9 to
// its first transaction, a transaction of type 20 to its first packet).
SReached reach(IItemSource& source, DWORD mask, int page, int index, bool unwrap)
{
    SReached r;
    // The mask has one bit per level shown: 15 starts at transfers, 7 at splits, 3 at
    // transactions, 1 at packets. Any other mask finds nothing.
    switch (mask) {
    case 15:
        r.transfer = source.GetTransfer(page, index);
        r.found = r.transfer != nullptr;
        if (unwrap && r.transfer && r.transfer->GetType() == CUSBTransfer::TypeNone && r.transfer->GetSplitCount() > 0)
            r.split = r.transfer->GetSplitAt(0);
        break;
    case 7:
        r.split = source.GetSplit(page, index);
        r.found = r.split != nullptr;
        break;
    case 3:
        r.transaction = source.GetTransaction(page, index);
        r.found = r.transaction != nullptr;
        break;
    case 1:
        r.packet = source.GetPacket(page, index);
        r.found = r.packet != nullptr;
        return r;
    default:
        return r;
    }
    // Each step starts from the pointer the step before may have set, so the order matters and the
    // chain stops at the first item that is not a wrapper. At mask 15, a wrapper transfer around a
    // plain split around a single-packet transaction ends with all four pointers set.
    if (unwrap && r.split && r.split->GetType() == CUSBSplit::TypePlain && r.split->GetTransactionCount() > 0)
        r.transaction = r.split->GetTransactionAt(0);
    if (unwrap && r.transaction && r.transaction->GetType() == CUSBTransaction::TypeSingle &&
        r.transaction->GetPacketCount() > 0)
        r.packet = r.transaction->GetPacketAt(0);
    return r;
}

// The innermost item reached: the packet when one was reached, else the
// transaction, and so on.
const CUSBTransaction* innermostTransaction(const SReached& r)
{
    // When a packet was reached, the transaction was only its wrapper and does not count.
    return r.packet ? nullptr : r.transaction;
}

// Whether the trace viewer leaves the item out: a split of more than two
// transactions, at the split level or as the split of a transfer wrapper.
bool leftOut(const SReached& r, DWORD mask)
{
    if (mask == 7)
        return r.split && r.split->GetTransactionCount() > 2;
    // At the transfer level a plain split is kept whatever its count, while at the split level the
    // count alone decides: three transactions are left out, two are copied.
    if (mask == 15 && r.split)
        return r.split->GetType() != CUSBSplit::TypePlain && r.split->GetTransactionCount() > 2;
    return false;
}

// Needs an item that reach has found, since the pointer of the mask's level is dereferenced. The
// default branch is the packet level, because reach finds nothing for unknown masks.
void writeVisible(CImageWriter& writer, const SReached& r, DWORD mask)
{
    switch (mask) {
    case 15:
        writer.Add(*r.transfer);
        break;
    case 7:
        writer.Add(*r.split);
        break;
    case 3:
        writer.Add(*r.transaction);
        break;
    default:
        writer.Add(*r.packet);
        break;
    }
}

// The first index other than -1 from the mask's highest level down.
int firstNamedIndex(const CTracePosition& position, DWORD mask)
{
    const int indices[] = {position.GetTransferIndex(), position.GetSplitIndex(), position.GetTransactionIndex(),
                           position.GetPacketIndex()};
    // Levels above the visible one are skipped. With mask 3, transaction index 5 and packet index
    // 0 the answer is 5, whatever the transfer and split indices hold.
    const int first = mask == 15 ? 0 : mask == 7 ? 1 : mask == 3 ? 2 : 3;
    for (int i = first; i < 4; ++i)
        if (indices[i] != -1)
            return indices[i];
    return -1;
}

CTracePosition positionOf(int page, int index, DWORD mask)
{
    CTracePosition position;
    position.Reset();
    position.Set(page, index, mask);
    return position;
}

// The arguments go to a printf-style Format, so their types must match the format text; this is
// why callers cast size_t values to unsigned for %u.
CString format(const char* fmt, auto... args)
{
    CString text;
    text.Format(fmt, args...);
    return text;
}

} // namespace

// --- writing -------------------------------------------------------------------------

CImageWriter::CImageWriter()
    : m_bytes(4, 0)
{
}

// Grows the buffer by size and lets write fill the new part. The size must equal what write puts
// there, and the pointer is good only during the call, because a later append may move the buffer.
template <typename Size, typename Write>
void CImageWriter::append(Size size, Write write)
{
    const size_t at = m_bytes.size();
    m_bytes.resize(at + size);
    write(m_bytes.data() + at);
    ++m_count;
}

void CImageWriter::Add(const CUSBPacket& packet)
{
    append(packet.GetBufferSize(), [&](BYTE* p) { packet.CopyToBuffer(p); });
}

void CImageWriter::Add(const CUSBTransaction& transaction)
{
    append(transaction.GetBufferSize(), [&](BYTE* p) { transaction.WriteToBuffer(p); });
}

void CImageWriter::Add(const CUSBSplit& split)
{
    append(split.GetBufferSize(), [&](BYTE* p) { split.WriteToBuffer(p); });
}

void CImageWriter::Add(const CUSBTransfer& transfer)
{
    append(transfer.GetRecordSize(), [&](BYTE* p) { transfer.WriteRecord(p); });
}

platform::ClipboardBytes CImageWriter::Finish()
{
    // Fills the four bytes the constructor set aside in front of the first image.
    flatrecord::WriteDword(m_bytes.data(), m_count);
    return m_bytes;
}

// --- copying ---------------------------------------------------------------------------

bool CanCopyItem(IItemSource& source, const CTracePosition& position)
{
    const int page = position.GetPage();
    switch (source.GetLevelMask()) {
    case 1:
        return true;
    case 3:
        return transactionCopyable(source.GetTransaction(page, position.GetTransactionIndex()),
                                   position.GetPacketIndex());
    case 7:
        return splitCopyable(source.GetSplit(page, position.GetSplitIndex()), position.GetTransactionIndex(),
                             position.GetPacketIndex());
    case 15: {
        const CUSBTransfer* transfer = source.GetTransfer(page, position.GetTransferIndex());
        if (!transfer)
            return false;
        if (transfer->GetType() != CUSBTransfer::TypeNone)
            return position.GetSplitIndex() == -1;
        // Each wrapper must be passed at index 0. A wrapper transfer around a plain split around a
        // single-packet transaction is therefore copyable at split 0, transaction 0, packet 0, and
        // not from its outer rows.
        return position.GetSplitIndex() == 0 && transfer->GetSplitCount() > 0 &&
               splitCopyable(transfer->GetSplitAt(0), position.GetTransactionIndex(), position.GetPacketIndex());
    }
    default:
        return false;
    }
}

void BuildMergedEvent(IItemSource& source, const CTracePosition& position, CUSBPacket& packet)
{
    const DWORD mask = source.GetLevelMask();
    const SReached first = reach(source, mask, position.GetPage(), position.GetIndex(), true);
    // If the position leads to no packet, the caller's packet is left untouched.
    if (!first.packet)
        return;
    packet = *first.packet;
    const double firstStart = first.packet->GetTime();
    const CUSBPacket* last = nullptr;
    // The walk uses a copy, so the caller's position does not move.
    CTracePosition walk = position;
    walk.SetLevelMask(mask);
    while (source.NextTransferPosition(walk)) {
        const SReached next = reach(source, mask, walk.GetPage(), walk.GetIndex(), true);
        // Only a lone event: a kind-4 transfer, a type-9 split and a
        // type-20 transaction around it, as far as the level shows them.
        const bool lone = (!next.transfer || next.transfer->GetType() == CUSBTransfer::TypeNone) &&
                          (!next.split || next.split->GetType() == CUSBSplit::TypePlain) &&
                          (!next.transaction || next.transaction->GetType() == CUSBTransaction::TypeSingle);
        // The first item that is not a lone chirp ends the run; chirps after it are not merged.
        if (!lone || !isChirp(next.packet))
            break;
        last = next.packet;
    }
    // The event lasts from the reset's start to the last chirp's end, gaps included: a reset at 10
    // and a last chirp at 14 lasting 2 give 14 - 10 + 2 = 6. Without chirps the reset keeps its
    // own duration.
    if (last)
        packet.SetDuration(last->GetTime() - firstStart + last->GetDuration());
}

SCopyResult CopyItems(IItemSource& source, CRowSelection& selection, const CTracePosition& current, bool copySingle)
{
    const DWORD mask = source.GetLevelMask();
    std::optional<CRowSelection> saved;
    // To copy only the current row, the selection is set aside and emptied. Every return after
    // this point must call restore first.
    if (copySingle) {
        saved = selection;
        selection.Clear();
    }
    auto restore = [&] {
        if (saved)
            selection = *saved;
    };
    // With nothing selected, the current row is added. When copySingle is false nothing was saved,
    // so that row stays selected after the call.
    if (!selection.HasSelection()) {
        const int index = firstNamedIndex(current, mask);
        if (index == -1) {
            restore();
            return {};
        }
        selection.Add(index, current.GetPage());
    }

    const bool traceViewer = source.GetViewerKind() == kTraceViewer;
    CImageWriter writer;
    // A copy of the keys, whose order is also the order of the images. The index loop lets a
    // merged run skip ahead.
    const std::vector<SRowKey> keys = selection.Keys();
    for (size_t i = 0; i < keys.size(); ++i) {
        const SRowKey& key = keys[i];
        if (key.index < 0)
            continue;
        // Wrappers are followed only for the trace viewer; other viewers get the visible item
        // written as it is, without the merging below.
        const SReached item = reach(source, mask, key.page, key.index, traceViewer);
        if (!item.found)
            continue;
        if (!traceViewer) {
            writeVisible(writer, item, mask);
            continue;
        }
        if (leftOut(item, mask))
            continue;
        // The chirps are found by walking the source, not the selection, so they count even when
        // their rows are not selected.
        if (isHighSpeedReset(item.packet)) {
            CUSBPacket merged;
            BuildMergedEvent(source, positionOf(key.page, key.index, mask), merged);
            writer.Add(merged);
            continue;
        }
        const CUSBTransaction* inner = innermostTransaction(item);
        if (inner && inner->GetType() == kTransactionMergedReset) {
            // A run of such transactions becomes one bus reset spanning
            // their durations; the pairs merged in are consumed.
            double duration = inner->GetDuration();
            SRowKey previous = key;
            size_t j = i + 1;
            for (; j < keys.size(); ++j) {
                const SRowKey& next = keys[j];
                if (next.index < 0)
                    continue;
                // The run goes on within a page or onto the first row of the next one: after page
                // 2, row 0 of page 3 continues it, but row 1 of page 3 or any row of page 4 ends
                // it.
                if (!(next.page == previous.page || (next.index == 0 && next.page == previous.page + 1)))
                    break;
                const SReached follower = reach(source, mask, next.page, next.index, true);
                // Such a split is passed over without ending the run, and previous stays at the
                // last merged row.
                if (mask == 7 && follower.split && follower.split->GetTransactionCount() > 2)
                    continue;
                const CUSBTransaction* t = innermostTransaction(follower);
                if (!t || t->GetType() != kTransactionMergedReset)
                    break;
                duration += t->GetDuration();
                previous = next;
            }
            // The reset starts with the first transaction and lasts the sum of the durations, so
            // gaps do not count: 3, 3 and 4 give 10.
            CUSBPacket reset(kBusReset, FALSE);
            reset.SetSpeed(CUSBPacket::SpeedHigh);
            reset.SetTime(inner->GetStartTime());
            reset.SetDuration(duration);
            writer.Add(reset);
            // j is the row that ended the run; the loop's own increment brings i to it, so it is
            // still handled.
            i = j - 1;
            continue;
        }
        writeVisible(writer, item, mask);
    }
    restore();
    SCopyResult result;
    // With a count of zero the data stays empty, which PlaceOnClipboard refuses.
    result.count = writer.GetCount();
    if (result.count)
        result.data = writer.Finish();
    return result;
}

bool PlaceOnClipboard(platform::IClipboard& clipboard, const SCopyResult& copy)
{
    // Returning here leaves the clipboard's present content in place when there is nothing to
    // copy.
    if (copy.count == 0 || copy.data.empty())
        return false;
    platform::ClipboardContent content;
    content.formats.emplace_back(kFormatName, copy.data);
    return clipboard.SetContent(content);
}

bool CopyToClipboard(platform::IClipboard& clipboard, IItemSource& source, CRowSelection& selection,
                     const CTracePosition& current, bool copySingle)
{
    return PlaceOnClipboard(clipboard, CopyItems(source, selection, current, copySingle));
}

bool CanPaste(platform::IClipboard& clipboard)
{
    // Checks only that the format is present; the bytes are judged later by ReadItems.
    return clipboard.HasFormat(kFormatName);
}

// --- reading ---------------------------------------------------------------------------

namespace {

// A copied packet carries the view's marks in its flags; what is read back
// is neither selected nor hidden.
void clearViewMarks(CUSBPacket& packet)
{
    packet.SetSelected(FALSE);
    packet.SetHidden(FALSE);
}

// The marks are cleared on packets alone. The overloads for transactions, splits and transfers
// each pass the call down one level until the packets are reached.
void clearViewMarks(CUSBTransaction& transaction)
{
    for (int i = 0; i < transaction.GetPacketCount(); ++i)
        clearViewMarks(*transaction.GetPacketAt(i));
}

void clearViewMarks(CUSBSplit& split)
{
    for (int i = 0; i < split.GetTransactionCount(); ++i)
        clearViewMarks(*split.GetTransactionAt(i));
}

void clearViewMarks(CUSBTransfer& transfer)
{
    for (int i = 0; i < transfer.GetSplitCount(); ++i)
        clearViewMarks(*transfer.GetSplitAt(i));
}

} // namespace

// Defined here, where the model classes are complete, because destroying the unique_ptr members
// needs their full types.
SReadItem::SReadItem() = default;
SReadItem::SReadItem(SReadItem&&) noexcept = default;
SReadItem& SReadItem::operator=(SReadItem&&) noexcept = default;
SReadItem::~SReadItem() = default;

SReadResult ReadItems(const platform::ClipboardBytes& data)
{
    return ReadItems(data.data(), data.size());
}

SReadResult ReadItems(const BYTE* data, size_t size)
{
    SReadResult result;
    // Drops the items already read, so a refusal never hands out a partial list. It moves result
    // away, so its value must be returned at once.
    auto refuse = [&](const CString& why) {
        result.items.clear();
        result.ok = false;
        result.error = "The items on the clipboard cannot be pasted: " + why;
        return std::move(result);
    };
    if (!data || size < 4)
        return refuse("the data is too short to hold its item count.");
    const DWORD count = flatrecord::ReadDword(data);
    // A count of zero is a valid, empty block, not an error.
    if (count == 0) {
        result.ok = true;
        return result;
    }
    // Bounds the count before memory is reserved for it. A block of 100 bytes has room for (100 -
    // 4) / 12 = 8 items, so a count of 9 is refused.
    const size_t room = (size - 4) / kSmallestImage;
    if (count > room)
        return refuse(format("the data names %u items but has room for at most %u.", count,
                             static_cast<unsigned>(room)));
    result.items.reserve(count);
    size_t offset = 4;
    for (DWORD i = 0; i < count; ++i) {
        // Cannot wrap around: offset grows only by sizes already checked against the bytes left.
        const size_t left = size - offset;
        if (left < kSmallestImage)
            return refuse(format("the data ends inside item %u of %u.", i + 1, count));
        const DWORD kind = flatrecord::ReadDword(data + offset);
        const DWORD imageSize = flatrecord::ReadDword(data + offset + 4);
        // Must come before the size check, which uses kind as an index into kFixedSize.
        if (kind > kTransferImage)
            return refuse(format("item %u is of an unknown kind (%u).", i + 1, kind));
        // The size counts the whole image from its kind word. An image of kind 0 needs at least 74
        // bytes and may not reach past the end of the data.
        if (imageSize < kFixedSize[kind] || imageSize > left)
            return refuse(format("item %u gives a size of %u bytes, which does not fit the %u bytes left.", i + 1,
                                 imageSize, static_cast<unsigned>(left)));
        // The item readers start at the size word, after the kind, so an image of 74 bytes gives
        // them 70.
        const BYTE* image = data + offset + 4;
        const DWORD available = imageSize - 4;
        SReadItem item;
        item.kind = static_cast<EImageKind>(kind);
        bool read = false;
        switch (kind) {
        case kPacketImage:
            item.packet = std::make_unique<CUSBPacket>();
            read = item.packet->CopyFromBuffer(image, available) != FALSE;
            break;
        case kTransactionImage: {
            // Read once to learn the type, then into a transaction of that
            // type with its own packets.
            CUSBTransaction probe(CUSBTransaction::TypeAsyncIn, TRUE);
            // If the probe fails, read stays false and the item is refused as damaged.
            if (probe.ReadFromBuffer(image, available)) {
                item.transaction = std::make_unique<CUSBTransaction>(probe.GetType(), TRUE);
                read = item.transaction->ReadFromBuffer(image, available) != 0;
            }
            break;
        }
        case kSplitImage:
            item.split = std::make_unique<CUSBSplit>();
            read = item.split->ReadFromBuffer(image, available) != 0;
            break;
        default:
            item.transfer = std::make_unique<CUSBTransfer>();
            read = item.transfer->ReadRecord(image, available) != 0;
            break;
        }
        if (!read)
            return refuse(format("item %u is damaged.", i + 1));
        // Exactly one of the four pointers is set here, by the switch on kind, so the last branch
        // can rely on the transfer.
        if (item.packet)
            clearViewMarks(*item.packet);
        else if (item.transaction)
            clearViewMarks(*item.transaction);
        else if (item.split)
            clearViewMarks(*item.split);
        else
            clearViewMarks(*item.transfer);
        result.items.push_back(std::move(item));
        // Moves on by the size the image states, not by what its reader used. Bytes after the last
        // counted item are not looked at.
        offset += imageSize;
    }
    result.ok = true;
    return result;
}

} // namespace itemclipboard
