// The data report's two dialogs as a user works them, opened from a small
// owner of the test's own (the trace window's command that opens a new
// report comes with the report's window): "Select Report Type" with its
// radios and device list clicked, OK refused without a device, and the
// report's mode and devices it gives; "DataReport View Setting" with
// Bytes/Row typed, the focus moved on, the limits' messages, OK's limits
// and Cancel.
// The Font button's chooser (the toolkit's own) is answered on a GLib timer.
#include "app/reports/DataReportDlgs.h"

#include "app/reports/DataReportDoc.h"
#include "platform/MessageBox.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <wx/button.h>
#include <wx/combobox.h>
#include <wx/frame.h>
#include <wx/listbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <gtk/gtk.h>

namespace {

using testsupport::PumpFor;
using testsupport::PumpUntil;

class CDataReportDialogOwner : public wxFrame
{
public:
    CDataReportDialogOwner() : wxFrame(nullptr, wxID_ANY, "Trace", wxPoint(20, 20), wxSize(260, 120))
    {
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        m_open = new wxButton(this, wxID_ANY, "Report");
        sizer->Add(m_open, 0, wxALL, 20);
        SetSizer(sizer);
        m_open->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
            if (m_open_dialog)
                result = m_open_dialog(*this);
        });
        Show();
        PumpUntil([this] { return IsShownOnScreen(); });
        PumpFor(100);
    }
    std::function<int(CDataReportDialogOwner&)> m_open_dialog;
    wxButton* OpenButton() const { return m_open; }
    int result = -1;

private:
    wxButton* m_open = nullptr;
};

void ClickReportControl(wxWindow* window, wxPoint client = wxDefaultPosition)
{
    if (client == wxDefaultPosition)
        client = wxPoint(window->GetClientSize().x / 2, window->GetClientSize().y / 2);
    wxUIActionSimulator sim;
    sim.MouseMove(window->ClientToScreen(client));
    PumpFor(30);
    sim.MouseClick();
    PumpFor(80);
}

// A real click on a list item: the first point down the list whose hit is
// that item.
void ClickReportListItem(wxListBox* list, int item)
{
    for (int y = 1; y < list->GetClientSize().y; y += 2) {
        if (list->HitTest(wxPoint(10, y)) == item) {
            ClickReportControl(list, wxPoint(20, y + 4));
            return;
        }
    }
    ADD_FAILURE() << "item " << item << " not on screen";
}

void TypeReportField(wxTextCtrl* edit, const char* text)
{
    ClickReportControl(edit);
    PumpUntil([&] { return edit->HasFocus(); });
    wxUIActionSimulator sim;
    sim.Char(WXK_HOME);
    PumpFor(20);
    sim.Char(WXK_END, wxMOD_SHIFT);
    PumpFor(20);
    sim.Text(text);
    PumpUntil([&] { return edit->GetValue() == text; });
}

// The toolkit's font chooser, answered once it is on screen: what it
// started on is kept, the font is chosen and OK given.
struct SDataReportFontAnswer
{
    std::string font;
    std::string initialFamily;
    int initialSize = 0;  // in Pango units (1024 a point)
    bool answered = false;
    int ticks = 0;

    // The timer holds a share of the answer, so that an answer the test
    // stopped waiting for outlives the test.
    static void Start(const std::shared_ptr<SDataReportFontAnswer>& answer)
    {
        g_timeout_add(10, &Look, new std::shared_ptr<SDataReportFontAnswer>(answer));
    }
    static gboolean Look(gpointer data)
    {
        auto* held = static_cast<std::shared_ptr<SDataReportFontAnswer>*>(data);
        SDataReportFontAnswer* answer = held->get();
        GList* windows = gtk_window_list_toplevels();
        GtkWidget* chooser = nullptr;
        for (GList* node = windows; node && !chooser; node = node->next)
            if (GTK_IS_FONT_CHOOSER_DIALOG(node->data) && gtk_widget_get_visible(GTK_WIDGET(node->data)))
                chooser = GTK_WIDGET(node->data);
        g_list_free(windows);
        if (chooser) {
            if (PangoFontDescription* start = gtk_font_chooser_get_font_desc(GTK_FONT_CHOOSER(chooser))) {
                const char* family = pango_font_description_get_family(start);
                answer->initialFamily = family ? family : "";
                answer->initialSize = pango_font_description_get_size(start);
                pango_font_description_free(start);
            }
            gtk_font_chooser_set_font(GTK_FONT_CHOOSER(chooser), answer->font.c_str());
            gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_OK);
            answer->answered = true;
            delete held;
            return G_SOURCE_REMOVE;
        }
        if (++answer->ticks < 3000)
            return G_SOURCE_CONTINUE;
        delete held;
        return G_SOURCE_REMOVE;
    }
};

class DataReportDialogs : public testing::Test
{
protected:
    void SetUp() override { m_owner = new CDataReportDialogOwner; }
    void TearDown() override { EXPECT_TRUE(testsupport::DestroyAndWait(m_owner)); }

