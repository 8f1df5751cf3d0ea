// What the Search dialog lists, checks and enables, and what it stores in
// the search criterion it edits: the categories of "Search For", their item
// lists and the tree of errors above the packet level, the Look For
// controls of a data pattern, the search domain (ports, speeds, packet
// fields), the direction and where the search starts. Plain code: the
// dialog shows these states and passes the user's clicks back.
//
// What the trace holds comes as STraceFacts, read once from the trace's
// inventory (ReadTraceFacts); the settings values (board type, visible-level
// mask, mnemonic set) are handed in by the dialog's creator.
#pragma once

#include "app/search/TraceSearcher.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <bitset>
#include <vector>

class CMnemonicSet;
class CTraceInventory;

namespace searchdlg {

// Control ids of the dialog.
enum ControlId
{
    kSearchForList = 2896,
    kPacketsList = 1000,
    kTransactionsList = 1001,
    kOtgList = 1002,
    kMnemonicsList = 1004,
    kErrorsList = 1005,
    kErrorTree = 3170,
    kPatternEdit = 1006,
    kMatchCombo = 3081,
    kLengthEdit = 1009,
    kAddressEdit = 2580,
    kFrameEdit = 1012,
    kEndpointEdit = 1314,
    kForward = 2574,
    kBackward = 1250,
    kFromStartEnd = 2576,
    kFromTrigger = 2575,
    kFromX = 1251,
    kFromY = 1252,
    kHex = 3003,
    kBinary = 3004,
    kAscii = 3005,
    kAnd = 3082,
    kOr = 3083,
    kPort1 = 2577,
    kPort2 = 2578,
    kHighSpeed = 2581,
    kFullSpeed = 2582,
    kLowSpeed = 2583,
    kResetAll = 3,
    kCheckAll = 2768,
    kAdvance = 4,
    kMnemonicsButton = 2591,
    kNotSavedLabel = 3174,
    kNoItemsLabel = 3186,
};

// The Search For categories (their codes).
enum Category
{
    kPacketsEvents = 0,
    kDataPattern = 1,
    kOtgEvents = 2,
    kTransactions = 3,
    kProtocolErrors = 4,
    kMnemonics = 5,
};

enum CheckState
{
    kUnchecked = 0,
    kChecked = 1,
    kIndeterminate = 2
};

// Messages.
constexpr const char* kEmptyPatternText = "Please enter a search pattern";
constexpr const char* kLengthRangeText = "Please enter an integer between 0 and 2047.";
constexpr const char* kTruncatedText =
    "Truncated Transaction error, PE 14, is present. Save the trace to search for it.";
constexpr const char* kStartOfSamples = "Start of Samples";
constexpr const char* kEndOfSamples = "End of Samples";
constexpr const char* kNotSavedText = " Will be active after preparing Statistical Report";
constexpr const char* kNoItemsText = "  No items to search";
constexpr const char* kCheckAllText = "Chec&k All";
constexpr const char* kUncheckAllText = "Un-Chec&k All";
constexpr const char* kAdvanceText = "&Advance >>";
constexpr const char* kAdvancedText = "<< &Advance";
// The data match modes of the Look For combo, in its order.
extern const char* const kMatchModeTexts[3];

// The largest payload length a search may ask for.
constexpr int kMaxLength = 2047;
// The packet-error bit that cannot be searched for in a trace still held by
// the board.
constexpr int kTruncatedBit = 14;

// One entry of a list: its text, its code (criterion code, PID, event code,
// transaction type, error bit, category or mnemonic index), its check state
// and whether the user may change it.
struct SEntry
{
    CString text;
    int code = 0;
    int state = kUnchecked;
    bool enabled = true;
};

// A root of the error tree (one level above the packets) with the errors of
// that level the trace holds.
struct STreeRoot
{
    CString text;
    int level = 1;  // 1 transaction, 2 split, 3 transfer
    int state = kUnchecked;
    std::vector<SEntry> children;
};

// What the trace holds, as the dialog asks it.
struct STraceFacts
{
    std::array<bool, 3> speeds = {true, true, true};  // high, full, low
    std::array<bool, 2> ports = {true, true};
    std::bitset<32> events;          // by event code
    std::bitset<16> pids;            // by PID
    std::bitset<32> transactionTypes;
    std::bitset<32> packetErrors;    // by error bit
    std::bitset<48> levelErrors;     // by error code (32 to 47)
    bool saved = true;               // every page is in the sample file
    bool hardwareSearch = false;     // an engine whose trace is not saved

    // Everything present (a trace without an inventory).
    STraceFacts()
    {
        events.set();
        pids.set();
        transactionTypes.set();
        packetErrors.set();
        levelErrors.set();
    }
};

// The facts of a trace; everything present without an inventory. saved and
// hardwareSearch are the caller's (the engine knows them).
STraceFacts ReadTraceFacts(const CTraceInventory* inventory);

// Which packet fields the entry of the packets list uses: the frame number
// for SOF, the device address and endpoint for the four tokens.
struct SPacketFields
{
    bool frame = false;
    bool addressEndpoint = false;
};
SPacketFields FieldsOfPacketEntry(int index);

// The field edits' texts as leaving them rewrites them: the device address
// as 7 bits in hex, the frame number as 11 bits in hex, the endpoint padded
// to 4 binary digits.
CString NormalizeAddress(const CString& text);
CString NormalizeFrame(const CString& text);
CString NormalizeEndpoint(const CString& text);

// The pattern as the user left it: its text in the edit's radix turned to
// binary digits (X for don't care), and that radix.
struct SPatternInput
{
    CString bits;
    int radix = 2;
};

class CSearchChoices
{
public:
    // Edits the criterion (kept by the caller) for a trace with these
    // facts. boardType 2 or more offers the OTG events; levelMask is the
    // display settings' visible-level mask; mnemonics may be null (the
    // Advance button is then disabled).
    CSearchChoices(CSearchPattern& criterion, const STraceFacts& facts, int boardType, DWORD levelMask,
                   const CMnemonicSet* mnemonics);

