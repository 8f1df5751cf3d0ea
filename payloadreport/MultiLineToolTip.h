// CMultiLineToolTip: the hover window of the payload report library. The
// owner offers the mouse point and a text of lines separated by line
// feeds; when the mouse has rested there for half a second the tip shows
// beside it, as wide as its widest line and as high as its lines. It goes
// when the mouse leaves a 4-unit square around the point, a key is pressed
// or a button clicked; a left click on the tip reaches the owner at the
// same place. At most one tip of the class shows at a time.
//
// CPayLoadItemTip is the payload view's: the facts of the byte under the
// mouse (payloadpanes::ItemInfoEntries).
#pragma once

#include "payloadreport/PayLoadDataWriter.h"

#include "platform/CString.h"

#include <memory>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/weakref.h>
#include <wx/window.h>

class CTallyraDoc;
class wxTimer;

class CMultiLineToolTip
{
public:
    static constexpr int kDelay = 500;
    static constexpr int kMarginX = 10;
    static constexpr int kMarginY = 5;

    CMultiLineToolTip();
    virtual ~CMultiLineToolTip();
    CMultiLineToolTip(const CMultiLineToolTip&) = delete;
    CMultiLineToolTip& operator=(const CMultiLineToolTip&) = delete;

    // Makes the (hidden) tip window for owner; false without an owner.
    bool Create(wxWindow* owner);
    void Enable(bool on) { m_bEnabled = on; }
    bool IsEnabled() const { return m_bEnabled; }

    // Arms the tip at point (the owner's client coordinates) with text,
    // unless the point is the one armed already.
    void Set(const wxPoint& point, const std::string& text);
    void Hide();
    void DestroyWindow();

    bool IsShown() const;
    bool IsTiming() const;
    wxWindow* GetTipWindow() const { return m_window.get(); }
    const std::string& GetText() const { return m_text; }
    static CMultiLineToolTip* Current() { return s_current; }

    // The lines of a text: cut at each line feed; a line feed at the very
    // end adds no line.
    static std::vector<std::string> SplitLines(const std::string& text);

private:
    class Timer;
    class Window;
    class Filter;
    friend class Timer;
    friend class Window;
    friend class Filter;
    void onTimer();
    void display();
    void hideIfLeft(const wxPoint& screen);
    void passClick(const wxPoint& tipPoint);

    wxWeakRef<wxWindow> m_owner;
    wxWeakRef<wxWindow> m_window;
    std::unique_ptr<wxTimer> m_timer;
    std::string m_text;
    wxPoint m_anchor{0, 0};  // screen
    wxRect m_hover;          // screen
    bool m_bEnabled = false;

    static CMultiLineToolTip* s_current;
    static int s_count;
    static Filter* s_filter;
};

class CPayLoadItemTip : public CMultiLineToolTip, public IPayLoadItemInfo
{
public:
    void SetDocument(const CTallyraDoc* doc) { m_pDoc = doc; }
    void ShowItem(const CPayLoadDrawItem& item, int offset, int windowX, int windowY) override;

private:
    const CTallyraDoc* m_pDoc = nullptr;
};
