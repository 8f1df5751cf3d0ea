// The item clipboard: the "Byte" format's bytes, worked out field by field
// from the item images' tables; reading it back as outside input; and the
// copy of a viewer's selection with its wrapper and merge rules.
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/viewer/ItemClipboard.h"
#include "platform/Clipboard.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace itemclipboard;
using Bytes = std::vector<BYTE>;

// Little-endian bytes written field by field.
struct Golden
{
    Bytes b;
    Golden& u8(unsigned v)
    {
        b.push_back(static_cast<BYTE>(v));
        return *this;
    }
    Golden& u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            b.push_back(static_cast<BYTE>(v >> (8 * i)));
        return *this;
    }
    Golden& u64(std::uint64_t v)
    {
        for (int i = 0; i < 8; ++i)
            b.push_back(static_cast<BYTE>(v >> (8 * i)));
        return *this;
    }
    Golden& text(const std::string& s)
    {
        b.insert(b.end(), s.begin(), s.end());
        return *this;
    }
    Golden& add(const Bytes& more)
    {
        b.insert(b.end(), more.begin(), more.end());
        return *this;
    }
};

// An empty data pattern's flat image: count 0, no mask, no data block (-1),
// not taken from a data block.
Bytes EmptyPattern()
{
    return Golden().u32(0).u32(0).u32(0xFFFFFFFF).u32(0).b;
}

// A high-speed bus reset at 0.5 s lasting 0.25 s, as a new event record.
void MakeReset(CUSBPacket& packet, const char* comment)
{
    packet.SetEvent(6);
    packet.SetTime(0.5);
    packet.SetDuration(0.25);
    packet.SetBookmarkComment(comment);
}

// Its image, from the packet image table: kind 0, size, comment, raw
// trailer, tick rate, bit-width bytes, header word (the event code in its
// lowest byte), don't-care, bit-width words, errors, flags (a high-speed
// bus event of port 1: 0x02002460), sync 0x80 and its mask, duration, time,
// version 7, then the payload's flat image.
Bytes ResetImage(const std::string& comment)
{
    const Bytes pattern = EmptyPattern();
    const std::uint32_t size = 74 + static_cast<std::uint32_t>(comment.size() + pattern.size());
    return Golden()
        .u32(0)
        .u32(size)
        .u32(static_cast<std::uint32_t>(comment.size()))
        .text(comment)
        .u8(0)
        .u32(0)
        .u8(0)
        .u8(0)
        .u64(6)
        .u64(0)
        .u32(0)
        .u32(0)
        .u32(0)
        .u32(0x02002460)
        .u8(0x80)
        .u8(0)
        .u64(250000000000ull)
        .u64(500000000000ull)
        .u8(7)
        .u32(static_cast<std::uint32_t>(pattern.size()))
        .add(pattern)
        .b;
}

