// The drop-menu buttons under a display: a click on the arrow shows the
// menu, the chosen command reaches the owner as a notification, the keyboard
// opens the menu again and again, the parent window's OK is taken by the
// focused button, and the status bar's button can be created by class name.
#include "common/DropMenuBtn.h"
#include "common/MenuCtrl.h"
#include "common/WindowClassRegistry.h"
#include "common/XDropMenu.h"
#include "platform/StringTable.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/uiaction.h>

namespace {

constexpr UINT kMask = MIIM_ID | MIIM_TYPE | MIIM_STATE | MIIM_SUBMENU;
constexpr UINT kCloseCommand = 0x8004;

const platform::StringEntry kTexts[] = {
    {62001, "&Open"}, {62002, "Recent"}, {62003, "First file"}, {62004, "Close"},
};
const platform::StringTableRegistrar kRegistrar(kTexts);

using testsupport::ScreenCentre;
using testsupport::Stepper;

class DropMenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_frame = new wxFrame(nullptr, wxID_ANY, "Drop menus", wxPoint(40, 40), wxSize(360, 260));
        m_panel = new wxPanel(m_frame);
        m_frame->Show();
        ASSERT_TRUE(testsupport::PumpUntil([&] { return m_frame->IsShownOnScreen(); }));
        m_panel->Bind(wxEVT_MCCBN_SELCHANGE, [this](CDropMenuNotifyEvent& event) {
            m_notes.push_back(event.GetRecord());
            event.SetResult(77);
        });
    }

    void TearDown() override
    {
        EXPECT_TRUE(testsupport::DestroyAndWait(m_frame));
    }

    CDropMenuBtn* MakeFileButton(int id, wxPoint at)
    {
        auto* button = new CDropMenuBtn(0);
        EXPECT_TRUE(button->Create(m_panel, id, wxString(), at, wxSize(140, 26)));
        button->SetButtonParameters("File", 0, 0, 0, 0, RGB(0, 0, 0), 255);
        button->AddMenuItem(0, 0, 5001, 62001, 0, kMask, MFT_STRING, 0, 0, 0, 0);
        const HMENU recent = button->AddMenuItem(0, 1, 5002, 62002, MF_POPUP, kMask, MFT_STRING, 0, 0, 0, 0);
        button->AddMenuItem(recent, 0, 5003, 62003, 0, kMask, MFT_STRING, 0, 0, 0, 0);
        // A command of the framework's range, above the menu items' own.
        button->AddMenuItem(0, 0, kCloseCommand, 62004, 0, kMask, MFT_STRING, 0, 0, 0, 0);
        return button;
    }

    // Makes the button's push button the focused one, as a click or Tab
    // would.
    static void Activate(CDropButtonBase* button)
    {
        button->GetButton()->SetFocus();
        testsupport::PumpUntil([&] { return CDropButtonBase::GetActive() == button; });
        if (CDropButtonBase::GetActive() != button) {
            // Without a window manager the frame may not get the keyboard:
            // deliver the focus the toolkit would.
            wxFocusEvent focus(wxEVT_SET_FOCUS, button->GetButton()->GetId());
            focus.SetEventObject(button->GetButton());
            button->GetButton()->ProcessWindowEvent(focus);
        }
    }

    static void PressKey(wxWindow* window, int key, int modifiers)
    {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = key;
        event.SetEventObject(window);
        event.m_altDown = (modifiers & wxMOD_ALT) != 0;
        window->ProcessWindowEvent(event);
    }

    wxFrame* m_frame = nullptr;
    wxPanel* m_panel = nullptr;
    std::vector<NMDROPMENU> m_notes;
};

