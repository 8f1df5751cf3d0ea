// CSetting ("USB.Setting"): the general settings of the easy capture
// project of a root object (CUsbEasyDataCapturePrj): analyzer speed,
// exerciser loop counter, external trigger, non-standard clock, second
// port and its store, high-speed test mode and the data-block file. It
// holds nothing but the root's project; every method reads or writes it.
//
// Setters return a status code (AutomationCodes.h); a refused argument
// changes nothing.
#pragma once

#include "app/automation/AutomationObject.h"
#include "platform/Types.h"

#include <string>

class CAnalCapSettings;

class CSetting : public automation::CAutomationObject
{
public:
    static constexpr const char* kProgId = "USB.Setting";

    CSetting(IAutomationHost& host, CAnalCapSettings& project);

    const automation::SClass& Class() const override;
    static const automation::SClass& ClassRow();

    // 0 high speed, 1 full/low speed, 2 auto.
    long SetAnalyzerSpeed(short speed);
    // 0 (endless) or 2 to 255.
    long SetExerciserLoopCounter(short count);
    // The mode of external trigger input 0: 0 masked, 1 level 1, 2 level 0,
    // 3 positive edge, 4 negative edge.
    long SetExternalTriggerType(short type);
    void EnableNonStdClock(BOOL enable);
    // 0 "125 KHz", 1 "250 KHz", 2 "500 KHz", 3 1 MHz, 4 "External".
    long SetNonStdClockRateType(short rate);
    void EnableSecondPort(BOOL enable);
    // An entry of the easy store list: 0 "Every_Event", 1 "Every_Packet",
    // 2 "NONE", 3 to 8 the bus events from "Bus_Idle" to "Suspend".
    long SetSecondPortStore(short store);
    void EnableHighSpeedTestMode(BOOL enable);
    BOOL IsHighSpeedTestModeEnabled() const;
    BOOL IsNonStdClockEnabled() const;
    BOOL IsSecondPortEnabled() const;
    short GetNonStdClockRateType() const;
    short GetExerciserLoopCounter() const;
    // The low-speed code reads as full/low (1).
    short GetAnalyzerSpeed() const;
    short GetExternalTriggerType() const;
    // 0 too when the store holds an event the list does not name.
    short GetSecondPortStore() const;
    // Loads the data blocks of an existing .dat file into the project; only
    // a file that loads becomes the project's data-block file (4 otherwise,
    // the old file and blocks kept).
    long SetDataBlockFilePath(const std::string& path);
    std::string GetDataBlockFilePath() const;

private:
    IAutomationHost& m_host;
    CAnalCapSettings& m_project;
};
