/*
 * Finds the next item of a trace page that meets a search criterion. MatchItem starts at a
 * position and walks transfers, splits, transactions and packets forward or back; a hit's indices
 * go into the position, so the next call goes on from there. The selected criteria are
 * alternatives, while the port and speed switches narrow them. Cheaper tests on a page's summary,
 * statistics or facts come first: a yes means only that the items must be walked. prepareWalk
 * derives the masks and field tests the walk relies on, and the criterion's m_nLastFoundOffset
 * carries a payload hit from call to call.
 */
#include "app/search/TraceSearcher.h"

#include "app/capture/PageFacts.h"
#include "app/capture/StatisticsCollection.h"
#include "app/capture/TraceContentSummary.h"
#include "app/capture/TracePage.h"
#include "app/capture/TraceStore.h"
#include "app/capture/TransactionLookahead.h"
#include "app/capture/TransferList.h"
#include "app/model/DataPattern.h"
#include "app/model/ItemPrefetch.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "common/ConvertBases.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <type_traits>

namespace {

// Display formats of the field texts compared with the criterion's texts.
constexpr int kFormatHex = 3;
constexpr int kFormatBinary = 5;
constexpr int kFieldAddress = 4;
constexpr int kFieldEndpoint = 5;
constexpr int kFieldFrame = 6;
// The HNP slot of the OTG events and the transaction type it reports.
constexpr int kEventHnp = 29;
constexpr int kTransactionRepeated = 28;


// In USB these four PIDs carry a device address and an endpoint, so the address and endpoint texts
// restrict just these packets. An SOF carries a frame number instead and is tested apart.
bool isTokenPid(int pid)
{
    return pid == CUSBPacket::PidOut || pid == CUSBPacket::PidPing || pid == CUSBPacket::PidIn ||
           pid == CUSBPacket::PidSetup;
}

// A pattern text of nothing but X (or empty) matches every text.
bool matchesAnything(const CString& pattern)
{
    for (char c : pattern.str())
        if (c != 'X' && c != 'x')
            return false;
    return true;
}

} // namespace

// --- searcher --------------------------------------------------------------------------

CTraceSearcher::CTraceSearcher() = default;

// Sets the pattern text of one packet field and a table of answers by field value. An unchanged
// test keeps its table, so repeated searches with the same criterion profit from texts compared
// before.
void CTraceSearcher::CFieldTest::Prepare(const CString& pattern, int field, int format, int width)
{
    // The width is not compared here, so a given field has to be prepared with the same width each
    // time; otherwise the table would keep its old size.
    if (m_bPrepared && field == m_nField && format == m_nFormat && pattern == m_strPattern)
        return;
    m_strPattern = pattern;
    m_nField = field;
    m_nFormat = format;
    m_bAny = matchesAnything(pattern);
    // One entry per value the field can hold: width 7 gives 128 entries, width 11 gives 2048. -1
    // means not yet compared. A pattern that matches anything needs no table, since Matches
    // returns before it looks there.
    m_known.assign(m_bAny ? 0 : size_t{1} << width, -1);
    m_bPrepared = true;
}

// Compares the field's text with the pattern, formatting the text once per value where it can.
// Prepare must have run before.
bool CTraceSearcher::CFieldTest::Matches(const CUSBPacket* packet)
{
    if (m_bAny)
        return true;
    // The table is keyed by value alone, so it serves just packets without don't-care bits; with
    // such bits the same value need not stand for the same text.
    if (packet->GetDontCareMask() == 0) {
        const int value = packet->GetFieldValue(m_nField);
        // A negative value or one beyond the field's width has no entry and falls through to the
        // direct comparison below.
        if (value >= 0 && static_cast<size_t>(value) < m_known.size()) {
            // Held by reference, so the first packet with this value fills the entry with 0 or 1
            // and later ones read it back without formatting a text.
            signed char& known = m_known[static_cast<size_t>(value)];
            if (known < 0)
                known = MatchMaskedText(m_strPattern, packet->GetFieldText(m_nField, m_nFormat)) ? 1 : 0;
            return known != 0;
        }
    }
    return MatchMaskedText(m_strPattern, packet->GetFieldText(m_nField, m_nFormat)) != FALSE;
}