TEST(ItemClipboardFormat, ImagesOfTheFourKindsByteForByte)
{
    CUSBPacket packet;
    MakeReset(packet, "ab");

    CUSBTransaction transaction(CUSBTransaction::TypePing, FALSE);
    transaction.AddPacket(6, FALSE);
    MakeReset(*transaction.GetPacketAt(0), "");
    transaction.SetStateWord(0x00000105);

    CUSBSplit split(CUSBSplit::TypeBulkIn, FALSE);
    split.SetTransactionAt(0, &transaction, FALSE);
    split.SetBookmarkComment("S");

    CUSBTransfer transfer;
    transfer.SetType(CUSBTransfer::TypeBulk, FALSE);
    transfer.SetSplitAt(0, &split);
    transfer.SetBytesTransferred(0x1234);
    transfer.SetState(0x00000020);

    CImageWriter writer;
    writer.Add(packet);
    writer.Add(transaction);
    writer.Add(split);
    writer.Add(transfer);
    EXPECT_EQ(writer.GetCount(), 4u);

    const Bytes resetNoComment = ResetImage("");
    // Transaction: kind 1, size, packet count, comment length, state word,
    // type, version 4, then its packets: 22 bytes and the children.
    const Bytes transactionImage = Golden()
                                       .u32(1)
                                       .u32(22 + static_cast<std::uint32_t>(resetNoComment.size()))
                                       .u32(1)
                                       .u32(0)
                                       .u32(0x00000105)
                                       .u8(5)
                                       .u8(4)
                                       .add(resetNoComment)
                                       .b;
    // Split: kind 2, size, transaction count, comment, type, version 5.
    const Bytes splitImage = Golden()
                                 .u32(2)
                                 .u32(18 + 1 + static_cast<std::uint32_t>(transactionImage.size()))
                                 .u32(1)
                                 .u32(1)
                                 .text("S")
                                 .u8(0)
                                 .u8(5)
                                 .add(transactionImage)
                                 .b;
    // Transfer: kind 3, size, split count, comment, kind code, bytes
    // transferred, version 6, state word, its own data, then the splits.
    const Bytes pattern = EmptyPattern();
    const Bytes transferImage =
        Golden()
            .u32(3)
            .u32(30 + static_cast<std::uint32_t>(pattern.size() + splitImage.size()))
            .u32(1)
            .u32(0)
            .u8(2)
            .u32(0x1234)
            .u8(6)
            .u32(0x00000020)
            .u32(static_cast<std::uint32_t>(pattern.size()))
            .add(pattern)
            .add(splitImage)
            .b;
    const Bytes expected =
        Golden().u32(4).add(ResetImage("ab")).add(transactionImage).add(splitImage).add(transferImage).b;
    EXPECT_EQ(writer.Finish(), expected);
    EXPECT_EQ(ResetImage("ab").size(), 92u);
}

TEST(ItemClipboardFormat, WrappersWriteWhatTheyWrap)
{
    CUSBTransfer transfer;  // kind 4: one item outside any transfer
    CUSBSplit* split = transfer.AppendNewSplit(CUSBSplit::TypePlain, FALSE);
    split->AddTransaction(CUSBTransaction::TypeSingle, FALSE);
    CUSBTransaction* lone = split->GetTransactionAt(0);
    lone->AddPacket(6, FALSE);
    MakeReset(*lone->GetPacketAt(0), "");
    ASSERT_EQ(transfer.GetType(), CUSBTransfer::TypeNone);

    CImageWriter writer;
    writer.Add(transfer);
    writer.Add(*split);
    writer.Add(*lone);
    const Bytes image = ResetImage("");
    EXPECT_EQ(writer.Finish(), Golden().u32(3).add(image).add(image).add(image).b);
}

// --- reading ---------------------------------------------------------------------------

Bytes FourKinds()
{
    CUSBPacket packet;
    MakeReset(packet, "ab");
    CUSBTransaction transaction(CUSBTransaction::TypePing, FALSE);
    transaction.AddPacket(6, FALSE);
    CUSBSplit split(CUSBSplit::TypeBulkIn, FALSE);
    split.SetTransactionAt(0, &transaction, FALSE);
    CUSBTransfer transfer;
    transfer.SetType(CUSBTransfer::TypeBulk, FALSE);
    transfer.SetSplitAt(0, &split);
    CImageWriter writer;
    writer.Add(packet);
    writer.Add(transaction);
    writer.Add(split);
    writer.Add(transfer);
    return writer.Finish();
}

TEST(ItemClipboardRead, ReadsBackWhatWasWritten)
{
    const SReadResult result = ReadItems(FourKinds());
    ASSERT_TRUE(result.ok) << result.error.c_str();
    ASSERT_EQ(result.items.size(), 4u);
    EXPECT_EQ(result.items[0].kind, kPacketImage);
    EXPECT_EQ(result.items[0].packet->GetEventCode(), 6);
    EXPECT_EQ(result.items[0].packet->GetBookmarkComment(), CString("ab"));
    EXPECT_EQ(result.items[0].packet->GetTimePs(), 500000000000ll);
    EXPECT_EQ(result.items[1].transaction->GetType(), CUSBTransaction::TypePing);
    EXPECT_EQ(result.items[2].split->GetType(), CUSBSplit::TypeBulkIn);
    EXPECT_EQ(result.items[3].transfer->GetType(), CUSBTransfer::TypeBulk);
    EXPECT_EQ(result.items[3].transfer->GetSplitCount(), 1);

    // A copied row's selection mark does not come back with it.
    CUSBPacket selected;
    selected.SetSelected(TRUE);
    CImageWriter marks;
    marks.Add(selected);
    EXPECT_FALSE(ReadItems(marks.Finish()).items.at(0).packet->IsSelected());

    // The packet editor's lone packet: its first word, the packet kind 0,
    // reads as a count of no items.
    CUSBPacket packet;
    CImageWriter one;
    one.Add(packet);
    Bytes lone = one.Finish();
    lone.erase(lone.begin(), lone.begin() + 4);
    const SReadResult none = ReadItems(lone);
    EXPECT_TRUE(none.ok);
    EXPECT_TRUE(none.items.empty());
}

