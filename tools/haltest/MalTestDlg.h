// "MAL Tester Program": the command layer of a board driven command by
// command. Its work is CMalTester's (MalTester.h); the window moves the
// fields to and from its controls around every command, asks for the
// image and firmware files and shows the wait cursor.
#pragma once

#include "tools/haltest/Folders.h"
#include "tools/haltest/MalTester.h"

#include <wx/dialog.h>

namespace brenlow {

enum MalControl : int
{
    kIdMalStatus = 1005,
    kIdStartup = 1020,
    kIdMalBoardId = 1021,
    kIdMalMac = 1022,
    kIdLoadKwt = 1023,
    kIdGetStatus = 1024,
    kIdRunning = 1027,
    kIdTriggered = 1028,
    kIdGetConfig = 1029,
    kIdConfigWord = 1030,
    kIdConfigBytes = 1031,
    kIdSetConfig = 1032,
    kIdGetMemoryConfig = 1033,
    kIdBankNumbers = 1034,
    kIdSetMemory = 1035,
    kIdBufferSize = 1036,
    kIdPostTrigSize = 1037,
    kIdDump = 1038,
    kIdStartAddress = 1039,
    kIdEndAddress = 1040,
    kIdLoadEzUsb = 1047,
    kIdLoadSpartan = 1048,
    kIdEnableVirtex1 = 1051,
    kIdVirtexBus = 1052,
    kIdDisableVirtex = 1053,
    kIdEnableVirtex2 = 1054,
    kIdLoadQnv = 1056,
    kIdGetFpgaId = 1057,
    kIdSetFpgaId = 1058,
    kIdFpgaId = 1059,
    kIdReadSingle = 1060,
    kIdWriteSingle = 1061,
    kIdAddress = 1062,
    kIdSingleData = 1063,
    kIdCompressed = 1064,
    kIdKwtIndex = 1066,
    kIdFpgaIndex = 1067,
    kIdUpdateProductId = 1069,
    kIdProductId = 1070,
    kIdBypassHeader = 1088,
};

class CMalTestDlg : public wxDialog
{
public:
    CMalTestDlg(wxWindow* parent, CZEMMAL& mal, const SFolders& folders);

    CMalTester& Model() { return m_model; }

private:
    void FromControls();
    void ToControls();
    void Run(void (CMalTester::*command)());
    // The chosen file of an open dialog in that folder; empty when cancelled.
    std::string ChooseFile(const std::string& folder, const char* filter);
    void OnLoadKwt(wxCommandEvent&);
    void OnLoadQnv(wxCommandEvent&);
    void OnLoadFirmware(wxCommandEvent& event);

    CMalTester m_model;
    SFolders m_folders;
};

} // namespace brenlow
