// A progress bar that shows what the operation is doing in its own text,
// drawn over the bar, and counts the operation's steps:
//
//   SetMax(n); Clear(); Show();
//   ... SetText("Loading page 3 ..."); Increment(); ...
//   Hide();
//
// After n increments the bar is full; one more starts it again from the
// minimum. An owner that shows the text in a window of its own as well
// gives it as m_pText; Show and Hide act on that window too.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <wx/control.h>

class CMorvenalProgressCtrl : public wxControl
{
public:
    CMorvenalProgressCtrl() = default;
    CMorvenalProgressCtrl(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                          const wxSize& size = wxDefaultSize, long style = 0);
    ~CMorvenalProgressCtrl() override;

    virtual bool Create(wxWindow* parent, wxWindowID id, const wxPoint& pos = wxDefaultPosition,
                        const wxSize& size = wxDefaultSize, long style = 0);

    // The window that shows the text besides the bar, or none; not owned.
    wxWindow* m_pText = nullptr;

    // The bar's range.
    void SetMinMax(int min, int max);
    // The number of steps of the coming operation (at least 1).
    void SetMax(int steps);
    // Step 0, bar empty.
    void Clear();
    // One step further (after the last step the bar starts again); returns
    // the step reached.
    int Increment();

    // Show(false) and Hide() act on the text window too.
    bool Show(bool show = true) override;

    void SetText(CString text);
    CString GetText() const { return m_text; }

    void SetPos(int pos);
    int GetPos() const { return m_pos; }
    void GetRange(int& min, int& max) const
    {
        min = m_nMin;
        max = m_nMax;
    }
    int GetStep() const { return m_nStep; }
    int GetStepCount() const { return m_nSteps; }

    // --- the arithmetic, reachable without a window ---
    // The step after current in an operation of steps steps: 0 after the last.
    static int NextStep(int current, int steps);
    // The bar position at step of steps in the range min..max (truncating).
    static int StepPosition(int min, int max, int step, int steps);
    // How many of width pixels a position fills.
    static int FilledWidth(int min, int max, int pos, int width);

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);

    int m_nMax = 100;
    int m_nMin = 0;
    int m_nSteps = 1;
    int m_nStep = 0;
    int m_pos = 0;
    CString m_text;

    wxDECLARE_DYNAMIC_CLASS_NO_COPY(CMorvenalProgressCtrl);
};
