// The in-place drop-down of a list cell, in a report list of the test's
// own: opened over a cell, then ended by a mouse choice, by Escape and by
// the focus going elsewhere; what the list's parent hears and what the
// cell then shows.
#include "app/sequencer/ListCellCombo.h"
#include "support/FrameCommands.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/vlbox.h>
#include <wx/weakref.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

// Opens an in-place combo over a cell of a real CCellChoiceList and records what the list's parent
// is told when the edit ends. Open() starts the edit in column 1, the test ends it by mouse, key
// or focus, and ComboGone() waits until the list no longer holds a combo. The handler bound in
// SetUp() copies the end-of-edit events into m_ends, so the tests look at m_ends after
// ComboGone(), when an event would have arrived.
struct SEnd
{
    // Copies of the event's values, because the wxListEvent does not outlive the handler that
    // receives it.
    long item;
    int column;
    wxString text;
    bool cancelled;
};

class ListCellComboTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_top = new wxFrame(nullptr, wxID_ANY, "cells", wxPoint(40, 40), wxSize(520, 320));
        m_panel = new wxPanel(m_top);
        m_list = new CCellChoiceList(m_panel, 700, wxDefaultPosition, wxSize(480, 220));
        m_list->InsertColumn(0, "Name", wxLIST_FORMAT_LEFT, 120);
        m_list->InsertColumn(1, "Speed", wxLIST_FORMAT_LEFT, 140);
        for (long i = 0; i < 4; ++i) {
            m_list->InsertItem(i, wxString::Format("row %ld", i));
            m_list->SetItem(i, 1, "Full");
        }
        m_other = new wxButton(m_panel, wxID_ANY, "Other");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(m_list, 1, wxEXPAND | wxALL, 4);
        sizer->Add(m_other, 0, wxALL, 4);
        m_panel->SetSizer(sizer);
        // Bound on the panel, not on the list: the event has to travel up to the parent to be
        // recorded here.
        m_panel->Bind(wxEVT_LIST_END_LABEL_EDIT, [this](wxListEvent& e) {
            m_ends.push_back({e.GetIndex(), e.GetColumn(), e.GetLabel(), e.IsEditCancelled()});
        });
        m_top->Show();
        m_top->Raise();
        ASSERT_TRUE(PumpUntil([&] { return m_list->IsShownOnScreen(); }));
        PumpFor(300);
    }
    void TearDown() override { testsupport::DestroyAndWait(m_top); }

    CListCellCombo* Open(int item)
    {
        // The order of the choices matters to the tests: "Full", the text the rows start with, is
        // index 1 and "Low" is index 2.
        CListCellCombo* combo = m_list->EditCellWithChoices(item, 1, {"High", "Full", "Low"});
        EXPECT_NE(combo, nullptr);
        // EXPECT_NE does not stop the function, so a null combo is skipped here and handed back
        // for the caller's ASSERT_NE.
        if (combo)
            PumpUntil([&] { return combo->IsPopupShown(); });
        PumpFor(200);
        return combo;
    }
    bool ComboGone() { return PumpUntil([&] { return m_list->GetCellCombo() == nullptr; }); }

    wxFrame* m_top = nullptr;
    wxPanel* m_panel = nullptr;
    CCellChoiceList* m_list = nullptr;
    wxButton* m_other = nullptr;
    std::vector<SEnd> m_ends;
};

TEST_F(ListCellComboTest, AMouseChoiceEndsTheEditWithItsText)
{
    CListCellCombo* combo = Open(2);
    ASSERT_NE(combo, nullptr);
    ASSERT_TRUE(combo->IsPopupShown()) << "the list drops down at once";
    EXPECT_EQ(combo->GetSelection(), 1) << "the cell's text is selected";
    // A click on "Low", the third entry of the drop-down.
    auto* popup = dynamic_cast<wxVListBox*>(combo->GetPopupControl()->GetControl());
    ASSERT_NE(popup, nullptr);
    const wxRect low = popup->GetItemRect(2);
    testsupport::ClickAtScreen(popup->ClientToScreen(wxPoint(low.x + 10, low.y + low.height / 2)));
    ASSERT_TRUE(ComboGone());
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_EQ(m_ends[0].item, 2);
    EXPECT_EQ(m_ends[0].column, 1);
    EXPECT_EQ(m_ends[0].text, "Low");
    EXPECT_FALSE(m_ends[0].cancelled);
    EXPECT_EQ(m_list->GetItemText(2, 1), "Low");
}

TEST_F(ListCellComboTest, EscapeEndsWithNoTextAndTheCellKeepsItsValue)
{
    CListCellCombo* combo = Open(1);
    ASSERT_NE(combo, nullptr);
    wxUIActionSimulator().Char(WXK_ESCAPE);
    ASSERT_TRUE(ComboGone());
    ASSERT_EQ(m_ends.size(), 1u);
    EXPECT_EQ(m_ends[0].item, 1);
    EXPECT_TRUE(m_ends[0].text.empty());
    EXPECT_TRUE(m_ends[0].cancelled);
    EXPECT_EQ(m_list->GetItemText(1, 1), "Full");
}

TEST_F(ListCellComboTest, FocusLostWithoutASelectionSendsNothing)
{
    // A text that is not among the three choices, so the combo opens with no selection and has
    // nothing to report.
    m_list->SetItem(3, 1, "unknown");
    CListCellCombo* combo = Open(3);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->GetSelection(), wxNOT_FOUND);
    // Folds the drop-down and leaves the combo in place; the click on the other button then takes
    // the focus from it.
    combo->Dismiss();
    PumpFor(100);
    testsupport::ClickControl(m_other);
    ASSERT_TRUE(ComboGone());
    EXPECT_TRUE(m_ends.empty());
    EXPECT_EQ(m_list->GetItemText(3, 1), "unknown");
}

}  // namespace
