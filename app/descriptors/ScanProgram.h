// The request programs of a device scan, as a list of steps.
//
// A scan pass builds one such program for the exerciser: bus resets,
// resumes, SOFs and keep-alives, and the standard and hub requests of the
// pass in order. The scan host turns it into the exerciser program of its
// scan project (through the request generator), runs it, and hands back the
// transfers it captured.
#pragma once

#include "platform/Types.h"

#include <vector>

enum class ScanStepKind
{
    SpeedMode,           // a: bus speed (0 high, 1 full, 2 low)
    TargetSpeed,         // a: speed of the device addressed (low speed gets preambles)
    BusReset,            // a: duration in ms
    Resume,              // a: duration in ms
    SOFs,                // a: milliseconds of SOFs (eight micro-frames a millisecond at high speed)
    KeepAlives,          // a: count
    KeepGeneratingSOFs,  // the settings' keep-generating-SOFs flag is set
    SpeedProbe,          // a bus reset and one SOF
    SetAddress,          // a: address, b: new address
    SetConfiguration,    // a: address, b: value
    GetConfiguration,    // a: address
    GetDeviceDescriptor, // a: address, c: IN packets expected
    GetConfigurationDescriptor, // a: address, b: configuration index, c: packets
    GetDeviceQualifier,  // a: address, c: packets
    GetHubDescriptor,    // a: address, b: descriptor index, c: packets
    SetPortFeature,      // a: address, b: port, c: feature selector
    ClearPortFeature,    // a: address, b: port, c: feature selector
    GetPortStatus,       // a: address, b: port
    Close                // the closing item; the data toggles are recomputed
};

struct SScanStep
{
    ScanStepKind kind;
    int a = 0;
    int b = 0;
    int c = 0;
    bool operator==(const SScanStep&) const = default;
};

// Hub feature selectors the walks use.
enum HubFeature
{
    PortReset = 4,
    PortPower = 8,
    CPortConnection = 16,
    CPortEnable = 17,
    CPortReset = 20
};

struct CScanProgram
{
    std::vector<SScanStep> steps;
    // The exerciser runs the program this many times (the settings' repeat
    // count); 0 keeps the project's own.
    int repeatCount = 0;

    void Add(ScanStepKind kind, int a = 0, int b = 0, int c = 0) { steps.push_back(SScanStep{kind, a, b, c}); }
};

// A transfer of a scan capture, as the reading of the answers needs it.
struct SScanTransfer
{
    bool control = false;       // transfer type 0
    bool deviceToHost = false;  // the setup data's direction bit
    bool setupAcked = false;    // the setup stage ended with ACK
    std::vector<BYTE> data;     // the data-stage payload
};
