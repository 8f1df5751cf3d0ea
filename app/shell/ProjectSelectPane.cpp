/*
 * Connects the folder bar and the create button to the model and the owner's hooks. A bar
 * notification reaches OnNotify, which updates the model, draws the ticks again from it and passes
 * a started tool to its hook. Each hook is tested before its call, so an owner may leave one
 * unset. The model is restored from the settings' records in the constructor and written back by
 * CreateProject and the destructor.
 */
#include "app/shell/ProjectSelectPane.h"

#include "app/controls/GfxOutBarCtrl.h"
#include "app/shell/ShellCommands.h"

#include <wx/button.h>
#include <wx/dcmemory.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>

using Model = CProjectSelectModel;

int ProjectToolCommand(Model::ETool tool)
{
    using namespace shellcmd;
    switch (tool) {
    case Model::TOOL_EASY_EMULATION:
        return ID_NEW_EASY_EMULATION;
    case Model::TOOL_ADVANCED_EMULATION:
        return ID_NEW_ADVANCED_EMULATION;
    case Model::TOOL_OTG_EXERCISER:
        return ID_OTG_DUAL_ROLE_PROJECT;
    case Model::TOOL_INRUSH_CURRENT:
        return ID_INRUSH_CURRENT;
    case Model::TOOL_UNCONFIGURED_CURRENT:
        return ID_UNCONFIGURED_CURRENT;
    case Model::TOOL_SUSPEND_CURRENT:
        return ID_SUSPEND_CURRENT;
    case Model::TOOL_OPERATING_CURRENT:
        return ID_OPERATING_CURRENT;
    case Model::TOOL_VBUS:
        return ID_VBUS_MEASUREMENT;
    case Model::TOOL_VBUS_DROOP:
        return ID_VBUS_DROOP_MEASUREMENT;
    case Model::TOOL_NONE:
        break;
    }
    // The switch has no default: TOOL_NONE and a value without a case both end here.
    return 0;
}

namespace {

// The tool entries' images, drawn here: a meter trace for the six
// measurements (0 to 5), a chip for the device emulations (12, 13) and two
// chips joined for the dual-role exerciser (14). Each has a colour of its
// own so that neighbouring entries tell apart.
std::unique_ptr<wxImageList> MakeToolImages()
{
    constexpr int kSize = 16;
    auto images = std::make_unique<wxImageList>(kSize, kSize, true);
    static const wxColour tints[] = {{200, 60, 40},  {40, 120, 200}, {120, 80, 170}, {40, 150, 70},
                                     {210, 150, 20}, {170, 40, 120}};
    // An image's number is its position in the list, so the unused numbers 6 to 11 are added too,
    // as blank white bitmaps that the mask makes fully transparent. Without them the chips would
    // not land on 12 to 14.
    for (int index = 0; index <= 14; ++index) {
        wxBitmap bitmap(kSize, kSize);
        wxMemoryDC dc(bitmap);
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        if (index <= 5) {
            const wxColour& tint = tints[index];
            dc.SetPen(wxPen(tint, 1));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle(0, 1, kSize, kSize - 2);
            // A trace: a step for the currents, a dip for the droop.
            const wxPoint trace[] = {{2, 11}, {5, 11}, {6, index == 5 ? 13 : 4}, {9, index == 5 ? 13 : 4},
                                     {10, 7 + index % 3}, {14, 7 + index % 3}};
            // Index 4 runs from y 11 up to 4 and settles at 8 (7 + 4 % 3); index 5 drops to 13 and
            // settles at 9.
            dc.SetPen(wxPen(tint, 2));
            dc.DrawLines(6, trace);
        } else if (index >= 12) {
            const wxColour tint = index == 12 ? wxColour(60, 90, 160) : index == 13 ? wxColour(40, 140, 110)
                                                                                      : wxColour(150, 90, 40);
            dc.SetPen(wxPen(tint, 1));
            dc.SetBrush(wxBrush(tint));
            const int chips = index == 14 ? 2 : 1;
            for (int chip = 0; chip < chips; ++chip) {
                // A single chip starts at x 4 and is 8 wide. A pair starts at x 1 and x 9, each 6
                // wide, and the facing pins at x 7 and 8 bridge the gap.
                const int left = chips == 1 ? 4 : 1 + chip * 8;
                const int width = chips == 1 ? 8 : 6;
                dc.DrawRectangle(left, 3, width, 10);
                for (int pin = 0; pin < 3; ++pin) {
                    dc.DrawLine(left - 1, 5 + pin * 3, left, 5 + pin * 3);
                    dc.DrawLine(left + width, 5 + pin * 3, left + width + 1, 5 + pin * 3);
                }
            }
        }
        // The bitmap has to leave the device context before a mask is made from it and the list
        // takes it.
        dc.SelectObject(wxNullBitmap);
        bitmap.SetMask(new wxMask(bitmap, *wxWHITE));
        images->Add(bitmap);
    }
    return images;
}

} // namespace

