// The notebooks of the performance-analyzer projects' windows:
// CAnalAdvPASheet for the advanced project (.app) and CAnalPASheet for the
// easy one (.epp). The project's window makes its sheet and calls
// BuildPages once the sheet is there; the pages work on the project's
// settings directly.
//
// Advanced sheet, in this order: packets, exerciser program (the USB 2
// program editor), expressions, performance options, settings, project
// note. Easy sheet: performance options, exerciser program (the easy
// command list), settings, project note. The settings page shows the
// performance project's settings (kind 4 advanced, 3 easy) with the second
// port's controls off; the external trigger is an easy capture project's
// only, so it is off too.
//
// Each page kind has one maker (SetPageMaker): the program's pages are
// there from the start, tests may put their own; a kind without a maker is
// left out. The project remembers the active page as its position in the
// sheet (the settings' project word, stored in the project file), and
// BuildPages opens the sheet on it again (else on the settings page).
#pragma once

#include "platform/Types.h"

#include <functional>
#include <optional>
#include <vector>
#include <wx/notebook.h>

class CAnalAdvPASettings;
class CAnalPASettings;
class CAnalPrjSettings;
class wxDocument;

namespace pasheet {

// The advanced sheet's pages in their order.
enum EAdvPage : int
{
    AdvPackets = 0,
    AdvExerciserProgram,
    AdvExpressions,
    AdvPerformanceOptions,
    AdvSettings,
    AdvNote,
    AdvPageCount
};

// The easy sheet's pages in their order.
enum EEasyPage : int
{
    EasyPerformanceOptions = 0,
    EasyExerciserProgram,
    EasySettings,
    EasyNote,
    EasyPageCount
};

// The project kind the settings page is told.
inline constexpr int kAdvancedSettingsKind = 4;
inline constexpr int kEasySettingsKind = 3;

} // namespace pasheet

// What the two sheets share: the pages made by kind in their order, the
// active page remembered by position.
class CPerfSheet : public wxNotebook
{
public:
    // Makes the window of a page kind, or nothing when the program has none.
    using PageMaker = std::function<wxWindow*(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings)>;

    ~CPerfSheet() override;

    // Every page out, then the pages of the kinds that have a maker in
    // their order; the settings page becomes active, then the page the
    // project remembers.
    void BuildPages();

    // The kind (a value of the sheet's page enumeration) of the active
    // page; nothing when the sheet is empty.
    std::optional<int> GetActivePageKind() const;
    wxWindow* GetPageWindow(int kind) const;
    const std::vector<int>& GetPageKinds() const { return m_kinds; }
    wxDocument* GetDocument() const { return m_pDoc; }

    struct SPageKind
    {
        PageMaker maker;
        wxString title;
    };

protected:

    CPerfSheet(wxWindow* parent, wxDocument* doc, CAnalPrjSettings* settings, std::vector<SPageKind>& kinds,
               int settingsKind);

private:
    void OnPageChanged(wxBookCtrlEvent& event);

    wxDocument* m_pDoc;
    CAnalPrjSettings* m_pSettings;
    std::vector<SPageKind>& m_pageKinds;
    int m_settingsKind;
    std::vector<int> m_kinds;
    bool m_bBuilding = false;
};

class CAnalAdvPASheet : public CPerfSheet
{
public:
    CAnalAdvPASheet(wxWindow* parent, wxDocument* doc, CAnalAdvPASettings* settings);

    std::optional<pasheet::EAdvPage> GetActivePage() const;
    wxWindow* GetPageWindow(pasheet::EAdvPage page) const { return CPerfSheet::GetPageWindow(page); }

    static void SetPageMaker(pasheet::EAdvPage page, PageMaker maker, const wxString& title);
    static PageMaker GetPageMaker(pasheet::EAdvPage page);
    static wxString GetPageTitle(pasheet::EAdvPage page);
};

class CAnalPASheet : public CPerfSheet
{
public:
    CAnalPASheet(wxWindow* parent, wxDocument* doc, CAnalPASettings* settings);

    std::optional<pasheet::EEasyPage> GetActivePage() const;
    wxWindow* GetPageWindow(pasheet::EEasyPage page) const { return CPerfSheet::GetPageWindow(page); }

    static void SetPageMaker(pasheet::EEasyPage page, PageMaker maker, const wxString& title);
    static PageMaker GetPageMaker(pasheet::EEasyPage page);
    static wxString GetPageTitle(pasheet::EEasyPage page);
};
