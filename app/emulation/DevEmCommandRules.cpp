/*
 * Keeps one working settings object in step with the document's commands and works out what the
 * windows' controls show. Edits gather in the working settings and reach a command's own program
 * when StoreSelected runs, directly or through Select, so it has to run before the commands are
 * read for saving. m_nSelected ties the two together: at -1 no command owns the working traffic
 * and nothing is stored. The free functions before and after the class keep no state of their own.
 */
#include "app/emulation/DevEmCommandRules.h"

#include "app/capture/TransferList.h"
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeCmdsData.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/projects/AnalPrjSettings.h"
#include "platform/MessageBox.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace devemcmds {

SLoopCheck CheckLoopCounter(const CString& text)
{
    SLoopCheck check;
    const std::string digits = text.str();
    // Stays -1, which fails the range check, for text that is empty or holds a non-digit. The
    // six-digit limit also keeps stol from overflowing: "000255" gives 255, while "0000255" is too
    // long and is replaced.
    long value = -1;
    // More digits than any counter holds are out of range as well.
    if (!digits.empty() && digits.size() <= 6 &&
        std::all_of(digits.begin(), digits.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
        value = std::stol(digits);
    if (value >= kMinLoopCounter && value <= kMaxLoopCounter) {
        check.value = static_cast<int>(value);
        return check;
    }
    // The value is still the struct's default, the minimum of 2, even when the text was too high:
    // "300" gives 2, not 255.
    check.replaced = true;
    return check;
}

CString LoopCounterMessage()
{
    return FormatString(kLoopCounterMessage, kMinLoopCounter, kMaxLoopCounter);
}

// --- the Supported Commands page's model -------------------------------------------------------

CDevEmCommandEditor::CDevEmCommandEditor(CAnalAdvAdvDevModeDoc& doc)
    : m_doc(doc), m_pWorking(std::make_unique<CAnalPrjSettings>(doc.GetEnvironment()))
{
    // The working settings hold a device-emulation program.
    m_pWorking->m_bDeviceEmulation = 1;
    m_pWorking->m_bAutoToggle = doc.GetResponseMode();
}

CDevEmCommandEditor::~CDevEmCommandEditor() = default;

int CDevEmCommandEditor::GetCount() const
{
    return m_doc.GetCommandList().GetSize();
}

CAnalAdvDevModeCmdCellData* CDevEmCommandEditor::GetCommand(int index) const
{
    return m_doc.GetCommandList().GetAt(index);
}

CString CDevEmCommandEditor::GetName(int index) const
{
    const CAnalAdvDevModeCmdCellData* command = GetCommand(index);
    return command ? command->GetName() : CString();
}

void CDevEmCommandEditor::copyTraffic(CAnalPrjSettings& command, bool store)
{
    // A callback that is set replaces the whole step, so it has to carry the speed as well as the
    // transfers.
    if (m_copy) {
        m_copy(command, store);
        return;
    }
    // Just the transfers and the speed travel; the toggle mode belongs to the document and is set
    // apart from this.
    CAnalPrjSettings& from = store ? *m_pWorking : command;
    CAnalPrjSettings& to = store ? command : *m_pWorking;
    to.m_transfers.RemoveAll();
    to.m_transfers.Copy(from.m_transfers);
    to.SetExerciserSpeed(from.GetExerciserSpeed());
}

void CDevEmCommandEditor::StoreSelected()
{
    // With the root selected this relies on the list giving null for -1.
    if (CAnalAdvDevModeCmdCellData* command = GetCommand(m_nSelected))
        copyTraffic(command->GetProgram(), true);
}

void CDevEmCommandEditor::Select(int index)
{
    // Storing must come before m_nSelected changes, or the old command's edits would land in the
    // new one. Selecting the same command again stores its traffic and loads it back.
    StoreSelected();
    // An index without a command falls back to the root. The working settings then keep the
    // previous traffic, but no command receives it.
    m_nSelected = GetCommand(index) ? index : -1;
    m_pWorking->m_bAutoToggle = m_doc.GetResponseMode();
    if (CAnalAdvDevModeCmdCellData* command = GetCommand(m_nSelected))
        copyTraffic(command->GetProgram(), false);
}

int CDevEmCommandEditor::Add(const CString& name)
{
    if (!CanAdd())
        return -1;
    CAnalAdvDevModeCmdCellData* command = m_doc.GetCommandList().AddCommand(name);
    const CUSBDev* device = m_doc.GetFirstDevice();
    // Without a first device the document's own speed setting is used.
    command->GetProgram().SetExerciserSpeed(device ? device->GetDeviceSpeed() : m_doc.GetDeviceSpeed());
    m_doc.SetModifiedFlag(TRUE);
    return GetCount() - 1;
}

BOOL CDevEmCommandEditor::DeleteSelected()
{
    const CAnalAdvDevModeCmdCellData* command = GetCommand(m_nSelected);
    if (!command)
        return FALSE;
    // Nothing of the command's traffic is stored: it goes.
    m_nSelected = -1;
    // The selection is cleared by now, so a later Select cannot store the deleted command's
    // traffic into whichever command holds that index next.
    m_doc.GetCommandList().RemoveCommand(command);
    m_doc.SetModifiedFlag(TRUE);
    return TRUE;
}

BOOL CDevEmCommandEditor::Rename(int index, const CString& name)
{
    CAnalAdvDevModeCmdCellData* command = GetCommand(index);
    if (!command || name.IsEmpty())
        return FALSE;
    command->SetName(name);
    m_doc.SetModifiedFlag(TRUE);
    return TRUE;
}

BOOL CDevEmCommandEditor::SetToggleMode(DWORD mode)
{
    // Reduced to 0 or 1 before comparing, so that 2 does not count as a change from 1.
    mode = mode ? 1 : 0;
    if (mode == m_doc.GetResponseMode())
        return FALSE;
    m_doc.SetResponseMode(mode);
    m_pWorking->m_bAutoToggle = mode;
    m_doc.SetModifiedFlag(TRUE);
    return TRUE;
}

void CDevEmCommandEditor::Reload()
{
    // Dropped without StoreSelected, because the old index may now name a command of the new list
    // and would overwrite its traffic.
    m_nSelected = -1;
    m_pWorking->m_bAutoToggle = m_doc.GetResponseMode();
}

// --- the OTG window ----------------------------------------------------------------------------

devemform::SActivationView OtgActivationState(const devemform::SActivationInputs& in)
{
    using namespace devemform;
    // A negative kind counts as 0, so it ends in the disabled view unless EmulationShownOff
    // returns first.
    const int kind = in.activeKind < 0 ? 0 : in.activeKind;
    SActivationView off;
    off.caption = kActivateCaption;
    if (EmulationShownOff(in))
        return off;
    SActivationView view;
    if (kind == 0) {
        view.caption = kActivateCaption;
        view.enabled = false;
        view.label = kDevEmActiveLabel;
        return view;
    }
    if (kind == 1) {
        const bool sameClock =
            in.programmed.enable == in.document.enable && in.programmed.choice == in.document.choice;
        // Deactivating is offered while the board still runs exactly what the document holds; one
        // edit or a different clock index gives the changed label instead.
        if (!in.documentModified && !in.settingChanged && sameClock) {
            view.caption = kDeactivateCaption;
            view.enabled = true;
        } else {
            view.label = kChangedLabel;
        }
    }
    return view;
}

// Worked example while live: status 0x05 is a B-device in a session, so "Request Session" is
// disabled and "Terminate Host" enabled; 0x07 disables both.
SSessionButtons SessionButtons(BYTE status, bool live)
{
    const bool session = (status & 0x01) != 0;
    const bool hostMayEnd = (status & 0x02) == 0;
    const bool aDevice = (status & 0x04) == 0;
    SSessionButtons buttons;
    if (aDevice) {
        buttons.first = "Start Session";
        buttons.second = "Drop Session";
        buttons.firstEnabled = live && !session;
        buttons.secondEnabled = live && session;
    } else {
        buttons.first = "Request Session";
        buttons.second = "Terminate Host";
        buttons.firstEnabled = live && !session;
        // Depends on bit 1 alone, not on the session bit as the A-device's "Drop Session" does.
        buttons.secondEnabled = live && hostMayEnd;
    }
    return buttons;
}

} // namespace devemcmds
