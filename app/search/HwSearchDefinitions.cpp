#include "app/search/HwSearchDefinitions.h"

#include "app/capture/SplitsFilterData.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/HwHost.h"
#include "app/model/SearchPattern.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/RunEngine.h"
#include "app/search/HwSearchLimits.h"
#include "platform/Archive.h"
#include "platform/Exceptions.h"
#include "platform/File.h"

#include <sys/stat.h>

#include <filesystem>
#include <utility>

namespace hwsearch {

namespace {

// Polls between status reads of a scan.
constexpr DWORD kPollMs = 1;

IHwClock& clockOf(const SHwSearchParts& parts)
{
    return parts.clock ? *parts.clock : hw::SystemClock();
}

} // namespace

EScan RunScan(const SHwSearchParts& parts, EScanStart how, DWORD start, DWORD end, DWORD& found)
{
    CAnalyzerHardware* hw = parts.hardware;
    if (!hw)
        return EScan::Failed;
    if (!hw->SendCommand150() || !hw->SendCommand165())
        return EScan::Failed;
    if (how != EScanStart::AlreadyProgrammed) {
        hw->SetSearchMode();
        if (how == EScanStart::SearchWordFirst) {
            hw->WriteRegister32At164(0);
            if (!hw->WriteRunControl())
                return EScan::Failed;
        } else {
            if (!hw->WriteRunControl())
                return EScan::Failed;
            hw->WriteRegister32At164(0);
        }
    }
    CPort1AnalyzerChip& chip = hw->GetPort1Chip();
    if (!chip.SetAddressRange(start, end))
        return EScan::Failed;
    if (!hw->SendCommand150() || !hw->SendCommand180())
        return EScan::Failed;
    // The board's scan ends with its status bit; a board that never ends it
    // (or is lost) must not hold the program for ever.
    IHwClock& clock = clockOf(parts);
    const ULONGLONG began = clock.Now();
    for (;;) {
        const int status = hw->GetStatusBit();
        if (status < 0)
            return EScan::Failed;
        if (status > 0)
            break;
        if (parts.wait && !parts.wait->KeepWaiting()) {
            hw->SendCommand165();
            return EScan::Cancelled;
        }
        if (clock.Now() - began >= parts.scanTimeoutMs) {
            hw->SendCommand165();
            return EScan::Failed;
        }
        clock.Wait(kPollMs);
    }
    if (!hw->SendCommand165() || !chip.ReadSearchResult())
        return EScan::Failed;
    if (!chip.IsSearchHit())
        return EScan::NotFound;
    found = chip.GetSearchResult() - 1;
    return EScan::Found;
}

BOOL LoadPreparedProject(CAnalAdvCapDoc& document, const std::string& path)
{
    // A prepared project is read only from a plain file.
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec))
        return FALSE;
    try {
        CFile file;
        if (!file.Open(path.c_str(), CFile::modeRead | CFile::shareDenyWrite))
            return FALSE;
        CArchive ar(&file, CArchive::load, 4096);
        ar.m_strFileName = path.c_str();
        document.Serialize(ar);
        if (!document.IsHeaderRead() || !document.GetHeader().Check(CAnalAdvCapDoc::kType, CAnalAdvCapDoc::kVersion))
            return FALSE;
    } catch (const CArchiveException&) {
        return FALSE;
    } catch (const CFileException&) {
        return FALSE;
    }
    return TRUE;
}

} // namespace hwsearch