TEST_F(DropMenuTest, ArrowClickShowsTheMenuAndTheChoiceReachesTheOwner)
{
    CDropMenuBtn* button = MakeFileButton(2001, wxPoint(20, 20));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return button->IsShownOnScreen(); }));
    testsupport::PumpFor(200);
    EXPECT_FALSE(button->IsMenuBuilt());

    // What lies below the button before the menu opens.
    const wxRect below(button->GetScreenPosition() + wxPoint(0, button->GetSize().y + 2), wxSize(120, 40));
    const auto before = testsupport::CountColours(testsupport::CaptureScreen(below));

    std::vector<wxString> labels;
    button->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        if (labels.empty() && event.GetMenu())
            for (wxMenuItem* item : event.GetMenu()->GetMenuItems())
                labels.push_back(item->GetItemLabelText());
        event.Skip();
    });

    size_t coloursWhileOpen = 0;
    bool pressedWhileOpen = false;
    int ticks = 0;
    wxUIActionSimulator sim;
    Stepper chooser([&] {
        if (labels.empty())
            return false;
        // Wait until the menu shows below the button (or long enough).
        coloursWhileOpen = testsupport::CountColours(testsupport::CaptureScreen(below)).colours;
        if (coloursWhileOpen <= before.colours && ++ticks < 40)
            return false;
        pressedWhileOpen = button->IsArrowPressed() != FALSE;
        sim.Char(WXK_DOWN);
        sim.Char(WXK_RETURN);
        return true;
    });

    const CRect arrow = button->GetArrowRect();
    ASSERT_EQ(arrow.Width(), 14);
    sim.MouseMove(ScreenCentre(button, wxRect(arrow.left, arrow.top, arrow.Width(), arrow.Height())));
    // The button stays down while the menu is open, as a user's does.
    sim.MouseDown();

    ASSERT_TRUE(testsupport::PumpUntil([&] { return !m_notes.empty(); })) << "no notification arrived";
    sim.MouseUp();
    EXPECT_TRUE(button->IsMenuBuilt());
    EXPECT_EQ(labels, (std::vector<wxString>{"Open", "Recent", "Close"}));
    EXPECT_TRUE(pressedWhileOpen) << "the arrow is drawn pressed while the menu is open";
    EXPECT_GT(coloursWhileOpen, before.colours) << "nothing new showed below the button";

    ASSERT_EQ(m_notes.size(), 1u);
    EXPECT_EQ(m_notes[0].hwndFrom, button);
    EXPECT_EQ(m_notes[0].idFrom, 5001u);
    EXPECT_EQ(m_notes[0].code, static_cast<UINT>(DMN_COMMAND));
    EXPECT_EQ(m_notes[0].dwValue1, 0u);
    EXPECT_EQ(m_notes[0].dwValue2, 0u);
    // The arrow comes back up once the menu has closed.
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !button->IsArrowPressed() && !button->IsDropedDown(); }));

    // The owner's answer comes back to the sender.
    EXPECT_EQ(button->SendNotifyMessageToParent(42, 3), 77);
    EXPECT_EQ(m_notes.back().idFrom, 42u);
}

// The colour of a pixel as one number.
unsigned pixel(const wxImage& image, int x, int y)
{
    return (unsigned(image.GetRed(x, y)) << 16) | (unsigned(image.GetGreen(x, y)) << 8) | image.GetBlue(x, y);
}

// The colours of a column of the image from top to bottom.
std::vector<unsigned> column(const wxImage& image, int x)
{
    std::vector<unsigned> out;
    for (int y = 0; y < image.GetHeight(); ++y)
        out.push_back(pixel(image, x, y));
    return out;
}

TEST_F(DropMenuTest, PushButtonAndArrowLookLikeOneThemeSplitButton)
{
    CDropMenuBtn* button = MakeFileButton(2005, wxPoint(20, 20));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return button->IsShownOnScreen(); }));
    // The pointer away from the button, which would light the push part.
    wxUIActionSimulator sim;
    const wxPoint away = m_panel->ClientToScreen(wxPoint(300, 200));
    sim.MouseMove(away);
    testsupport::PumpUntil([&] { return wxGetMousePosition() == away; });
    testsupport::PumpFor(200);
    const wxImage shot = testsupport::CaptureScreen(button->GetScreenRect());
    if (const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR"))
        shot.Scale(shot.GetWidth() * 4, shot.GetHeight() * 4)
            .SaveFile(wxString::FromUTF8(dir) + "/drop-menu-button.png", wxBITMAP_TYPE_PNG);

    const wxRect push = button->GetButton()->GetRect();
    // Down a column of the push part clear of its text and a column of the
    // arrow part clear of its glyph, the same face shows: the theme's
    // button border at top and bottom and its face between.
    const CRect arrow = button->GetArrowRect();
    const std::vector<unsigned> pushColumn = column(shot, push.x + 6);
    const std::vector<unsigned> arrowColumn = column(shot, arrow.left + 2);
    EXPECT_EQ(pushColumn, arrowColumn);
    EXPECT_NE(pushColumn.front(), pushColumn[pushColumn.size() / 2]) << "no border at the top";
    EXPECT_NE(pushColumn.back(), pushColumn[pushColumn.size() / 2]) << "no border at the bottom";

    // The glyph is drawn in the arrow part, in the theme's text colour
    // rather than as a frame: its centre differs from the face.
    const int midY = (arrow.top + arrow.bottom) / 2;
    EXPECT_NE(pixel(shot, (arrow.left + arrow.right) / 2, midY), arrowColumn[static_cast<size_t>(midY)]);
}

