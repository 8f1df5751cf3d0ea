// A device-emulation document as the compilers read it, a simulated board
// behind the analyzer hardware object, and the program around them.
#pragma once

#include "app/capture/TransferList.h"
#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBDev.h"
#include "app/exerciser/DevEmCompiler.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/projects/ExrProgram.h"
#include "platform/MessageBox.h"

#include "app/hardware/HwTestSupport.h"
#include "support/RunHosts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace devemtest {

using Bytes = std::vector<std::uint8_t>;

class Document : public IDevEmSource
{
public:
    std::unique_ptr<CUSBDev> first;
    std::unique_ptr<CUSBDev> second;
    SString strings[7];
    SIndependent independents[4];
    SRequest requests[8];
    BOOL autoToggle = FALSE;
    BYTE loopCounter = 2;
    int clockEnable = 0;
    int clockChoice = 2;
    int clockRange = 1;
    int analyzerSpeed = 1;
    CTransferList hostList;
    CExrProgram hostProgram{1};

    CUSBDev* GetFirstModel() override { return first.get(); }
    CUSBDev* GetSecondModel() override { return second.get(); }
    CDataBlockList* GetDataBlocks() override { return nullptr; }
    SString GetString(int i) override { return strings[i]; }
    SIndependent GetIndependent(int j) override { return independents[j]; }
    SRequest GetRequest(int i) override { return requests[i]; }
    BOOL GetAutoToggle() override { return autoToggle; }
    BYTE GetLoopCounter() override { return loopCounter; }
    int GetClockEnable() override { return clockEnable; }
    int GetClockChoice() override { return clockChoice; }
    int GetClockRange() override { return clockRange; }
    int GetAnalyzerSpeed() override { return analyzerSpeed; }
    CTransferList* GetHostProgramList() override { return &hostList; }
    CExrProgram* GetHostProgram() override { return &hostProgram; }
};

class Program : public IDevEmHost
{
public:
    std::vector<std::string> events;
    BOOL fixedSpeed = FALSE;
    void LoadHardwareMode(int speed, int flag) override
    {
        events.push_back("load mode " + std::to_string(speed) + " " + std::to_string(flag));
    }
    void StartTimer(int id, int ms) override
    {
        events.push_back("timer " + std::to_string(id) + " " + std::to_string(ms));
    }
    BOOL IsFixedSpeedBoard() const override { return fixedSpeed; }
};

using AnalyzerHost = testsupport::CQuietAnalyzerHost;

// A full-speed device: vendor 0x1234 product 0x5678, one configuration
// (value 1) with interface 0 holding a bulk OUT endpoint 1 and a bulk IN
// endpoint 2 (with data), and interface 1 with two alternate settings, the
// second with an interrupt IN endpoint 3 that loops back.
inline std::unique_ptr<CUSBDev> FullSpeedDevice()
{
    auto dev = std::make_unique<CUSBDev>(1, 1);
    const Bytes device = {18, 1, 0x00, 0x02, 0, 0, 0, 16, 0x34, 0x12, 0x78, 0x56, 0x00, 0x01, 1, 2, 0, 1};
    dev->GetDeviceDescriptor()->Parse(device.data(), static_cast<WORD>(device.size()));
    CUSBDesCfg* cfg = dev->GetDeviceDescriptor()->AddConfiguration();
    const DWORD cfgRows[] = {9, 2, 57, 2, 1, 0, 0x80, 50};
    for (int r = 0; r < 8; ++r)
        cfg->SetFieldValue(r + 1, cfgRows[r]);
    auto alternate = [](CUSBDesInt* itf, DWORD number, DWORD setting, DWORD endpoints) {
        CUSBDesAlt* alt = itf->AddAlternate();
        const DWORD rows[] = {9, 4, number, setting, endpoints, 0xFF, 0, 0, 0};
        for (int r = 0; r < 9; ++r)
            alt->SetFieldValue(r + 1, rows[r]);
        return alt;
    };
    auto endpoint = [](CUSBDesAlt* alt, DWORD address, DWORD attributes, DWORD size, DWORD interval) {
        CUSBDesEP* ep = alt->AddEndpoint();
        const DWORD rows[] = {7, 5, address, attributes, size, interval};
        for (int r = 0; r < 6; ++r)
            ep->SetFieldValue(r + 1, rows[r]);
        return ep;
    };
    CUSBDesAlt* first = alternate(cfg->AddInterface(), 0, 0, 2);
    endpoint(first, 0x01, 2, 64, 0);
    endpoint(first, 0x82, 2, 64, 0);
    CUSBDesInt* second = cfg->AddInterface();
    alternate(second, 1, 0, 0);
    endpoint(alternate(second, 1, 1, 1), 0x83, 3, 8, 10);
    return dev;
}

class DevEmBoard : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Reconnect();
        doc.first = FullSpeedDevice();
    }
    void Reconnect()
    {
        board.reset();
        board = std::make_unique<hwtest::UsbBoard>();
        ASSERT_TRUE(board->Ready());
        hardware.SetInterface(&board->Interface());
        hardware.SetHost(&analyzerHost, &board->Clock());
        hardware.SetSimulationMode(FALSE);
        board->Core().ClearLog();
    }
    boardsim::BoardCore& Core() { return board->Core(); }
    Bytes Descriptors(std::uint32_t address, std::size_t count) { return Core().Memory(36, address, count); }
    Bytes Registers(std::uint32_t address, std::size_t count)
    {
        Bytes out(count);
        Core().Peek(37, address, out.data(), count);
        return out;
    }
    unsigned Register16(std::uint32_t address)
    {
        const Bytes b = Registers(address, 2);
        return b[0] | (b[1] << 8);
    }

    std::unique_ptr<hwtest::UsbBoard> board;
    AnalyzerHost analyzerHost;
    CAnalyzerHardware hardware;
    Document doc;
    Program program;
    platform::ScriptedMessageBoxes boxes;
};

} // namespace devemtest
