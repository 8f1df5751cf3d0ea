// The windows of the device selection answered by a test: the Device
// Selection Dialog presses OK once per scripted radio (and Cancel after
// the last), the other windows answer as the test says, and every window
// asked for is logged by name.
#pragma once

#include "devselect/DeviceSelection.h"
#include "devselect/RemoteConnectionDlg.h"
#include "hal/ZEMDeviceManager.h"

#include <functional>
#include <string>
#include <vector>

namespace devtest {

class ScriptedSelectionUi : public devselect::ISelectionUi
{
public:
    // A Select Device list: the device manager as it is then, the mode and
    // the flags; fills chosen and answers 1, or 0 for Cancel.
    using Select = std::function<int(CZEMDeviceManager& dm, int mode, BYTE flags, CByteArray& chosen)>;

    std::vector<int> radios;  // one OK per entry: the radio checked
    bool adapterOk = true;
    bool remoteOk = true;
    devselect::SRemoteSettings remoteGiven;   // what the remote dialog was filled with
    std::function<void(devselect::SRemoteSettings&)> remoteEdit;
    Select select;
    bool ipOk = true;
    int ipAutomatic = 0;
    // What the user does in the IP Definition dialog before OK.
    std::function<void(CZEMDeviceManager&, const CByteArray&)> ipEdit;
    std::vector<int> ipBoards;  // the boards the IP Definition dialog showed
    DWORD secondAddress = 0;

    // What the dialog showed before the first OK.
    int initialRadio = -1;
    BYTE initialAvailable = 0;
    CString allPortsText;
    std::vector<std::string> log;
    std::vector<std::string> captions;
    int acquiringShown = 0;
    bool acquiringOpen = false;
    bool acquiringOpenWhilePreparing = false;

    bool RunSelectionDialog(devselect::CDeviceSelection& selection) override
    {
        log.push_back("dialog");
        selection.InitDialog();
        initialRadio = selection.m_radio;
        initialAvailable = selection.m_available;
        allPortsText = selection.m_allPortsText;
        for (int radio : radios) {
            selection.m_radio = radio;
            log.push_back("OK");
            if (selection.Confirm(*this))
                return true;
        }
        return false;
    }
    bool ChooseAdapter(const CString&) override
    {
        log.push_back("adapter");
        return adapterOk;
    }
    bool EditRemoteSettings(devselect::SRemoteSettings& settings) override
    {
        log.push_back("remote");
        remoteGiven = settings;
        if (remoteEdit)
            remoteEdit(settings);
        return remoteOk;
    }
    int SelectDevices(int mode, DWORD, const CArray<LONGLONG, LONGLONG>&, BYTE, BYTE flags,
                      CByteArray& chosen) override
    {
        log.push_back("list" + std::to_string(mode));
        return select ? select(*CZEMDeviceManager::GetInstance(), mode, flags, chosen) : 0;
    }
    bool DefineIpAddresses(const CByteArray& boards, int, int& automatic) override
    {
        log.push_back("ip");
        ipBoards.assign(boards.GetData(), boards.GetData() + boards.GetSize());
        if (ipEdit)
            ipEdit(*CZEMDeviceManager::GetInstance(), boards);
        automatic = ipAutomatic;
        return ipOk;
    }
    DWORD AskSecondAddress(DWORD, DWORD) override
    {
        log.push_back("second");
        return secondAddress;
    }
    void ShowAcquiringAddress(bool show) override
    {
        acquiringShown += show ? 1 : 0;
        acquiringOpen = show;
    }
    void SetCaption(const char* caption) override { captions.emplace_back(caption); }
    void ShowWaitCursor(bool) override {}

    // The log as one text, "dialog OK adapter list0".
    std::string Log() const
    {
        std::string text;
        for (const std::string& entry : log)
            text += (text.empty() ? "" : " ") + entry;
        return text;
    }
};

// A list answer: the available device of this id.
inline ScriptedSelectionUi::Select Choose(std::vector<LONGLONG> ids)
{
    return [ids](CZEMDeviceManager& dm, int, BYTE, CByteArray& chosen) {
        for (LONGLONG id : ids) {
            const int index = dm.GetDeviceIndex(id);
            if (index < 0)
                return 0;
            chosen.Add(static_cast<BYTE>(index));
        }
        return 1;
    };
}

} // namespace devtest