namespace {

using hwsearch::EScan;
using hwsearch::EScanStart;

constexpr int kMaxSlots = hwsearch::kMaxPatternSlots;

bool isTokenPid(int pid)
{
    return pid == CUSBPacket::PidOut || pid == CUSBPacket::PidPing || pid == CUSBPacket::PidIn ||
           pid == CUSBPacket::PidSetup;
}


using PacketPtr = std::unique_ptr<CUSBPacket>;

PacketPtr pidPattern(int pid)
{
    auto p = std::make_unique<CUSBPacket>();
    p->SetPid(pid);
    return p;
}

PacketPtr namedToken(int pid, const char* name)
{
    PacketPtr p = pidPattern(pid);
    p->SetName(name);
    return p;
}

PacketPtr splitPattern(const char* name, int et, int sc)
{
    PacketPtr p = pidPattern(CUSBPacket::PidSplit);
    p->SetName(name);
    p->SetFieldValue(CUSBPacket::FieldET, static_cast<DWORD>(et));
    p->SetFieldValue(CUSBPacket::FieldSC, static_cast<DWORD>(sc));
    return p;
}

// What a transaction type searches for: one packet, or a split then a token.
struct STypePattern
{
    const char* split;  // nullptr: a single token
    int et, sc;
    int tokenPid;
    const char* token;
};

// Types 0 to 27; a null token: the type has no pattern.
constexpr STypePattern kTypePatterns[28] = {
    {nullptr, 0, 0, 9, "TIn"},           {nullptr, 0, 0, 1, "TOut"},         {nullptr, 0, 0, 9, "TIn"},
    {nullptr, 0, 0, 1, "TOut"},          {nullptr, 0, 0, 13, "Setup"},       {nullptr, 0, 0, 0, nullptr},
    {"BSSplit", 2, 0, 9, "Tin"},         {"BSSplt", 2, 0, 1, "TOut"},        {"IsoSSplt", 1, 0, 9, "Tin"},
    {"IsoSSplt", 1, 0, 1, "TOut"},       {"IntSSplt", 3, 0, 9, "Tin"},       {"IntSSplt", 3, 0, 1, "TOut"},
    {"CtrlSSplt", 0, 0, 13, "Setup"},    {"BCSplt", 2, 1, 9, "Tin"},         {"BCSplt", 2, 1, 1, "TOut"},
    {"IsoCSplt", 1, 1, 9, "Tin"},        {"IsoCSplt", 1, 1, 1, "TOut"},      {"IntCSplt", 3, 1, 9, "TIn"},
    {"IntCSplit", 3, 1, 1, "Tout"},      {"SetupCSplt", 0, 1, 13, "Setup"},  {nullptr, 0, 0, 0, nullptr},
    {nullptr, 0, 0, 0, nullptr},         {nullptr, 0, 0, 0, nullptr},        {nullptr, 0, 0, 0, nullptr},
    {"CtrlSSplt", 0, 0, 9, "Tin"},       {"CtrlCSplt", 0, 1, 9, "Tin"},      {"CtrlSSplt", 0, 0, 1, "TOut"},
    {"CtrlCSplt", 0, 1, 1, "TOut"},
};

bool samePattern(const CUSBPacket& a, const CUSBPacket& b)
{
    return a.IsEqual(b) != FALSE;
}

std::string folderOf(const std::string& root, const char* sub)
{
    return root + sub;
}

} // namespace

// --- the search definition ------------------------------------------------------------------

CHwSearchDefinition::CHwSearchDefinition(const SHwSearchParts& parts) : m_parts(parts)
{
    reset();
}

CHwSearchDefinition::~CHwSearchDefinition() = default;

void CHwSearchDefinition::reset()
{
    m_mnemonics = CMnemonicSet();
    m_nPatternCount = 0;
    m_nStateCount = 1;
    m_eventCodes.clear();
    m_singles.clear();
    m_pairs.clear();
    m_nSearchWord = 0;
    m_nErrorMask = 0;
    m_strError.Empty();
}

BOOL CHwSearchDefinition::fail(const char* text)
{
    m_strError = text;
    return FALSE;
}

BOOL CHwSearchDefinition::addSingle(const CUSBPacket& pattern, bool lookForEqual)
{
    if (lookForEqual)
        for (int slot : m_singles)
            if (samePattern(*m_mnemonics.GetPattern(slot), pattern))
                return TRUE;
    if (m_nPatternCount >= kMaxSlots)
        return FALSE;
    *m_mnemonics.GetPattern(m_nPatternCount) = pattern;
    m_singles.push_back(m_nPatternCount++);
    return TRUE;
}

