// The "Performance Options" pages of the performance-analyzer projects and
// of custom projects with a performance component.
//
// CAnalAdvPASettingPage (advanced projects): what each of the four counters
// counts and each of the four timers times (one event, or an OR of events
// built in CPAEventExprDlg), which result groups the report and the chart
// show, the chart's scale, and which expressions a run computes. The
// counters and timers name the first eight variables of the expression
// list, so the expressions follow the events chosen.
//
// CAnalPASettingPage (easy projects): one kind of result and one item of
// it, with the item's formula shown in blue.
//
// Both work on the project's settings directly and mark the document
// modified on every change; what they decide is perfpage's
// (app/projects/capture/PerfPageRules.h).
#pragma once

#include "app/projects/capture/PerfPageRules.h"
#include "app/projects/capture/ProjectPageActions.h"

#include <array>
#include <wx/panel.h>

class CAnalAdvPASettings;
class CAnalPASettings;
class CCheckListBoxEx;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxDocument;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

class CAnalAdvPASettingPage : public wxPanel, public CProjectPageActions
{
public:
    static constexpr const char* kTitle = "Performance Options";
    enum : int
    {
        ID_SCALE_VALUE = 1000,
        ID_EXPRESSIONS = 1266,
        ID_RELATIVE = 2687,
        ID_LOGARITHMIC = 1250,
        ID_AUTO_ABSOLUTE = 2688,
        ID_MANUAL_ABSOLUTE = 2689
    };
    static constexpr std::array<int, 4> kCounterLists{1052, 1061, 1194, 2698};
    static constexpr std::array<int, 4> kTimerLists{2700, 2629, 2701, 2702};
    static constexpr std::array<int, 4> kCounterButtons{2774, 2771, 2773, 2772};
    static constexpr std::array<int, 4> kTimerButtons{2767, 2768, 2769, 2770};
    // Counters' report and chart, timers' report and chart, expressions'
    // report and chart.
    static constexpr std::array<int, 6> kFlagBoxes{2478, 2503, 2480, 2504, 2479, 1272};

    CAnalAdvPASettingPage(wxWindow* parent, wxDocument* doc, CAnalAdvPASettings* settings);
    ~CAnalAdvPASettingPage() override;

    // The page became active: lists, flags, scale and expressions from the
    // settings.
    void OnSetActive();
    // A counter's (timer's) list changed, or its "..." button.
    void OnSelChange(bool counter, int n);
    void OnExpressionButton(bool counter, int n);
    void OnScaleMode(DWORD mode);
    void OnKillFocusScaleValue();
    void OnKillFocusExpressions();

    wxChoice* GetList(bool counter, int n) const;
    wxButton* GetExpressionButton(bool counter, int n) const;
    CCheckListBoxEx* GetExpressionList() const { return m_pExpressions; }
    wxTextCtrl* GetScaleValue() const { return m_pScaleValue; }

private:
    void build();
    void fillEventLists();
    void selectCurrentEvents();
    void refreshExpressions();
    // Runs the event-expression dialog for a counter or timer; true on OK
    // with the condition and variable changed.
    bool runExpressionDialog(bool counter, int n);
    void markModified();

    wxDocument* m_pDoc;
    CAnalAdvPASettings* m_pSettings;
    std::array<wxChoice*, 8> m_lists{};
    std::array<wxButton*, 8> m_buttons{};
    std::array<wxCheckBox*, 6> m_flags{};
    std::array<wxRadioButton*, 4> m_scales{};
    wxTextCtrl* m_pScaleValue = nullptr;
    CCheckListBoxEx* m_pExpressions = nullptr;
    std::vector<perfpage::SEventEntry> m_counterEntries;
    std::vector<perfpage::SEventEntry> m_timerEntries;
};

class CAnalPASettingPage : public wxPanel, public CProjectPageActions
{
public:
    static constexpr const char* kTitle = "Performance Options";
    enum : int
    {
        ID_ITEMS = 1000,
        ID_FORMULA = 2728
    };
    // The kind radios, kinds 0 to 3.
    static constexpr std::array<int, 4> kKindRadios{2718, 2721, 2719, 2720};

    CAnalPASettingPage(wxWindow* parent, wxDocument* doc, CAnalPASettings* settings);
    ~CAnalPASettingPage() override;

    void OnKind(int kind);
    void OnItemsChanged();

    CCheckListBoxEx* GetItems() const { return m_pItems; }
    wxStaticText* GetFormula() const { return m_pFormula; }

private:
    void show(const perfpage::SEasyPage& page);

    wxDocument* m_pDoc;
    CAnalPASettings* m_pSettings;
    CCheckListBoxEx* m_pItems = nullptr;
    wxStaticText* m_pFormula = nullptr;
    std::array<wxRadioButton*, 4> m_kinds{};
};