    template <class Dlg>
    bool Run(const std::function<void(Dlg&)>& steps)
    {
        return testsupport::WithModalDialog<Dlg>(steps, [this] { ClickReportControl(m_owner->OpenButton()); },
                                                 20000);
    }

    CDataReportDialogOwner* m_owner = nullptr;
    platform::ScriptedMessageBoxes m_boxes;
};

} // namespace

TEST_F(DataReportDialogs, SelectReportTypeGivesTheModeAndTheDevicesClicked)
{
    std::array<bool, 128> present{};
    present[3] = present[5] = present[100] = true;
    selectreporttype::SChoice chosen;
    m_owner->m_open_dialog = [&](CDataReportDialogOwner& owner) {
        CSelectReportTypeDlg dialog(&owner, selectreporttype::MakeChoice(present, false));
        const int answer = dialog.ShowModal();
        chosen = dialog.GetChoice();
        return answer;
    };
    const bool ran = Run<CSelectReportTypeDlg>([&](CSelectReportTypeDlg& dialog) {
        auto* list = wxDynamicCast(dialog.FindWindow(selectreporttype::kIdList), wxListBox);
        auto* devices = wxDynamicCast(dialog.FindWindow(selectreporttype::kIdDevices), wxRadioButton);
        auto* selection = wxDynamicCast(dialog.FindWindow(selectreporttype::kIdSelection), wxRadioButton);
        auto* all = wxDynamicCast(dialog.FindWindow(selectreporttype::kIdAll), wxRadioButton);
        ASSERT_TRUE(list && devices && selection && all);
        EXPECT_EQ(dialog.GetTitle(), "Select Report Type");
        ASSERT_EQ(list->GetCount(), 3u);
        EXPECT_EQ(list->GetString(1), "Device Address 5");
        // Nothing is selected in the trace: only the other two types.
        EXPECT_FALSE(selection->IsEnabled());
        EXPECT_TRUE(all->GetValue());
        EXPECT_FALSE(list->IsEnabled());

        ClickReportControl(devices, wxPoint(8, devices->GetClientSize().y / 2));
        PumpUntil([&] { return list->IsEnabled(); });
        EXPECT_TRUE(list->IsEnabled());
        // OK without a device keeps the dialog open.
        ClickReportControl(dialog.FindWindow(wxID_OK));
        EXPECT_EQ(m_boxes.Count(), 1u);
        EXPECT_TRUE(dialog.IsShown());

        // A click chooses one device, a Ctrl+click adds another (the
        // toolkit's list of several choices).
        ClickReportListItem(list, 1);
        EXPECT_TRUE(PumpUntil([&] { return list->IsSelected(1); }));
        wxUIActionSimulator keys;
        keys.KeyDown(WXK_CONTROL);
        ClickReportListItem(list, 2);
        keys.KeyUp(WXK_CONTROL);
        PumpUntil([&] { return list->IsSelected(2); });
        ClickReportControl(all, wxPoint(8, all->GetClientSize().y / 2));
        PumpUntil([&] { return !list->IsEnabled(); });
        EXPECT_FALSE(list->IsEnabled());
        ClickReportControl(devices, wxPoint(8, devices->GetClientSize().y / 2));
        PumpUntil([&] { return list->IsEnabled(); });
        ClickReportControl(dialog.FindWindow(wxID_OK));
    });
    ASSERT_TRUE(ran);
    EXPECT_EQ(m_owner->result, wxID_OK);
    CDataReportDoc doc;
    selectreporttype::ApplyTo(chosen, doc);
    EXPECT_EQ(doc.GetReportMode(), CDataReportDoc::ModeSelectedDevices);
    for (int a = 0; a < 128; ++a)
        EXPECT_EQ(doc.IsDeviceSelected(a), a == 5 || a == 100) << a;
}