BOOL CHwSearchDefinition::addPairs(const std::vector<std::pair<PacketPtr, PacketPtr>>& pairs)
{
    const auto slotPattern = [this](int slot) -> const CUSBPacket& { return *m_mnemonics.GetPattern(slot); };
    const auto newSlot = [this](const CUSBPacket& pattern) -> int {
        if (m_nPatternCount >= kMaxSlots)
            return -1;
        *m_mnemonics.GetPattern(m_nPatternCount) = pattern;
        return m_nPatternCount++;
    };
    for (const auto& [firstPtr, secondPtr] : pairs) {
        const CUSBPacket& first = *firstPtr;
        const CUSBPacket& second = *secondPtr;
        // A single pattern already matches either packet of the pair.
        bool covered = false;
        for (int slot : m_singles)
            if (samePattern(slotPattern(slot), first) || samePattern(slotPattern(slot), second))
                covered = true;
        if (covered)
            continue;
        int firstSlot = -1, state = -1;
        for (const SPair& p : m_pairs)
            if (samePattern(slotPattern(p.first), first)) {
                firstSlot = p.first;
                state = p.state;
                break;
            }
        if (firstSlot < 0) {
            firstSlot = newSlot(first);
            if (firstSlot < 0)
                return FALSE;
            state = m_nStateCount++;
        }
        int secondSlot = -1;
        for (const SPair& p : m_pairs) {
            if (samePattern(slotPattern(p.first), second)) {
                secondSlot = p.first;
                break;
            }
            if (samePattern(slotPattern(p.second), second)) {
                secondSlot = p.second;
                break;
            }
        }
        if (secondSlot < 0) {
            secondSlot = newSlot(second);
            if (secondSlot < 0)
                return FALSE;
        }
        m_pairs.push_back({static_cast<BYTE>(firstSlot), static_cast<BYTE>(secondSlot), static_cast<BYTE>(state)});
    }
    return TRUE;
}

BOOL CHwSearchDefinition::BuildPatterns(const CSearchPattern& criterion)
{
    reset();
    for (int code : criterion.m_eventSlots)
        if (code != -1)
            m_eventCodes.push_back(code);
    for (int code : criterion.m_otgSlots)
        if (code != -1)
            m_eventCodes.push_back(code);
    for (int pid : criterion.m_pidSlots) {
        if (pid == -1)
            continue;
        PacketPtr pattern = pidPattern(pid);
        if (CUSBPacket::IsDataPid(pid))
            pattern->SetDataText(CString('X', 2048), 2);
        if (!addSingle(*pattern, true))
            return fail("Required packet count for checked search items\n is more than 8 packet.");
    }
    std::vector<std::pair<PacketPtr, PacketPtr>> pairs;
    for (int type : criterion.m_transactionTypeSlots) {
        if (type < 0 || type > 27 || !kTypePatterns[type].token)
            continue;
        const STypePattern& t = kTypePatterns[type];
        PacketPtr token = namedToken(t.tokenPid, t.token);
        if (!t.split) {
            if (!addSingle(*token, true))
                return fail("Required packet count for checked search items\n is more than 8 packet.");
        } else {
            pairs.emplace_back(splitPattern(t.split, t.et, t.sc), std::move(token));
        }
    }
    if (!addPairs(pairs))
        return fail("Required packet count for checked search items\n is more than 8 packet.");
    return TRUE;
}

void CHwSearchDefinition::applyFieldTexts(const CSearchPattern& criterion)
{
    for (int slot = 0; slot < m_nPatternCount; ++slot) {
        CUSBPacket* p = m_mnemonics.GetPattern(slot);
        const int pid = p->GetPid();
        if (isTokenPid(pid)) {
            p->SetFieldText(CUSBPacket::FieldAddress, criterion.m_strAddress, 2);
            p->SetFieldText(CUSBPacket::FieldEndpoint, criterion.m_strEndpoint, 4);
        } else if (pid == CUSBPacket::PidSof) {
            p->SetFieldText(CUSBPacket::FieldFrame, criterion.m_strFrame, 2);
        }
    }
}