    // Which cursors exist, and whether the pane shows a trace (the trigger
    // and Y cursors belong to a trace view only); before Open.
    void SetPointerAvailability(bool x, bool y, bool trigger, bool traceView = true);

    // The dialog opens: lists filled, checked and enabled from the
    // criterion and the facts, the criterion's category selected.
    void Open();

    const std::vector<SEntry>& SearchFor() const { return m_searchFor; }
    const std::vector<SEntry>& List(int listId) const;
    const std::vector<STreeRoot>& Tree() const { return m_tree; }
    bool IsTreeEnabled() const { return m_bTreeEnabled; }
    // The label over the tree: 0 none, kNotSavedLabel or kNoItemsLabel.
    int TreeLabel() const;
    int TreeState() const { return m_nTreeState; }
    // The category shown (its code).
    int Selected() const { return m_nSelected; }
    const SEntry* Category(int code) const;

    // A category chosen in Search For.
    void Select(int category);
    // The user's check of a category: its list (and for Protocol Errors the
    // tree) follows; "Data Pattern" clears every other choice.
    void SetCategoryChecked(int category, bool checked);
    // The user's check of a list entry; false when refused (the Truncated
    // Transaction error of a trace that is not saved: the caller shows
    // kTruncatedText and the entry stays unchecked).
    bool SetEntryChecked(int listId, int index, bool checked);
    // The user's check of a tree item (child -1: the root).
    void SetTreeChecked(int root, int child, bool checked);
    void ResetAll();
    // Check All / Un-Check All of the packet errors; the button's caption.
    void CheckAll();
    const char* CheckAllCaption() const { return m_bCheckAll ? kCheckAllText : kUncheckAllText; }
    void ToggleAdvance();
    bool IsAdvanced() const { return m_criterion.m_bAdvanced != FALSE; }
    bool IsAdvanceEnabled() const { return m_pMnemonics != nullptr; }

    // Look For.
    int MatchMode() const { return m_nMatchMode; }
    void SetMatchMode(int mode);
    bool IsPatternEnabled() const { return dataPatternOn() && m_nMatchMode != 1; }
    bool IsLengthEnabled() const { return dataPatternOn() && m_nMatchMode != 0; }
    bool IsCombinationEnabled() const { return dataPatternOn() && m_nMatchMode == 2; }

    // Direction and start.
    bool IsForward() const { return m_bForward; }
    void SetForward(bool forward) { m_bForward = forward; }
    const char* StartLabel() const { return m_bForward ? kStartOfSamples : kEndOfSamples; }
    int SearchFrom() const { return m_nSearchFrom; }
    void SetSearchFrom(int from) { m_nSearchFrom = from; }
    bool IsSearchFromEnabled(int from) const;

    // Search domain check boxes (kPort1 ... kLowSpeed).
    bool IsBoxChecked(int id) const;
    bool IsBoxEnabled(int id) const;
    void SetBoxChecked(int id, bool checked);

    // The mnemonic names shown again (after the mnemonics changed); checks
    // are kept.
    void RefreshMnemonicNames();

    // OK. 0 when the criterion was written; otherwise the control whose
    // value was refused (kPatternEdit: kEmptyPatternText; kLengthEdit:
    // kLengthRangeText) and the criterion's lists are left alone.
    int Take(const SPatternInput& pattern, int length, int combination, const CString& address,
             const CString& frame, const CString& endpoint);

private:
    std::vector<SEntry>* list(int listId);
    bool dataPatternOn() const;
    SEntry* category(int code);
    void fillLists();
    void fillTree();
    void applyPresence();
    void updateCategoryStates();
    void setListChecked(std::vector<SEntry>& entries, bool checked);
    void updateTreeStates();
    void enableCategories(bool enable);

    CSearchPattern& m_criterion;
    STraceFacts m_facts;
    int m_nBoardType;
    DWORD m_dwLevelMask;
    const CMnemonicSet* m_pMnemonics;
    bool m_bPointerX = false;
    bool m_bPointerY = false;
    bool m_bPointerTrigger = false;
    bool m_bTraceView = true;

    std::vector<SEntry> m_searchFor;
    std::vector<SEntry> m_packets;
    std::vector<SEntry> m_transactions;
    std::vector<SEntry> m_otg;
    std::vector<SEntry> m_mnemonics;
    std::vector<SEntry> m_errors;
    std::vector<STreeRoot> m_tree;
    bool m_bTreeEnabled = true;
    int m_nTreeState = kUnchecked;
    int m_nSelected = kPacketsEvents;
    bool m_bCheckAll = true;
    int m_nMatchMode = 0;
    bool m_bForward = true;
    int m_nSearchFrom = 1;
    std::array<bool, 5> m_boxChecked = {};
    std::array<bool, 5> m_boxEnabled = {true, true, true, true, true};
};

} // namespace searchdlg
