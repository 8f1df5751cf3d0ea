// A small project window for the sequencer page: a frame with a menu (a
// Trace menu whose Filtering Dialog is Ctrl+F and an Edit menu whose Select
// All is Ctrl+A, as the program's frame has while a trace is open; Edit >
// Copy, Cut and Paste, File > Print and Export routed to the page while it
// is the active page, as a project window does), a status bar and a sheet
// with another page before the Sequencer page.
#pragma once

#include "app/sequencer/AnalSeqPage.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/sequencer/SeqTextCtrl.h"
#include "app/sequencer/Sequencer.h"
#include "support/DialogTestSupport.h"
#include "support/WxTestSupport.h"

#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/uiaction.h>

#include <cstdlib>
#include <functional>

namespace seqgui {

struct SeqSheet
{
    enum
    {
        idFiltering = 5001,
        idSelectAll = 5002,
        idExport = 1003
    };
    CSequencer sequencer;
    CMnemonicSet patterns;
    int modified = 0;
    int filteringOpened = 0;
    int selectAllRun = 0;
    wxFrame* frame = nullptr;
    wxNotebook* sheet = nullptr;
    CAnalSeqPage* page = nullptr;

    // prepare changes the sequencer before the page is made.
    explicit SeqSheet(const std::function<void(CSequencer&)>& prepare = {})
    {
        if (prepare)
            prepare(sequencer);
        frame = new wxFrame(nullptr, wxID_ANY, "Advanced Capture Project", wxPoint(20, 20), wxSize(1000, 720));
        auto* bar = new wxMenuBar;
        auto* edit = new wxMenu;
        edit->Append(idSelectAll, "Select &All\tCtrl+A");
        edit->Append(wxID_CUT, "Cu&t\tCtrl+X");
        edit->Append(wxID_COPY, "&Copy\tCtrl+C");
        edit->Append(wxID_PASTE, "&Paste\tCtrl+V");
        auto* file = new wxMenu;
        file->Append(wxID_PRINT, "&Print...\tCtrl+P");
        file->Append(idExport, "&Export...");
        auto* trace = new wxMenu;
        trace->Append(idFiltering, "&Filtering Dialog\tCtrl+F");
        bar->Append(file, "&File");
        bar->Append(edit, "&Edit");
        bar->Append(trace, "&Trace");
        frame->SetMenuBar(bar);
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++filteringOpened; }, idFiltering);
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent&) { ++selectAllRun; }, idSelectAll);
        frame->Bind(wxEVT_MENU, [this](wxCommandEvent& event) {
            if (sheet->GetCurrentPage() != page) {
                event.Skip();
                return;
            }
            switch (event.GetId()) {
            case wxID_CUT: page->Cut(); break;
            case wxID_COPY: page->Copy(); break;
            case wxID_PASTE: page->Paste(); break;
            case wxID_PRINT: page->Print(); break;
            case idExport: page->Export(); break;
            default: event.Skip(); break;
            }
        });
        frame->CreateStatusBar(2);
        sheet = new wxNotebook(frame, wxID_ANY);
        sheet->AddPage(new wxPanel(sheet), "Data Capture");
        SSeqPageSettings settings;
        settings.sequencer = &sequencer;
        settings.patterns = &patterns;
        settings.boardType = 2;
        settings.setModified = [this] { ++modified; };
        page = AddSequencerPage(sheet, settings);
        frame->Show();
        frame->Raise();
        testsupport::PumpUntil([&] { return frame->IsShownOnScreen(); });
        sheet->SetSelection(1);
        testsupport::PumpUntil([&] { return page->IsShownOnScreen() && editor()->GetLength() > 0; });
        testsupport::PumpFor(200);
        editor()->SetFocus();
        testsupport::PumpUntil([&] { return wxWindow::FindFocus() == editor(); });
    }
    ~SeqSheet() { testsupport::DestroyAndWait(frame); }

    CSeqTextCtrl* editor() const { return page->GetEditor(); }
    wxListBox* list() const { return page->GetChoiceList(); }

    // The model offset of the n-th occurrence of the needle, plus delta.
    int OffsetOf(const char* needle, int delta = 0, int occurrence = 0) const
    {
        const CString text = editor()->GetModelText();
        int at = -1;
        for (int i = 0; i <= occurrence; ++i)
            at = text.Find(needle, at + 1);
        EXPECT_GE(at, 0) << needle;
        return at + delta;
    }
    // A real click on the character at a model offset.
    void ClickAt(int offset)
    {
        CSeqTextCtrl* e = editor();
        e->ScrollToLine(0);
        e->EnsureCaretVisible();
        testsupport::PumpFor(50);
        const wxPoint point = e->PointOfOffset(offset);
        const wxPoint screen = e->ClientToScreen(point + wxPoint(2, e->TextHeight(0) / 2));
        wxUIActionSimulator sim;
        sim.MouseMove(screen);
        testsupport::PumpFor(50);
        sim.MouseClick();
        testsupport::PumpFor(150);
    }
    // A real click on a sheet tab (0 or 1), in the tab row above the page.
    void ClickTab(int index)
    {
        const wxPoint top = sheet->GetScreenPosition();
        const int y = (top.y + page->GetScreenPosition().y) / 2;
        const int x = top.x + (index == 0 ? 45 : 150);
        wxUIActionSimulator sim;
        sim.MouseMove(x, y);
        testsupport::PumpFor(50);
        sim.MouseClick();
        testsupport::PumpFor(200);
    }
    // A command of the frame's menu, as choosing it sends it.
    void Menu(int id)
    {
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(frame);
        frame->ProcessWindowEvent(event);
        testsupport::PumpFor(150);
    }
    void Key(int key, int modifiers = wxMOD_NONE)
    {
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        testsupport::PumpFor(150);
    }
};

inline wxRect ScreenRectOf(wxWindow* window)
{
    return wxRect(window->ClientToScreen(wxPoint(0, 0)), window->GetClientSize());
}

inline int PixelsNear(const wxRect& screenRect, const wxColour& colour, int tolerance = 40)
{
    const wxImage image = testsupport::CaptureScreen(screenRect);
    const unsigned char* p = image.GetData();
    const size_t n = static_cast<size_t>(image.GetWidth()) * static_cast<size_t>(image.GetHeight());
    int count = 0;
    for (size_t i = 0; i < n; ++i, p += 3)
        if (std::abs(p[0] - colour.Red()) <= tolerance && std::abs(p[1] - colour.Green()) <= tolerance &&
            std::abs(p[2] - colour.Blue()) <= tolerance)
            ++count;
    return count;
}

} // namespace seqgui