DWORD CHwSearchDefinition::DataSearchWord(const CSearchPattern& criterion)
{
    DWORD word = static_cast<DWORD>(criterion.m_nLength) << 14;
    if (!criterion.m_bDataPattern)
        return word;
    // Operator bits: 7 equal, 8 less, 9 greater.
    static constexpr DWORD kOperatorBits[7] = {0, 0x080, 0x300, 0x200, 0x280, 0x100, 0x180};
    const int op = criterion.m_nCompareOperator;
    const DWORD operatorBits = op >= 0 && op < 7 ? kOperatorBits[op] : 0;
    switch (criterion.m_nMatchMode) {
    case CSearchPattern::MatchPatternOnly:
        word |= 0x1;
        break;
    case CSearchPattern::MatchLengthOnly:
        word |= 0x40 | operatorBits;
        break;
    case CSearchPattern::MatchPatternAndLength:
        word |= 0x41 | operatorBits;
        if (criterion.m_nCombination == CSearchPattern::CombineAnd)
            word |= 0x400;
        break;
    default:
        break;
    }
    return word;
}

BOOL CHwSearchDefinition::BuildDataPatterns(const CSearchPattern& criterion)
{
    reset();
    m_nSearchWord = DataSearchWord(criterion);
    // The pattern's bits from its bytes, however the text was entered.
    const CString pattern = criterion.GetPatternBitText();
    constexpr int kBits = hwsearch::kUserPatternBytes * 8;
    const CString pid = "XX00XX11";
    CString rest = pattern;
    if (rest.GetLength() < kBits)
        rest += CString('X', kBits - rest.GetLength());
    CString texts[hwsearch::kDataSearchSlots];
    texts[0] = pid + rest.Left(kBits);
    texts[1] = pid + CString("XXXXXXXX") + pattern;
    CString first = pattern.Left(8);
    if (first.GetLength() < 8)
        first += CString('X', 8 - first.GetLength());
    CString repeated;
    for (int i = 0; i < hwsearch::kUserPatternBytes; ++i)
        repeated += first;
    texts[2] = pid + repeated;
    for (int slot = 0; slot < hwsearch::kDataSearchSlots; ++slot) {
        CUSBPacket* p = m_mnemonics.GetPattern(slot);
        *p = *pidPattern(CUSBPacket::PidUserDefined);
        if (!p->SetDataText(texts[slot], 4))
            return fail("The data pattern could not be made a packet pattern.");
    }
    m_nPatternCount = hwsearch::kDataSearchSlots;
    m_singles.push_back(0);
    return TRUE;
}

BOOL CHwSearchDefinition::BuildSequencerAndProject(const CSearchPattern& criterion)
{
    if (!criterion.m_bDataPattern)
        m_nSearchWord = 0;
    m_sequencer.RemoveAllStates();
    for (int i = 0; i < m_nStateCount; ++i)
        m_sequencer.AddState();
    CSeqState* zero = m_sequencer.GetState(0);
    const auto addCommon = [this](CSeqEventExpr& expr, bool protocolError) {
        for (int slot : m_singles)
            expr.AddMnemonic(slot);
        if (protocolError)
            expr.AddProtocolError();
        for (int code : m_eventCodes)
            if (code >= 0 && code <= 15)
                expr.AddBusEvent(code);
    };
    CSeqEventExpr zeroEvents;
    addCommon(zeroEvents, true);
    zero->GetCaptureCondition() = zeroEvents;
    zero->SetAction(CSeqState::SetTrigger, 1);
    for (int j = 1; j < m_nStateCount; ++j) {
        CSeqStatement* rule = j == 1 ? &zero->GetIfStatement() : zero->AddStatement();
        if (!rule)
            return fail("The search needs more sequencer rules than a state holds.");
        CSeqEventExpr firsts, seconds;
        for (const SPair& p : m_pairs)
            if (p.state == j) {
                firsts.AddMnemonic(p.first);
                seconds.AddMnemonic(p.second);
            }
        rule->GetCondition() = firsts;
        rule->SetNextState(static_cast<BYTE>(j));
        zero->SetStopFlag(1);
        addCommon(seconds, false);
        CSeqState* state = m_sequencer.GetState(j);
        state->GetCaptureCondition() = seconds;
        state->GetIfStatement().SetNextState(0);
    }
    CAnalAdvCapDoc project(m_parts.environment);
    project.GetSettings().m_capturePatterns = m_mnemonics;
    project.GetSettings().m_sequencer = m_sequencer;
    const std::string path = m_parts.userSystemDataDir + hwsearch::kSearchProject;
    if (m_parts.userSystemDataDir.empty() || !project.OnSaveDocument(path.c_str()))
        return fail("The search project could not be written.");
    return TRUE;
}

