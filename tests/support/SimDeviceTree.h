// A simulated tree of USB devices behind the exerciser port, and a scan host
// that plays each saved scan program over it.
//
// Devices have a speed, descriptor bytes and an address; hubs have ports.
// Playing a program: a bus reset sets every device to address 0 and
// disables every hub port; SET_PORT_FEATURE(PORT_RESET) enables a port and
// puts its device at address 0; requests go to the enabled device with the
// address, and a read answers at most the announced IN packets times the
// device's bMaxPacketSize0 (8 when it says 0). A low-speed device answers
// only requests sent with target-device speed 2 (the low-speed preamble).
// A device without descriptor bytes never answers. Requests nobody
// answers come back as failed setups.
#pragma once

#include "app/descriptors/ScanHost.h"
#include "app/descriptors/USBDev.h"

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace scansim {

using Bytes = std::vector<BYTE>;

struct SimDevice
{
    BYTE speed = 1;
    Bytes device;
    std::vector<Bytes> configurations;
    Bytes qualifier;
    Bytes hubDescriptor;  // a hub when not empty
    std::array<std::unique_ptr<SimDevice>, 8> ports;

    // State.
    int address = 0;
    BYTE configuration = 0;
    std::array<bool, 8> portEnabled{};

    bool IsHub() const { return !hubDescriptor.empty(); }
};

// A device descriptor: class, bMaxPacketSize0, vendor, product, number of
// configurations; bcdUSB 0x0200.
inline Bytes DeviceDescriptor(BYTE deviceClass, BYTE maxPacket0, WORD vendor, WORD product, BYTE configurations = 1)
{
    return {18,
            1,
            0x00,
            0x02,
            deviceClass,
            0,
            0,
            maxPacket0,
            static_cast<BYTE>(vendor),
            static_cast<BYTE>(vendor >> 8),
            static_cast<BYTE>(product),
            static_cast<BYTE>(product >> 8),
            0x00,
            0x01,
            1,
            2,
            0,
            configurations};
}

// A configuration block: one interface of the given class with one bulk
// IN endpoint (wTotalLength filled in).
inline Bytes SimpleConfiguration(BYTE value, BYTE interfaceClass)
{
    Bytes b{9, 2, 25, 0, 1, value, 0, 0x80, 50, 9, 4, 0, 0, 1, interfaceClass, 0, 0, 0, 7, 5, 0x81, 2, 64, 0, 0};
    return b;
}

inline std::unique_ptr<SimDevice> MakeDevice(BYTE speed, Bytes descriptor, std::vector<Bytes> configurations = {})
{
    auto d = std::make_unique<SimDevice>();
    d->speed = speed;
    d->device = std::move(descriptor);
    d->configurations = std::move(configurations);
    return d;
}

inline std::unique_ptr<SimDevice> MakeHub(BYTE speed, BYTE ports = 7)
{
    auto d = MakeDevice(speed, DeviceDescriptor(9, 64, 0x0451, 0x2046), {SimpleConfiguration(1, 9)});
    d->hubDescriptor = {9, 0x29, ports, 0xA9, 0x00, 50, 100, 0x00, 0xFF};
    return d;
}

// The host: answers the scan's questions from its own fields and plays
// every saved program over the tree.
class CSimScanHost : public IScanHost
{
public:
    std::unique_ptr<SimDevice> root;

    // Settings and answers.
    BOOL quiet = TRUE;
    BOOL automation = FALSE;
    BOOL simulation = FALSE;
    BOOL locked = FALSE;
    BOOL busyOther = FALSE;
    BOOL exerciserDone = TRUE;
    BOOL closeSample = TRUE;
    int boardType = 2;
    BYTE analyzerSetting = 1;
    BYTE linkSpeed = 1;
    // Fails the n-th call (1-based) of that operation; 0 never.
    int failSave = 0, failStart = 0, failStop = 0, failExtract = 0, failLoad = 0;

    // What the scan did.
    std::vector<CScanProgram> programs;
    std::vector<std::string> messages;
    std::vector<std::string> progressTexts;
    std::vector<std::string> deleted;
    int busy = 0;           // BeginBusy minus EndBusy
    int progressShown = 0;  // Show minus Hide
    BOOL extractionShowsProgress = TRUE;
    int automationErrors = 0;
    int pauses = 0;
    DWORD clock = 0;
    int saves = 0, starts = 0, stops = 0, extracts = 0, loads = 0;
    BYTE analyzerSpeed = 0xFF, exerciserSpeed = 0xFF;
    // Files that exist for DeleteScratchFile.
    std::vector<std::string> scratchFiles;

    BOOL SaveScanProject(const CScanProgram& program) override
    {
        if (++saves == failSave)
            return FALSE;
        programs.push_back(program);
        return TRUE;
    }
    void ResetProjectCounter() override {}
    void SetAnalyzerSpeed(BYTE speed) override { analyzerSpeed = speed; }
    void SetExerciserSpeed(BYTE speed) override { exerciserSpeed = speed; }
    void SetKeepGeneratingSOFs(BOOL) override {}
    BOOL GetKeepGeneratingSOFsState() override { return TRUE; }
    BOOL StartRun() override { return ++starts != failStart; }
    BOOL StopRun() override { return ++stops != failStop; }
    BOOL ExtractSample(const CString&) override { return ++extracts != failExtract; }
    BOOL LoadSampleTransfers(const CString&, std::vector<SScanTransfer>& transfers) override
    {
        if (++loads == failLoad)
            return FALSE;
        if (!programs.empty())
            Play(programs.back(), transfers);
        return TRUE;
    }
    BOOL LoadHardwareMode(BYTE, int) override { return TRUE; }
    void KeepLoadedHardwareMode() override {}
    int NextSampleNumber() override { return sampleNumber++; }
    void ResetSampleCounter() override { sampleNumber = 0; }
    BOOL IsExerciserDone() override { return exerciserDone; }
    BYTE GetLinkSpeed() override { return linkSpeed; }
    void SendStopCommand() override {}
    int GetBoardType() override { return boardType; }
    BYTE GetAnalyzerSpeedSetting() override { return analyzerSetting; }
    BOOL IsSimulation() override { return simulation; }
    BOOL ReadSimulatedScan(CUSBDevScanner& scanner, BOOL highSpeed) override
    {
        return readSimulated ? readSimulated(scanner, highSpeed) : FALSE;
    }
    std::function<BOOL(CUSBDevScanner&, BOOL)> readSimulated;
    BOOL CloseSampleDocument() override { return closeSample; }
    CString GetScanDescriptorDir() override { return "/scan/"; }
    BOOL DeleteScratchFile(const CString& path) override
    {
        for (auto it = scratchFiles.begin(); it != scratchFiles.end(); ++it)
            if (*it == path.c_str()) {
                deleted.push_back(*it);
                scratchFiles.erase(it);
                return TRUE;
            }
        return FALSE;
    }
    BOOL IsQuiet() override { return quiet; }
    BOOL IsAutomationServer() override { return automation; }
    void SetAutomationError() override { ++automationErrors; }
    void MessageBox(const CString& text) override { messages.emplace_back(text.c_str()); }
    BOOL IsOperationLocked() override { return locked; }
    void BeginBusy() override { ++busy; }
    void EndBusy() override { --busy; }
    BOOL IsBusyWithOtherOperation() override { return busyOther; }
    void ClearScanInProgress() override {}
    void SetExtractionShowsProgress(BOOL on) override { extractionShowsProgress = on; }
    void ShowWaitCursor(BOOL) override {}
    void ClearProgress() override {}
    void ShowProgress() override { ++progressShown; }
    void HideProgress() override { --progressShown; }
    void SetProgressText(const CString& text) override { progressTexts.emplace_back(text.c_str()); }
    DWORD GetTickCount() override { return ++clock; }
    void Pause(DWORD) override { ++pauses; }

    // Plays a program over the tree into the transfers a capture would
    // hold.
    void Play(const CScanProgram& program, std::vector<SScanTransfer>& out)
    {
        int target = 0;
        for (const SScanStep& s : program.steps) {
            switch (s.kind) {
            case ScanStepKind::TargetSpeed:
                target = s.a;
                break;
            case ScanStepKind::BusReset:
                if (root)
                    resetAll(*root);
                break;
            case ScanStepKind::SetAddress:
                write(out, s.a, target, [&](SimDevice& d) { d.address = s.b; });
                break;
            case ScanStepKind::SetConfiguration:
                write(out, s.a, target, [&](SimDevice& d) { d.configuration = static_cast<BYTE>(s.b); });
                break;
            case ScanStepKind::SetPortFeature:
            case ScanStepKind::ClearPortFeature:
                write(out, s.a, target, [&](SimDevice& hub) {
                    if (s.kind == ScanStepKind::SetPortFeature && s.c == PortReset && hub.IsHub() && s.b >= 1 &&
                        s.b <= 8 && hub.ports[s.b - 1]) {
                        hub.portEnabled[s.b - 1] = true;
                        resetAll(*hub.ports[s.b - 1]);
                    }
                });
                break;
            case ScanStepKind::GetConfiguration:
                read(out, s.a, target, 1, [](SimDevice& d) { return Bytes{d.configuration}; });
                break;
            case ScanStepKind::GetDeviceDescriptor:
                read(out, s.a, target, s.c, [](SimDevice& d) { return d.device; });
                break;
            case ScanStepKind::GetConfigurationDescriptor:
                read(out, s.a, target, s.c, [&](SimDevice& d) {
                    return s.b < static_cast<int>(d.configurations.size()) ? d.configurations[s.b] : Bytes{};
                });
                break;
            case ScanStepKind::GetDeviceQualifier:
                read(out, s.a, target, s.c, [](SimDevice& d) { return d.qualifier; });
                break;
            case ScanStepKind::GetHubDescriptor:
                read(out, s.a, target, s.c, [](SimDevice& d) { return d.hubDescriptor; });
                break;
            case ScanStepKind::GetPortStatus:
                read(out, s.a, target, 1, [&](SimDevice& hub) {
                    if (!hub.IsHub() || s.b < 1 || s.b > 8)
                        return Bytes{};
                    const SimDevice* child = hub.ports[s.b - 1].get();
                    DWORD status = 0x100;  // powered
                    if (child) {
                        status |= 1;
                        if (hub.portEnabled[s.b - 1])
                            status |= 2;
                        if (child->speed == 2)
                            status |= 1u << 9;
                        if (child->speed == 0 && hub.speed == 0)
                            status |= 1u << 10;
                    }
                    return Bytes{static_cast<BYTE>(status), static_cast<BYTE>(status >> 8), 0, 0};
                });
                break;
            default:
                break;
            }
        }
    }

    int sampleNumber = 0;

private:
    static void resetAll(SimDevice& d)
    {
        d.address = 0;
        d.configuration = 0;
        d.portEnabled.fill(false);
        for (auto& child : d.ports)
            if (child)
                resetAll(*child);
    }

    // The enabled device with the address that hears a request sent with
    // the target-device speed.
    SimDevice* find(SimDevice* d, int address, int target)
    {
        if (!d)
            return nullptr;
        if (d->address == address && !d->device.empty() && (d->speed != 2 || target == 2))
            return d;
        for (int i = 0; i < 8; ++i)
            if (d->portEnabled[i])
                if (SimDevice* found = find(d->ports[i].get(), address, target))
                    return found;
        return nullptr;
    }

    void write(std::vector<SScanTransfer>& out, int address, int target, const std::function<void(SimDevice&)>& apply)
    {
        SScanTransfer t;
        t.control = true;
        SimDevice* d = find(root.get(), address, target);
        t.setupAcked = d != nullptr;
        out.push_back(t);
        if (d)
            apply(*d);
    }

    void read(std::vector<SScanTransfer>& out, int address, int target, int packets,
              const std::function<Bytes(SimDevice&)>& answer)
    {
        SScanTransfer t;
        t.control = true;
        t.deviceToHost = true;
        SimDevice* d = find(root.get(), address, target);
        t.setupAcked = d != nullptr;
        if (d) {
            const BYTE mps = d->device.size() > 7 && d->device[7] ? d->device[7] : 8;
            t.data = answer(*d);
            const size_t limit = static_cast<size_t>(packets) * mps;
            if (t.data.size() > limit)
                t.data.resize(limit);
        }
        out.push_back(t);
    }
};

} // namespace scansim
