// CProgressDlg: the small window that long operations show while they run
// on the user-interface thread: a message line, a dark-blue bar for a
// position between 0 and a maximum and, when the caller allows it, a Cancel
// button that raises a flag the caller polls between steps.
//
// The object outlives its window: Cancel (or the window's close box, when
// cancelling is allowed) destroys the window, and the caller still reads
// IsCancelled() afterwards; deleting the object closes a window still open.
// The shell installs it as the program's progress windows, so every caller
// of platform::OpenProgress gets one.
#pragma once

#include "platform/CString.h"
#include "platform/Progress.h"
#include "platform/Types.h"

#include <memory>
#include <wx/dialog.h>
#include <wx/weakref.h>

class wxStaticText;
class wxWindow;

class CProgressDlg : public platform::InvisibleProgress
{
public:
    static constexpr int kDialogId = 356;
    static constexpr int kBarId = 1377;
    static constexpr int kTextId = 1770;
    // The bar's fill: red 0, green 0, blue 128.
    static constexpr unsigned char kBarRed = 0, kBarGreen = 0, kBarBlue = 128;
    // The name the window carries (tests look it up by it).
    static constexpr const char* kWindowName = "ostrelva-progress-dlg";

    // Shows the window at once, centred, with an empty message line. A
    // maximum of 0 shows the message line where the bar would be, and no
    // bar.
    CProgressDlg(UINT maximum, BOOL cancelAllowed);
    explicit CProgressDlg(const platform::ProgressOptions& options);
    ~CProgressDlg() override;
    CProgressDlg(const CProgressDlg&) = delete;
    CProgressDlg& operator=(const CProgressDlg&) = delete;

    // The bar shows pos modulo (maximum + 1) of the maximum; a position that
    // returns to 0 empties it. A maximum of 0 counts as 1 from here on.
    void SetPos(UINT pos) override;
    void StepIt() override;
    // A new full scale; the bar is redrawn at the next position.
    void SetRange(UINT maximum) override;
    void SetText(const char* text) override;
    void SetText(const CString& text) { SetText(text.c_str()); }
    bool IsCancelled() const override { return *m_cancelled; }
    // Destroys the window; the flags stay readable.
    void Close() override;

    // The window; nullptr once it is destroyed.
    wxDialog* GetWindow() const;
    BOOL IsCancelAllowed() const { return m_bCancelAllowed; }

    // Opens one for the platform's progress seam.
    static std::unique_ptr<platform::IProgress> Open(const platform::ProgressOptions& options);

private:
    class CWindow;
    void repaint(bool now);

    BOOL m_bCancelAllowed;
    std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
    wxWeakRef<wxDialog> m_window;
    long long m_lastPaint = 0;
};
