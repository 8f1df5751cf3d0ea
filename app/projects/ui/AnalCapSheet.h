// CAnalCapSheet: the notebook of an easy capture project's window, below
// its run controls. It owns and orders the project's pages: the data
// capture and trigger page, the exerciser program page, the analyzer
// settings page and the project note page, in that order. A page kind the
// program does not have yet is left out, and the others keep their order.
//
// The project remembers which page was active (the settings' project word)
// as the page's place among the four, so that a file keeps meaning the same
// page whichever pages a program shows.
#pragma once

#include "platform/Types.h"

#include <array>
#include <functional>
#include <optional>
#include <vector>
#include <wx/notebook.h>

class CAnalCapDoc;
class CAnalPrjSettings;

namespace capsheet {

// The pages in their order; the value is the index the project stores.
enum EPage : int
{
    PageTrigger = 0,
    PageExerciserProgram = 1,
    PageSettings = 2,
    PageNote = 3,
    PageCount = 4
};

// The page to make active once the pages are in: the remembered one when
// the sheet has it, else the settings page when it has that, else the
// first page; nothing for an empty sheet. present: the pages the sheet
// holds, in order.
std::optional<EPage> FirstActivePage(const std::vector<EPage>& present, DWORD remembered);
// The same choice for any project sheet, over the slots of its page kinds:
// the remembered slot when present, else settingsSlot when present, else
// the first.
std::optional<int> FirstActiveSlot(const std::vector<int>& present, DWORD remembered, int settingsSlot);

} // namespace capsheet

class CAnalCapSheet : public wxNotebook
{
public:
    // Makes the window of a page kind, or nothing when the program has none.
    using PageMaker = std::function<wxWindow*(wxWindow* parent, CAnalCapDoc* doc, CAnalPrjSettings* settings)>;

    CAnalCapSheet(wxWindow* parent, CAnalCapDoc* doc, CAnalPrjSettings* settings);
    ~CAnalCapSheet() override;

    // Puts the pages in (once, after the sheet is made) and makes the
    // remembered page active.
    void AddPages();

    // The kind of the active page; nothing when the sheet is empty.
    std::optional<capsheet::EPage> GetActivePageKind() const;
    bool HasPage(capsheet::EPage page) const;
    wxWindow* GetPageWindow(capsheet::EPage page) const;
    const std::vector<capsheet::EPage>& GetPageKinds() const { return m_kinds; }

    // The page makers of the program, one a kind (tests put their own).
    static void SetPageMaker(capsheet::EPage page, PageMaker maker, const wxString& title);
    static PageMaker GetPageMaker(capsheet::EPage page);
    static wxString GetPageTitle(capsheet::EPage page);

private:
    void OnPageChanged(wxBookCtrlEvent& event);
    void rememberActive();

    CAnalCapDoc* m_pDoc;
    CAnalPrjSettings* m_pSettings;
    std::vector<capsheet::EPage> m_kinds;
};