// Turns the criterion into bit masks and prepared field tests. It must run after a change to the
// criterion and before transferMayMatch, patternIn or the walk, which read these members;
// MatchItem runs it on each call that gets as far as walking.
void CTraceSearcher::prepareWalk()
{
    // With both ports or all three speeds on, the walk and the facts test can leave out the check
    // on each item.
    m_bAllPorts = m_criterion.m_bPort1 && m_criterion.m_bPort2;
    m_bAllSpeeds = m_criterion.m_speeds[0] && m_criterion.m_speeds[1] && m_criterion.m_speeds[2];
    m_address.Prepare(m_criterion.m_strAddress, kFieldAddress, kFormatHex, 7);
    m_endpoint.Prepare(m_criterion.m_strEndpoint, kFieldEndpoint, kFormatBinary, 4);
    m_frame.Prepare(m_criterion.m_strFrame, kFieldFrame, kFormatHex, 11);

    const CSearchPattern& c = m_criterion;
    // Past the last match mode no packet is tested: left to the items.
    m_bFactsTell = !c.m_bDataPattern || c.m_nMatchMode <= CSearchPattern::MatchPatternAndLength;
    // Set mask bits are don't-care bits. If no byte has one, patternIn can search with memmem
    // instead of comparing byte by byte.
    m_bPatternPlain = std::all_of(c.m_mask.begin(), c.m_mask.end(), [](BYTE b) { return b == 0; });
    // The union of the PIDs the mnemonic slots accept; a packet outside it cannot match a mnemonic
    // unless its own bits are uncertain.
    m_wMnemonicPids = 0;
    for (const CUSBPacket* pattern : c.m_mnemonicSlots)
        if (pattern)
            m_wMnemonicPids = static_cast<WORD>(m_wMnemonicPids | MnemonicPids(*pattern));
    // An SOF shows its frame number as three hex digits.
    m_wFrameCare = 0;
    m_wFrameValue = 0;
    m_bFrameNever = false;
    // Builds a care mask and a value from the text. "1X3" gives care 0xF0F and value 0x103, so
    // frame 0x123 agrees, as 0x123 & 0xF0F is 0x103. A shorter text leaves its missing last digits
    // free, just as MatchMaskedText compares only the common length.
    for (int i = 0; i < std::min(c.m_strFrame.GetLength(), 3); ++i) {
        const int digit = std::toupper(static_cast<unsigned char>(c.m_strFrame.GetAt(i)));
        const int shift = 4 * (2 - i);
        if (digit == 'X')
            continue;
        if (!std::isxdigit(digit)) {
            // A character that is neither X nor a hex digit can equal no digit of a shown frame
            // number, so the text as a whole cannot match.
            m_bFrameNever = true;
            continue;
        }
        m_wFrameCare = static_cast<WORD>(m_wFrameCare | (0xF << shift));
        m_wFrameValue = static_cast<WORD>(m_wFrameValue | ((digit <= '9' ? digit - '0' : digit - 'A' + 10) << shift));
    }
    m_dwPidBits = 0;
    m_nTransactionTypeBits = 0;
    m_dwSplitTypeBits = 0;
    m_dwPacketErrorBits = 0;
    // A slot out of the masks' range (other than -1, unused) leaves the
    // answer to the items.
    auto mark = [this](int slot, int bits, auto& mask) {
        if (slot < 0 || slot >= bits) {
            // Once cleared the flag stays cleared: one slot the mask cannot hold is enough to make
            // MatchItem walk all transfers.
            m_bFactsTell = m_bFactsTell && slot == -1;
            return;
        }
        // The 1 is cast to the mask's own type before the shift, because transaction type slots go
        // up to 63 and would overflow a plain int.
        mask |= static_cast<std::remove_reference_t<decltype(mask)>>(1) << slot;
    };
    if (c.m_bPids) {
        for (int slot : c.m_pidSlots)
            mark(slot, CUSBPacket::PidUserDefined, m_dwPidBits);
    }
    if (c.m_bTransactionTypes) {
        for (int slot : c.m_transactionTypeSlots)
            mark(slot, 64, m_nTransactionTypeBits);
    }
    if (c.m_bSplitTypes) {
        for (int slot : c.m_splitTypeSlots)
            mark(slot, 32, m_dwSplitTypeBits);
    }
    for (size_t n = 0; c.m_bPacketErrors && n < c.m_packetErrors.size(); ++n) {
        if (c.m_packetErrors[n])
            m_dwPacketErrorBits |= 1u << n;
    }
    // The packets the PID, mnemonic and data tests ask about (a packet of
    // don't-care bits may match a mnemonic of any PID).
    constexpr DWORD kUnknownPid = 1u << CUSBPacket::PidUserDefined;
    // transferMayMatch looks at this mask first: a packet whose PID bit is clear can only be a hit
    // by its error bits, which spares it the slower tests.
    m_dwPacketAskBits = c.m_bPids ? m_dwPidBits | kUnknownPid : 0;
    // Shifting once more and subtracting 1 sets all bits from 0 up to that of PidUserDefined, so
    // with mnemonics selected each PID goes through the full tests.
    if (c.m_bMnemonics)
        m_dwPacketAskBits |= (kUnknownPid << 1) - 1;
    if (c.m_bDataPattern) {
        for (int pid = 0; pid < CUSBPacket::PidUserDefined; ++pid)
            if (CUSBPacket::IsDataPid(pid))
                m_dwPacketAskBits |= 1u << pid;
    }
}

// Tells from the page's facts whether the walk could find a hit in transfer t. It has to follow
// the walk's criteria: a wrong yes costs only time, a wrong no loses a hit. Ports and the speeds
// of transfers, splits and transactions are not looked at here, which can only turn a no into a
// yes.
bool CTraceSearcher::transferMayMatch(const CPageFacts& f, size_t t) const
{
    const CSearchPattern& c = m_criterion;
    // A payload hit carried over is looked past in the next payload met.
    if (!m_bFactsTell || (c.m_bDataPattern && c.m_nLastFoundOffset != -1))
        return true;
    // The error codes of transfers, splits and transactions lie in one common array, and each item
    // holds a range of it.
    auto codes = [&f](CPageFacts::SRange r) { return f.errorCodes.data() + r.first; };
    if (c.m_bTransferErrors) {
        const CPageFacts::SRange r = f.transfers.errorCodes[t];
        if (matchErrorCodes(codes(r), static_cast<int>(r.count), c.m_transferErrors,
                            CSearchPattern::kFirstTransferError))
            return true;
    }
    // An OTG HNP slot reports the repeated transactions holding events.
    bool hnp = false;
    if (c.m_bEvents) {
        for (int slot : c.m_otgSlots)
            hnp = hnp || slot == kEventHnp;
    }
    const bool pids = c.m_bPids != FALSE;
    const bool mnemonics = c.m_bMnemonics != FALSE;
    const bool data = c.m_bDataPattern != FALSE;
    const bool allSpeeds = m_bAllSpeeds;
    // The facts keep each level in arrays of their own, and an item names its children by first
    // index and count. The nested loops therefore run over indices without touching a transfer,
    // split or packet object.
    const CPageFacts::SRange sr = f.transfers.splits[t];
    for (size_t s = sr.first; s < sr.first + sr.count; ++s) {
        // A type of 32 or more has no bit here. Nothing is lost by that, since a selected slot so
        // large has already cleared m_bFactsTell in prepareWalk.
        if (f.splits.type[s] < 32 && ((m_dwSplitTypeBits >> f.splits.type[s]) & 1u))
            return true;
        if (c.m_bSplitErrors) {
            const CPageFacts::SRange r = f.splits.errorCodes[s];
            if (matchErrorCodes(codes(r), static_cast<int>(r.count), c.m_splitErrors, CSearchPattern::kFirstSplitError))
                return true;
        }
        const CPageFacts::SRange xr = f.splits.transactions[s];
        for (size_t x = xr.first; x < xr.first + xr.count; ++x) {
            const int type = f.transactions.type[x];
            if (type < 64 && ((m_nTransactionTypeBits >> type) & 1u))
                return true;
            // The counterpart of the Parent hit in matchPacket; whether the transaction really
            // holds a fitting event is left to the walk.
            if (hnp && type == kTransactionRepeated)
                return true;
            if (c.m_bTransactionErrors) {
                const CPageFacts::SRange r = f.transactions.errorCodes[x];
                if (matchErrorCodes(codes(r), static_cast<int>(r.count), c.m_transactionErrors,
                                    CSearchPattern::kFirstTransactionError))
                    return true;
            }
            const CPageFacts::SRange kr = f.transactions.packets[x];
            const CPageFacts::SPackets& p = f.packets;
            for (size_t k = kr.first; k < kr.first + kr.count; ++k) {
                // matchPacket passes over packets of a speed switched off, whatever else they
                // match, so they count for nothing here either.
                if (!allSpeeds && !speedOn(p.speed[k]))
                    continue;
                if (!p.isPacket[k]) {
                    // The event's code is not compared with the slots: one event of a speed that
                    // is on is enough to have the transfer walked.
                    if (c.m_bEvents)
                        return true;
                    continue;
                }
                // The facts hold PIDs outside 0..15 as 16.
                const int pid = p.code[k];
                if (!((m_dwPacketAskBits >> pid) & 1u)) {
                    if (p.errors[k] & m_dwPacketErrorBits)
                        return true;
                    continue;
                }
                // A PID of PidUserDefined or above is one the facts cannot name, so it is taken as
                // a possible hit for any selected PID.
                if (pids && (pid >= CUSBPacket::PidUserDefined || ((m_dwPidBits >> pid) & 1u))) {
                    // A token whose address or endpoint text is known not
                    // to match is no hit, nor an SOF whose frame number
                    // text does not match.
                    if (isTokenPid(pid)) {
                        if (m_address.MayMatch(p.address[k]) && m_endpoint.MayMatch(p.endpoint[k]))
                            return true;
                    } else if (pid != CUSBPacket::PidSof || frameMayMatch(p.frame[k]) ||
                               p.payloadLength[k] == CPageFacts::kOpaque) {
                        return true;
                    }
                }
                // Reached also by packets whose PID is selected but whose address, endpoint or
                // frame text does not fit; their errors may still make them a hit.
                if (p.errors[k] & m_dwPacketErrorBits)
                    return true;
                if (mnemonics && (pid >= CUSBPacket::PidUserDefined || ((m_wMnemonicPids >> pid) & 1u) ||
                                       p.payloadLength[k] == CPageFacts::kOpaque))
                    return true;
                if (data && CUSBPacket::IsDataPid(pid) && payloadMayMatch(f, k))
                    return true;
            }
        }
    }
    return false;
}

