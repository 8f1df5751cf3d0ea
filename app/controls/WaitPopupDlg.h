// The wait popup: a window without caption that long or slow steps show
// while the user waits, either a small pale-yellow box with a line of text
// or the program's picture "Splash.jpg". It has no owner, so it stays up
// while the main window is minimized. The caller shows it with
// ShowAndPaint, which returns once it is drawn, then works or sleeps and
// destroys it (or lets it go out of scope).
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <functional>
#include <string>
#include <vector>
#include <wx/bitmap.h>
#include <wx/dialog.h>

class CWaitPopupDlg : public wxDialog
{
public:
    enum
    {
        IDD = 557,
        IDC_PICTURE = 2610
    };
    // The small form's box and the rectangle its text is drawn in (the
    // text is cut below it).
    static constexpr int kSmallWidth = 300;
    static constexpr int kSmallHeight = 125;
    static const wxRect kTextRect;

    // The parent is not the popup's owner: the popup has none. The large
    // form shows "Splash.jpg" of the pictures folder it is handed (blank
    // without one).
    CWaitPopupDlg(wxWindow* parent, BOOL smallForm, const CString& text, const CString& picturesDir = CString());
    ~CWaitPopupDlg() override;

    // Shows the popup and returns once it has been drawn, so that it shows
    // while the caller blocks.
    void ShowAndPaint();
    bool IsSmallForm() const { return m_bSmallForm != FALSE; }

private:
    void OnPaint(wxPaintEvent& event);

    CString m_strText;
    BOOL m_bSmallForm;
    wxBitmap m_picture;
    bool m_bPainted = false;
};

// The lines of a text broken as the small form draws it: at its line ends,
// and between words so that no line is wider than width by measure; a word
// wider than width stands alone on its line.
std::vector<std::string> WrapWaitText(const std::string& text, int width,
                                      const std::function<int(const std::string&)>& measure);
