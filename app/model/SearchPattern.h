// CSearchPattern: what a search of the trace looks for, as the Search
// dialog and the Search For Data Pattern command set it; the searcher
// (app/search/TraceSearcher.h) tests items against it. The display settings
// carry one, so that a view starts from the last search.
//
// The criterion covers the port and speed filters, PIDs with device
// address, endpoint and frame number texts (wildcard X), bus and OTG
// events, transaction and split types, mnemonics (packet patterns), the
// protocol errors of packets, transactions, splits and transfers, and data
// patterns (found again and again in one payload).
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <vector>

class CTraceSearcher;
class CTransferList;
class CUSBPacket;

class CSearchPattern
{
public:
    CSearchPattern();
    // Copies every field but the last found offset, which keeps its value.
    CSearchPattern& operator=(const CSearchPattern& other);
    CSearchPattern(const CSearchPattern& other);

    // Sets the payload criterion from hexadecimal digits ('X' for a
    // don't-care digit) and switches the data pattern on.
    void SetDataPatternHex(const CString& hex);
    // Sets the payload criterion from binary digits ('X' for a don't-care
    // bit), a whole number of bytes, keeping the text as the pattern text,
    // and switches the data pattern on.
    void SetDataPatternBits(const CString& bits);
    int GetPatternByteCount() const { return static_cast<int>(m_value.size()); }
    // The payload criterion as binary digits, eight a byte, most significant
    // first, 'X' for a don't-care bit (whichever way it was entered).
    CString GetPatternBitText() const;

    CString m_strAddress = "XX";      // hex digits of the device address, X any digit
    CString m_strEndpoint = "XXXX";   // binary digits of the endpoint
    CString m_strFrame = "XXX";       // hex digits of the SOF frame number
    CString m_strPattern;             // the data pattern's text as entered
    BYTE m_nOption = 0;               // the data pattern's option byte
    BYTE m_nKind = 0;                 // 1: a data-pattern search
    BOOL m_bSplitTypes = FALSE;
    BOOL m_bTransactionTypes = FALSE;
    BOOL m_bEvents = FALSE;
    BOOL m_bPids = FALSE;
    BOOL m_bMnemonics = FALSE;
    BOOL m_bForward = TRUE;
    BOOL m_bPort1 = TRUE;
    BOOL m_bPort2 = TRUE;
    std::array<BOOL, 3> m_speeds = {TRUE, TRUE, TRUE};  // high, full, low
    int m_nSearchFrom = 0;            // 0 start or end, 1 trigger, 2 X, 3 Y cursor
    int m_nSearchFor = 0;             // the Search dialog's category shown last
    BOOL m_bAdvanced = FALSE;         // the Search dialog shows its advanced lists
    BOOL m_bPacketErrors = FALSE;
    BOOL m_bDataPattern = FALSE;
    // Set by the data report's search: a transaction must carry data, and
    // the board's search takes the prepared device-and-endpoint patterns.
    BOOL m_bDeviceEndpointSearch = FALSE;
    // How the payload criterion takes part: the pattern only, the payload
    // length only, or both, combined by And or Or.
    enum MatchMode
    {
        MatchPatternOnly = 0,
        MatchLengthOnly = 1,
        MatchPatternAndLength = 2
    };
    enum Combination
    {
        CombineAnd = 0,
        CombineOr = 1
    };
    // The payload length test: 0 none, 1 equal to, 2 not equal to, 3
    // greater than, 4 greater than or equal to, 5 less than, 6 less than or
    // equal to, each comparing the payload's length with m_nLength.
    int m_nCompareOperator = 1;
    int m_nCombination = CombineAnd;
    int m_nLength = 1;
    int m_nMatchMode = MatchPatternOnly;
    BYTE m_nLevelMask = 15;
    int m_nLastFoundOffset = -1;      // offset of the last payload hit, -1 none
    std::array<int, 16> m_pidSlots;
    std::array<int, 12> m_eventSlots;
    std::array<int, 9> m_otgSlots;
    std::array<int, 32> m_transactionTypeSlots;
    std::array<int, 10> m_splitTypeSlots;
    std::array<BOOL, 32> m_packetErrors;
    // The packet patterns of the selected mnemonics (owned by the mnemonic
    // set, not by the criterion); nullptr for an empty slot.
    std::array<const CUSBPacket*, 8> m_mnemonicSlots;
    // Protocol errors above the packets: flag i stands for the level's
    // error code first + i (transactions 32 to 38, splits 39 to 42,
    // transfers 43 to 47).
    BOOL m_bTransactionErrors = FALSE;
    BOOL m_bSplitErrors = FALSE;
    BOOL m_bTransferErrors = FALSE;
    std::array<BOOL, 7> m_transactionErrors;
    std::array<BOOL, 4> m_splitErrors;
    std::array<BOOL, 5> m_transferErrors;
    CTransferList* m_pPage = nullptr;  // the loaded page walked (not owned)

    static constexpr int kFirstTransactionError = 32;
    static constexpr int kFirstSplitError = 39;
    static constexpr int kFirstTransferError = 43;
    // Whether any of the three level-error groups takes part.
    BOOL IsOtherLevelErrorSelected() const
    {
        return m_bTransactionErrors || m_bSplitErrors || m_bTransferErrors;
    }

private:
    void copyFrom(const CSearchPattern& other);

    std::vector<BYTE> m_value;
    std::vector<BYTE> m_mask;
    friend class CTraceSearcher;
};