// Answers for one data packet what MatchPayload would for a fresh search: the same modes and
// combinations, but asking only whether the pattern occurs at all. It neither reads nor moves the
// last found offset.
bool CTraceSearcher::payloadMayMatch(const CPageFacts& f, size_t k) const
{
    const WORD length = f.packets.payloadLength[k];
    // kOpaque in the length field marks a packet whose content the facts do not give. The offset
    // must not be used then, and the walk has to decide.
    if (length == CPageFacts::kOpaque)
        return true;
    const CSearchPattern& c = m_criterion;
    const int n = static_cast<int>(length);
    const BYTE* data = f.payloads.data() + f.packets.payloadOffset[k];
    const bool lengthMatches = CompareByOperator(c.m_nCompareOperator, c.m_nLength, n) != FALSE;
    switch (c.m_nMatchMode) {
    case CSearchPattern::MatchPatternOnly:
        return patternIn(data, n);
    case CSearchPattern::MatchLengthOnly:
        return lengthMatches;
    case CSearchPattern::MatchPatternAndLength:
        if (c.m_nCombination == CSearchPattern::CombineAnd)
            return lengthMatches && patternIn(data, n);
        if (c.m_nCombination == CSearchPattern::CombineOr)
            return lengthMatches || patternIn(data, n);
        return false;
    default:
        return false;
    }
}

// Looks for the pattern at each offset of the payload. An empty pattern, a mask shorter than the
// value or a payload shorter than the pattern finds nothing, which also keeps the loops below
// within their arrays.
bool CTraceSearcher::patternIn(const BYTE* data, int n) const
{
    const std::vector<BYTE>& value = m_criterion.m_value;
    const std::vector<BYTE>& mask = m_criterion.m_mask;
    const size_t m = value.size();
    if (m == 0 || mask.size() < m || n <= 0 || static_cast<size_t>(n) < m)
        return false;
    if (m_bPatternPlain)
        return memmem(data, static_cast<size_t>(n), value.data(), m) != nullptr;
    for (size_t at = 0; at + m <= static_cast<size_t>(n); ++at) {
        size_t j = 0;
        // XOR leaves the differing bits, and ~mask drops those that do not matter. Data 0x5A
        // against value 0x50 with mask 0x0F gives 0x0A & 0xF0 = 0, a match; data 0x6A gives 0x3A &
        // 0xF0 = 0x30, none.
        while (j < m && ((data[at + j] ^ value[j]) & ~mask[j]) == 0)
            ++j;
        if (j == m)
            return true;
    }
    return false;
}

// Compares place by place, ignoring case, with X in the pattern standing for any character. Only
// the length common to both texts counts: "1" matches "1F", "X3" matches "A3", and an empty text
// matches every pattern.
BOOL CTraceSearcher::MatchMaskedText(const CString& pattern, const CString& text)
{
    const int n = std::min(pattern.GetLength(), text.GetLength());
    for (int i = 0; i < n; ++i) {
        const char p = static_cast<char>(std::toupper(static_cast<unsigned char>(pattern.GetAt(i))));
        if (p == 'X')
            continue;
        if (p != std::toupper(static_cast<unsigned char>(text.GetAt(i))))
            return FALSE;
    }
    return TRUE;
}

// A speed outside 0 to 2 counts as switched off, and the range check also guards the array index.
bool CTraceSearcher::speedOn(int speed) const
{
    return speed >= 0 && speed < 3 && m_criterion.m_speeds[static_cast<size_t>(speed)];
}

// Any port number other than 2 is treated as port 1.
bool CTraceSearcher::portOn(int port) const
{
    return port == 2 ? m_criterion.m_bPort2 != FALSE : m_criterion.m_bPort1 != FALSE;
}

// Tells walkSplit whether it need go down to the packets at all; criteria on the upper levels
// alone are settled without them.
bool CTraceSearcher::packetCriteria() const
{
    return m_criterion.m_bPids || m_criterion.m_bEvents || m_criterion.m_bPacketErrors || m_criterion.m_bDataPattern ||
           m_criterion.m_bMnemonics;
}

BOOL CTraceSearcher::MatchMnemonics(const CUSBPacket* packet) const
{
    if (!packet)
        return FALSE;
    for (const CUSBPacket* pattern : m_criterion.m_mnemonicSlots)
        if (pattern && packet->MatchesPattern(*pattern))
            return TRUE;
    return FALSE;
}

// Shared by the three levels, whose codes each begin at a number of their own. A code's distance
// from first is its index in the flags: code first + 2 tests flags[2]. Codes below first or beyond
// the flags are passed over.
template <size_t N>
bool CTraceSearcher::matchErrorCodes(const WORD* codes, int count, const std::array<BOOL, N>& flags, int first)
{
    for (int i = 0; i < count; ++i) {
        const int flag = static_cast<int>(codes[i]) - first;
        if (flag >= 0 && flag < static_cast<int>(N) && flags[static_cast<size_t>(flag)])
            return true;
    }
    return false;
}

bool CTraceSearcher::matchTransactionErrors(const CUSBTransaction* transaction) const
{
    WORD codes[CUSBTransaction::kMaxErrorCodes] = {};
    WORD count = 0;
    transaction->GetErrorCodes(codes, count);
    return matchErrorCodes(codes, count, m_criterion.m_transactionErrors, CSearchPattern::kFirstTransactionError);
}

