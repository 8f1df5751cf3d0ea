// CCaptureAndTrigger ("USB.CaptureAndTrigger"): the trigger and the data
// captures of the easy capture project of a root object
// (CUsbEasyDataCapturePrj): the trigger kind, the manual trigger, the
// trigger's device address, endpoint and data packet, the three capture
// filters, the four exclusions and the five timing-analyzer patterns. It
// holds nothing but the root's project; only the root makes one
// (GetCaptureAndTrigger).
//
// Clients name trigger and capture kinds by their index in the project
// window's lists (capturevocab::kTriggerRows, kFilterRows); the project
// stores their codes. Setters return a status code (AutomationCodes.h); a
// refused argument changes nothing.
#pragma once

#include "app/automation/AutomationObject.h"
#include "platform/Types.h"

#include <string>

class CAnalCapSettings;

class CCaptureAndTrigger : public automation::CAutomationObject
{
public:
    static constexpr const char* kProgId = "USB.CaptureAndTrigger";
    static constexpr int kTimingPatterns = 5;

    explicit CCaptureAndTrigger(CAnalCapSettings& project);

    const automation::SClass& Class() const override;
    static const automation::SClass& ClassRow();

    // 0 "Snap Shot" to 30 "External".
    long SetTriggerType(short index);
    // The index of the project's trigger code; 0 for a code no row holds.
    short GetTriggerType() const;
    void SetManualTrig(BOOL manual);
    BOOL IsManualTrigSet() const;
    // Seven (address) or four (endpoint) characters of 0, 1 and X.
    // The method name scripts bind is spelled so.
    long SetTiggerDeviceAddress(const std::string& address);
    std::string GetTriggerDeviceAddress() const;
    long SetTriggerEndPoint(const std::string& endpoint);
    std::string GetTriggerEndPoint() const;
    // Packet kind 0 any, 1 DATA0, 2 DATA1, 3 DATA2, 4 MDATA. With
    // useDataBlock the data names a data block of the project (any case;
    // written as is or in brackets); otherwise it is a hex pattern (X: any
    // digit), stored as bits.
    long SetTriggerDataPacket(short kind, const std::string& data, BOOL useDataBlock);
    void GetTriggerDataPacket(short& kind, std::string& data, BOOL& useDataBlock) const;
    // Capture n (1 to 3): kind index 0 "None" to 17; capture 1 cannot be
    // "None", captures 2 and 3 take no ping or split kind.
    long SetDataCapture(int capture, short kind, const std::string& address, const std::string& endpoint);
    void GetDataCapture(int capture, short& kind, std::string& address, std::string& endpoint) const;
    void ExcludeNAKedTransactions(BOOL exclude);
    BOOL IsNAKedTransactionsExcluded() const;
    void ExcludeNYETedTransactions(BOOL exclude);
    BOOL IsNYETedTransactionsExcluded() const;
    void ExcludeKeepAliveEvents(BOOL exclude);
    BOOL IsKeepAliveEventsExcluded() const;
    void ExcludeSOFPackets(BOOL exclude);
    BOOL IsSOFPacketsExcluded() const;
    // Index 0 to 2 the full/low-speed D+, D- and RCV lines (8 positions),
    // 3 and 4 the high-speed D+ and D- (4 positions).
    long SetTimingPattern(short index, const std::string& pattern);
    // "" for an index outside 0 to 4.
    std::string GetTimingPattern(short index) const;

private:
    CAnalCapSettings& m_project;
};

namespace automation {

// Whether the text is exactly positions characters of 0, 1, X and x.
bool IsBitPattern(const std::string& text, size_t positions);
// Whether every character is a hex digit, X or x ("" is one).
bool IsHexPattern(const std::string& text);

} // namespace automation
