// CCustomPrjSheet: the notebook of a custom project's window, above its run
// controls. It holds one page per kind of setting the project's components
// need (customprj::PlanPages), in the sheet's order, all editing the one
// settings object of the project. A page kind the program has no maker for
// is left out; the others keep their order.
//
// The project remembers the index of the active page (the settings'
// project word) and shows that page again when it is opened.
#pragma once

#include "app/projects/capture/CustomPrjForm.h"

#include <functional>
#include <optional>
#include <vector>
#include <wx/notebook.h>

class CAnalPrjSettings;
class CCustomPrjDoc;

// What a page of the sheet is made with.
struct SCustomPageContext
{
    CCustomPrjDoc* doc = nullptr;
    CAnalPrjSettings* settings = nullptr;
    const CCustomPrjTemplateInfo* info = nullptr;
    // The settings page's mode and the settings the exerciser program page
    // edits (customprj::SPagePlan).
    int settingsMode = customprj::ModeNone;
    customprj::EExerciserTarget exerciserTarget = customprj::EExerciserTarget::Capture;
    // Marks the project modified.
    std::function<void()> markModified;
};

class CCustomPrjSheet : public wxNotebook
{
public:
    // Makes the window of a page kind on the sheet, or nothing. A maker may
    // add its page to the sheet itself (as the last page); otherwise the
    // sheet adds it with the kind's title.
    using PageMaker = std::function<wxWindow*(CCustomPrjSheet* sheet, const SCustomPageContext& context)>;

    CCustomPrjSheet(wxWindow* parent, CCustomPrjDoc* doc);
    ~CCustomPrjSheet() override;

    // Puts the pages in (removing any there were), makes the remembered page
    // active and clears the document's modified flag.
    void AddPages();

    std::optional<customprj::EPage> GetActivePageKind() const;
    wxWindow* GetPageWindow(customprj::EPage page) const;
    const std::vector<customprj::EPage>& GetPageKinds() const { return m_kinds; }

    // The program's page makers, one a kind; tests put their own (an empty
    // maker takes a kind out again).
    static void SetPageMaker(customprj::EPage page, PageMaker maker, const wxString& title);
    static bool HasPageMaker(customprj::EPage page);
    static PageMaker GetPageMaker(customprj::EPage page);
    static wxString GetPageTitle(customprj::EPage page);

private:
    void OnPageChanged(wxBookCtrlEvent& event);

    CCustomPrjDoc* m_pDoc;
    std::vector<customprj::EPage> m_kinds;
    bool m_bAdding = false;
};