TEST_F(DropMenuTest, PushButtonClickReportsTheControlIdentifier)
{
    CDropMenuBtn* button = MakeFileButton(2002, wxPoint(20, 20));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return button->IsShownOnScreen(); }));
    testsupport::PumpFor(100);
    CButtonCtrl* push = button->GetButton();
    ASSERT_NE(push, nullptr);
    // The push button leaves the arrow's 14 pixels free and fills the
    // window's height, its bottom border included.
    EXPECT_EQ(push->GetSize(), wxSize(140 - 14, 26));
    EXPECT_STREQ(push->GetButtonText().c_str(), "File");

    wxUIActionSimulator sim;
    sim.MouseMove(ScreenCentre(push, wxRect(push->GetClientSize())));
    sim.MouseClick();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !m_notes.empty(); }));
    EXPECT_EQ(m_notes[0].idFrom, 2002u);
    EXPECT_EQ(m_notes[0].code, static_cast<UINT>(BN_CLICKED));
    EXPECT_FALSE(button->IsMenuBuilt()) << "only a click on the window itself builds the menu";
}

TEST_F(DropMenuTest, KeyboardOpensTheMenuEveryTime)
{
    CDropMenuBtn* button = MakeFileButton(2003, wxPoint(20, 20));
    ASSERT_TRUE(testsupport::PumpUntil([&] { return button->IsShownOnScreen(); }));
    testsupport::PumpFor(100);
    Activate(button);
    ASSERT_EQ(CDropButtonBase::GetActive(), button);

    int opened = 0;
    button->Bind(wxEVT_MENU_OPEN, [&](wxMenuEvent& event) {
        if (event.GetMenu() == button->GetMenuCtrl())
            ++opened;
        event.Skip();
    });
    wxUIActionSimulator sim;

    // F4 opens it (the menu is built on the way); Escape closes it unchosen.
    {
        int ticks = 0;
        Stepper escape([&] {
            if (opened < 1 || ++ticks < 4)
                return false;
            sim.Char(WXK_ESCAPE);
            return true;
        });
        PressKey(button->GetButton(), WXK_F4, wxMOD_NONE);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return escape.Done(); }));
    }
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(m_notes.empty());
    testsupport::PumpUntil([&] { return !button->IsDropedDown(); });

    // Alt+Down opens it again; the third item is chosen.
    {
        int ticks = 0;
        Stepper choose([&] {
            if (opened < 2 || ++ticks < 4)
                return false;
            sim.Char(WXK_UP);
            sim.Char(WXK_RETURN);
            return true;
        });
        PressKey(button->GetButton(), WXK_DOWN, wxMOD_ALT);
        ASSERT_TRUE(testsupport::PumpUntil([&] { return !m_notes.empty(); }));
    }
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(m_notes[0].idFrom, kCloseCommand);
}