bool CTraceSearcher::matchSplitErrors(const CUSBSplit* split) const
{
    // At least one element, so that data() points to real storage even for a split that reports a
    // maximum of zero codes. The size is handed on as the limit.
    std::vector<WORD> codes(static_cast<size_t>(std::max(split->GetMaxErrorCodeCount(), 1)));
    WORD count = 0;
    split->GetErrorCodes(codes.data(), count, static_cast<int>(codes.size()));
    return matchErrorCodes(codes.data(), count, m_criterion.m_splitErrors, CSearchPattern::kFirstSplitError);
}

bool CTraceSearcher::matchTransferErrors(const CUSBTransfer* transfer) const
{
    WORD codes[CUSBTransfer::kMaxErrorCodes] = {};
    WORD count = 0;
    transfer->GetErrorCodes(codes, count);
    return matchErrorCodes(codes, count, m_criterion.m_transferErrors, CSearchPattern::kFirstTransferError);
}

// The payload's length stands on the left of the comparison: operator 3 with 8 entered accepts a
// payload of 64 bytes. Operator 0 accepts any length, an unknown operator none.
BOOL CTraceSearcher::CompareByOperator(int op, int enteredLength, int payloadLength)
{
    switch (op) {
    case 0:
        return TRUE;
    case 1:
        return payloadLength == enteredLength;
    case 2:
        return payloadLength != enteredLength;
    case 3:
        return payloadLength > enteredLength;
    case 4:
        return payloadLength >= enteredLength;
    case 5:
        return payloadLength < enteredLength;
    case 6:
        return payloadLength <= enteredLength;
    default:
        return FALSE;
    }
}

// Tests one payload and moves the search on as it does so. In the pattern modes the offset found
// stays in m_nLastFoundOffset, so a second call with the same payload looks for the next
// occurrence, not the same one again. Call it once per payload, in walking order.
BOOL CTraceSearcher::MatchPayload(const CDataPattern& payload)
{
    CSearchPattern& c = m_criterion;
    auto findPattern = [&]() {
        // The search resumes one byte beyond the last hit: after offset 12 it starts at 13 going
        // forward and at 11 going back. With -1, no hit carried over, it starts at the first or
        // the last byte.
        int start = 0;
        if (c.m_bForward)
            start = c.m_nLastFoundOffset == -1 ? 0 : c.m_nLastFoundOffset + 1;
        else
            start = c.m_nLastFoundOffset == -1 ? payload.GetLength() - 1 : c.m_nLastFoundOffset - 1;
        // Going back from a hit at offset 0 gives start -1: this payload is used up. Resetting the
        // offset lets the next packet be searched from its own end.
        if (c.m_value.empty() || (!c.m_bForward && start < 0)) {
            c.m_nLastFoundOffset = -1;
            return FALSE;
        }
        // A miss stores -1 as well, so an offset from this payload does not shift the start in the
        // next one.
        c.m_nLastFoundOffset = payload.Find(start, c.m_value.data(), c.m_mask.data(),
                                            static_cast<int>(c.m_value.size()), c.m_bForward);
        return c.m_nLastFoundOffset != -1 ? TRUE : FALSE;
    };
    auto lengthMatches = [&]() { return CompareByOperator(c.m_nCompareOperator, c.m_nLength, payload.GetLength()); };
    switch (c.m_nMatchMode) {
    case CSearchPattern::MatchPatternOnly:
        return findPattern();
    case CSearchPattern::MatchLengthOnly:
        // A length hit has no place within the payload. With -1 stored, walkTransaction goes on to
        // the next packet instead of trying this one again.
        c.m_nLastFoundOffset = -1;
        return lengthMatches();
    case CSearchPattern::MatchPatternAndLength:
        if (c.m_nCombination == CSearchPattern::CombineAnd) {
            // The length is tested first; if it fails, an offset from an earlier packet is dropped
            // so that it cannot shift the search in a later one.
            if (!lengthMatches()) {
                c.m_nLastFoundOffset = -1;
                return FALSE;
            }
            return findPattern();
        }
        if (c.m_nCombination == CSearchPattern::CombineOr) {
            // The pattern comes before the length so that each occurrence is reported by itself. A
            // payload with two occurrences and a fitting length gives two hits; the third call
            // finds no more and, with m_bContinue set, does not report the packet for its length.
            if (findPattern())
                return TRUE;
            // The packet was reported once already: its length alone does
            // not report it again.
            if (m_bContinue) {
                m_bContinue = FALSE;
                return FALSE;
            }
            return lengthMatches();
        }
        return FALSE;
    default:
        return FALSE;
    }
}

// Tests one packet or event against the packet criteria. Item means the packet itself is the hit,
// Parent that its transaction is. For the packet reported last only the payload test runs, since
// it alone can hit the same packet again; for the transaction the walk started in, Parent is held
// back.
CTraceSearcher::EHit CTraceSearcher::matchPacket(const CUSBPacket* packet, const CUSBTransaction* transaction,
                                                  bool currentPacket, bool currentTransaction)
{
    const CSearchPattern& c = m_criterion;
    // Must be taken before MatchPayload runs, which changes the offset. It tells MatchPayload that
    // this packet has been reported already.
    m_bContinue = currentPacket && c.m_nLastFoundOffset != -1;
    if (!packet || !speedOn(packet->GetSpeed()))
        return EHit::None;
    const bool isPacket = packet->IsPacket() != FALSE;
    if (c.m_bMnemonics && isPacket && !currentPacket && MatchMnemonics(packet))
        return EHit::Item;
    if (c.m_bPacketErrors && isPacket && !currentPacket) {
        for (int n = 0; n < 32; ++n)
            if (c.m_packetErrors[static_cast<size_t>(n)] && packet->HasError(n))
                return EHit::Item;
    }
    if ((c.m_bPids || c.m_bDataPattern) && isPacket) {
        const int pid = packet->GetPid();
        // Data packets are matched by PID without any address or endpoint. If the PID is not
        // selected, or this packet was reported before, the payload can still make it a hit.
        if (CUSBPacket::IsDataPid(pid)) {
            if (c.m_bPids && !currentPacket) {
                for (int slot : c.m_pidSlots)
                    if (slot == pid)
                        return EHit::Item;
            }
            if (c.m_bDataPattern && MatchPayload(packet->GetPayload()))
                return EHit::Item;
        } else if (c.m_bPids && !currentPacket) {
            for (int slot : c.m_pidSlots) {
                if (slot != pid)
                    continue;
                // A selected PID is not enough for tokens and SOFs: both token texts, or the frame
                // text, must match too. Other PIDs are hits at once.
                if (isTokenPid(pid)) {
                    if (m_address.Matches(packet) && m_endpoint.Matches(packet))
                        return EHit::Item;
                } else if (pid == CUSBPacket::PidSof) {
                    if (m_frame.Matches(packet))
                        return EHit::Item;
                } else {
                    return EHit::Item;
                }
            }
        }
    }
    if (c.m_bEvents && !isPacket) {
        int code = packet->GetEventCode();
        // Codes 26 to 28 are found under slot 7. SummaryMayMatch maps them in the same way; if the
        // two differed, pages holding such events could be skipped.
        if (code == 26 || code == 27 || code == 28)
            code = 7;
        if (!currentPacket) {
            for (int slot : c.m_eventSlots)
                if (slot != -1 && slot == code)
                    return EHit::Item;
        }
        for (int slot : c.m_otgSlots) {
            if (slot == -1)
                continue;
            if (slot == kEventHnp) {
                if (transaction && transaction->GetType() == kTransactionRepeated && !currentTransaction)
                    return EHit::Parent;
            } else if (slot == code && !currentPacket) {
                return EHit::Item;
            }
        }
    }
    return EHit::None;
}

