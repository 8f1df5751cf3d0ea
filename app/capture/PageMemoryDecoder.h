// CPageMemoryDecoder: a compact summary of one trace page's slice of the
// capture, made without building the page's item tree.
//
// One pass over the page's port-1 records writes one 64-bit item word per
// summarised item: a transaction, a lone packet, a bus event, or a run of
// SOFs, keep-alives or chirps. Split groups and control-transfer groups are
// then built over the words. The page keeps the words and groups (they are
// stored in its page record); the decoder answers the queries of the trace
// inventory, the trace engine's page filtering and the non-control transfer
// view from them: how many top-level items the page has, the word of an
// item at each level, and whether a view filter hides an item or the whole
// page.
//
// Item word (8 bytes in the page, least significant first); bits 0-3 give
// its class:
//   class 0, bus event: 4-6 the event record's line-speed bits (data byte
//     AND 3: 3 high, 1 full, 0 and 2 low), 7-10 the record kind.
//   class 1, lone packet: 4-6 speed code, 7-10 PID.
//   class 2, transaction or run: 4-6 speed code, 7-14 transaction type (29
//     a run of SOFs, 30 of keep-alives, 31 of resets and chirps), 15-21
//     device address, 22-25 endpoint, 26-29 handshake PID (0 none), 30-43
//     payload length (for a run: its item count), 44-47 packets, 48 the
//     first payload byte has bit 7 clear (a SETUP: host-to-device; set for
//     runs), 49 bits 30-43 hold a value.
//   class 3, split (made on demand from a split group of several words):
//     4-6 speed, 7-10 split type, 11-17 address, 18-21 endpoint, 26-35 words
//     in the group, 36-47 their packets, 48 copied from the first word.
//   class 4, control transfer (made on demand from a transfer group of
//     several members): 4-6 speed, 7 host-to-device, 11-17 address, 18-21
//     endpoint, 25-35 split members (0 when the members are item words),
//     36-49 transactions, 50-63 packets.
// Class 5 answers a query for an item that does not exist.
#pragma once

#include "app/capture/ItemGroups.h"
#include "platform/Types.h"

#include <vector>

class CSplitsFilterData;
class CTracePage;

class CPageMemoryDecoder
{
public:
    enum WordClass
    {
        ClassEvent = 0,
        ClassPacket = 1,
        ClassTransaction = 2,
        ClassSplit = 3,
        ClassControlTransfer = 4,
        ClassNone = 5
    };

    // Transaction types of the run words.
    static constexpr int kTypeSofRun = 29;
    static constexpr int kTypeKeepAliveRun = 30;
    static constexpr int kTypeChirpRun = 31;
    // Items a run word holds at most.
    static constexpr int kSofRunLimit = 100;
    static constexpr int kKeepAliveRunLimit = 100;
    static constexpr int kChirpRunLimit = 2000;

    // Bits of the page's decoder flags.
    static constexpr DWORD kFlagSplitSeen = 0x01;
    static constexpr DWORD kFlagSetupSeen = 0x02;

    explicit CPageMemoryDecoder(CTracePage* page = nullptr);
    virtual ~CPageMemoryDecoder();
    CPageMemoryDecoder(const CPageMemoryDecoder&) = delete;
    CPageMemoryDecoder& operator=(const CPageMemoryDecoder&) = delete;

    // Points the decoder at its page and clears the page's split-seen and
    // SETUP-seen flags.
    void SetPage(CTracePage* page);
    CTracePage* GetPage() const { return m_pPage; }

    // The record walk over the page's port-1 memory, then the split groups
    // when a split transaction was seen and the transfer groups when a SETUP
    // was seen. Replaces the page's words and groups; widens the SOF frame
    // range and adds the transactions to the page's content summary; sets
    // the page's walk counts. Without a port-1 memory the page is left with
    // no words.
    void Build();
    // Item words written by the last Build.
    int GetWordsWritten() const { return m_nWordsWritten; }

    // --- queries over the page's words and groups ---------------------------------

    // Bytes of the page's item-word array / 8.
    int GetItemWordCount() const;
    // Copies item word n; returns its class, ClassNone when n is not a word.
    int GetItemWord(int n, ULONGLONG& word) const;
    // Split-level item n: without split groups item word n; a group of one
    // word gives that word, a larger group its class-3 word.
    int GetSplitWord(int n, ULONGLONG& word) const;
    // Split-level items: the split groups, or the item words without them.
    int GetSplitCount() const;
    // Top-level items: the transfer groups when there are any, else the
    // split groups, else the item words.
    int GetTopCount() const;
    // Top-level item n: with transfer groups, a group of one member gives
    // that member's split-level word and a larger group its class-4 word;
    // without them, split-level item n.
    int GetTopWord(int n, ULONGLONG& word) const;
    // The fields of item word n: its class is returned; speed (a class-0
    // word: its line-speed bits), type (class 0 the record kind, class 1 the
    // PID, class 2 the transaction type), and for class 2 also handshake
    // PID, payload-present flag, address and endpoint (0 for other classes).
    int GetWordFields(int n, int& speed, int& type, int& handshake, BOOL& payload, int& address,
                      int& endpoint) const;