CProjectSelectPane::CProjectSelectPane(wxWindow* parent, SHooks hooks)
    : wxPanel(parent, IDD), m_hooks(std::move(hooks))
{
    m_pBar = new CGfxOutBarCtrl(this, IDC_OUTBAR);
    m_images = MakeToolImages();
    // The bar gets a plain pointer; the pane keeps ownership through m_images.
    m_pBar->SetImageList(m_images.get());
    for (int folder = 0; folder < Model::kFolderCount; ++folder) {
        m_pBar->AddFolder(Model::FolderTitle(folder), Model::IsTickFolder(folder));
        int entry = 0;
        for (const std::string& text : Model::EntryTexts(folder))
            m_pBar->AddItem(folder, text, Model::EntryImage(folder, entry++));
    }
    m_pCreate = new wxButton(this, wxID_ANY, kCreateLabel);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(m_pBar, 1, wxEXPAND);
    sizer->Add(m_pCreate, 0, wxALL, 5);
    SetSizer(sizer);

    if (m_hooks.records)
        if (Records* saved = m_hooks.records())
            m_model.Restore(*saved);
    // The restored ticks and folder are set before the handler is bound, so nothing the bar might
    // send during set-up reaches OnNotify.
    ShowStates();
    m_pBar->SetSelFolder(m_model.GetOpenFolder());
    Bind(EVT_OUTBAR_NOTIFY, &CProjectSelectPane::OnNotify, this, IDC_OUTBAR);
    m_pCreate->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { CreateProject(); });
    UpdateCreateButton();
}

CProjectSelectPane::~CProjectSelectPane()
{
    // The bar is a child window, destroyed by the base class after m_images is gone, so it must
    // drop the pointer here.
    m_pBar->SetImageList(nullptr);
    // The records hook is called here too, so whatever it reads must outlive the pane.
    SaveTemplates();
}

void CProjectSelectPane::ShowStates()
{
    // The model alone decides what is ticked: after a click, too, the bar's states for both
    // folders are replaced from it.
    for (int folder : {0, 1})
        m_pBar->SetItemStates(folder, m_model.EntryStates(folder));
}

void CProjectSelectPane::OnShown()
{
    m_model.ApplyPairRule();
    ShowStates();
    UpdateCreateButton();
}

void CProjectSelectPane::OnNotify(wxCommandEvent& event)
{
    if (event.GetInt() == CGfxOutBarCtrl::NOTIFY_FOLDER_CHANGE) {
        m_model.OpenFolder(static_cast<int>(event.GetExtraLong()));
    } else if (event.GetInt() == CGfxOutBarCtrl::NOTIFY_ITEM_CLICK) {
        // Click is given only an entry number, so the model's open folder is first matched to the
        // bar's.
        m_model.OpenFolder(m_pBar->GetSelFolder());
        const Model::ETool tool = m_model.Click(static_cast<int>(event.GetExtraLong()));
        ShowStates();
        if (tool != Model::TOOL_NONE && m_hooks.startTool)
            m_hooks.startTool(tool);
    }
    UpdateCreateButton();
}

bool CProjectSelectPane::CanCreateProject() const
{
    // Without a busyCount hook the application counts as idle.
    return m_model.CanCreateProject(m_hooks.busyCount ? m_hooks.busyCount() : 0);
}

void CProjectSelectPane::UpdateCreateButton()
{
    // Nothing here watches the busy count; the button follows it only when this is called again.
    const bool can = CanCreateProject();
    if (m_pCreate->IsEnabled() != can)
        m_pCreate->Enable(can);
}

void CProjectSelectPane::SaveTemplates()
{
    if (!m_hooks.records)
        return;
    if (Records* saved = m_hooks.records())
        m_model.Save(*saved);
}

bool CProjectSelectPane::CreateProject()
{
    // Asked afresh, since the busy count may have changed after the button was last updated.
    if (!CanCreateProject())
        return false;
    SaveTemplates();
    // The hook receives a reference to this local, so it must copy whatever it keeps after the
    // call.
    const CCustomPrjTemplateInfo made = m_model.MakeProjectTemplate();
    if (m_hooks.createProject)
        m_hooks.createProject(made);
    return true;
}