struct BadCase
{
    const char* name;
    Bytes (*make)();
    const char* says;
};

class ItemClipboardRefusal : public testing::TestWithParam<BadCase>
{
};

TEST_P(ItemClipboardRefusal, RefusedWithAMessageAndNoItems)
{
    const SReadResult result = ReadItems(GetParam().make());
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(result.items.empty());
    EXPECT_NE(std::string(result.error.c_str()).find(GetParam().says), std::string::npos) << result.error.c_str();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ItemClipboardRefusal,
    testing::Values(
        BadCase{"NoCount", [] { return Bytes{1, 0}; }, "too short"},
        // A count far beyond the bytes present is refused before anything
        // is set aside for it.
        BadCase{"HugeCount", [] { return Golden().u32(0xFFFFFFFF).u32(0).u32(74).b; }, "room for at most"},
        BadCase{"MissingItem",
                [] {
                    Bytes b = FourKinds();
                    b[0] = 5;
                    b.resize(b.size() + 8, 0);
                    return b;
                },
                "ends inside item 5"},
        BadCase{"UnknownKind",
                [] {
                    Bytes b = FourKinds();
                    b[4] = 9;
                    return b;
                },
                "unknown kind"},
        BadCase{"SizeBeyondData",
                [] {
                    Bytes b = FourKinds();
                    b[8] = 0xFF;
                    b[9] = 0xFF;
                    return b;
                },
                "does not fit"},
        BadCase{"SizeBelowFixedPart",
                [] {
                    Bytes b = FourKinds();
                    b[8] = 20;
                    return b;
                },
                "does not fit"},
        BadCase{"CommentLongerThanImage",
                [] {
                    Bytes b = FourKinds();
                    b[12] = 0xF0;  // the packet's comment length
                    return b;
                },
                "item 1 is damaged"},
        // A lone packet whose size says 4 bytes less than its fields take,
        // the data ending where the size says: its last field lies past
        // the data (read there before, under the sanitizer build a fault).
        BadCase{"PacketFieldsPastItsSize",
                [] {
                    const Bytes image = ResetImage("");
                    Bytes b = Golden().u32(1).add(image).b;
                    b.resize(b.size() - 4);
                    b[8] = static_cast<BYTE>(image.size() - 4);
                    return b;
                },
                "item 1 is damaged"}),
    [](const testing::TestParamInfo<BadCase>& info) { return std::string(info.param.name); });

TEST(ItemClipboardRead, EveryTruncationIsRefused)
{
    const Bytes whole = FourKinds();
    for (size_t n = 0; n < whole.size(); ++n) {
        const SReadResult result = ReadItems(whole.data(), n);
        EXPECT_FALSE(result.ok) << n;
        EXPECT_TRUE(result.items.empty()) << n;
    }
    // Every byte of the data flipped in turn: read or refused, never more
    // than was there.
    for (size_t i = 0; i < whole.size(); ++i) {
        Bytes damaged = whole;
        damaged[i] ^= 0xA5;
        const SReadResult result = ReadItems(damaged);
        EXPECT_LE(result.items.size(), 4u);
    }
}

// --- copying ---------------------------------------------------------------------------