TEST_F(DropMenuTest, ItemInformationCopiesTheTextAndRebuiltMenusShowChanges)
{
    CDropMenuBtn* button = MakeFileButton(2004, wxPoint(20, 20));
    button->ModifyMenuItem(kCloseCommand, 62003, 0, 0, 0, MFS_GRAYED, 0, 0, 0);
    ASSERT_TRUE(button->IsMenuBuilt()) << "modifying an item builds the menu";
    CMenuCtrl* menu = button->GetMenuCtrl();
    ASSERT_EQ(menu->GetMenuItemCount(), 3u);
    wxMenuItem* last = menu->FindItemByPosition(2);
    EXPECT_EQ(last->GetItemLabelText(), "First file");
    EXPECT_FALSE(last->IsEnabled());
    // The item of a command above the items' range has an identifier of its
    // own; the information still names the command.
    EXPECT_LT(last->GetId(), 0x7FFF);
    EXPECT_EQ(menu->ToCommand(last->GetId()), kCloseCommand);
    MENUITEMINFO byCommand;
    ASSERT_TRUE(button->GetMenuItemInfoA(kCloseCommand, &byCommand, FALSE));
    EXPECT_EQ(byCommand.wID, kCloseCommand);

    MENUITEMINFO info;
    info.fMask = MIIM_STATE;  // overwritten by the query
    ASSERT_TRUE(button->GetMenuItemInfoA(1, &info, TRUE));
    EXPECT_EQ(info.fMask, MIIM_ID | MIIM_SUBMENU | MIIM_TYPE | MIIM_DATA);
    EXPECT_EQ(info.wID, 5002u);
    EXPECT_EQ(info.fState, MFS_DEFAULT);
    EXPECT_NE(info.hSubMenu, 0u);
    EXPECT_EQ(info.hSubMenu, button->GetSubMenuItemHandle(1));
    EXPECT_STREQ(info.dwTypeData.c_str(), "Recent");
    // By command, inside the sub-menu too.
    ASSERT_TRUE(button->GetMenuItemInfoA(5003, &info, FALSE));
    EXPECT_STREQ(info.dwTypeData.c_str(), "First file");
    EXPECT_FALSE(button->GetMenuItemInfoA(9999, &info, FALSE));

    // Setting: a new text and a check mark.
    MENUITEMINFO change;
    change.fMask = MIIM_STRING | MIIM_STATE;
    change.dwTypeData = "Open again";
    change.fState = MFS_CHECKED;
    ASSERT_TRUE(button->SetMenuItemInfoA(5001, &change, FALSE));
    wxMenuItem* first = menu->FindItemByPosition(0);
    EXPECT_EQ(first->GetItemLabelText(), "Open again");
    EXPECT_TRUE(first->IsCheckable());
    EXPECT_TRUE(first->IsChecked());
}

TEST_F(DropMenuTest, OkOfTheParentGoesToTheFocusedButtonAlsoAfterAnotherButtonWent)
{
    auto* dialog = new wxDialog(m_frame, wxID_ANY, "Buttons", wxPoint(80, 80), wxSize(320, 200));
    auto* ok = new wxButton(dialog, wxID_OK, "OK", wxPoint(200, 120));
    auto* first = new CDropMenuBtn(dialog, 2101, wxString(), wxPoint(10, 10), wxSize(120, 24));
    auto* second = new CDropMenuBtn(dialog, 2102, wxString(), wxPoint(10, 50), wxSize(120, 24));
    dialog->Show();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return second->IsShownOnScreen(); }));

    auto pressOk = [&] {
        wxCommandEvent click(wxEVT_BUTTON, wxID_OK);
        click.SetEventObject(ok);
        ok->ProcessWindowEvent(click);
        testsupport::PumpFor(50);
    };

    Activate(second);
    pressOk();
    EXPECT_TRUE(dialog->IsShown()) << "OK closed the dialog while a drop-menu button had the focus";

    // The other button goes; the dialog stays watched for the one left.
    first->Destroy();
    pressOk();
    EXPECT_TRUE(dialog->IsShown());

    // Without a focused drop-menu button OK closes the dialog as usual.
    wxFocusEvent lost(wxEVT_KILL_FOCUS, second->GetButton()->GetId());
    lost.SetEventObject(second->GetButton());
    second->GetButton()->ProcessWindowEvent(lost);
    EXPECT_EQ(CDropButtonBase::GetActive(), nullptr);
    pressOk();
    EXPECT_FALSE(dialog->IsShown());
    dialog->Destroy();
}