// A hit needs a selected type together with fitting address and endpoint texts. The texts are
// fetched only if their pattern restricts something, because formatting them for each transaction
// would be wasted work.
bool CTraceSearcher::matchTransaction(const CUSBTransaction* transaction) const
{
    const CSearchPattern& c = m_criterion;
    const int type = transaction->GetType();
    // The data report's search wants transactions that carry a payload.
    if (c.m_bDeviceEndpointSearch && transaction->GetDataLength() <= 0)
        return false;
    for (int slot : c.m_transactionTypeSlots) {
        if (slot != type)
            continue;
        CString text;
        if (!matchesAnything(c.m_strAddress)) {
            transaction->GetFieldText(text, kFieldAddress, kFormatHex);
            if (!MatchMaskedText(c.m_strAddress, text))
                continue;
        }
        if (!matchesAnything(c.m_strEndpoint)) {
            transaction->GetFieldText(text, kFieldEndpoint, kFormatBinary);
            if (!MatchMaskedText(c.m_strEndpoint, text))
                continue;
        }
        return true;
    }
    return false;
}

bool CTraceSearcher::matchSplit(const CUSBSplit* split) const
{
    for (int slot : m_criterion.m_splitTypeSlots)
        if (slot != -1 && slot == split->GetType())
            return true;
    return false;
}

// Gives the index at which to start among n children, where c is the child index of the start
// position and first tells that the walk began in this item. Forward that is c, or 0 if there is
// none. Back it is n - 1 for an item newly entered and c for the starting one. With c at -1 going
// back, the result -2 ends the caller's loop at once, so no child is visited.
int CTraceSearcher::childStart(int c, int n, bool& first) const
{
    if (m_criterion.m_bForward)
        return (first && c >= 0) ? c : 0;
    if (!first)
        return n - 1;
    return c >= 0 ? c : c - 1;
}

// Walks the packets of one transaction. A true return means a hit: either packetOut holds the
// packet's index or parentHit says that the transaction itself is meant. The flag first marks the
// transaction the search started in.
bool CTraceSearcher::walkTransaction(const CUSBTransaction* transaction, bool first, bool /*current*/,
                                     const CTracePosition& start, int& packetOut, bool& parentHit)
{
    const CSearchPattern& c = m_criterion;
    const int step = c.m_bForward ? 1 : -1;
    const int n = transaction->GetPacketCount();
    const int own = start.GetPacketIndex();
    int i = 0;
    // Further occurrences of the pattern in the packet last reported are
    // looked for in that packet first.
    if (c.m_bDataPattern && c.m_nMatchMode > CSearchPattern::MatchPatternAndLength)
        return false;
    // Decides whether the starting packet is entered again. After a pattern hit in packet 1 the
    // walk starts at 1 once more, to find a second occurrence; after a hit by length alone it
    // starts at 2 going forward. In pattern-only mode the packet is entered even without an
    // offset, as another criterion may have reported it before its payload was searched.
    const bool again = c.m_bDataPattern &&
                       (c.m_nMatchMode == CSearchPattern::MatchPatternOnly || c.m_nLastFoundOffset != -1);
    if (first)
        i = again ? own : own + step;
    else
        i = c.m_bForward ? 0 : n - 1;
    for (; c.m_bForward ? i < n : i >= 0; i += step) {
        // A start index of -1 means that the hit was the transaction itself; going forward the
        // loop then steps up to packet 0.
        if (i < 0)
            continue;
        const bool currentPacket = first && i == own;
        const EHit hit = matchPacket(transaction->GetPacketAt(i), transaction, currentPacket, first);
        if (hit == EHit::Item) {
            packetOut = i;
            return true;
        }
        if (hit == EHit::Parent) {
            parentHit = true;
            return true;
        }
    }
    return false;
}

// Tests each transaction of the split and then its packets, so a transaction that matches is
// reported ahead of what it holds. On a hit packetOut is -1 if the transaction itself is meant.
bool CTraceSearcher::walkSplit(const CUSBSplit* split, bool first, bool current, const CTracePosition& start,
                               int& transactionOut, int& packetOut)
{
    const CSearchPattern& c = m_criterion;
    const int step = c.m_bForward ? 1 : -1;
    const int n = split->GetTransactionCount();
    const int own = start.GetTransactionIndex();
    const int from = childStart(own, n, first);
    for (int i = from; c.m_bForward ? i < n : i >= 0; i += step) {
        if (i < 0)
            continue;
        const CUSBTransaction* transaction = split->GetTransactionAt(i);
        if (!transaction)
            continue;
        // Steps for each transaction met, before the speed check, so that transactions passed over
        // count as well. The pointer is null unless MatchItem has started a lookahead.
        if (m_pLookahead)
            m_pLookahead->Step();
        // The transaction that holds the start position is not tested again itself, or the search
        // would report it forever; its packets still are.
        const bool childCurrent = current && i == own;
        // A transaction of a speed switched off is passed over with its
        // packets.
        if ((c.m_bTransactionTypes || c.m_bTransactionErrors) && !speedOn(transaction->GetSpeed()))
            continue;
        if (!childCurrent && ((c.m_bTransactionTypes && matchTransaction(transaction)) ||
                              (c.m_bTransactionErrors && matchTransactionErrors(transaction)))) {
            transactionOut = i;
            packetOut = -1;
            return true;
        }
        if (packetCriteria()) {
            bool parent = false;
            int packet = -1;
            if (walkTransaction(transaction, childCurrent, childCurrent, start, packet, parent)) {
                transactionOut = i;
                // A Parent hit belongs to the transaction, which is expressed by leaving the
                // packet index at -1.
                packetOut = parent ? -1 : packet;
                return true;
            }
        }
    }
    return false;
}