BOOL CHwSearchDefinition::loadDeviceEndpointProject(const CSearchPattern& criterion)
{
    reset();
    CAnalAdvCapDoc project(m_parts.environment);
    const std::string path = folderOf(m_parts.systemDataDir, hwsearch::kFilteringFolder) + "Filter001.acp";
    if (!hwsearch::LoadPreparedProject(project, path))
        return fail("The prepared search project could not be read.");
    m_mnemonics = project.GetSettings().m_capturePatterns;
    m_sequencer = project.GetSettings().m_sequencer;
    for (int slot = 0; slot < 3; ++slot) {
        CUSBPacket* p = m_mnemonics.GetPattern(slot);
        if (!p)
            continue;
        p->SetFieldText(CUSBPacket::FieldAddress, criterion.m_strAddress, 2);
        p->SetFieldText(CUSBPacket::FieldEndpoint, criterion.m_strEndpoint, 4);
    }
    m_nPatternCount = 3;
    return TRUE;
}

BOOL CHwSearchDefinition::programBoard(bool dataSearch)
{
    CAnalyzerHardware* hw = m_parts.hardware;
    if (!hw || !m_parts.runEngine)
        return fail("Hardware not found.");
    if (!hw->SendCommand150() || !hw->SendCommand165())
        return fail("Hardware not found.");
    if (dataSearch)
        hw->SetDataSearchMode();
    else
        hw->SetSearchMode();
    if (!hw->WriteRunControl())
        return fail("Hardware not found.");
    hw->WriteRegister32At164(m_nSearchWord);
    const BOOL packets =
        dataSearch ? m_parts.runEngine->LoadPacketMemoryUnpadded(m_mnemonics) : m_parts.runEngine->LoadPacketMemory(m_mnemonics);
    if (!packets || !m_parts.runEngine->LoadSequencer(m_sequencer))
        return fail("Hardware not found.");
    return TRUE;
}

BOOL CHwSearchDefinition::ProgramPatternSearch(const CSearchPattern& criterion)
{
    if (criterion.m_bDeviceEndpointSearch) {
        if (!loadDeviceEndpointProject(criterion))
            return FALSE;
    } else {
        if (!BuildPatterns(criterion))
            return FALSE;
        applyFieldTexts(criterion);
        m_nErrorMask = 0;
        for (int i = 0; i < 32; ++i)
            if (criterion.m_packetErrors[static_cast<size_t>(i)])
                m_nErrorMask |= 1u << i;
        // A board that does not take the mask fails the build with a message
        // of its own, before anything else is programmed.
        if (!m_parts.hardware || !m_parts.hardware->GetPort1Chip().WritePeMask(m_nErrorMask))
            return fail("The analyzer did not take the protocol-error mask of the search.");
        for (const CUSBPacket* mnemonic : criterion.m_mnemonicSlots)
            if (mnemonic && !addSingle(*mnemonic, false))
                return fail("Required packet count for checked search items\n is more than 8 packet.");
        if (!BuildSequencerAndProject(criterion))
            return FALSE;
    }
    return programBoard(false);
}

BOOL CHwSearchDefinition::ProgramDataSearch(const CSearchPattern& criterion)
{
    if (criterion.m_bDeviceEndpointSearch) {
        if (!loadDeviceEndpointProject(criterion))
            return FALSE;
    } else {
        if (!BuildDataPatterns(criterion) || !BuildSequencerAndProject(criterion))
            return FALSE;
    }
    return programBoard(true);
}

