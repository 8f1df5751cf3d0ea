// The boards the test tool is tried on: the device selection's simulated
// boards (USB boards, dual boards, a parallel-port board) with the tool's
// folders in a temporary folder and message boxes scripted; for the logic
// without a display, the selection's windows answered by the test.
#pragma once

#include "tools/haltest/Connection.h"
#include "tools/haltest/Folders.h"

#include "devselect/DeviceSelection.h"
#include "devselect/SelectionLab.h"
#include "platform/MessageBox.h"
#include "support/ScriptedSelectionUi.h"

#include <string>
#include <vector>

namespace brenlowtest {

using devselect::CDeviceSelection;
using devtest::Id;
using devtest::ScriptedSelectionUi;

// A list answer: the first available board on this kind of port.
inline ScriptedSelectionUi::Select ChooseKind(BYTE portType)
{
    return [portType](CZEMDeviceManager& dm, int, BYTE, CByteArray& chosen) {
        CByteArray found;
        dm.GetAvailableDevicesIndexes(found);
        for (INT_PTR i = 0; i < found.GetSize(); ++i)
            if (dm.GetPortType(static_cast<int>(found[i])) == portType) {
                chosen.Add(found[i]);
                return 1;
            }
        return 0;
    };
}

// The boards and the tool's folders; message boxes scripted. The windows
// of the device selection are the toolkit's, answered on screen.
class BrenlowBoards : public devtest::SelectionLab
{
protected:
    brenlow::SFolders Folders() const
    {
        brenlow::SFolders folders;
        folders.inf = m_temp.Root();
        folders.messages = m_temp.Root();
        folders.portConfig = m_temp.Path("user/Port.Cfg");
        folders.fpga = m_temp.Root();
        folders.firmware = m_temp.Root();
        folders.dumpFile = m_temp.Path("DumpTest.dmp");
        return folders;
    }

    platform::ScriptedMessageBoxes m_boxes;
};

// The same with the selection's windows answered by the test, for the
// connection's logic without a display.
class BrenlowLab : public BrenlowBoards
{
protected:
    // The selection of one USB board by its id, or of the first board of a
    // kind of port.
    void AnswerUsb(const devtest::Mac& mac)
    {
        m_ui.radios = {CDeviceSelection::kUsbRadio};
        m_ui.select = devtest::Choose({Id(ZEM_PORT_USB, mac)});
    }
    void AnswerParallel()
    {
        m_ui.radios = {CDeviceSelection::kLptRadio};
        m_ui.select = ChooseKind(ZEM_PORT_EPP);
    }

    ScriptedSelectionUi m_ui;
};

// The texts of the message boxes asked for so far.
inline std::vector<std::string> BoxTexts(const platform::ScriptedMessageBoxes& boxes)
{
    std::vector<std::string> texts;
    for (const platform::MessageBoxRequest& r : boxes.Requests())
        texts.push_back(r.text);
    return texts;
}

} // namespace brenlowtest