TEST_F(DataReportDialogs, SettingDialogKeepsBytesPerRowInsideEachFormatsLimits)
{
    CDataReportSettings settings;
    settings.m_nDataFormat = CDataReportSettings::kBinary;
    settings.m_nBytesPerRow = 6;
    m_owner->m_open_dialog = [&](CDataReportDialogOwner& owner) {
        CDataReportSettingDlg dialog(&settings, &owner);
        return dialog.ShowModal();
    };
    // Typing 3 with Binary and moving on: the 4-to-8 message and 4.
    ASSERT_TRUE(Run<CDataReportSettingDlg>([&](CDataReportSettingDlg& dialog) {
        EXPECT_EQ(dialog.GetTitle(), "DataReport View Setting");
        auto* format = wxDynamicCast(dialog.FindWindow(CDataReportSettingDlg::kIdFormat), wxComboBox);
        auto* bytes = wxDynamicCast(dialog.FindWindow(CDataReportSettingDlg::kIdBytes), wxTextCtrl);
        ASSERT_TRUE(format && bytes);
        EXPECT_EQ(format->GetValue(), "Binary");
        EXPECT_EQ(bytes->GetValue(), "6");
        TypeReportField(bytes, "3");
        wxUIActionSimulator().Char(WXK_TAB);
        PumpUntil([&] { return bytes->GetValue() == "4"; });
        EXPECT_EQ(bytes->GetValue(), "4");
        ASSERT_EQ(m_boxes.Count(), 1u);
        EXPECT_EQ(m_boxes.Last().text, " In this mode, choose number in range of ( 4 - 8 ) for Bytes/Row");
        ClickReportControl(dialog.FindWindow(wxID_OK));
    }));
    EXPECT_EQ(m_owner->result, wxID_OK);
    EXPECT_EQ(settings.m_nBytesPerRow, 4);
    EXPECT_EQ(settings.m_nDataFormat, CDataReportSettings::kBinary);

    // A number OK reads without the focus having left the field: outside
    // 4 to 8 the binary format takes 5.
    m_boxes.Clear();
    ASSERT_TRUE(Run<CDataReportSettingDlg>([&](CDataReportSettingDlg& dialog) {
        auto* bytes = wxDynamicCast(dialog.FindWindow(CDataReportSettingDlg::kIdBytes), wxTextCtrl);
        TypeReportField(bytes, "20");
        // Enter takes the dialog's default button, OK.
        wxUIActionSimulator().Char(WXK_RETURN);
        PumpUntil([&] { return !dialog.IsShown(); });
    }));
    EXPECT_EQ(settings.m_nBytesPerRow, 5);
    EXPECT_EQ(m_boxes.Count(), 0u);

    // ASCII: 41 typed and left shows the 12-to-40 message and 40; Cancel
    // keeps what the settings held.
    settings.m_nDataFormat = CDataReportSettings::kAscii;
    settings.m_nBytesPerRow = 16;
    ASSERT_TRUE(Run<CDataReportSettingDlg>([&](CDataReportSettingDlg& dialog) {
        auto* bytes = wxDynamicCast(dialog.FindWindow(CDataReportSettingDlg::kIdBytes), wxTextCtrl);
        auto* format = wxDynamicCast(dialog.FindWindow(CDataReportSettingDlg::kIdFormat), wxComboBox);
        EXPECT_EQ(format->GetValue(), "ASCII");
        TypeReportField(bytes, "41");
        wxUIActionSimulator().Char(WXK_TAB);
        PumpUntil([&] { return bytes->GetValue() == "40"; });
        EXPECT_EQ(bytes->GetValue(), "40");
        EXPECT_EQ(m_boxes.Last().text, "In this mode, choose number in range of ( 12 - 40 ) for Bytes/Row");
        ClickReportControl(dialog.FindWindow(wxID_CANCEL));
    }));
    EXPECT_EQ(m_owner->result, wxID_CANCEL);
    EXPECT_EQ(settings.m_nBytesPerRow, 16);
    EXPECT_EQ(settings.m_nDataFormat, CDataReportSettings::kAscii);
}

TEST_F(DataReportDialogs, FontButtonTakesTheChosenFontAtOnceAndCancelKeepsIt)
{
    CDataReportSettings settings;
    m_owner->m_open_dialog = [&](CDataReportDialogOwner& owner) {
        CDataReportSettingDlg dialog(&settings, &owner);
        return dialog.ShowModal();
    };
    const std::string before = settings.m_font.GetFont().GetFaceName().utf8_string();
    auto shared = std::make_shared<SDataReportFontAnswer>();
    shared->font = "Liberation Serif Bold 12";
    const SDataReportFontAnswer& answer = *shared;
    ASSERT_TRUE(Run<CDataReportSettingDlg>([&](CDataReportSettingDlg& dialog) {
        SDataReportFontAnswer::Start(shared);
        ClickReportControl(dialog.FindWindow(CDataReportSettingDlg::kIdFont));
        PumpUntil([&] { return answer.answered; });
        PumpFor(200);
        ClickReportControl(dialog.FindWindow(wxID_CANCEL));
    }));
    ASSERT_TRUE(answer.answered);
    EXPECT_EQ(m_owner->result, wxID_CANCEL);
    // The chooser started on the dialog's own font, Arial at 1.7 points,
    // whatever the settings held.
    EXPECT_NE(answer.initialFamily, "");
    EXPECT_NEAR(answer.initialSize, 17 * PANGO_SCALE / 10, PANGO_SCALE / 10);
    // The settings' font is the chosen one although the dialog was
    // cancelled: 12 points are 16 pixels.
    const LOGFONT& font = settings.m_font.GetLogFont();
    EXPECT_STREQ(font.lfFaceName, "Liberation Serif");
    EXPECT_EQ(font.lfWeight, 700);
    EXPECT_EQ(font.lfHeight, -16);
    EXPECT_NE(settings.m_font.GetFont().GetFaceName().utf8_string(), before);
    EXPECT_EQ(settings.m_nBytesPerRow, 20);
}