// Tests the transfer for its errors, then its splits, then what they hold. Index outputs of -1
// below the level of the hit tell the caller which item was found.
bool CTraceSearcher::walkTransfer(const CUSBTransfer* transfer, bool first, const CTracePosition& start,
                                  int& splitOut, int& transactionOut, int& packetOut)
{
    const CSearchPattern& c = m_criterion;
    if (!m_bAllPorts && !portOn(transfer->GetPort()))
        return false;
    if (c.m_bTransferErrors) {
        // With transfer errors selected, a transfer of a speed switched off is dropped with
        // everything in it, even if other criteria would match below.
        if (!speedOn(transfer->GetSpeed()))
            return false;
        // The transfer the walk started in is not tested for its own errors, so that a transfer
        // just reported does not come up again.
        if (!first && matchTransferErrors(transfer)) {
            splitOut = -1;
            transactionOut = -1;
            packetOut = -1;
            return true;
        }
    }
    const int step = c.m_bForward ? 1 : -1;
    const int n = transfer->GetSplitCount();
    const int own = start.GetSplitIndex();
    const int from = childStart(own, n, first);
    if (c.m_bForward)
        itemprefetch::Splits(transfer, std::max(from, 0), n - 1);
    for (int i = from; c.m_bForward ? i < n : i >= 0; i += step) {
        if (i < 0)
            continue;
        if (c.m_bForward)
            itemprefetch::Item(transfer->GetSplitAt(i + itemprefetch::kAhead));
        const CUSBSplit* split = transfer->GetSplitAt(i);
        // Splits are checked against the port switches on their own, even though the transfer's
        // port has passed.
        if (!split || (!m_bAllPorts && !portOn(split->GetPort())))
            continue;
        const bool childCurrent = first && i == own;
        // A split of a speed switched off is passed over, its children too.
        if ((c.m_bSplitTypes || c.m_bSplitErrors) && !speedOn(split->GetSpeed()))
            continue;
        if (!childCurrent &&
            ((c.m_bSplitTypes && matchSplit(split)) || (c.m_bSplitErrors && matchSplitErrors(split)))) {
            splitOut = i;
            transactionOut = -1;
            packetOut = -1;
            return true;
        }
        if (walkSplit(split, childCurrent, childCurrent, start, transactionOut, packetOut)) {
            splitOut = i;
            return true;
        }
    }
    return false;
}

// Searches the criterion's page from the position onward, starting within the item the position
// names. On a hit all four indices are written and TRUE is returned; otherwise the position stays
// as it was, though the criterion's last found offset may have changed. Without a page it returns
// FALSE.
BOOL CTraceSearcher::MatchItem(CTracePosition& position)
{
    const CTransferList* list = m_criterion.m_pPage;
    if (!list)
        return FALSE;
    // Accepts only masks whose set bits run without a gap from the lowest one. The mask does not
    // limit how deep the walk goes.
    switch (m_criterion.m_nLevelMask) {
    case 1:
    case 3:
    case 7:
    case 15:
        break;
    default:
        return FALSE;
    }
    prepareWalk();
    const int step = m_criterion.m_bForward ? 1 : -1;
    const int n = list->GetCount();
    const int own = position.GetTransferIndex();
    // Transfers the page's facts rule out are passed over without their
    // items; the transfer the walk starts in is always walked.
    const CPageFacts* facts = m_bFactsTell ? list->GetFacts() : nullptr;
    // Going forward otherwise, the memory is asked for the transactions
    // ahead.
    CTransactionLookahead lookahead;
    // Clears m_pLookahead on every way out of the function, as it would otherwise point to a local
    // that is gone. Being declared after the lookahead, this guard is destroyed before it.
    struct SLookahead
    {
        CTransactionLookahead*& target;
        ~SLookahead() { target = nullptr; }
    } ahead{m_pLookahead};
    if (m_criterion.m_bForward && !facts) {
        lookahead.Start(*list, std::max(own, 0), n - 1);
        m_pLookahead = &lookahead;
    }
    for (int t = own; m_criterion.m_bForward ? t < n : t >= 0; t += step) {
        // A start of -1 going forward means the beginning of the page; the loop steps on to
        // transfer 0, which is then walked from its first child.
        if (t < 0)
            continue;
        // The check against n keeps the facts' arrays from being read past the page's transfers
        // when a backward walk starts above them.
        if (facts && t != own && t < n && !transferMayMatch(*facts, static_cast<size_t>(t)))
            continue;
        // Asks for the transfer two steps ahead in walking direction, so that it may be in the
        // cache when its turn comes; the bounds hold for both directions.
        if (t + 2 * step >= 0 && t + 2 * step < n)
            itemprefetch::Item(list->GetAt(t + 2 * step));
        const CUSBTransfer* transfer = list->GetAt(t);
        if (!transfer)
            continue;
        // -1 stands for a level the hit does not reach: a hit on a split leaves transaction and
        // packet at -1.
        int split = -1;
        int transaction = -1;
        int packet = -1;
        if (walkTransfer(transfer, t == own, position, split, transaction, packet)) {
            position.SetTransferIndex(t);
            position.SetSplitIndex(split);
            position.SetTransactionIndex(transaction);
            position.SetPacketIndex(packet);
            return TRUE;
        }
    }
    return FALSE;
}

// --- page tests ---------------------------------------------------------------------------

WORD CTraceSearcher::MnemonicPids(const CUSBPacket& pattern)
{
    // Returns a set with bit v on for each PID v the pattern accepts. A pattern whose PID lies
    // outside 0 to 15 tells nothing, so all 16 bits are set and callers take it as able to match
    // any packet.
    const int pid = pattern.GetPid();
    if (pid < 0 || pid > 15)
        return 0xFFFF;
    // The PID is the header's top nibble; so are its don't-care bits.
    const unsigned free = static_cast<unsigned>(pattern.GetDontCareMask() >> 60) & 0xFu;
    WORD pids = 0;
    // Compares only the bits that matter: PID 3 with don't-care bit 8 accepts 3 and 11, giving
    // 0x0808.
    for (unsigned v = 0; v < 16; ++v)
        if ((v & ~free) == (static_cast<unsigned>(pid) & ~free))
            pids = static_cast<WORD>(pids | (1u << v));
    return pids;
}

// Tests a page by its summary alone, without walking its items. A page the store does not return
// is answered with FALSE.
BOOL CTraceSearcher::PageMayMatch(const CTraceStore& store, int page) const
{
    const CTracePage* p = store.GetPage(page);
    return p ? SummaryMayMatch(p->GetSummary()) : FALSE;
}

// Tells whether the page tests may be used for the page the search starts on. They speak of a
// whole page, so they do not fit a search that resumes within one or still has a payload hit to go
// on from.
BOOL CTraceSearcher::MaySkipUnmatchedPages(const CTracePosition& pos) const
{
    if (m_criterion.m_nLastFoundOffset != -1)
        return FALSE;
    // A negative transfer index going forward, one past any page's count
    // going back: the whole page is searched.
    return m_criterion.m_bForward ? pos.GetTransferIndex() < 0 : pos.GetTransferIndex() == 0x7FFFFFFF;
}

