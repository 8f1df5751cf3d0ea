// CAnalAdvDevModeSheet: the notebook of pages a device-emulation window
// embeds. The project kind decides which pages there are and in which order
// (devemform::PagesOfKind); each page is made by its row of the sheet's
// page table, so a page joins every kind's sheet by one row there. A page
// the program has no row for is left out. The document keeps the index of
// the page last active (in the kind's full page list).
//
// CDevEmPage is the base of the pages: the sheet runs OnSetActive when a
// page comes to the front and OnApply when the window refreshes its pages.
// A page that gives itself a scroll rate scrolls its controls when the
// window is lower than they are, rather than squeezing them.
#pragma once

#include "app/emulation/DevEmFormRules.h"

#include <functional>
#include <vector>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>

class CAnalAdvDevModeDoc;

class CDevEmPage : public wxScrolled<wxPanel>
{
public:
    explicit CDevEmPage(wxWindow* parent, const wxSize& size = wxDefaultSize)
        : wxScrolled<wxPanel>(parent, wxID_ANY, wxDefaultPosition, size)
    {
    }
    // The size a page holding a program editor is made at: the sheet's
    // (a new panel's own size is a few pixels, and the editor's scroll bars
    // and buttons would be laid out at a negative size), at least least.
    static wxSize StartSize(const wxWindow* sheet, const wxSize& least)
    {
        wxSize size = sheet ? sheet->GetClientSize() : least;
        size.IncTo(least);
        return size;
    }
    // The page shows the document again.
    virtual void OnSetActive() {}
    // The window's refresh: by default as when the page comes to the front.
    virtual void OnApply() { OnSetActive(); }
    // The window's Activate Device caption changed (a page with a button of
    // its own follows it).
    virtual void OnActivationCaption(const wxString& /*caption*/, bool /*enabled*/) {}
    // The window closes: the page no longer reaches into the document.
    virtual void OnRelease() {}
};

class CAnalAdvDevModeSheet : public wxNotebook
{
public:
    // Makes a page's window for the document, or nothing.
    using PageMaker = std::function<CDevEmPage*(wxWindow* parent, CAnalAdvDevModeDoc* doc)>;
    struct SPageRow
    {
        devemform::EPage page;
        const char* title;
        PageMaker make;
    };
    // The pages the program has, one row a page.
    static const std::vector<SPageRow>& PageTable();

    CAnalAdvDevModeSheet(wxWindow* parent, CAnalAdvDevModeDoc* doc, int kind);

    int GetKind() const { return m_nKind; }
    // The pages shown, in order.
    const std::vector<devemform::EPage>& GetPageKinds() const { return m_pages; }
    CDevEmPage* GetPageOf(devemform::EPage page) const;
    // The index in the kind's page list of the active page (0 when none).
    int GetActivePageIndex() const;
    // Brings the page of an index of the kind's page list to the front
    // (the first page for one not shown).
    void ShowActivePage(int index);
    // Every page takes the document again.
    void ApplyPages();
    // Every page lets go of the document before the window goes.
    void ReleasePages();
    // The traffic page's editor shows the settings' program again (an OTG
    // project's device speed or device changed); nothing in other kinds.
    void RefreshTrafficEditor();
    // Every page learns the window's Activate Device caption.
    void ShowActivationCaption(const wxString& caption, bool enabled);

private:
    void OnPageChanged(wxBookCtrlEvent& event);

    CAnalAdvDevModeDoc* m_pDoc;
    int m_nKind;
    std::vector<devemform::EPage> m_pages;
};
