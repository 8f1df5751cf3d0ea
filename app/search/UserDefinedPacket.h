// The pattern of a user-defined packet: a bit string of '0', '1' and 'X'
// that matches every packet kind the user chose. It merges the bit strings
// of one template packet per PID, so every bit on which the chosen kinds
// disagree becomes a don't-care; tokens carry the device address and the
// endpoint the user gave.
#pragma once

#include "app/model/USBPacket.h"
#include "platform/CString.h"

#include <memory>
#include <vector>

class CPacketBitFormatter;

class CUserDefinedPacketPattern
{
public:
    // The formatter gives each template's bit string; it outlives this object.
    explicit CUserDefinedPacketPattern(CPacketBitFormatter& formatter);
    ~CUserDefinedPacketPattern();

    // The merged pattern of the templates whose selected[pid] is nonzero
    // (pid 1..15; entry 0 is ignored). Empty when nothing is selected.
    void BuildMergedPattern(CString& out, const int selected[16]);
    // The merge itself: positions where the texts disagree (case ignored) or
    // hold anything but '0' or '1' become 'X'; from the first position that
    // a shorter text lacks, everything is 'X'.
    static CString Merge(const std::vector<CString>& texts);

    // The PID's four binary digits, most significant first; empty above 15.
    static CString GetPidBits(UINT pid);
    // The PID's name in the overlap warning.
    static const char* GetPidName(int pid);

    // Every PID 1..15 whose bits match characters 4..7 of the pattern; none
    // for a pattern shorter than 8 characters.
    static std::vector<int> CoveredPids(const CString& pattern);
    // The question asked when the covered PIDs are more than the chosen ones.
    static CString OverlapWarning(const std::vector<int>& covered);

    // TRUE when the address and endpoint apply: nothing but tokens other
    // than SOF and Ping is selected.
    static BOOL AddressAndEndpointApply(const int selected[16]);
    // The address as seven bits shown as hex digits: "FF" becomes "7F".
    static CString NormaliseAddress(const CString& hex);
    // The address (hex) and endpoint (binary) of a token pattern of at least
    // 24 characters; FALSE for a shorter one.
    static BOOL ReadAddressAndEndpoint(const CString& pattern, CString& address, CString& endpoint);

    // Gives the token templates (Out, In, Setup, Ping) the address (hex digits
    // with X) and the endpoint (binary digits with X).
    void SetAddress(const CString& hex);
    void SetEndpoint(const CString& bits);

    CUSBPacket& GetTemplate(int pid) { return *m_templates[pid]; }

private:
    CPacketBitFormatter& m_formatter;
    // Template i is a packet of PID i (1..15); entry 0 stays empty.
    std::vector<std::unique_ptr<CUSBPacket>> m_templates;
};