// Runs the full walk over the window, forward from its beginning, and so gives an exact answer
// whatever the direction and state of the search itself. This object's criterion and offset are
// not touched.
BOOL CTraceSearcher::WindowMayMatch(const CTransferList& window) const
{
    // A searcher of its own: windows are tested on several threads at once.
    CTraceSearcher probe;
    probe.m_criterion = m_criterion;
    // An offset carried over belongs to another payload and would make the probe skip the start of
    // the first one it meets.
    probe.m_criterion.m_nLastFoundOffset = -1;
    probe.m_criterion.m_bForward = TRUE;
    // The criterion's page pointer is not const, hence the cast; MatchItem itself reads the list
    // through a const pointer.
    probe.m_criterion.m_pPage = const_cast<CTransferList*>(&window);
    CTracePosition from;
    from.SetLevelMask(0x1f);
    from.SetTransferIndex(-1);
    from.SetSplitIndex(-1);
    from.SetTransactionIndex(-1);
    from.SetPacketIndex(-1);
    return probe.MatchItem(from);
}

// Asks whether a page's summary leaves room for a hit. The port switches come first and can
// exclude the page outright. After that each selected criterion is an alternative: the first that
// might be met returns TRUE, and FALSE remains when none is.
BOOL CTraceSearcher::SummaryMayMatch(const CTraceContentSummary& sum) const
{
    const CSearchPattern& c = m_criterion;
    const BYTE ports = sum.GetPorts();
    WORD anyPids = 0;
    for (int speed = 0; speed < CTraceContentSummary::kSpeedCount; ++speed)
        anyPids = static_cast<WORD>(anyPids | sum.GetPidMask(speed) | sum.GetErrantMask(speed));
    // A summary that was never filled cannot rule the page out.
    if (ports == 0 && sum.GetSpeeds() == 0 && anyPids == 0 && sum.GetEventMask() == 0)
        return TRUE;
    if (ports != 0) {
        if (c.m_bPort1 && !c.m_bPort2 && !(ports & 1))
            return FALSE;
        // With port 1 off, the page stays in only if port 2 is on and has traffic. With both ports
        // off nothing can match.
        if (!c.m_bPort1 && (!c.m_bPort2 || !(ports & 2)))
            return FALSE;
    }
    if (c.m_bEvents) {
        // The slots are checked against 0 to 31 because they are used as shift counts in a 32-bit
        // mask; an unused slot of -1 drops out here too.
        for (int slot : c.m_eventSlots)
            if (slot >= 0 && slot < 32 && (sum.GetEventMask() & (1u << slot)))
                return TRUE;
        // Chirps are found by the Chirp\SE0 slot.
        for (int slot : c.m_eventSlots)
            if (slot == 7 && (sum.GetEventMask() & ((1u << 26) | (1u << 27) | (1u << 28))))
                return TRUE;
        for (int slot : c.m_otgSlots)
            if (slot >= 0 && slot < 32 && (sum.GetEventMask() & (1u << slot)))
                return TRUE;
        // Host negotiation is reported on runs of repeated packets.
        for (int slot : c.m_otgSlots)
            if (slot == kEventHnp)
                return TRUE;
    }
    if (c.m_bPacketErrors) {
        for (int n = 0; n < 32; ++n)
            if (c.m_packetErrors[static_cast<size_t>(n)] && (sum.GetErrorMask() & (1u << n)))
                return TRUE;
    }
    // A speed matters if it is switched on and the page shows it, be it by the speed bits or by
    // PIDs recorded under it.
    auto speedPresent = [&](int speed) {
        return speedOn(speed) && ((sum.GetSpeeds() & (1u << speed)) || sum.GetPidMask(speed) || sum.GetErrantMask(speed));
    };
    // The summary keeps no protocol errors above the packets.
    if (c.IsOtherLevelErrorSelected())
        return TRUE;
    if (c.m_bPids || c.m_bMnemonics) {
        for (int speed = 0; speed < CTraceContentSummary::kSpeedCount; ++speed) {
            if (!speedPresent(speed))
                continue;
            // PIDs of errant packets count as well, since the walk's PID test does not pass over
            // packets with errors.
            const WORD pids = static_cast<WORD>(sum.GetPidMask(speed) | sum.GetErrantMask(speed));
            if (c.m_bPids)
                for (int slot : c.m_pidSlots)
                    if (slot > 0 && slot < 16 && (pids & (1u << slot)))
                        return TRUE;
            if (c.m_bMnemonics)
                for (const CUSBPacket* pattern : c.m_mnemonicSlots) {
                    if (!pattern)
                        continue;
                    const WORD accepted = MnemonicPids(*pattern);
                    // A pattern open to every PID is taken as possible at once, without asking
                    // which PIDs the page holds.
                    if (accepted == 0xFFFF || (pids & accepted))
                        return TRUE;
                }
        }
    }
    if (c.m_bDataPattern) {
        for (int speed = 0; speed < CTraceContentSummary::kSpeedCount; ++speed) {
            if (!speedPresent(speed))
                continue;
            const WORD pids = static_cast<WORD>(sum.GetPidMask(speed) | sum.GetErrantMask(speed));
            // In USB the PIDs 3, 7, 11 and 15 are DATA0, DATA2, DATA1 and MDATA. Payloads come in
            // these, so a page without them cannot hold the pattern.
            for (int pid : {3, 7, 11, 15})
                if (pids & (1u << pid))
                    return TRUE;
        }
    }
    if (c.m_bTransactionTypes) {
        for (int speed = 0; speed < CTraceContentSummary::kSpeedCount; ++speed) {
            if (!speedPresent(speed))
                continue;
            for (int slot : c.m_transactionTypeSlots)
                if (slot >= 0 && slot < 32 && (sum.GetTypeMask(speed) & (1u << slot)))
                    return TRUE;
        }
    }
    if (c.m_bSplitTypes)
        return TRUE;  // the summary does not tell split types apart
    return FALSE;
}

