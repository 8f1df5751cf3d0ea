// The application object of the running program.
//
// CWinApp carries what the program keeps for its whole run; it holds no
// window. The GUI's wx application creates the program's application object
// and drives it (start-up, shut-down); tests create one on their own, or
// none: code reaching AfxGetApp() must cope with a null answer.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"

#include <functional>

class CWinApp : public CObject
{
public:
    // The newest application object becomes the current one.
    explicit CWinApp(const char* appName = nullptr);
    ~CWinApp() override;

    // Start-up and shut-down, run by the GUI (or a test) around the program's
    // life. InitInstance returning FALSE ends the program.
    virtual BOOL InitInstance() { return TRUE; }
    virtual int ExitInstance() { return 0; }

    // The wait cursor around long operations: 1 begins, -1 ends (nested),
    // 0 shows it again if it is on.
    virtual void DoWaitCursor(int code);
    void BeginWaitCursor() { DoWaitCursor(1); }
    void EndWaitCursor() { DoWaitCursor(-1); }
    int GetWaitCursorCount() const { return m_nWaitCursorCount; }

    CString m_strAppName;

private:
    int m_nWaitCursorCount = 0;
    CWinApp* m_previous = nullptr;
};

// The current application object, or nullptr.
CWinApp* AfxGetApp();

namespace platform {

// Shows (true) or hides (false) the wait cursor; the GUI installs one.
// Returns the handler installed before.
using WaitCursorHandler = std::function<void(bool busy)>;
WaitCursorHandler SetWaitCursorHandler(WaitCursorHandler handler);

} // namespace platform
