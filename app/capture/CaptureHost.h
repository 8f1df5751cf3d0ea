// What the trace store and the pages of a fresh capture need of the program
// around them. The trace document hands its host to its store; the run
// engine hands it to the pages it fills from the board. The application
// object implements it; tests implement it with values of their own.
//
// Without a host, a store or page works as in a program without hardware:
// no board answers, no memory size is known (the store's -1, the page's 0),
// no diagnostic file is written, nothing is silent, the viewer's filtering
// is on, and new transfer lists take speed 1.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

class CAnalyzerHardware;

class ICaptureHost
{
public:
    // The analyzer hardware object the board's pages are read through;
    // nullptr when the program has none.
    virtual CAnalyzerHardware* GetAnalyzer() = 0;
    // The program's analyzer speed (0 high speed, 1 full/low speed): the
    // speed new transfer lists record.
    virtual int GetAnalyzerSpeed() const = 0;
    // The viewer's filtering switch: while it is off the view filter hides
    // nothing.
    virtual BOOL IsViewerFilteringOn() const = 0;
    // The folder diagnostic files go to (ends with '/'), "" when the user
    // has not made one: no diagnostic file is written then.
    virtual CString GetDebugLogDir() const = 0;
    // Silent mode: the program runs as an automation server, so long
    // storage operations show no progress and ask nothing. It changes only
    // what is shown, never what is done.
    virtual BOOL IsStorageSilent() const = 0;
    // A long storage operation starts: the program is not idle.
    virtual void ClearIdleFlag() = 0;

protected:
    ~ICaptureHost() = default;
};
