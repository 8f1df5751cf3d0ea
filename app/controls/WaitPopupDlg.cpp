/*
 * Shows a borderless or thinly framed window with a wait text or a picture, and gets it on screen
 * before the caller goes on with its work. The constructor fixes the form and loads the picture,
 * and ShowAndPaint then pumps drawing events until OnPaint has set m_bPainted or a time limit
 * passes. The small form's text is broken into lines by WrapWaitText, which knows nothing of
 * windows and measures through a callback.
 */
#include "app/controls/WaitPopupDlg.h"

#include "app/controls/PanoramaBitmap.h"
#include "platform/wx/Text.h"

#include <chrono>
#include <thread>
#include <wx/dcclient.h>
#include <wx/evtloop.h>
#include <wx/frame.h>

const wxRect CWaitPopupDlg::kTextRect(25, 25, 250, 75);

CWaitPopupDlg::CWaitPopupDlg(wxWindow* /*parent*/, BOOL smallForm, const CString& text, const CString& picturesDir)
    : wxDialog(nullptr, IDD, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               (smallForm ? wxBORDER_SIMPLE : wxBORDER_NONE) | wxSTAY_ON_TOP | wxFRAME_NO_TASKBAR),
      m_strText(text),
      m_bSmallForm(smallForm)
{
    // OnPaint covers the whole client area itself, so the system need not erase the background
    // first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    if (m_bSmallForm) {
        SetClientSize(kSmallWidth, kSmallHeight);
    } else {
        // 581 x 342 dialog units; the picture from the program's picture
        // folder, blank when it does not load.
        SetClientSize(ConvertDialogToPixels(wxSize(581, 342)));
        if (!picturesDir.IsEmpty()) {
            CPanoramaBitmap picture;
            // The file name is appended as it stands, so picturesDir must end with a path
            // separator.
            if (picture.LoadFromFile(std::string(picturesDir.str()) + "Splash.jpg"))
                m_picture = picture;
        }
    }
    Bind(wxEVT_PAINT, &CWaitPopupDlg::OnPaint, this);
    CentreOnScreen();
}

CWaitPopupDlg::~CWaitPopupDlg() = default;

void CWaitPopupDlg::ShowAndPaint()
{
    // Reset on each call, so that showing the window again waits for a new paint and not an
    // earlier one.
    m_bPainted = false;
    Show();
    Raise();
    Refresh();
    // Only drawing and sizing events are handled meanwhile: the user's
    // input waits for the caller.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // The wait can end without a paint: at once when no event loop is active, otherwise after 5
    // seconds. The steady clock keeps the limit unaffected by changes of the system time.
    while (!m_bPainted && std::chrono::steady_clock::now() < until) {
        if (wxEventLoopBase* loop = wxEventLoopBase::GetActive())
            loop->YieldFor(wxEVT_CATEGORY_UI);
        else
            break;
        Update();
        if (!m_bPainted)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void CWaitPopupDlg::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (m_bSmallForm) {
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(wxBrush(wxColour(255, 255, 128)));
        dc.DrawRectangle(0, 0, kSmallWidth, kSmallHeight);
        dc.SetTextForeground(*wxBLACK);
        // The font must be set before the wrapping, which measures with this same dc.
        dc.SetFont(GetFont());
        wxDCClipper clip(dc, kTextRect);
        int y = kTextRect.y;
        const int lineHeight = dc.GetCharHeight();
        for (const std::string& line : WrapWaitText(m_strText.str(), kTextRect.width, [&](const std::string& part) {
                 return dc.GetTextExtent(wxString::FromUTF8(part)).x;
             })) {
            const wxString text = wxString::FromUTF8(line);
            dc.DrawText(text, kTextRect.x + (kTextRect.width - dc.GetTextExtent(text).x) / 2, y);
            y += lineHeight;
            // With 16 pixel lines the tops are 25, 41, 57, 73 and 89; the next, 105, is past the
            // bottom at 99, so the fifth line is the last and the clipper cuts it.
            if (y >= kTextRect.GetBottom())
                break;
        }
    } else {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (m_picture.IsOk())
            dc.DrawBitmap(m_picture, 0, 0);
    }
    // Ends the wait in ShowAndPaint, so it comes after the drawing.
    m_bPainted = true;
}

// Splits at line feeds, then fills each line word by word. Breaks fall only at blanks and line
// feeds, so a UTF-8 character is never cut. An empty text gives one empty line, and a line feed at
// the end adds another.
std::vector<std::string> WrapWaitText(const std::string& text, int width,
                                      const std::function<int(const std::string&)>& measure)
{
    std::vector<std::string> lines;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find('\n', start);
        const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Words with the blanks before them, joined while they fit.
        std::string line;
        size_t at = 0;
        while (at < paragraph.size()) {
            size_t wordStart = paragraph.find_first_not_of(' ', at);
            if (wordStart == std::string::npos) {
                line += paragraph.substr(at);
                break;
            }
            // The min turns "no further blank" into the paragraph's end.
            const size_t wordEnd = std::min(paragraph.find(' ', wordStart), paragraph.size());
            const std::string piece = paragraph.substr(at, wordEnd - at);
            // At one unit per character and width 5, "aa bb cc" gives "aa bb" and "cc": the blanks
            // at a break are dropped. A word wider than the width is kept whole on its own line,
            // as an empty line takes any piece.
            if (!line.empty() && measure(line + piece) > width) {
                lines.push_back(line);
                line = paragraph.substr(wordStart, wordEnd - wordStart);
            } else {
                line += piece;
            }
            at = wordEnd;
        }
        lines.push_back(line);
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}