int CHwSearchDefinition::FindNext(DWORD startAddress, DWORD endAddress, DWORD* found)
{
    DWORD address = 0;
    switch (hwsearch::RunScan(m_parts, EScanStart::AlreadyProgrammed, startAddress, endAddress, address)) {
    case EScan::Found:
        if (found)
            *found = address;
        return 0;
    case EScan::Cancelled:
        return -2;
    default:
        return -1;
    }
}

// --- the filter definition ------------------------------------------------------------------

namespace {

DWORD scanResult(const SHwSearchParts& parts, EScanStart how, DWORD start, DWORD end)
{
    DWORD found = 0;
    return hwsearch::RunScan(parts, how, start, end, found) == EScan::Found ? found : 0;
}

// Sets a pattern's device address and makes its seven bits significant.
void setAddress(CUSBPacket* p, BYTE address)
{
    if (p)
        p->SetFieldValue(CUSBPacket::FieldAddress, address & 0x7F);
}

void setEndpoint(CUSBPacket* p, BYTE endpoint)
{
    if (p)
        p->SetFieldValue(CUSBPacket::FieldEndpoint, endpoint & 0x0F);
}

} // namespace

CHwFilterDefinition::CHwFilterDefinition(const SHwSearchParts& parts)
    : m_parts(parts), m_pProject(std::make_unique<CAnalAdvCapDoc>(parts.environment))
{
}

CHwFilterDefinition::~CHwFilterDefinition() = default;

CString CHwFilterDefinition::FileNameFor(const CSplitsFilterData& filter, BYTE fastestSpeed)
{
    const bool nonSplit = filter.GetHideNonSplitTransactions() != 0;
    const bool naked = filter.GetHideNAKedTransactions() != 0;
    const bool nonData = filter.GetHideNonDataPackets() != 0;
    CString name = "Filter";
    if (fastestSpeed == 0 && (naked || nonData) && !nonSplit)
        name = "HS" + name;
    name += nonSplit ? "1" : "0";
    name += naked ? "1" : "0";
    name += nonData ? "1" : "0";
    return name + ".acp";
}

void CHwFilterDefinition::GetFileName(CString& out) const
{
    const std::string folder = folderOf(m_parts.systemDataDir, hwsearch::kFilteringFolder);
    ::mkdir(folder.c_str(), 0777);
    static const CSplitsFilterData kNone;
    out = CString(folder.c_str()) + FileNameFor(m_pFilter ? *m_pFilter : kNone, m_nFastestSpeed);
}

BOOL CHwFilterDefinition::LoadAndProgram()
{
    if (!m_pFilter || !m_parts.runEngine)
        return FALSE;
    CString path;
    GetFileName(path);
    m_pProject = std::make_unique<CAnalAdvCapDoc>(m_parts.environment);
    if (!hwsearch::LoadPreparedProject(*m_pProject, path.c_str()))
        return FALSE;
    CAnalAdvCapSettings& settings = m_pProject->GetSettings();
    return m_parts.runEngine->LoadFilterPacketMemory(settings.m_capturePatterns, *m_pFilter) &&
           m_parts.runEngine->LoadFilterSequencer(settings.m_sequencer, *m_pFilter);
}

DWORD CHwFilterDefinition::FindNext(DWORD startAddress, DWORD endAddress)
{
    return scanResult(m_parts, EScanStart::SearchWordFirst, startAddress, endAddress);
}

// --- the UDD definition ---------------------------------------------------------------------

CUddSearchDefinition::CUddSearchDefinition(const SHwSearchParts& parts)
    : m_parts(parts), m_pProject(std::make_unique<CAnalAdvCapDoc>(parts.environment))
{
}

CUddSearchDefinition::~CUddSearchDefinition() = default;

void CUddSearchDefinition::GetFileName(CString& out) const
{
    out = m_nFastestSpeed == 0 ? "UDD_HS.acp" : "UDD_FS.acp";
}