    // Whether any item word of the page passes the view filter (every
    // word's speed is tested); FALSE for a page without words.
    BOOL AnyVisible(const CSplitsFilterData& filter) const;
    // The same over a list of words.
    static BOOL AnyWordVisible(const std::vector<ULONGLONG>& words, const CSplitsFilterData& filter);
    // The fields of an item word the view filter and the inventory look at:
    // class, speed, type, address, endpoint, handshake and the payload flag.
    static constexpr ULONGLONG kFilterFields = 0x3FFFFFFFull | (1ull << 49);
    // Whether top-level item n is hidden: an item word by the filter rules
    // (a bus event's speed is not tested), a split or transfer group when
    // every item word under it is. FALSE for an item that does not exist.
    BOOL IsHidden(int n, const CSplitsFilterData& filter) const;

    // --- word fields ------------------------------------------------------------------

    static int WordClassOf(ULONGLONG word) { return static_cast<int>(word & 0xF); }
    static int WordSpeed(ULONGLONG word) { return static_cast<int>((word >> 4) & 0x7); }
    // Class 2: the transaction type; class 3: the split type; class 0: the
    // record kind; class 1: the PID.
    static int WordType(ULONGLONG word);
    // Class 2, 3 and 4 words; 0 for others.
    static int WordAddress(ULONGLONG word);
    static int WordEndpoint(ULONGLONG word);
    // Class 2 only.
    static int WordHandshake(ULONGLONG word) { return static_cast<int>((word >> 26) & 0xF); }
    static int WordPayloadLength(ULONGLONG word) { return static_cast<int>((word >> 30) & 0x3FFF); }
    static int WordPacketCount(ULONGLONG word) { return static_cast<int>((word >> 44) & 0xF); }
    static BOOL WordHasPayload(ULONGLONG word) { return (word >> 49) & 1 ? TRUE : FALSE; }
    // Bit 48: host-to-device (class 2 and 3).
    static BOOL WordHostToDevice(ULONGLONG word) { return (word >> 48) & 1 ? TRUE : FALSE; }

    // The speed code (0 high, 1 full, 2 low) of a bus event's line-speed
    // bits.
    static int LineSpeedToSpeed(int lineSpeedBits);
    // The split type of a start-split transaction type (6 gives 0 ... 26
    // gives 8); 0 for other types.
    static int SplitTypeOf(int transactionType);
    static BOOL IsStartSplitType(int type);
    static BOOL IsCompleteSplitType(int type);

private:
    // The levels of items: item words; split-level items, made from the
    // split groups over the item words; top-level items, made from the
    // transfer groups over the split-level items. A level without groups
    // has the items of the level below.
    enum Level
    {
        LevelItem = 0,
        LevelSplit = 1,
        LevelTop = 2
    };
    // The groups that make a level; nullptr for item words and for a level
    // without groups.
    const CItemGroups* groupsOf(int level) const;
    // Group n of a level's groups; FALSE when there is none (or its slot is
    // empty).
    BOOL groupAt(int level, int n, CItemGroups::CGroup& group) const;
    int countAt(int level) const;
    // Item n of a level: a group of one member gives that member's word
    // of the level below, a larger group the level's own word (class 3 or
    // 4).
    int wordAt(int level, int n, ULONGLONG& word) const;
    // The filter test of one item word; testEventSpeed says whether a bus
    // event's speed is asked.
    static BOOL isWordHidden(ULONGLONG word, const CSplitsFilterData& filter, BOOL testEventSpeed);
    // Every item word under split-level item n hidden.
    BOOL isSplitItemHidden(int n, const CSplitsFilterData& filter) const;
    void buildSplitGroups();
    void buildTransferGroups();
    // Calls each(class, word) for every member of a group of the level,
    // read as items of the level below; the first member's word is the
    // caller's, made once.
    template <class Each>
    void forEachMember(int level, const CItemGroups::CGroup& group, ULONGLONG first, Each each) const;
    // The fields a group's own word shares at both levels: the class, and
    // the speed, address and endpoint of its first member's word.
    static ULONGLONG groupWordHead(int cls, ULONGLONG first);
    // A group's own word at split and top level; first is the word of its
    // first member.
    ULONGLONG makeSplitWord(const CItemGroups::CGroup& group, ULONGLONG first) const;
    ULONGLONG makeTransferWord(const CItemGroups::CGroup& group, ULONGLONG first) const;

    CTracePage* m_pPage = nullptr;
    int m_nWordsWritten = 0;
};
