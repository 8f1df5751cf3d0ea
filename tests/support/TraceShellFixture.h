// A test of the program's shell with a trace open: the application's shell
// and main frame are started in a temporary home, a copy of the example
// trace is opened from the shell, and everything is closed again after the
// test.
#pragma once

#include "app/shell/DocManager.h"
#include "app/shell/GuiApp.h"
#include "app/shell/MainFrame.h"
#include "app/tracedoc/TransfersDoc.h"
#include "app/viewer/TransfersView.h"
#include "support/TempHome.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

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
        ASSERT_TRUE(PumpUntil([&] { return m_frame->IsShownOnScreen(); }));
        const char* resources = std::getenv("OSTRELVA_RESOURCES");
        m_trace = m_home->Root() / m_traceName;
        std::filesystem::copy_file(
            std::filesystem::path(resources ? resources : "resources") / "examples/example.smp", m_trace);
    }

    void TearDown() override
    {
        if (m_frame) {
            wxWeakRef<CMainFrame> ref(m_frame);
            m_frame->Close(true);
            EXPECT_TRUE(PumpUntil([&] { return !ref; }));
        }
        if (m_app)
            m_app->ExitShell();
        m_home.reset();
    }

    // Opens the trace from the shell; its view once the pane is built.
    CTransfersView* Open()
    {
        if (!m_app->OpenDocumentFile(wxString::FromUTF8(m_trace.string())))
            return nullptr;
        for (wxDocument* doc : m_app->GetDocManager()->GetDocumentsVector())
            if (dynamic_cast<CTransfersDoc*>(doc))
                m_view = dynamic_cast<CTransfersView*>(doc->GetFirstView());
        PumpFor(300);
        return m_view && m_view->GetPane() ? m_view : nullptr;
    }

    std::string m_traceName;
    std::unique_ptr<CTempHome> m_home;
    COstrelvaWxApp* m_app = nullptr;
    CMainFrame* m_frame = nullptr;
    CTransfersView* m_view = nullptr;
    std::filesystem::path m_trace;
};

} // namespace testsupport
