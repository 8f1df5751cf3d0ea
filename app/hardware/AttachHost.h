// What the attach of the board (AnalyzerHardware.h, "attaching the board")
// needs of the program around it: where it records the board it attached
// (the application's device text, index, port number and type; the
// settings' product, board type and variant) and the folders of the
// device manager's files and of "Port.cfg". The application object
// implements it in the program; tests hand in their own.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class IAttachHost
{
public:
    // --- the application ---------------------------------------------------------------
    // The chosen board's MAC as twelve hexadecimal digits.
    virtual void SetDeviceIdText(const CString& text) = 0;
    virtual void SetDeviceIndex(int index) = 0;
    virtual void SetPortNumber(int number) = 0;
    virtual int GetPortNumber() const = 0;
    virtual void SetPortType(BYTE type) = 0;

    // --- the settings --------------------------------------------------------------------
    virtual void SetBoardProductId(WORD id) = 0;
    virtual void SetBoardTypeAndVariant(int type, int variant) = 0;

    // --- folders, each ending with '/' ----------------------------------------------------
    // The user's system-data folder: the device manager's board-type and
    // messages files lie in its "Inf" folder.
    virtual CString GetUserSystemDataDir() const = 0;
    // The folder of "Port.cfg".
    virtual CString GetCfgDir() const = 0;
    // The address the Device Selection Dialog's link opens.
    virtual CString GetDownloadAddress() const = 0;

protected:
    ~IAttachHost() = default;
};
