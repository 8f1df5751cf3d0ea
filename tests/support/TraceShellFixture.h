// A test of the program's shell with a trace open: the application's shell
// and main frame are started in a temporary home, a copy of the example
// trace is opened from the shell, and everything is closed again after the
// test.
#pragma once

#include "app/shell/DocManager.h"
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TraceViewerPane.h"
#include "app/viewer/TransfersView.h"
#include "app/viewer/ViewerTransfers.h"
#include "platform/MessageBox.h"
#include "support/ExampleTrace.h"
#include "support/TempHome.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <wx/weakref.h>

namespace testsupport {

class CTraceShellTest : public testing::Test
{
protected:
    // The name the example trace is copied to in the test's home.
    explicit CTraceShellTest(std::string traceName = "example.smp") : m_traceName(std::move(traceName)) {}

    void SetUp() override
    {
        m_home = std::make_unique<CTempHome>();
        std::filesystem::create_directories(m_home->DataHome());
        m_app = COstrelvaWxApp::Get();
        ASSERT_NE(m_app, nullptr);
        ASSERT_TRUE(m_app->InitShell());
        m_frame = m_app->CreateMainFrame();
        ASSERT_NE(m_frame, nullptr);
        // Shown for real: under a window manager the toolkit maps a new
        // window only once the manager told the size of its frame, and
        // the late map raises it over any window opened meanwhile.
        ASSERT_TRUE(PumpUntil(
            [&] { return m_frame->IsShownOnScreen() && gtk_widget_get_mapped(m_frame->GetHandle()); }));
        m_trace = CopyExample(m_traceName);
    }

    void TearDown() override
    {
        CloseFrame();
        if (m_app)
            m_app->ExitShell();
        m_home.reset();
    }

    // Closes the main frame (and with it every open trace) and waits until
    // it is gone.
    void CloseFrame()
    {
        if (m_frame) {
            wxWeakRef<CMainFrame> ref(m_frame);
            m_frame->Close(true);
            EXPECT_TRUE(PumpUntil([&] { return !ref; }));
            m_frame = nullptr;
        }
    }

    // A copy of the example trace under a name in the test's home, so the
    // trace is opened from a folder of the test's own.
    std::filesystem::path CopyExample(const std::string& name)
    {
        return CopyExampleTrace(m_home->Root(), name);
    }

    // Opens the trace from the shell; its view once the pane's rows are on
    // screen.
    CTransfersView* Open()
    {
        m_view = Open(m_trace);
        return m_view;
    }

    // Opens a trace file from the shell and waits for its rows.
    CTransfersView* Open(const std::filesystem::path& path)
    {
        const wxString name = wxString::FromUTF8(path.string());
        if (!m_app->OpenDocumentFile(name))
            return nullptr;
        CTransfersView* view = nullptr;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (dynamic_cast<CTransfersDoc*>(doc) && doc->GetFilename() == name)
                view = dynamic_cast<CTransfersView*>(doc->GetFirstView());
        if (!view || !view->GetPane())
            return nullptr;
        wxWindow* rows = view->GetPane()->GetRowWindow();
        PumpUntil([&] { return rows->IsShownOnScreen() && rows->GetClientSize().y > 200; });
        PumpFor(300);
        return view;
    }

    std::string m_traceName;
    std::unique_ptr<CTempHome> m_home;
    COstrelvaWxApp* m_app = nullptr;
    CMainFrame* m_frame = nullptr;
    CTransfersView* m_view = nullptr;
    std::filesystem::path m_trace;
};

// A shell test whose message boxes are answered by the test (`boxes`: what
// was asked, and the answers given). When it ends, whatever is still asked
// while the frame closes (a modified project or trace) is answered No, so
// nothing is saved behind the test.
class CScriptedShellTest : public CTraceShellTest
{
protected:
    using CTraceShellTest::CTraceShellTest;

    void SetUp() override
    {
        CTraceShellTest::SetUp();
        boxes = std::make_unique<platform::ScriptedMessageBoxes>();
    }
    void TearDown() override
    {
        if (boxes)
            boxes->SetFallbackAnswer(IDNO);
        CloseFrame();
        boxes.reset();
        CTraceShellTest::TearDown();
    }

    std::unique_ptr<platform::ScriptedMessageBoxes> boxes;
};

} // namespace testsupport
