// The board's own memory search. While a capture still lies in the
// analyzer's memory, the board can scan a range of its records for the
// next one that matches a trigger set-up, far faster than the program can
// build pages. Four definitions turn a question of the trace engine into
// such a set-up, program it and run the scan:
//
// - CHwFilterDefinition: the next record the view filter lets through
//   (a prepared project from the "Filtering" folder).
// - CHwSearchDefinition: the next record that matches a search criterion;
//   it builds the patterns and the sequencer itself and keeps what it
//   programmed as "Search.acp" in the user's system-data folder.
// - CUddSearchDefinition: the next packet of one device and endpoint.
// - CUldSearchDefinition: the next match of a two-party pattern of the
//   class decoders (prepared projects of the "ULD Search" folder).
//
// Each gets the analyzer hardware object, a run engine bound to it and the
// folders from its creator (SHwSearchParts). A scan waits for the board by
// the clock, with a time-out, and hands every turn of its wait to an
// IHwScanWait, which keeps the windows alive and may cancel the scan.
#pragma once

#include "app/model/USBPacket.h"
#include "app/projects/ProjectEnvironment.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/sequencer/Sequencer.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

class CAnalAdvCapDoc;
class CAnalyzerHardware;
class CRunEngine;
class CSearchPattern;
class CSplitsFilterData;
class IHwClock;

// One turn of a scan's wait for the board.
class IHwScanWait
{
public:
    // Lets the program handle what is queued for it; false when the user
    // cancelled the scan.
    virtual bool KeepWaiting() = 0;

protected:
    ~IHwScanWait() = default;
};

// What every definition works with (not owned).
struct SHwSearchParts
{
    CAnalyzerHardware* hardware = nullptr;
    // Bound to the same hardware object, with its run host (the board type
    // the sequencer is compiled for).
    CRunEngine* runEngine = nullptr;
    // The installation's system-data folder (the prepared projects) and
    // the user's (where "Search.acp" is written); both end with '/'.
    std::string systemDataDir;
    std::string userSystemDataDir;
    // The clock of the scans' waits (null: the system clock).
    IHwClock* clock = nullptr;
    // The waits' turns (null: the scan only waits by the clock).
    IHwScanWait* wait = nullptr;
    // How long a scan waits for the board before it gives up.
    DWORD scanTimeoutMs = 20000;
    // The projects' settings environment.
    SProjectEnvironment environment;
};

namespace hwsearch {

constexpr const char* kFilteringFolder = "Filtering/";
constexpr const char* kUldFolder = "ULD Search/";
constexpr const char* kSearchProject = "Search.acp";

// How a scan ended.
enum class EScan
{
    Found,
    NotFound,
    Failed,     // a command or register access failed, or the board never finished
    Cancelled,  // the wait was cancelled (command 165 sent)
};

// Which register writes a scan starts with.
enum class EScanStart
{
    SearchWordFirst,   // search mode, 0 to registers 164..167, then the run-control word
    RunControlFirst,   // search mode, the run-control word, then 0 to 164..167
    AlreadyProgrammed  // nothing: the search definition programmed both
};

// Runs one scan of the board's records from start to end. found receives
// the found address minus one.
EScan RunScan(const SHwSearchParts& parts, EScanStart how, DWORD start, DWORD end, DWORD& found);

// Loads a prepared project into the document; FALSE when the file cannot be
// opened or read.
BOOL LoadPreparedProject(CAnalAdvCapDoc& document, const std::string& path);

} // namespace hwsearch

class CHwSearchDefinition
{
public:
    // One two-packet pattern: the slots of its packets and its sequencer
    // state.
    struct SPair
    {
        BYTE first;
        BYTE second;
        BYTE state;
    };

    explicit CHwSearchDefinition(const SHwSearchParts& parts);
    virtual ~CHwSearchDefinition();

    // Build and program the board for a criterion: TRUE on success. FALSE
    // when more than eight patterns are needed, a prepared project or
    // "Search.acp" cannot be read or written, or a board write fails;
    // GetError then says why.
    BOOL ProgramPatternSearch(const CSearchPattern& criterion);
    BOOL ProgramDataSearch(const CSearchPattern& criterion);
    // Runs the scan: 0 with the found address minus one in found, -1 when
    // nothing was found or a command failed, -2 when the user cancelled.
    int FindNext(DWORD startAddress, DWORD endAddress, DWORD* found);

    // --- the steps, open to tests ---------------------------------------------------------
    // The patterns of the criterion's PIDs, bus and OTG events and
    // transaction types (no mnemonics): FALSE beyond eight slots.
    BOOL BuildPatterns(const CSearchPattern& criterion);
    // The three user-defined patterns of a data search and the search word.
    BOOL BuildDataPatterns(const CSearchPattern& criterion);
    // The sequencer of the patterns and events built, and "Search.acp".
    BOOL BuildSequencerAndProject(const CSearchPattern& criterion);

    int GetPatternCount() const { return m_nPatternCount; }
    int GetStateCount() const { return m_nStateCount; }
    const std::vector<int>& GetEventCodes() const { return m_eventCodes; }
    const std::vector<int>& GetSinglePatterns() const { return m_singles; }
    const std::vector<SPair>& GetPairs() const { return m_pairs; }
    DWORD GetSearchWord() const { return m_nSearchWord; }
    DWORD GetErrorMask() const { return m_nErrorMask; }
    const CMnemonicSet& GetMnemonics() const { return m_mnemonics; }
    const CSequencer& GetSequencer() const { return m_sequencer; }
    const CString& GetError() const { return m_strError; }