// A trace of pages of transfers, answering at any level from the first
// item of each level below the transfer (enough for the wrappers here).
class FakeSource : public IItemSource
{
public:
    int kind = kTraceViewer;
    DWORD mask = 15;
    std::vector<std::vector<std::unique_ptr<CUSBTransfer>>> pages;

    int GetViewerKind() const override { return kind; }
    DWORD GetLevelMask() const override { return mask; }
    CUSBTransfer* GetTransfer(int page, int index) override
    {
        if (page < 0 || page >= static_cast<int>(pages.size()) || index < 0 ||
            index >= static_cast<int>(pages[page].size()))
            return nullptr;
        return pages[page][index].get();
    }
    CUSBSplit* GetSplit(int page, int index) override
    {
        CUSBTransfer* t = GetTransfer(page, index);
        return t ? t->GetSplitAt(0) : nullptr;
    }
    CUSBTransaction* GetTransaction(int page, int index) override
    {
        CUSBSplit* s = GetSplit(page, index);
        return s ? s->GetTransactionAt(0) : nullptr;
    }
    CUSBPacket* GetPacket(int page, int index) override
    {
        CUSBTransaction* t = GetTransaction(page, index);
        return t ? t->GetPacketAt(0) : nullptr;
    }
    bool NextTransferPosition(CTracePosition& position) override
    {
        int page = position.GetPage();
        int index = position.GetIndex() + 1;
        if (page < static_cast<int>(pages.size()) && index >= static_cast<int>(pages[page].size())) {
            ++page;
            index = 0;
        }
        if (page >= static_cast<int>(pages.size()) || pages[page].empty())
            return false;
        position.Set(page, index, position.GetLevelMask());
        return true;
    }

    // A lone item: kind-4 transfer, type-9 split, one transaction.
    CUSBTransaction* AddLone(int page, int transactionType)
    {
        while (static_cast<int>(pages.size()) <= page)
            pages.emplace_back();
        auto transfer = std::make_unique<CUSBTransfer>();
        CUSBSplit* split = transfer->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
        split->AddTransaction(transactionType, FALSE);
        pages[page].push_back(std::move(transfer));
        return split->GetTransactionAt(0);
    }
    CUSBPacket* AddLoneEvent(int page, int code, double time, double duration)
    {
        CUSBTransaction* t = AddLone(page, CUSBTransaction::TypeSingle);
        t->AddPacket(code, FALSE);
        CUSBPacket* p = t->GetPacketAt(0);
        p->SetSpeed(CUSBPacket::SpeedHigh);
        p->SetTime(time);
        p->SetDuration(duration);
        return p;
    }
    CUSBTransfer* AddTransfer(int page, int type)
    {
        while (static_cast<int>(pages.size()) <= page)
            pages.emplace_back();
        auto transfer = std::make_unique<CUSBTransfer>();
        transfer->SetType(type, FALSE);
        CUSBSplit* split = transfer->AppendNewSplit(CUSBSplit::TypePlain, FALSE);
        split->AddTransaction(CUSBTransaction::TypeAsyncIn, FALSE);
        pages[page].push_back(std::move(transfer));
        return pages[page].back().get();
    }
};

CTracePosition Pos(int page, int transfer, int split, int transaction, int packet, DWORD mask = 15)
{
    CTracePosition p;
    p.SetLevelMask(mask);
    p.SetPage(page);
    p.SetTransferIndex(transfer);
    p.SetSplitIndex(split);
    p.SetTransactionIndex(transaction);
    p.SetPacketIndex(packet);
    return p;
}

