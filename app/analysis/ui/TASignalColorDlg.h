// The Signals Color dialog: one preview shape per colour of the timing
// diagram, drawn in its colour with its name; a click on a shape opens the
// colour chooser for that colour. It works on a copy of the configuration,
// which the caller takes back after OK.
#pragma once

#include "app/analysis/TADocument.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <functional>
#include <map>

class wxStaticText;

class CTASignalColorDlg : public wxDialog
{
public:
    enum EId
    {
        IDD = 680,
        ID_DEFAULT_COLORS = 1833,
        ID_BACKGROUND = 2860,
        ID_HINT = 2861,
    };
    static constexpr int kBlinkMilliseconds = 700;

    CTASignalColorDlg(const CTAViewerConfig& config, wxWindow* parent);

    const CTAViewerConfig& GetConfig() const { return m_config; }
    // The preview control of a shape's id.
    wxWindow* GetShape(int id) const;
    wxStaticText* GetHint() const { return m_pHint; }
    wxTimer& GetBlinkTimer() { return m_blink; }

    // The colour chooser: the toolkit's colour dialog with its full panel,
    // TRUE and the new colour on OK. Tests answer it themselves.
    using Chooser = std::function<bool(wxWindow* parent, COLORREF& colour)>;
    static void SetChooser(Chooser chooser);
    static bool ChooseColor(wxWindow* parent, COLORREF& colour);

private:
    class CShape;
    void onShape(int id);
    void onDefaultColors(wxCommandEvent&);

    CTAViewerConfig m_config;
    std::map<int, CShape*> m_shapes;
    wxStaticText* m_pHint = nullptr;
    wxTimer m_blink;
};
