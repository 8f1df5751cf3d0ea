// IHardwarePanelHost: what the hardware panel needs of the program around
// it, which lies above the hardware layer: the run engine's speed and its
// sampled-data read, the settings' hardware mode, board type and folders.
// The application implements it; tests hand in their own.
#pragma once

#include <string>

class CHwRam;

class IHardwarePanelHost
{
public:
    virtual ~IHardwarePanelHost() = default;
    // The run engine's current speed (0 high speed).
    virtual int GetRunSpeed() const = 0;
    // The settings' required hardware mode.
    virtual int GetRequiredHardwareMode() const = 0;
    // Reads a page of the capture's sampled records (at most 0x10000 from
    // the run engine's first record) into the run engine's sampled-data
    // image and gives it; null when nothing was read. The image stays the
    // engine's.
    virtual CHwRam* ReadSamplingPage() = 0;
    virtual int GetBoardType() const = 0;
    virtual int GetBoardVariant() const = 0;
    // The low-level test folder (ends with '/').
    virtual std::string GetLowLevelTestDir() const = 0;
    // The user's data folder: where the register dialog's files go.
    virtual std::string GetUserDataDir() const = 0;
};