TEST(ItemClipboardCopy, WhichItemMayBeCopied)
{
    FakeSource source;
    source.AddTransfer(0, CUSBTransfer::TypeBulk);               // transfer 0
    source.AddLoneEvent(0, 2, 0.0, 0.0);                         // transfer 1: a lone event
    struct Case
    {
        DWORD mask;
        CTracePosition pos;
        bool copyable;
    };
    const Case cases[] = {
        {1, Pos(0, -1, -1, -1, 5, 1), true},
        {15, Pos(0, 0, -1, -1, -1), true},      // the bulk transfer itself
        {15, Pos(0, 0, 0, -1, -1), false},      // one of its splits
        {15, Pos(0, 1, 0, 0, 0), true},         // the lone event through its wrappers
        {15, Pos(0, 1, 0, -1, -1), false},      // the wrapper's split: its transaction is a lone wrapper
        {15, Pos(0, 7, -1, -1, -1), false},     // no such transfer
        {7, Pos(0, -1, 1, 0, 0, 7), true},      // plain split, lone transaction, its packet
        {7, Pos(0, -1, 1, 0, -1, 7), false},
        {3, Pos(0, -1, -1, 0, -1, 3), true},    // transaction 0 is of type 0: itself
        {3, Pos(0, -1, -1, 0, 0, 3), false},
        {3, Pos(0, -1, -1, 1, 0, 3), true},     // the lone wrapper: its packet 0
    };
    for (const Case& c : cases) {
        source.mask = c.mask;
        EXPECT_EQ(CanCopyItem(source, c.pos), c.copyable)
            << "mask " << c.mask << " transfer " << c.pos.GetTransferIndex() << " split " << c.pos.GetSplitIndex()
            << " transaction " << c.pos.GetTransactionIndex() << " packet " << c.pos.GetPacketIndex();
    }
}

TEST(ItemClipboardCopy, EmptySelectionTakesTheCurrentItem)
{
    FakeSource source;
    source.mask = 3;
    source.AddTransfer(0, CUSBTransfer::TypeBulk);
    source.AddTransfer(0, CUSBTransfer::TypeBulk);
    CRowSelection selection;
    // A position naming only a transfer while transactions are the highest
    // shown level: nothing to copy.
    SCopyResult copy = CopyItems(source, selection, Pos(0, 1, -1, -1, -1, 3), false);
    EXPECT_EQ(copy.count, 0u);
    EXPECT_FALSE(selection.HasSelection());
    // The first index at or below the level: transaction 1, which stays
    // selected.
    copy = CopyItems(source, selection, Pos(0, -1, -1, 1, -1, 3), false);
    EXPECT_EQ(copy.count, 1u);
    ASSERT_EQ(selection.GetSize(), 1);
    EXPECT_EQ(selection.At(0), (SRowKey{1, 0}));
    EXPECT_EQ(ReadItems(copy.data).items.at(0).kind, kTransactionImage);
}

TEST(ItemClipboardCopy, CopySingleLeavesTheSelection)
{
    FakeSource source;
    for (int i = 0; i < 3; ++i)
        source.AddTransfer(0, CUSBTransfer::TypeBulk);
    CRowSelection selection;
    selection.Add(0, 0);
    selection.Add(2, 0);
    const SCopyResult copy = CopyItems(source, selection, Pos(0, 1, -1, -1, -1), true);
    EXPECT_EQ(copy.count, 1u);
    EXPECT_EQ(selection.Keys(), (std::vector<SRowKey>{{0, 0}, {2, 0}}));
    const SCopyResult both = CopyItems(source, selection, Pos(0, 1, -1, -1, -1), false);
    EXPECT_EQ(both.count, 2u);
    EXPECT_EQ(ReadItems(both.data).items.size(), 2u);
}

TEST(ItemClipboardCopy, RunOfMergedResetTransactionsBecomesOneEvent)
{
    FakeSource source;
    for (int page = 0; page < 2; ++page)
        for (int i = 0; i < (page == 0 ? 3 : 1); ++i) {
            CUSBTransaction* t = source.AddLone(page, 31);
            t->AddPacket(6, FALSE);
            t->GetPacketAt(0)->SetTime(1.0 + i);
            t->GetPacketAt(0)->SetDuration(0.001 * (i + 1));
        }
    CRowSelection selection;
    selection.Add(1, 0);
    selection.Add(2, 0);
    selection.Add(0, 1);  // index 0 on the next page continues the run
    const SCopyResult copy = CopyItems(source, selection, Pos(0, 1, -1, -1, -1), false);
    ASSERT_EQ(copy.count, 1u);
    const SReadResult read = ReadItems(copy.data);
    ASSERT_EQ(read.items.size(), 1u);
    const CUSBPacket& reset = *read.items[0].packet;
    EXPECT_FALSE(reset.IsPacket());
    EXPECT_EQ(reset.GetEventCode(), 6);
    EXPECT_EQ(reset.GetRawDurationPs(), 2000000000ll + 3000000000ll + 1000000000ll);
    EXPECT_EQ(reset.GetTimePs(), 2000000000000ll);
}

