/*
 * Holds the state behind the search dialog's lists, error tree and boxes, between a search
 * criterion and the facts of a trace. Open reads the criterion into entries and disables what the
 * trace lacks. The methods for ticking and selecting change the entries and work out the category
 * states again, and Take checks the input and writes the entries back into the criterion. A
 * disabled entry that the criterion had selected can show as indeterminate, and outside the tree
 * Take counts that as selected. SetPointerAvailability belongs before Open, which tests the start
 * point.
 */
#include "app/search/SearchChoices.h"

#include "app/capture/TraceContentStatistics.h"
#include "app/capture/TraceInventory.h"
#include "app/model/USBTransaction.h"
#include "app/sequencer/MnemonicSet.h"
#include "common/ConvertBases.h"

#include <algorithm>

namespace searchdlg {

// The index is the match mode: 0 needs a pattern, 1 a length, 2 both, and Take checks just what
// the mode needs.
const char* const kMatchModeTexts[3] = {"Data pattern only", "Data payload length only",
                                        "Data (pattern/payload length)"};

namespace {

struct SCodeName
{
    int code;
    const char* name;
};

constexpr SCodeName kCategories[] = {{kPacketsEvents, "Packets & Events"}, {kDataPattern, "Data Pattern"},
                                     {kOtgEvents, "OTG Events"},          {kTransactions, "Transactions"},
                                     {kProtocolErrors, "Protocol Errors"}, {kMnemonics, "Mnemonics"}};

// The packets list: six bus events (criterion codes), then fifteen PIDs.
constexpr int kBusEventCount = 6;
// An entry's place here is its index in m_eventSlots, and the code is the value stored there:
// Resume is slot 0 with the value 4.
constexpr SCodeName kBusEvents[kBusEventCount] = {{4, "Resume"},      {6, "Bus_Reset"}, {11, "Disconnect"},
                                                  {12, "Keep_Alive"}, {15, "Suspend"},  {7, "Chirp\\SE0"}};
// The place is the index in m_pidSlots, so Data0 is slot 6 but entry 12 of the packets list, after
// the six bus events. CHwTraceSearch::DataSearchCriterion relies on Data0 to MData being slots 6
// to 9.
constexpr SCodeName kPids[] = {{5, "SOF"},    {8, "Split"},  {9, "Token In"}, {1, "Token Out"},
                               {13, "Setup"}, {4, "Ping"},   {3, "Data0"},    {11, "Data1"},
                               {7, "Data2"},  {15, "MData"}, {2, "ACK"},      {10, "NAK"},
                               {6, "NYet"},   {14, "Stall"}, {12, "Preamble\\Error"}};

constexpr SCodeName kOtgEventsList[] = {{17, "Session_A_Valid"}, {18, "Session_B_Valid"}, {19, "Session_End"},
                                        {22, "SRP_DPlus"},       {23, "SRP_DMinus"},      {24, "SRP_VBus"},
                                        {20, "Connect_A"},       {21, "Connect_B"},       {29, "HNP"}};

// A code is both the index in m_packetErrors and the bit asked of the inventory: code 4 asks with
// the mask 0x10. Code 15 has no entry.
constexpr SCodeName kPacketErrors[] = {
    {0, "Bit Stuff"},         {1, "PID Error"},        {2, "PID Unknown"},
    {3, "Sync Error"},        {4, "CRC5 Error"},       {5, "CRC16 Error"},
    {6, "Frame Len"},         {7, "Babble"},           {8, "Data Toggle"},
    {9, "EOP Error"},         {10, "Loss of Activity"}, {11, "Timeout"},
    {12, "Bus Error (SE1)"},  {13, "Short Inter Packet Delay"}, {14, "Truncated Transaction"},
    {16, "SOF at low speed"}, {17, "Packet Size Too Big"}, {18, "Truncated Packet"},
    {19, "Invalid speed"}};

// Describes one root of the error tree: first and count give its range of error codes, and level
// is the number the inventory is asked with.
struct SLevel
{
    const char* name;
    int level;
    int first;
    int count;
};
constexpr SLevel kLevels[3] = {{"Transaction Level", 1, CSearchPattern::kFirstTransactionError, 7},
                               {"Split Level", 2, CSearchPattern::kFirstSplitError, 4},
                               {"Transfer Level", 3, CSearchPattern::kFirstTransferError, 5}};
// Indexed by the code less kFirstTransactionError, so the 7, 4 and 5 codes of the three levels
// have to follow one another in this order.
constexpr const char* kLevelErrorNames[] = {
    "Invalid Idle after packet", "Timeout after packet", "DATA0 not found", "ACK not found",
    "Data payload Error", "DATA0/1 not found", "Handshake not found", "Start Split has Smash",
    "Complete Split has Smash", "Endpoint Halt has occurred", "Full/Low Speed side Smash",
    "Invalid Data payload", "Error in Status Stage", "No Status Stage", "Data Payload Speed Error",
    "Status Stage Speed Error"};

// The order is that of m_boxChecked and m_boxEnabled: places 0 and 1 are the ports, 2 to 4 the
// speeds.
constexpr int kBoxIds[5] = {kPort1, kPort2, kHighSpeed, kFullSpeed, kLowSpeed};

int boxIndex(int id)
{
    for (int i = 0; i < 5; ++i)
        if (kBoxIds[i] == id)
            return i;
    return -1;
}

// The slot position of a transaction type: its place in the model's type
// list; -1 when not in it.
int typePosition(int code)
{
    for (int i = 0; i < CUSBTransaction::GetTypeListCount(); ++i)
        if (CUSBTransaction::GetTypeListCode(i) == code)
            return i;
    return -1;
}

// The codes an entry of the transactions list stands for.
std::vector<int> typeCodesOf(int code)
{
    // Entry 0 stands for 0, 21 and 2: it is enabled when the trace has at least one of the three,
    // and Take writes them together.
    switch (code) {
    case 0:
        return {0, 21, 2};
    case 1:
        return {1, 22, 3};
    case 4:
        return {4, 23};
    default:
        return {code};
    }
}

// Returns a reference, so fillTree can read the flag and Take can set it. A level other than 1 or
// 2 means the transfer errors, and i counts from the start of the level.
BOOL& levelFlag(CSearchPattern& c, int level, int i)
{
    switch (level) {
    case 1:
        return c.m_transactionErrors[static_cast<size_t>(i)];
    case 2:
        return c.m_splitErrors[static_cast<size_t>(i)];
    default:
        return c.m_transferErrors[static_cast<size_t>(i)];
    }
}

// The state a group of entries shows: checked when every enabled entry
// is, unchecked when none is, indeterminate otherwise.
int groupState(const std::vector<SEntry>& entries)
{
    // Disabled entries do not count. Two enabled entries, one of them checked, give indeterminate;
    // an empty list, or one with nothing enabled, gives unchecked.
    int enabled = 0;
    int checked = 0;
    for (const SEntry& e : entries) {
        if (!e.enabled)
            continue;
        ++enabled;
        if (e.state == kChecked)
            ++checked;
    }
    if (checked == 0)
        return kUnchecked;
    return checked == enabled ? kChecked : kIndeterminate;
}

int combineStates(int a, int b)
{
    if (a == b)
        return a;
    return kIndeterminate;
}

CString rightOf(const CString& text, int n)
{
    return text.GetLength() > n ? text.Right(n) : text;
}

} // namespace

STraceFacts ReadTraceFacts(const CTraceInventory* inventory)
{
    STraceFacts facts;
    // Without an inventory the defaults of STraceFacts stand; with one, each set is emptied before
    // it is filled. The saved and hardwareSearch facts are not set here and are left to the
    // caller.
    if (!inventory)
        return facts;
    for (int s = 0; s < 3; ++s)
        facts.speeds[static_cast<size_t>(s)] = inventory->IsSpeedPresent(s) != FALSE;
    for (int p = 0; p < 2; ++p)
        facts.ports[static_cast<size_t>(p)] = inventory->IsPortPresent(p + 1) != FALSE;
    facts.events.reset();
    for (int code = 0; code < 32; ++code) {
        // A code with a negative index is passed over and so counts as absent.
        const int index = CTraceContentStatistics::EventIndexOf(code);
        if (index >= 0 && inventory->IsEventPresent(index))
            facts.events.set(static_cast<size_t>(code));
    }
    facts.pids.reset();
    // The inventory counts PIDs from 0 while the facts use the PID itself, so PID 1 is asked as 0.
    // PID 0 stays absent.
    for (int pid = 1; pid < 16; ++pid)
        if (inventory->IsPidPresent(pid - 1))
            facts.pids.set(static_cast<size_t>(pid));
    facts.transactionTypes.reset();
    for (int type = 0; type < 32; ++type)
        if (inventory->IsTransactionTypePresent(type))
            facts.transactionTypes.set(static_cast<size_t>(type));
    facts.packetErrors.reset();
    for (const SCodeName& e : kPacketErrors)
        if (inventory->HasErrorKind(1u << e.code, 0))
            facts.packetErrors.set(static_cast<size_t>(e.code));
    // These are asked by the code itself with the level number, whereas the packet errors above
    // use a bit mask with level 0.
    facts.levelErrors.reset();
    for (const SLevel& level : kLevels)
        for (int i = 0; i < level.count; ++i)
            if (inventory->HasErrorKind(static_cast<DWORD>(level.first + i), level.level))
                facts.levelErrors.set(static_cast<size_t>(level.first + i));
    return facts;
}

SPacketFields FieldsOfPacketEntry(int index)
{
    SPacketFields fields;
    // Entries 0 to 5 are bus events and need no field. Entry 6 is SOF and takes the frame number;
    // entry 8 gives 8 - 6 = 2, Token In, which takes address and endpoint.
    const int pid = index - kBusEventCount;
    if (pid < 0 || pid >= static_cast<int>(std::size(kPids)))
        return fields;
    switch (kPids[pid].code) {
    case 5:
        fields.frame = true;
        break;
    case 9:
    case 1:
    case 13:
    case 4:
        fields.addressEndpoint = true;
        break;
    default:
        break;
    }
    return fields;
}

CString NormalizeAddress(const CString& text)
{
    // A USB device address has 7 bits, which fit in two hex digits; a frame number, below, has 11
    // bits and takes three.
    return rightOf(CConvertBases::BinToHex(CConvertBases::HexToBin(text, 7)), 2);
}

CString NormalizeFrame(const CString& text)
{
    return rightOf(CConvertBases::BinToHex(CConvertBases::HexToBin(text, 11)), 3);
}

CString NormalizeEndpoint(const CString& text)
{
    return CConvertBases::ExtendString(text, '0', 4, true);
}

// --- the choices ----------------------------------------------------------------------------------

CSearchChoices::CSearchChoices(CSearchPattern& criterion, const STraceFacts& facts, int boardType,
                               DWORD levelMask, const CMnemonicSet* mnemonics)
    : m_criterion(criterion), m_facts(facts), m_nBoardType(boardType), m_dwLevelMask(levelMask),
      m_pMnemonics(mnemonics)
{
}

void CSearchChoices::SetPointerAvailability(bool x, bool y, bool trigger, bool traceView)
{
    m_bPointerX = x;
    m_bPointerY = y;
    m_bPointerTrigger = trigger;
    m_bTraceView = traceView;
}

const std::vector<SEntry>& CSearchChoices::List(int listId) const
{
    static const std::vector<SEntry> kNone;
    const std::vector<SEntry>* entries = const_cast<CSearchChoices*>(this)->list(listId);
    return entries ? *entries : kNone;
}

std::vector<SEntry>* CSearchChoices::list(int listId)
{
    switch (listId) {
    case kSearchForList:
        return &m_searchFor;
    case kPacketsList:
        return &m_packets;
    case kTransactionsList:
        return &m_transactions;
    case kOtgList:
        return &m_otg;
    case kMnemonicsList:
        return &m_mnemonics;
    case kErrorsList:
        return &m_errors;
    default:
        return nullptr;
    }
}

const SEntry* CSearchChoices::Category(int code) const
{
    return const_cast<CSearchChoices*>(this)->category(code);
}

SEntry* CSearchChoices::category(int code)
{
    // Null is a normal answer, as the OTG category is missing below board type 2. The pointer goes
    // stale when fillLists builds the list again.
    for (SEntry& e : m_searchFor)
        if (e.code == code)
            return &e;
    return nullptr;
}

bool CSearchChoices::dataPatternOn() const
{
    const SEntry* data = Category(kDataPattern);
    return data && data->state == kChecked;
}

void CSearchChoices::Open()
{
    const CSearchPattern& c = m_criterion;
    m_nMatchMode = std::clamp(c.m_nMatchMode, 0, 2);
    m_bForward = c.m_bForward != FALSE;
    m_nSearchFrom = c.m_nSearchFrom;
    m_boxChecked = {c.m_bPort1 != FALSE, c.m_bPort2 != FALSE, c.m_speeds[0] != FALSE, c.m_speeds[1] != FALSE,
                    c.m_speeds[2] != FALSE};
    fillLists();

    // Start points whose cursor does not exist fall back to start/end.
    if (!IsSearchFromEnabled(m_nSearchFrom))
        m_nSearchFrom = 0;

    // Has to follow fillLists, because it disables entries in the lists built there.
    applyPresence();

    // The visible levels decide the categories: a packets-only view has no
    // transactions to search.
    for (SEntry& e : m_searchFor)
        e.enabled = !(m_dwLevelMask == 1 && e.code == kTransactions);
    // A criterion whose category is not offered, such as OTG events below board type 2, opens on
    // the packets category.
    m_nSelected = category(c.m_nSearchFor) ? c.m_nSearchFor : kPacketsEvents;

    // The tree comes before the category states, because the protocol errors entry combines the
    // packet errors with m_nTreeState.
    fillTree();
    if (c.IsOtherLevelErrorSelected() && m_tree.empty())
        m_nSelected = kPacketsEvents;

    updateCategoryStates();
    // Done last: switching the data pattern on clears the lists filled above and disables the
    // other categories.
    if (c.m_bDataPattern)
        SetCategoryChecked(kDataPattern, true);
    else
        Select(m_nSelected);
}

void CSearchChoices::fillLists()
{
    const CSearchPattern& c = m_criterion;
    m_searchFor.clear();
    for (const SCodeName& cat : kCategories)
        if (cat.code != kOtgEvents || m_nBoardType >= 2)
            m_searchFor.push_back({cat.name, cat.code, kUnchecked, true});

    m_packets.clear();
    // A slot of -1 is free; any other value counts as selected.
    for (int i = 0; i < kBusEventCount; ++i)
        m_packets.push_back({kBusEvents[i].name, kBusEvents[i].code,
                             c.m_eventSlots[static_cast<size_t>(i)] != -1 ? kChecked : kUnchecked, true});
    for (size_t i = 0; i < std::size(kPids); ++i)
        m_packets.push_back({kPids[i].name, kPids[i].code, c.m_pidSlots[i] != -1 ? kChecked : kUnchecked, true});

    m_otg.clear();
    for (size_t i = 0; i < std::size(kOtgEventsList); ++i) {
        const SCodeName& e = kOtgEventsList[i];
        const bool present = m_facts.events.test(static_cast<size_t>(e.code));
        // A selected event that the trace lacks becomes indeterminate, and Take still writes its
        // code because it tests for unchecked.
        const int state = c.m_otgSlots[i] == -1 ? kUnchecked : (present ? kChecked : kIndeterminate);
        m_otg.push_back({e.name, e.code, state, present});
    }

    // The transaction types as the names style shows them: the IN, OUT and
    // SETUP entries stand for their variants too, the types no capture
    // gives are left out.
    m_transactions.clear();
    // The slot is the position in the model's type list, and skipped types still take up a
    // position. A place in m_transactions is therefore not a slot number, and Take looks the
    // position up again.
    for (int pos = 0; pos < CUSBTransaction::GetTypeListCount(); ++pos) {
        const int code = CUSBTransaction::GetTypeListCode(pos);
        switch (code) {
        case 2: case 3: case 16: case 20: case 21: case 22: case 23: case 28: case 29: case 30: case 31:
            continue;
        default:
            break;
        }
        const char* name = code == 0 ? "In" : code == 1 ? "Out" : CUSBTransaction::GetTypeListName(pos);
        const bool set = c.m_transactionTypeSlots[static_cast<size_t>(pos)] != -1;
        m_transactions.push_back({name, code, set ? kChecked : kUnchecked, true});
    }

    m_mnemonics.clear();
    if (m_pMnemonics)
        for (int i = 0; i < CMnemonicSet::kDefaultCount; ++i)
            m_mnemonics.push_back({m_pMnemonics->GetName(i), i,
                                   c.m_mnemonicSlots[static_cast<size_t>(i)] ? kChecked : kUnchecked, true});

    m_errors.clear();
    for (const SCodeName& e : kPacketErrors) {
        CString text;
        text.Format("ERR%d - ", e.code);
        text += e.name;
        const bool present = m_facts.packetErrors.test(static_cast<size_t>(e.code));
        int state = kUnchecked;
        if (c.m_packetErrors[static_cast<size_t>(e.code)]) {
            state = present ? kChecked : kIndeterminate;
            // With a hardware search this error starts unchecked even if the criterion selects it,
            // and codes above 15 are disabled below.
            if (m_facts.hardwareSearch && e.code == kTruncatedBit)
                state = kUnchecked;
        }
        const bool enabled = present && (!m_facts.hardwareSearch || e.code <= 15);
        m_errors.push_back({text, e.code, state, enabled});
    }
}

void CSearchChoices::applyPresence()
{
    for (size_t i = 0; i < 3; ++i)
        m_boxEnabled[2 + i] = m_facts.speeds[i];
    for (size_t i = 0; i < 2; ++i)
        m_boxEnabled[i] = m_facts.ports[i];
    // Checked turns into indeterminate rather than unchecked, so that the choice is not lost when
    // Take writes the criterion back.
    auto disable = [](SEntry& e) {
        e.enabled = false;
        if (e.state == kChecked)
            e.state = kIndeterminate;
    };
    for (size_t i = 0; i < m_packets.size(); ++i) {
        SEntry& e = m_packets[i];
        // The same code means different things on either side of entry 6: 4 is Resume as an event
        // and Ping as a PID.
        const bool present = i < kBusEventCount ? m_facts.events.test(static_cast<size_t>(e.code))
                                                : m_facts.pids.test(static_cast<size_t>(e.code));
        if (!present)
            disable(e);
    }
    for (SEntry& e : m_transactions) {
        bool present = false;
        for (int code : typeCodesOf(e.code))
            present = present || m_facts.transactionTypes.test(static_cast<size_t>(code));
        if (!present)
            disable(e);
    }
}

void CSearchChoices::fillTree()
{
    m_tree.clear();
    const bool anyPresent = m_facts.levelErrors.any();
    for (const SLevel& level : kLevels) {
        STreeRoot root;
        root.text = level.name;
        root.level = level.level;
        for (int i = 0; i < level.count; ++i) {
            const int code = level.first + i;
            // Errors the trace lacks get no child, and a level without children gets no root. With
            // split errors alone, m_tree[0] has level 2, so use root.level and not the place in
            // the tree.
            if (!m_facts.levelErrors.test(static_cast<size_t>(code)))
                continue;
            CString text;
            text.Format("ERR%d - %s", code, kLevelErrorNames[code - CSearchPattern::kFirstTransactionError]);
            const bool set = levelFlag(m_criterion, level.level, i) != FALSE;
            root.children.push_back({text, code, set ? kChecked : kUnchecked, true});
        }
        if (!root.children.empty())
            m_tree.push_back(root);
    }
    (void)anyPresent;
    // An unsaved trace can still have a tree, but it is disabled and then does not count in the
    // category state.
    m_bTreeEnabled = !m_tree.empty() && m_facts.saved;
    updateTreeStates();
}

int CSearchChoices::TreeLabel() const
{
    // The unsaved case is tested first, so it wins when the tree is also empty; 0 means no label.
    if (!m_facts.saved)
        return kNotSavedLabel;
    if (m_tree.empty())
        return kNoItemsLabel;
    return 0;
}

void CSearchChoices::updateTreeStates()
{
    int checkedRoots = 0;
    for (STreeRoot& root : m_tree) {
        // The roots are worked out first, since the state of the whole tree is built from them.
        // One checked root out of two gives checkedRoots 1 against a size of 2, so the tree is
        // indeterminate.
        root.state = groupState(root.children);
        if (root.state == kChecked)
            ++checkedRoots;
    }
    int anyChecked = 0;
    for (const STreeRoot& root : m_tree)
        if (root.state != kUnchecked)
            ++anyChecked;
    if (m_tree.empty() || anyChecked == 0)
        m_nTreeState = kUnchecked;
    else
        m_nTreeState = checkedRoots == static_cast<int>(m_tree.size()) ? kChecked : kIndeterminate;
}

void CSearchChoices::updateCategoryStates()
{
    for (SEntry& e : m_searchFor) {
        switch (e.code) {
        case kPacketsEvents:
            e.state = groupState(m_packets);
            break;
        case kOtgEvents:
            e.state = groupState(m_otg);
            break;
        case kTransactions:
            if (m_dwLevelMask != 1)
                e.state = groupState(m_transactions);
            break;
        case kMnemonics:
            e.state = groupState(m_mnemonics);
            break;
        case kProtocolErrors:
            // All packet errors checked with nothing checked in an enabled tree gives
            // indeterminate; a disabled tree is left out.
            e.state = m_bTreeEnabled ? combineStates(groupState(m_errors), m_nTreeState) : groupState(m_errors);
            break;
        // The data pattern has no list behind it, so its state is not derived here;
        // SetCategoryChecked, Select and ResetAll set it.
        default:
            break;
        }
    }
}

void CSearchChoices::setListChecked(std::vector<SEntry>& entries, bool checked)
{
    for (SEntry& e : entries) {
        // Clearing reaches disabled entries too, so an indeterminate choice that the trace lacks
        // is dropped; checking leaves disabled entries as they are.
        if (!checked)
            e.state = kUnchecked;
        else if (e.enabled)
            e.state = kChecked;
    }
}

void CSearchChoices::enableCategories(bool enable)
{
    for (SEntry& e : m_searchFor) {
        if (e.code == kDataPattern)
            continue;
        // Enabling does not bring the states back, so callers run updateCategoryStates afterwards
        // to work them out from the lists.
        e.enabled = enable && !(m_dwLevelMask == 1 && e.code == kTransactions);
        if (!enable)
            e.state = kUnchecked;
    }
}

void CSearchChoices::Select(int code)
{
    SEntry* chosen = category(code);
    if (!chosen)
        return;
    m_nSelected = code;
    // A data pattern search excludes the other categories, so choosing one of them switches the
    // data pattern off.
    if (code != kDataPattern && dataPatternOn()) {
        category(kDataPattern)->state = kUnchecked;
        enableCategories(true);
        updateCategoryStates();
    }
}

void CSearchChoices::SetCategoryChecked(int code, bool checked)
{
    SEntry* cat = category(code);
    // While the data pattern is on the other categories are disabled, so a tick there does nothing
    // until Select has switched it off.
    if (!cat || !cat->enabled)
        return;
    m_nSelected = code;
    switch (code) {
    case kDataPattern:
        if (checked) {
            // ResetAll also unchecks the data pattern, so it has to run before the tick is set.
            ResetAll();
            enableCategories(false);
            category(kDataPattern)->state = kChecked;
        } else {
            category(kDataPattern)->state = kUnchecked;
            enableCategories(true);
            updateCategoryStates();
        }
        return;
    case kPacketsEvents:
        setListChecked(m_packets, checked);
        break;
    case kOtgEvents:
        setListChecked(m_otg, checked);
        break;
    case kTransactions:
        setListChecked(m_transactions, checked);
        break;
    case kMnemonics:
        setListChecked(m_mnemonics, checked);
        break;
    case kProtocolErrors:
        setListChecked(m_errors, checked);
        // This error needs a saved trace, so checking the whole list must not leave it checked.
        if (!m_facts.saved)
            for (SEntry& e : m_errors)
                if (e.code == kTruncatedBit)
                    e.state = kUnchecked;
        if (m_bTreeEnabled)
            for (STreeRoot& root : m_tree)
                setListChecked(root.children, checked);
        updateTreeStates();
        break;
    default:
        break;
    }
    updateCategoryStates();
}

bool CSearchChoices::SetEntryChecked(int listId, int index, bool checked)
{
    std::vector<SEntry>* entries = list(listId);
    // False is returned in one case, when the error that needs a saved trace is refused below.
    // Calls ignored for a bad index or a disabled entry return true. Categories go through
    // SetCategoryChecked instead.
    if (listId == kSearchForList || !entries || index < 0 || index >= static_cast<int>(entries->size()))
        return true;
    SEntry& e = (*entries)[static_cast<size_t>(index)];
    if (!e.enabled)
        return true;
    if (listId == kErrorsList && checked && e.code == kTruncatedBit && !m_facts.saved) {
        e.state = kUnchecked;
        updateCategoryStates();
        return false;
    }
    e.state = checked ? kChecked : kUnchecked;
    updateCategoryStates();
    return true;
}

void CSearchChoices::SetTreeChecked(int rootIndex, int child, bool checked)
{
    if (!m_bTreeEnabled || rootIndex < 0 || rootIndex >= static_cast<int>(m_tree.size()))
        return;
    STreeRoot& root = m_tree[static_cast<size_t>(rootIndex)];
    // A negative child means the whole level; rootIndex is the place in m_tree, not the level
    // number.
    if (child < 0)
        setListChecked(root.children, checked);
    else if (child < static_cast<int>(root.children.size()))
        root.children[static_cast<size_t>(child)].state = checked ? kChecked : kUnchecked;
    updateTreeStates();
    updateCategoryStates();
}

void CSearchChoices::ResetAll()
{
    for (SEntry& e : m_searchFor)
        e.state = kUnchecked;
    for (std::vector<SEntry>* entries : {&m_packets, &m_mnemonics, &m_otg, &m_transactions, &m_errors})
        setListChecked(*entries, false);
    for (STreeRoot& root : m_tree)
        setListChecked(root.children, false);
    updateTreeStates();
    updateCategoryStates();
}

void CSearchChoices::CheckAll()
{
    // Works on the packet errors and leaves the tree alone. m_bCheckAll says what this call does
    // and is flipped for the next one, even when the list is empty.
    if (!m_errors.empty()) {
        setListChecked(m_errors, m_bCheckAll);
        if (m_bCheckAll && !m_facts.saved)
            for (SEntry& e : m_errors)
                if (e.code == kTruncatedBit)
                    e.state = kUnchecked;
        updateCategoryStates();
    }
    m_bCheckAll = !m_bCheckAll;
}

void CSearchChoices::ToggleAdvance()
{
    // Written to the criterion at once, whereas the ticks wait for Take.
    m_criterion.m_bAdvanced = m_criterion.m_bAdvanced ? FALSE : TRUE;
}

void CSearchChoices::SetMatchMode(int mode)
{
    m_nMatchMode = std::clamp(mode, 0, 2);
}

bool CSearchChoices::IsSearchFromEnabled(int from) const
{
    // X does not depend on the trace view, while the trigger and Y do. Other values, 0 among them,
    // are allowed.
    switch (from) {
    case 1:
        return m_bPointerTrigger && m_bTraceView;
    case 2:
        return m_bPointerX;
    case 3:
        return m_bPointerY && m_bTraceView;
    default:
        return true;
    }
}

bool CSearchChoices::IsBoxChecked(int id) const
{
    const int i = boxIndex(id);
    return i >= 0 && m_boxChecked[static_cast<size_t>(i)];
}

bool CSearchChoices::IsBoxEnabled(int id) const
{
    const int i = boxIndex(id);
    return i >= 0 && m_boxEnabled[static_cast<size_t>(i)];
}

void CSearchChoices::SetBoxChecked(int id, bool checked)
{
    const int i = boxIndex(id);
    // A disabled box keeps the state the criterion gave it, and Take writes that back.
    if (i >= 0 && m_boxEnabled[static_cast<size_t>(i)])
        m_boxChecked[static_cast<size_t>(i)] = checked;
}

void CSearchChoices::RefreshMnemonicNames()
{
    if (!m_pMnemonics)
        return;
    // The code is the index in the mnemonic set, so the texts change and the ticks stay.
    for (SEntry& e : m_mnemonics)
        e.text = m_pMnemonics->GetName(e.code);
}

int CSearchChoices::Take(const SPatternInput& pattern, int length, int combination, const CString& address,
                         const CString& frame, const CString& endpoint)
{
    CSearchPattern& c = m_criterion;
    if (dataPatternOn()) {
        CString bits = pattern.bits;
        // Zeros in front fill up to whole bytes: 12 bits leave 4 over, so 8 - 4 = 4 zeros are
        // added.
        if (bits.GetLength() % 8)
            bits = CString('0', 8 - bits.GetLength() % 8) + bits;
        const bool empty = bits.IsEmpty();
        const bool tooLong = length < 0 || length > kMaxLength;
        // Both checks come before the first write, so a refusal leaves the criterion untouched.
        // The value returned names the control to correct; 0 at the end means success.
        if ((m_nMatchMode != 1 && empty))
            return kPatternEdit;
        if (m_nMatchMode != 0 && tooLong)
            return kLengthEdit;
        c.m_nMatchMode = m_nMatchMode;
        c.m_nLength = length;
        c.m_nCombination = combination;
        c.SetDataPatternBits(bits);
        c.m_nOption = static_cast<BYTE>(pattern.radix);
    } else {
        c.m_bDataPattern = FALSE;
    }
    c.m_nSearchFor = m_nSelected;

    c.m_bPids = FALSE;
    c.m_pidSlots.fill(-1);
    // Entry 6 of the list goes to slot 0. Anything but unchecked counts as on, which keeps
    // selected PIDs that the trace lacks.
    for (size_t i = kBusEventCount; i < m_packets.size(); ++i) {
        const bool on = m_packets[i].state != kUnchecked;
        c.m_pidSlots[i - kBusEventCount] = on ? m_packets[i].code : -1;
        c.m_bPids = c.m_bPids || on;
    }
    c.m_bEvents = FALSE;
    c.m_eventSlots.fill(-1);
    for (size_t i = 0; i < kBusEventCount; ++i) {
        const bool on = m_packets[i].state != kUnchecked;
        c.m_eventSlots[i] = on ? m_packets[i].code : -1;
        c.m_bEvents = c.m_bEvents || on;
    }
    c.m_otgSlots.fill(-1);
    for (size_t i = 0; i < m_otg.size(); ++i) {
        const bool on = m_otg[i].state != kUnchecked;
        c.m_otgSlots[i] = on ? m_otg[i].code : -1;
        // OTG events share m_bEvents with the bus events, so this loop has to follow the reset of
        // that flag above.
        c.m_bEvents = c.m_bEvents || on;
    }

    c.m_transactionTypeSlots.fill(-1);
    c.m_bTransactionTypes = FALSE;
    for (const SEntry& e : m_transactions) {
        if (e.state == kUnchecked)
            continue;
        // In fills the positions of 0, 21 and 2; a code outside the type list has no slot and is
        // passed over.
        for (int code : typeCodesOf(e.code))
            if (const int pos = typePosition(code); pos >= 0)
                c.m_transactionTypeSlots[static_cast<size_t>(pos)] = code;
        c.m_bTransactionTypes = TRUE;
    }
    c.m_bSplitTypes = FALSE;

    c.m_bMnemonics = FALSE;
    c.m_mnemonicSlots.fill(nullptr);
    for (const SEntry& e : m_mnemonics) {
        if (e.state == kUnchecked || !m_pMnemonics)
            continue;
        // The slot points to the set's own pattern, so the mnemonic set has to live as long as the
        // criterion uses it.
        c.m_mnemonicSlots[static_cast<size_t>(e.code)] = m_pMnemonics->GetPattern(e.code);
        c.m_bMnemonics = TRUE;
    }
    c.m_bPacketErrors = FALSE;
    c.m_packetErrors.fill(FALSE);
    for (const SEntry& e : m_errors) {
        const bool on = e.state != kUnchecked;
        c.m_packetErrors[static_cast<size_t>(e.code)] = on ? TRUE : FALSE;
        c.m_bPacketErrors = c.m_bPacketErrors || on;
    }

    c.m_bPort1 = m_boxChecked[0] ? TRUE : FALSE;
    c.m_bPort2 = m_boxChecked[1] ? TRUE : FALSE;
    for (size_t i = 0; i < 3; ++i)
        c.m_speeds[i] = m_boxChecked[2 + i] ? TRUE : FALSE;
    c.m_bForward = m_bForward ? TRUE : FALSE;
    c.m_strAddress = NormalizeAddress(address);
    c.m_strFrame = NormalizeFrame(frame);
    c.m_strEndpoint = NormalizeEndpoint(endpoint);
    c.m_nSearchFrom = m_nSearchFrom;

    c.m_bTransactionErrors = c.m_bSplitErrors = c.m_bTransferErrors = FALSE;
    c.m_transactionErrors.fill(FALSE);
    c.m_splitErrors.fill(FALSE);
    c.m_transferErrors.fill(FALSE);
    for (const STreeRoot& root : m_tree)
        for (const SEntry& child : root.children) {
            // The flags were cleared above and the tree holds errors of this trace alone, so a
            // level error selected earlier but absent here is dropped, unlike the entries of the
            // lists.
            if (child.state != kChecked || !m_facts.levelErrors.test(static_cast<size_t>(child.code)))
                continue;
            const SLevel& level = kLevels[root.level - 1];
            // The code less the level's first code is the index in that level's array; the level's
            // summary flag is set along with it.
            levelFlag(c, root.level, child.code - level.first) = TRUE;
            (root.level == 1 ? c.m_bTransactionErrors : root.level == 2 ? c.m_bSplitErrors : c.m_bTransferErrors) =
                TRUE;
        }
    return 0;
}

} // namespace searchdlg