const CMnemonicSet& CUddSearchDefinition::GetMnemonics() const
{
    return m_pProject->GetSettings().m_capturePatterns;
}

BOOL CUddSearchDefinition::LoadAndProgram()
{
    if (!m_parts.runEngine)
        return FALSE;
    CString name;
    GetFileName(name);
    m_pProject = std::make_unique<CAnalAdvCapDoc>(m_parts.environment);
    if (!hwsearch::LoadPreparedProject(*m_pProject, folderOf(m_parts.systemDataDir, hwsearch::kUldFolder) + name.c_str()))
        return FALSE;
    CMnemonicSet& set = m_pProject->GetSettings().m_capturePatterns;
    CUSBPacket* first = set.GetPattern(0);
    if (first && first->IsPacket())
        setAddress(first, m_nAddress);
    for (int slot = 1; slot <= 3; ++slot)
        setAddress(set.GetPattern(slot), m_nAddress);
    if (m_nEndpoint != 255)
        for (int slot = 0; slot <= 3; ++slot)
            setEndpoint(set.GetPattern(slot), m_nEndpoint);
    return m_parts.runEngine->LoadPacketMemory(set) && m_parts.runEngine->LoadSequencer(m_pProject->GetSettings().m_sequencer);
}

DWORD CUddSearchDefinition::FindNext(DWORD startAddress, DWORD endAddress)
{
    return scanResult(m_parts, EScanStart::RunControlFirst, startAddress, endAddress);
}

// --- the ULD definition ---------------------------------------------------------------------

CUldSearchDefinition::CUldSearchDefinition(const SHwSearchParts& parts)
    : m_parts(parts), m_pProject(std::make_unique<CAnalAdvCapDoc>(parts.environment))
{
}

CUldSearchDefinition::~CUldSearchDefinition() = default;

void CUldSearchDefinition::GetFileName(CString& out) const
{
    CString name = "ULD_";
    name += m_nFastestSpeed == 0 ? "HS_" : "FS_";
    name += m_nDirection == 1 ? "IN" : "OUT";
    out = CString(folderOf(m_parts.systemDataDir, hwsearch::kUldFolder).c_str()) + name + ".acp";
}

const CMnemonicSet& CUldSearchDefinition::GetMnemonics() const
{
    return m_pProject->GetSettings().m_capturePatterns;
}

BOOL CUldSearchDefinition::LoadAndProgram()
{
    if (!m_parts.runEngine)
        return FALSE;
    CString path;
    GetFileName(path);
    m_pProject = std::make_unique<CAnalAdvCapDoc>(m_parts.environment);
    if (!hwsearch::LoadPreparedProject(*m_pProject, path.c_str()))
        return FALSE;
    CMnemonicSet& set = m_pProject->GetSettings().m_capturePatterns;
    const BYTE x = m_bUseA ? m_nAddressA : m_nAddressB;
    const bool highSpeed = m_nFastestSpeed == 0;
    setAddress(set.GetPattern(0), m_nAddressA);
    setAddress(set.GetPattern(1), x);
    setAddress(set.GetPattern(2), m_nAddressA);
    setAddress(set.GetPattern(3), m_nAddressA);
    setAddress(set.GetPattern(4), x);
    if (highSpeed)
        setAddress(set.GetPattern(7), x);
    setEndpoint(set.GetPattern(0), m_nEndpointA);
    setEndpoint(set.GetPattern(1), m_nEndpointB);
    setEndpoint(set.GetPattern(3), m_nEndpointA);
    setEndpoint(set.GetPattern(4), m_nEndpointB);
    if (highSpeed)
        setEndpoint(set.GetPattern(7), m_nEndpointB);
    return m_parts.runEngine->LoadPacketMemory(set) && m_parts.runEngine->LoadSequencer(m_pProject->GetSettings().m_sequencer);
}

DWORD CUldSearchDefinition::FindNext(DWORD startAddress, DWORD endAddress)
{
    return scanResult(m_parts, EScanStart::RunControlFirst, startAddress, endAddress);
}