TEST(ItemClipboardCopy, HighSpeedResetTakesTheChirpsThatFollowIt)
{
    FakeSource source;
    source.AddLoneEvent(0, 6, 1.0, 0.002);
    source.AddLoneEvent(0, 26, 1.003, 0.0005);
    source.AddLoneEvent(0, 27, 1.004, 0.0005);
    source.AddLoneEvent(0, 2, 1.005, 0.0001);  // not a chirp: the run ends
    CRowSelection selection;
    selection.Add(0, 0);
    const SCopyResult copy = CopyItems(source, selection, Pos(0, 0, -1, -1, -1), false);
    const SReadResult read = ReadItems(copy.data);
    ASSERT_EQ(read.items.size(), 1u);
    EXPECT_EQ(read.items[0].kind, kPacketImage);
    // From the reset's start to the end of the last chirp.
    EXPECT_NEAR(read.items[0].packet->GetRawDuration(), 0.0045, 1e-9);

    // The program editor copies what it shows, unmerged.
    source.kind = kProgramEditor;
    const SReadResult plain = ReadItems(CopyItems(source, selection, Pos(0, 0, -1, -1, -1), false).data);
    ASSERT_EQ(plain.items.size(), 1u);
    EXPECT_NEAR(plain.items[0].packet->GetRawDuration(), 0.002, 1e-9);
}

TEST(ItemClipboardCopy, ClipboardKeptUntilThereIsSomethingToCopy)
{
    platform::ScopedClipboard scoped;
    platform::IClipboard& clipboard = scoped.Get();
    clipboard.SetText("the user's text");
    FakeSource source;
    source.mask = 3;
    source.AddTransfer(0, CUSBTransfer::TypeBulk);
    CRowSelection selection;
    EXPECT_FALSE(CopyToClipboard(clipboard, source, selection, Pos(0, 0, -1, -1, -1, 3), false));
    EXPECT_EQ(clipboard.GetText().value_or(""), "the user's text");
    EXPECT_FALSE(CanPaste(clipboard));

    EXPECT_TRUE(CopyToClipboard(clipboard, source, selection, Pos(0, -1, -1, 0, -1, 3), false));
    EXPECT_TRUE(CanPaste(clipboard));
    EXPECT_FALSE(clipboard.HasText());
    clipboard.SetText("plain text");
    EXPECT_FALSE(CanPaste(clipboard));
}

TEST(RowSelectionList, SortedWithoutDuplicatesAndFoundByPosition)
{
    CRowSelection selection;
    selection.Add(5, 1);
    selection.Add(2, 0);
    selection.Add(9, 0);
    selection.Add(5, 1);
    EXPECT_EQ(selection.Keys(), (std::vector<SRowKey>{{2, 0}, {9, 0}, {5, 1}}));
    EXPECT_EQ(selection.Find(Pos(1, 5, 0, -1, -1)), 2);
    EXPECT_EQ(selection.Find(Pos(0, -1, -1, 9, -1, 3)), 1);
    EXPECT_EQ(selection.Find(Pos(0, -1, -1, -1, -1, 3)), -1);
    EXPECT_EQ(selection.Find(Pos(0, 2, -1, -1, -1, 31)), -1);
    selection.Remove(9, 0);
    selection.Remove(9, 0);
    EXPECT_EQ(selection.GetSize(), 2);
    CUIntArray pages;
    selection.CollectSelectedPages(pages, SRowKey{3, 4}, SRowKey{1, 2});
    std::vector<UINT> got;
    for (int i = 0; i < pages.GetSize(); ++i)
        got.push_back(pages[i]);
    EXPECT_EQ(got, (std::vector<UINT>{0, 1, 2, 3, 4}));
}

} // namespace
