// A small owner of the tests' own for the windows no command of the
// program opens: a frame with one button that opens the window over the
// owner's trace facts, script registry, assignments and endpoint
// configuration, and takes the copies back after OK, as a trace view does
// for the newer assignment dialog. Also the user's hands: real clicks and
// keys, and message boxes answered and recorded.
#pragma once

#include "app/capture/TraceInventory.h"
#include "app/exerciser/EndpointConfig.h"
#include "app/hld/HLDAssginProtocolsData.h"
#include "app/hld/UDDScriptList.h"
#include "platform/MessageBox.h"
#include "support/InventoryFill.h"
#include "support/WxTestSupport.h"

#include <deque>
#include <functional>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/listctrl.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

namespace hldguitest {

using testsupport::PumpFor;
using testsupport::PumpUntil;

class COwner : public wxFrame
{
public:
    static constexpr int kOpenId = 7001;

    COwner() : wxFrame(nullptr, wxID_ANY, "Owner", wxPoint(20, 20), wxSize(260, 120))
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_pOpen = new wxButton(this, kOpenId, "Open");
        sizer->Add(m_pOpen, 0, wxALL, 20);
        SetSizer(sizer);
        Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (m_open)
                m_open(*this);
        }, kOpenId);
        config.SetInventory(&inventory);
        Show();
        PumpUntil([this] { return IsShownOnScreen(); });
        PumpFor(100);
    }
    void OnOpen(std::function<void(COwner&)> open) { m_open = std::move(open); }
    wxButton* OpenButton() const { return m_pOpen; }

    CTraceInventory inventory;
    CEndpointConfig config;
    CHLDAssginProtocolsData assignments;
    CUDDScriptList scripts;
    int lastResult = -1;

private:
    wxButton* m_pOpen = nullptr;
    std::function<void(COwner&)> m_open;
};

inline void Click(wxWindow* window, const wxPoint& client, bool ctrl = false, bool twice = false)
{
    wxUIActionSimulator sim;
    sim.MouseMove(window->ClientToScreen(client));
    PumpFor(30);
    if (ctrl) {
        sim.KeyDown(WXK_CONTROL);
        PumpFor(20);
    }
    if (twice)
        sim.MouseDblClick();
    else
        sim.MouseClick();
    PumpFor(30);
    if (ctrl)
        sim.KeyUp(WXK_CONTROL);
    PumpFor(30);
}

inline void ClickCentre(wxWindow* window)
{
    Click(window, wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2));
}

inline void ClickRow(wxListCtrl* list, long row)
{
    list->EnsureVisible(row);
    wxRect item;
    list->GetItemRect(row, item);
    Click(list, wxPoint(item.x + 20, item.y + item.height / 2));
}

inline void Key(int code, int modifiers = wxMOD_NONE)
{
    wxUIActionSimulator sim;
    sim.Char(code, modifiers);
    PumpFor(40);
}

inline std::vector<std::string> Rows(wxListCtrl* list)
{
    std::vector<std::string> rows;
    for (long i = 0; i < list->GetItemCount(); ++i) {
        std::string row;
        for (int c = 0; c < list->GetColumnCount(); ++c)
            row += (c ? "|" : "") + std::string(list->GetItemText(i, c).utf8_str());
        rows.push_back(row);
    }
    return rows;
}

// Records every message box and answers from a queue (then the default).
class CAnswers : public platform::IMessageBoxHandler
{
public:
    CAnswers() { m_previous = platform::SetMessageBoxHandler(this); }
    ~CAnswers() override { platform::SetMessageBoxHandler(m_previous); }
    int Show(const platform::MessageBoxRequest& request) override
    {
        texts.push_back(request.text);
        captions.push_back(request.caption);
        if (!answers.empty()) {
            const int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return platform::MessageBoxDefaultAnswer(request.type);
    }
    std::vector<std::string> texts;
    std::vector<std::string> captions;
    std::deque<int> answers;

private:
    platform::IMessageBoxHandler* m_previous = nullptr;
};

} // namespace hldguitest
