// CAnalAdvCapSheet: the notebook of an advanced capture project's window,
// below its run controls. It owns and orders the project's pages: packets
// (the capture patterns), sequencer, exerciser program, timing analyzer,
// settings and project note, in that order. A page kind the program has no
// maker for is left out, and the others keep their order.
//
// Each page kind has one maker (SetPageMaker): the program's pages register
// theirs once, tests may put their own. A maker gets the sheet as parent,
// the project and its settings, and returns the page's window; a maker that
// adds its page to the sheet itself (as AddSequencerPage does) returns it
// all the same, and the sheet does not add it again.
//
// The project remembers which page was active (the settings' project word)
// as the page's kind, so that a file keeps meaning the same page whichever
// pages a program shows.
#pragma once

#include "platform/Types.h"

#include <functional>
#include <optional>
#include <vector>
#include <wx/notebook.h>

class CAnalAdvCapDoc;
class CAnalPrjSettings;

namespace advcapsheet {

// The pages in their order; the value is the index the project stores.
enum EPage : int
{
    PagePackets = 0,
    PageSequencer = 1,
    PageExerciserProgram = 2,
    PageTimingAnalyzer = 3,
    PageSettings = 4,
    PageNote = 5,
    PageCount = 6
};

// The settings page shows the advanced project's settings (page mode 2).
inline constexpr int kSettingsPageMode = 2;

} // namespace advcapsheet

class CAnalAdvCapSheet : public wxNotebook
{
public:
    // Makes the window of a page kind, or nothing when the program has none.
    using PageMaker = std::function<wxWindow*(wxWindow* parent, CAnalAdvCapDoc* doc, CAnalPrjSettings* settings)>;

    CAnalAdvCapSheet(wxWindow* parent, CAnalAdvCapDoc* doc, CAnalPrjSettings* settings);
    ~CAnalAdvCapSheet() override;

    // Puts the pages in (once, after the sheet is made) and makes the
    // remembered page active (else the settings page, else the first).
    void AddPages();

    // The kind of the active page; nothing when the sheet is empty.
    std::optional<advcapsheet::EPage> GetActivePageKind() const;
    bool HasPage(advcapsheet::EPage page) const;
    wxWindow* GetPageWindow(advcapsheet::EPage page) const;
    const std::vector<advcapsheet::EPage>& GetPageKinds() const { return m_kinds; }
    // Makes a page active as the user's choice would (the page being left
    // may refuse); false when the sheet has no such page or it was refused.
    bool ShowPage(advcapsheet::EPage page);

    // The page makers of the program, one a kind (tests put their own; an
    // empty maker leaves the kind out).
    static void SetPageMaker(advcapsheet::EPage page, PageMaker maker, const wxString& title);
    static PageMaker GetPageMaker(advcapsheet::EPage page);
    static wxString GetPageTitle(advcapsheet::EPage page);

private:
    void OnPageChanged(wxBookCtrlEvent& event);
    void rememberActive();

    CAnalAdvCapDoc* m_pDoc;
    CAnalPrjSettings* m_pSettings;
    std::vector<advcapsheet::EPage> m_kinds;
};
