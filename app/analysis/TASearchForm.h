// What the timing Search dialog shows and allows, apart from its window:
// the four item lists with their enabled and checked items, their "Check
// All" boxes, the speed boxes, the direction and start point, the OK rule
// and the criteria the dialog hands back.
#pragma once

#include "app/analysis/TASearch.h"

#include <string>
#include <vector>

class CTAReportData;

class CTASearchForm
{
public:
    enum EList
    {
        ListPackets = 0,
        ListFields = 1,
        ListErrors = 2,
        ListEvents = 3,
        kLists = 4,
    };
    enum ESpeedBox
    {
        BoxFull = 0,
        BoxHigh = 1,
        BoxLow = 2,
        kSpeedBoxes = 3,
    };
    struct SItem
    {
        std::string text;
        bool enabled = false;
        bool checked = false;
    };

    // The form as the dialog opens on the criteria and a capture's summary:
    // items checked from the criteria and enabled only when they occur; a
    // speed box enabled only when the capture has that speed; the search
    // pointer offered only when there was a match.
    CTASearchForm(const CTASearchCriteria& criteria, const CTAReportData& report, bool searchPointerValid);

    const std::vector<SItem>& Items(int list) const { return m_lists[static_cast<size_t>(list)]; }
    bool CheckAll(int list) const { return m_checkAll[static_cast<size_t>(list)]; }
    bool SpeedEnabled(int box) const { return m_speedEnabled[static_cast<size_t>(box)]; }
    bool SpeedChecked(int box) const { return m_speedChecked[static_cast<size_t>(box)]; }
    bool SearchPointerOffered() const { return m_bSearchPointer; }
    DWORD Direction() const { return m_nDirection; }
    DWORD StartPoint() const { return m_nStart; }

    // An item clicked: its list's "Check All" follows.
    void SetItem(int list, int item, bool checked);
    // A "Check All" box: every enabled item of its list takes its state.
    void SetCheckAll(int list, bool checked);
    void SetSpeed(int box, bool checked);
    void SetDirection(DWORD direction) { m_nDirection = direction; }
    void SetStartPoint(DWORD start) { m_nStart = start; }
    // "&Reset All": nothing checked.
    void ResetAll();

    // "&OK" is enabled with a speed box and an item checked.
    bool OkEnabled() const;
    // The caption of the first start-point button.
    const char* FirstStartCaption() const;
    // The choices go back into the criteria ("Packets" into the flags of
    // PIDs 1 to 15).
    void Apply(CTASearchCriteria& criteria) const;

private:
    void updateCheckAll(int list);

    std::vector<SItem> m_lists[kLists];
    bool m_checkAll[kLists] = {};
    bool m_speedEnabled[kSpeedBoxes] = {};
    bool m_speedChecked[kSpeedBoxes] = {};
    bool m_bSearchPointer = false;
    DWORD m_nDirection = 0;
    DWORD m_nStart = 0;
};