TEST_F(DropMenuTest, StatusBarButtonIsCreatedByClassNameAndWorksOnceItHasAMenu)
{
    wxWindow* window = framlet::CreateWindowOfClass("XDropMenuBtn", m_panel, wxString(), WS_CHILD | WS_VISIBLE,
                                                    wxRect(), 0);
    auto* button = dynamic_cast<CXDropMenuBtn*>(window);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->GetName(), "XDropMenuBtn");
    EXPECT_TRUE(framlet::IsWindowClassRegistered("DropMenuBtn"));
    EXPECT_TRUE(framlet::IsWindowClassRegistered("XDropMenu"));
    EXPECT_EQ(framlet::CreateWindowOfClass("NoSuchClass", m_panel, wxString(), WS_VISIBLE, wxRect(), 0), nullptr);

    button->InitButtonCtrl("Device >>", 59142, 0, 0, 0, 0, 255);
    EXPECT_EQ(button->GetButton()->GetId(), 59142);
    button->SetSize(CSize(70, 16));
    button->SetSize(20, 120, 70, 16);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return button->IsShownOnScreen(); }));
    testsupport::PumpFor(100);

    // Without a menu a click on the arrow only presses and releases it.
    const CRect arrow = button->GetArrowRect();
    ASSERT_EQ(arrow, CRect(56, 0, 70, 16));
    wxUIActionSimulator sim;
    sim.MouseMove(ScreenCentre(button, wxRect(arrow.left, arrow.top, arrow.Width(), arrow.Height())));
    sim.MouseClick();
    EXPECT_TRUE(testsupport::PumpUntil([&] { return !button->IsArrowPressed(); }));
    testsupport::PumpFor(100);
    EXPECT_TRUE(m_notes.empty());

    // With a menu the choice is reported.
    auto* menu = new CMenuXP;
    menu->Append(7001, "Emulation on");
    menu->Append(7002, "Emulation off");
    EXPECT_EQ(button->InitMenuCtrl(menu), menu);
    int ticks = 0;
    Stepper choose([&] {
        if (++ticks < 8)
            return false;
        sim.Char(WXK_DOWN);
        sim.Char(WXK_DOWN);
        sim.Char(WXK_RETURN);
        return true;
    });
    sim.MouseMove(ScreenCentre(button, wxRect(arrow.left, arrow.top, arrow.Width(), arrow.Height())));
    sim.MouseClick();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !m_notes.empty(); }));
    EXPECT_EQ(m_notes[0].idFrom, 7002u);
    EXPECT_EQ(m_notes[0].hwndFrom, button);
}

TEST_F(DropMenuTest, ButtonWithoutArrowReportsItsClicksAndHighlights)
{
    auto* button = new CXDropMenu(m_panel, 2201, wxString(), wxPoint(20, 20), wxSize(100, 24));
    button->InitButtonCtrl("Mode", 0, 0, 0, 0, 0, 255);
    auto* menu = new CMenuXP;
    menu->Append(7101, "Fast");
    menu->Append(7102, "Slow");
    button->InitMenuCtrl(menu);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return button->IsShownOnScreen(); }));
    testsupport::PumpFor(100);
    // The push button covers the whole window.
    EXPECT_EQ(button->GetButton()->GetSize(), wxSize(100, 24));

    Activate(button);
    wxUIActionSimulator sim;
    int ticks = 0;
    Stepper choose([&] {
        if (++ticks < 8)
            return false;
        sim.Char(WXK_DOWN);
        sim.Char(WXK_RETURN);
        return true;
    });
    PressKey(button->GetButton(), WXK_F4, wxMOD_NONE);
    ASSERT_TRUE(testsupport::PumpUntil([&] {
        for (const NMDROPMENU& note : m_notes)
            if (note.code == static_cast<UINT>(DMN_COMMAND))
                return true;
        return false;
    }));
    bool highlighted = false;
    for (const NMDROPMENU& note : m_notes)
        if (note.code == static_cast<UINT>(DMN_MENUSELECT) && note.idFrom == 7101u)
            highlighted = true;
    EXPECT_TRUE(highlighted) << "the highlighted item was not reported";
    EXPECT_EQ(m_notes.back().idFrom, 7101u);
    EXPECT_EQ(m_notes.back().code, static_cast<UINT>(DMN_COMMAND));
}

} // namespace