namespace {

// The texts an item field shows, as the criterion's texts compare with
// them: the device address as two hex digits, the endpoint as four binary
// digits. 255 stands for an item without the field, whose empty text
// matches any pattern.
bool addressTextMatches(const CString& pattern, BYTE address)
{
    if (address == 255 || matchesAnything(pattern))
        return true;
    static const char kDigits[] = "0123456789ABCDEF";
    // The high nibble comes first: address 42 is 0x2A and gives "2A", which the pattern "2X"
    // matches.
    const char text[3] = {kDigits[(address >> 4) & 0xF], kDigits[address & 0xF], 0};
    return CTraceSearcher::MatchMaskedText(pattern, CString(text)) != FALSE;
}

bool endpointTextMatches(const CString& pattern, BYTE endpoint)
{
    if (endpoint == 255 || matchesAnything(pattern))
        return true;
    // The highest of the four bits comes first: endpoint 5 gives "0101", which "01XX" matches and
    // "1XXX" does not.
    const char text[5] = {static_cast<char>('0' + ((endpoint >> 3) & 1)), static_cast<char>('0' + ((endpoint >> 2) & 1)),
                          static_cast<char>('0' + ((endpoint >> 1) & 1)), static_cast<char>('0' + (endpoint & 1)), 0};
    return CTraceSearcher::MatchMaskedText(pattern, CString(text)) != FALSE;
}

// Packet error bits that the records count on their own: 0 to 14 and 16
// to 19 (the others only as a whole half of the error word).
bool errorBitCounted(int n)
{
    return (n >= 0 && n < 15) || (n >= 16 && n < 20);
}

} // namespace

// The same question as in SummaryMayMatch, asked of a page's statistics, which can also narrow by
// address, endpoint, frame number and split type. Without statistics the page cannot be ruled out,
// hence TRUE. It works from the criterion passed in.
BOOL CTraceSearcher::PageStatisticsMayMatch(const CSearchPattern& c, const CStatisticsCollection* page)
{
    if (!page)
        return TRUE;
    if (c.m_bPort1 && !c.m_bPort2 && !page->HasPortTraffic(1))
        return FALSE;
    if (!c.m_bPort1 && (!c.m_bPort2 || !page->HasPortTraffic(2)))
        return FALSE;
    // A speed counts only if it is selected and the page has it, so the loops below pass over the
    // others.
    auto speedOn = [&](int speed) { return c.m_speeds[static_cast<size_t>(speed)] && page->HasSpeed(speed); };

    if (c.m_bEvents) {
        auto eventPresent = [&](int code) {
            // 13 is counted as 5; codes that stand for groups are asked as such.
            return page->HasEvent(code, -1) || page->HasEventGroup(code) || (code == 13 && page->HasEvent(5, -1));
        };
        for (int slot : c.m_eventSlots)
            if (slot >= 0 && eventPresent(slot))
                return TRUE;
        for (int slot : c.m_otgSlots) {
            if (slot < 0)
                continue;
            // Host negotiation is reported on a run of repeated events.
            if (slot == kEventHnp ? page->GetEventCount() > 0 : eventPresent(slot))
                return TRUE;
        }
    }
    if (c.m_bPacketErrors) {
        for (int n = 0; n < 32; ++n) {
            if (!c.m_packetErrors[static_cast<size_t>(n)])
                continue;
            // A counted bit such as 3 is looked up by its index. One such as 25 cannot be told
            // apart from its neighbours, so any page with packets stays in.
            if (errorBitCounted(n) ? page->HasErrorIndex(n, CStatisticsCollection::LevelPacket) != FALSE
                                   : page->GetPacketCount() > 0)
                return TRUE;
        }
    }
    if (c.IsOtherLevelErrorSelected()) {
        // The flag arrays of the three levels differ in type, so the lambda is generic. A flag's
        // index is also the index of the error at its level, and flags are ignored while their
        // level's switch is off.
        auto any = [&](BOOL selected, const auto& flags, int level) {
            if (!selected)
                return false;
            for (size_t i = 0; i < flags.size(); ++i)
                if (flags[i] && page->HasErrorIndex(static_cast<int>(i), level))
                    return true;
            return false;
        };
        if (any(c.m_bTransactionErrors, c.m_transactionErrors, CStatisticsCollection::LevelTransaction) ||
            any(c.m_bSplitErrors, c.m_splitErrors, CStatisticsCollection::LevelSplit) ||
            any(c.m_bTransferErrors, c.m_transferErrors, CStatisticsCollection::LevelTransfer))
            return TRUE;
    }
    if (c.m_bPids || c.m_bMnemonics) {
        for (int speed = 0; speed < 3; ++speed) {
            if (!speedOn(speed))
                continue;
            if (c.m_bPids) {
                for (int slot : c.m_pidSlots) {
                    if (slot < 0 || !page->HasRecord(slot, -1, speed))
                        continue;
                    // For an SOF the frame text can still rule the page out. Tokens are let
                    // through on their PID alone, leaving the address and endpoint texts to the
                    // walk.
                    if (slot != CUSBPacket::PidSof || matchesAnything(c.m_strFrame) ||
                        page->FrameNumberMayMatch(c.m_strFrame))
                        return TRUE;
                }
            }
            if (c.m_bMnemonics) {
                for (const CUSBPacket* pattern : c.m_mnemonicSlots) {
                    if (!pattern)
                        continue;
                    const WORD accepted = MnemonicPids(*pattern);
                    if (accepted == 0xFFFF)
                        return TRUE;
                    // One record of an accepted PID at this speed is enough; whether its other
                    // bits fit the mnemonic is for the walk to find out.
                    for (int pid = 0; pid < 16; ++pid)
                        if ((accepted & (1u << pid)) && page->HasRecord(pid, -1, speed))
                            return TRUE;
                }
            }
        }
    }
    if (c.m_bDataPattern) {
        for (int speed = 0; speed < 3; ++speed)
            if (speedOn(speed))
                for (int pid : {3, 7, 11, 15})
                    if (page->HasRecord(pid, -1, speed))
                        return TRUE;
    }
    if (c.m_bTransactionTypes) {
        for (int slot : c.m_transactionTypeSlots) {
            if (slot < 0)
                continue;
            // Lone items, runs and groups are counted as no transaction.
            if (slot == CUSBTransaction::TypeSingle || slot >= CUSBTransaction::TypeKeepAlives)
                return TRUE;
            for (int i = 0; i < page->GetTransactionCount(); ++i) {
                const CTransactionStatistic* r = page->GetTransactionAt(i);
                // Type, speed, address and endpoint must fit within one and the same record; found
                // in separate records they prove nothing. The speed is capped at 2 to stay within
                // the three switches.
                if (r->GetType() == slot && c.m_speeds[static_cast<size_t>(std::min<int>(r->GetSpeed(), 2))] &&
                    addressTextMatches(c.m_strAddress, r->GetDeviceAddress()) &&
                    endpointTextMatches(c.m_strEndpoint, r->GetEndpoint()))
                    return TRUE;
            }
        }
    }
    if (c.m_bSplitTypes) {
        for (int slot : c.m_splitTypeSlots) {
            if (slot < 0)
                continue;
            // Plain splits are counted as no split.
            if (slot == CUSBSplit::TypePlain)
                return TRUE;
            // The sum is needed only to see whether it is zero: one split of the type keeps the
            // page in.
            DWORD count = 0;
            page->SumSplits(slot, -1, -1, -1, count);
            if (count)
                return TRUE;
        }
    }
    // Reached when each selected criterion has been ruled out, and also when none is selected.
    return FALSE;
}