    // The search word of a data search: the payload length shifted left by
    // 14, and with the data pattern on the match-mode and operator bits.
    static DWORD DataSearchWord(const CSearchPattern& criterion);

private:
    void reset();
    // Adds a single pattern unless one of the singles listed already equals
    // it (or always, for mnemonics): FALSE beyond eight slots.
    BOOL addSingle(const CUSBPacket& pattern, bool lookForEqual);
    BOOL addPairs(const std::vector<std::pair<std::unique_ptr<CUSBPacket>, std::unique_ptr<CUSBPacket>>>& pairs);
    BOOL loadDeviceEndpointProject(const CSearchPattern& criterion);
    void applyFieldTexts(const CSearchPattern& criterion);
    BOOL programBoard(bool dataSearch);
    BOOL fail(const char* text);

    SHwSearchParts m_parts;
    CMnemonicSet m_mnemonics;
    CSequencer m_sequencer;
    int m_nPatternCount = 0;
    int m_nStateCount = 1;
    std::vector<int> m_eventCodes;
    std::vector<int> m_singles;
    std::vector<SPair> m_pairs;
    DWORD m_nSearchWord = 0;
    DWORD m_nErrorMask = 0;
    CString m_strError;
};

class CHwFilterDefinition
{
public:
    explicit CHwFilterDefinition(const SHwSearchParts& parts);
    virtual ~CHwFilterDefinition();

    // The prepared project for the filter: the Filtering folder and
    // "Filter" + three digits (non-split transactions, NAKed transactions,
    // non-data packets hidden) + ".acp", "HS" in front at high speed when a
    // flag is set and non-split transactions are shown.
    void GetFileName(CString& out) const;
    static CString FileNameFor(const CSplitsFilterData& filter, BYTE fastestSpeed);
    void SetLevelMask(UINT mask) { m_nLevelMask = mask; }
    void SetFastestSpeed(BYTE speed) { m_nFastestSpeed = speed; }
    void SetFilter(const CSplitsFilterData* filter) { m_pFilter = filter; }
    // Loads the prepared project and programs the board's device and speed
    // filter: TRUE when all three steps succeed.
    BOOL LoadAndProgram();
    // The found address minus one; 0 when nothing was found or a command
    // failed.
    DWORD FindNext(DWORD startAddress, DWORD endAddress);

private:
    SHwSearchParts m_parts;
    const CSplitsFilterData* m_pFilter = nullptr;
    std::unique_ptr<CAnalAdvCapDoc> m_pProject;
    UINT m_nLevelMask = 15;
    BYTE m_nFastestSpeed = 1;
};

class CUddSearchDefinition
{
public:
    explicit CUddSearchDefinition(const SHwSearchParts& parts);
    virtual ~CUddSearchDefinition();

    // "UDD_HS.acp" or "UDD_FS.acp" (the name alone).
    void GetFileName(CString& out) const;
    void SetFastestSpeed(BYTE speed) { m_nFastestSpeed = speed; }
    void SetAddress(BYTE address) { m_nAddress = address; }
    // 255 leaves the prepared project's endpoints as they are.
    void SetEndpoint(BYTE endpoint) { m_nEndpoint = endpoint; }
    BOOL LoadAndProgram();
    DWORD FindNext(DWORD startAddress, DWORD endAddress);
    const CMnemonicSet& GetMnemonics() const;

private:
    SHwSearchParts m_parts;
    BYTE m_nFastestSpeed = 0xFF;
    BYTE m_nAddress = 0xFF;
    BYTE m_nEndpoint = 0xFF;
    std::unique_ptr<CAnalAdvCapDoc> m_pProject;
};

class CUldSearchDefinition
{
public:
    explicit CUldSearchDefinition(const SHwSearchParts& parts);
    virtual ~CUldSearchDefinition();

    // The "ULD Search" folder + "ULD_" + "HS_" or "FS_" + "IN" or "OUT" +
    // ".acp".
    void GetFileName(CString& out) const;
    void SetFastestSpeed(BYTE v) { m_nFastestSpeed = v; }
    void SetDirection(BYTE v) { m_nDirection = v; }
    void SetAddressA(BYTE v) { m_nAddressA = v; }
    void SetAddressB(BYTE v) { m_nAddressB = v; }
    void SetEndpointA(BYTE v) { m_nEndpointA = v; }
    void SetEndpointB(BYTE v) { m_nEndpointB = v; }
    void SetUseA(BOOL v) { m_bUseA = v; }
    BYTE GetDirection() const { return m_nDirection; }
    BYTE GetAddressA() const { return m_nAddressA; }
    BYTE GetEndpointA() const { return m_nEndpointA; }
    BYTE GetEndpointB() const { return m_nEndpointB; }
    BOOL GetUseA() const { return m_bUseA; }
    BOOL LoadAndProgram();
    DWORD FindNext(DWORD startAddress, DWORD endAddress);
    const CMnemonicSet& GetMnemonics() const;

private:
    SHwSearchParts m_parts;
    BYTE m_nFastestSpeed = 0xFF;
    BYTE m_nDirection = 0xFF;
    BYTE m_nAddressA = 0xFF;
    BYTE m_nAddressB = 0xFF;
    BYTE m_nEndpointA = 0xFF;
    BYTE m_nEndpointB = 0xFF;
    BOOL m_bUseA = FALSE;
    std::unique_ptr<CAnalAdvCapDoc> m_pProject;
};
