// A trace with a page that cannot be read, opened from the shell as the
// user opens it: the window shows the rest of the trace, scrolls through it
// at every level, and says once what is wrong with the file.
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewMenus.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "platform/MessageBox.h"
#include "support/TraceShellFixture.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <wx/scrolbar.h>

namespace {

class DamagedTraceWindowTest : public testsupport::CTraceShellTest
{
protected:
    // The example trace saved as transfer lists (a filtered save that hides
    // nothing), with the data of its second page overwritten.
    std::filesystem::path DamagedCopy()
    {
        const std::filesystem::path lists = m_home->Root() / "lists.smp";
        DWORD secondPage = 0;
        {
            CTransfersDoc source;
            if (!source.OnOpenDocument(m_trace.c_str()) ||
                !source.SaveFilteredDataAs(lists.c_str(), CTransfersDoc::SFilterOptions()))
                return {};
            source.OnCloseDocument();
            CTransfersDoc saved;
            if (!saved.OnOpenDocument(lists.c_str()) || saved.GetStore().GetPageCount() < 3)
                return {};
            secondPage = saved.GetStore().GetPage(1)->m_dwDataOffset;
            saved.OnCloseDocument();
        }
        std::fstream file(lists, std::ios::in | std::ios::out | std::ios::binary);
        file.seekp(secondPage);
        const std::string garbage(32, '\xFF');
        file.write(garbage.data(), static_cast<std::streamsize>(garbage.size()));
        return lists;
    }
    void Scroll(CTraceViewerPane* pane, wxEventType type)
    {
        wxScrollBar* bar = pane->GetVScrollBar();
        wxScrollEvent event(type, bar->GetId(), 0, wxVERTICAL);
        event.SetEventObject(bar);
        bar->GetEventHandler()->ProcessEvent(event);
        testsupport::PumpFor(50);
    }
};

TEST_F(DamagedTraceWindowTest, TheRestOfTheTraceIsShownAndTheFileIsNamedOnce)
{
    platform::ScriptedMessageBoxes boxes;
    const std::filesystem::path damaged = DamagedCopy();
    ASSERT_FALSE(damaged.empty());
    boxes.Clear();
    CTransfersView* view = Open(damaged);
    ASSERT_NE(view, nullptr);
    CTraceViewerPane* pane = view->GetPane();
    ASSERT_FALSE(pane->GetRows().empty());
    // Through the whole trace, a page at a time, at the transfer and the
    // packet level.
    for (int level : {0, 1}) {
        if (level == 1) {
            // Packets only: the Show/Hide Transactions button of the main
            // frame's Filtering toolbar.
            wxCommandEvent button(wxEVT_MENU, viewer::MenuIdOfCommand(33313));
            button.SetEventObject(m_frame);
            m_frame->GetEventHandler()->ProcessEvent(button);
            testsupport::PumpFor(100);
            ASSERT_EQ(pane->GetDisplaySettings()->m_nVisibleLevels, 1);
        }
        Scroll(pane, wxEVT_SCROLL_TOP);
        for (int step = 0; step < 200 && pane->GetVScrollBar()->GetThumbPosition() <
                                             pane->GetVScrollBar()->GetRange() - pane->GetVScrollBar()->GetThumbSize();
             ++step)
            Scroll(pane, wxEVT_SCROLL_PAGEDOWN);
        Scroll(pane, wxEVT_SCROLL_BOTTOM);
        EXPECT_FALSE(pane->GetRows().empty());
    }
    ASSERT_EQ(boxes.Count(), 1u);
    EXPECT_NE(boxes.Last().text.find(damaged.string()), std::string::npos) << boxes.Last().text;
}

} // namespace
