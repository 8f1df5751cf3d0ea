// The Display Setting and bit view dialogs on a display: the Display
// Setting dialog changes a copy of the viewer settings, refuses a bad
// bytes-per-row count and hands back what OK accepted, which the settings
// file then keeps; the bit view draws a packet's bits, follows the mouse and
// asks its owner for the next and previous packet.
#include "../RowTestSupport.h"
#include "support/WxTestSupport.h"

#include "app/render/BitViewDlg.h"
#include "app/render/DisplaySettingDlg.h"
#include "platform/MessageBox.h"
#include "platform/wx/WindowMessage.h"

#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

using namespace rowtest;

template <typename T>
T* child(wxWindow* parent, int id)
{
    auto* w = dynamic_cast<T*>(parent->FindWindow(id));
    EXPECT_NE(w, nullptr) << id;
    return w;
}

// Sends a control's command event as a user's action would.
void send(wxWindow* control, wxEventType type, int selection = 0)
{
    wxCommandEvent event(type, control->GetId());
    event.SetEventObject(control);
    event.SetInt(selection);
    control->GetEventHandler()->ProcessEvent(event);
}

void saveCapture(wxWindow* window, const char* name)
{
    const char* dir = std::getenv("OSTRELVA_TEST_CAPTURE_DIR");
    if (!dir)
        return;
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    testsupport::PumpFor(200);
    testsupport::CaptureScreen(window->GetScreenRect()).SaveFile(wxString(dir) + "/" + name, wxBITMAP_TYPE_PNG);
}

std::string label(wxWindow* parent, int id)
{
    return child<wxStaticText>(parent, id)->GetLabel().ToStdString();
}

TEST(DisplaySettingDialog, OkHandsBackTheChangesAndTheFileKeepsThem)
{
    CDisplaySettings application;
    platform::ScriptedMessageBoxes boxes;
    CDisplaySettingDlg dialog(nullptr);
    dialog.Load(application);

    int step = 0;
    testsupport::Stepper stepper([&] {
        if (!dialog.IsModal())
            return false;
        auto* cells = child<wxListBox>(&dialog, CDisplaySettingDlg::IDC_CELLS);
        auto* format = child<wxChoice>(&dialog, CDisplaySettingDlg::IDC_DATA_FORMAT);
        auto* bytes = child<wxTextCtrl>(&dialog, CDisplaySettingDlg::IDC_BYTES_PER_ROW);
        auto* ok = child<wxButton>(&dialog, wxID_OK);
        if (step == 0) {
            EXPECT_EQ(cells->GetString(cells->GetCount() - 1), "Idle Time");
            EXPECT_FALSE(bytes->IsEnabled());
            // The payload cell in binary allows 20 bytes a row at most.
            cells->SetSelection(7);
            send(cells, wxEVT_LISTBOX, 7);
            EXPECT_TRUE(bytes->IsEnabled());
            EXPECT_EQ(format->GetString(2), "ASCII");
            format->SetSelection(0);
            send(format, wxEVT_CHOICE, 0);
            EXPECT_EQ(label(&dialog, CDisplaySettingDlg::IDC_BYTES_LABEL),
                      "Number of bytes in data field row (1 -  20) :");
            saveCapture(&dialog, "display-setting.png");
            bytes->ChangeValue("25");
            send(ok, wxEVT_BUTTON);
            EXPECT_EQ(boxes.Count(), 1u);
            EXPECT_EQ(boxes.Last().text, "Number of bytes in data field row must be between 1 and 20.");
            EXPECT_TRUE(dialog.IsModal()) << "the dialog stays open";
            EXPECT_EQ(cells->GetSelection(), 7);
            // The device address in binary: its header and five characters.
            cells->SetSelection(4);
            send(cells, wxEVT_LISTBOX, 4);
            format->SetSelection(0);
            send(format, wxEVT_CHOICE, 0);
            EXPECT_EQ(child<wxTextCtrl>(&dialog, CDisplaySettingDlg::IDC_FIELD_LENGTH)->GetValue(), "14");
            ++step;
            return false;
        }
        child<wxRadioButton>(&dialog, CDisplaySettingDlg::IDC_UNIT_BIT)->SetValue(true);
        bytes->ChangeValue("10");
        send(ok, wxEVT_BUTTON);
        return true;
    });
    ASSERT_EQ(dialog.ShowModal(), wxID_OK);
    EXPECT_TRUE(stepper.Done());
    // The caller saw nothing until OK; then it takes the result and saves.
    EXPECT_EQ(application.m_nDataBytesPerRow, 20);
    application.Copy(dialog.GetSettings());
    char path[] = "/tmp/ostrelva-viewer-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_TRUE(application.SaveToFile(path));
    CDisplaySettings reread;
    ASSERT_TRUE(reread.LoadFromFile(path));
    std::remove(path);
    EXPECT_EQ(reread.m_nDataBytesPerRow, 10);
    EXPECT_EQ(reread.m_nDurationUnit, 1);
    EXPECT_EQ(reread.FindCell(7)->m_nDataFormat, CDisplayCell::Binary);
    EXPECT_EQ(reread.FindCell(4)->m_nDataFormat, CDisplayCell::Binary);
    EXPECT_EQ(reread.FindCell(4)->m_nLength, 14);
}

TEST(DisplaySettingDialog, CancelDiscardsTheChanges)
{
    CDisplaySettings application;
    CDisplaySettingDlg dialog(nullptr);
    dialog.Load(application);
    testsupport::Stepper stepper([&] {
        if (!dialog.IsModal())
            return false;
        child<wxRadioButton>(&dialog, CDisplaySettingDlg::IDC_UNIT_BIT)->SetValue(true);
        dialog.GetEdit().SetForeground(0x123456);
        send(child<wxButton>(&dialog, wxID_CANCEL), wxEVT_BUTTON);
        return true;
    });
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(application.m_nDurationUnit, 0);
    EXPECT_NE(application.GetPacketFieldCell(0)->m_crText, 0x123456u);
}

class BitViewDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
            stream.SetDisplaySettings(&settings);
        stream.SetPacket(data.get());
        owner = new wxFrame(nullptr, wxID_ANY, "owner");
        owner->Show();
        // The owner moves to another packet on either message and sets the
        // dialog up again.
        owner->Bind(EVT_WINDOW_MESSAGE, [this](CWindowMessageEvent& e) {
            messages.push_back(e.GetMessage());
            stream.SetPacket(e.GetMessage() == CBitViewDlg::WM_BITVIEW_NEXT_PACKET ? ack.get() : data.get());
            dialog->Setup();
        });
        dialog = new CBitViewDlg(owner, &stream, &settings);
        dialog->Show();
        testsupport::PumpFor(100);
    }
    void TearDown() override { testsupport::DestroyAndWait(owner); }

    // The picture of the drawing area, drawn off screen.
    wxImage picture()
    {
        wxBitmap bitmap(dialog->GetArea()->GetClientSize());
        wxMemoryDC dc(bitmap);
        dialog->DrawArea(dc, bitmap.GetSize());
        dc.SelectObject(wxNullBitmap);
        return bitmap.ConvertToImage();
    }

    static int countColour(const wxImage& image, unsigned char r, unsigned char g, unsigned char b)
    {
        int n = 0;
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                n += image.GetRed(x, y) == r && image.GetGreen(x, y) == g && image.GetBlue(x, y) == b;
        return n;
    }

    CDisplaySettings settings;
    CPacketBitStream stream;
    std::unique_ptr<CUSBPacket> data = WirePacket({0xC3, 0x80, 0x06, 0x00, 0xA4, 0x5B});
    std::unique_ptr<CUSBPacket> ack = WirePacket({0xD2});
    wxFrame* owner = nullptr;
    CBitViewDlg* dialog = nullptr;
    std::vector<UINT> messages;
};

TEST_F(BitViewDialogTest, DrawsTheWaveformsAndFollowsTheMouse)
{
    saveCapture(dialog, "bit-view-dialog.png");
    const wxImage image = picture();
    // Both lines in blue, each bit a stroke at one of the two heights.
    EXPECT_GT(countColour(image, 0, 0, 0xFF), 2 * 10 * 10);
    EXPECT_GT(countColour(image, 0xE1, 0xE1, 0xE1), image.GetWidth() * image.GetHeight() / 2);
    EXPECT_EQ(label(dialog, CBitViewDlg::IDC_DISTANCE), "T1-T2: 0 Bits");

    // A left click on the fourteenth bit: the status names it.
    const int w = dialog->GetState().GetBitWidth();
    wxMouseEvent click(wxEVT_LEFT_DOWN);
    click.SetEventObject(dialog->GetArea());
    click.m_x = 1 + 13 * w + w / 2;
    click.m_y = 60;
    dialog->GetArea()->GetEventHandler()->ProcessEvent(click);
    EXPECT_EQ(label(dialog, CBitViewDlg::IDC_BIT), "Bit#: 5");
    EXPECT_EQ(label(dialog, CBitViewDlg::IDC_BYTE), "Byte#: 1");
    EXPECT_EQ(label(dialog, CBitViewDlg::IDC_FIELD), "Field: D_000");
    EXPECT_EQ(label(dialog, CBitViewDlg::IDC_DISTANCE), "T1-T2: 13 Bits");

    // Zooming in to the bound disables "Z-".
    auto* zoomIn = child<wxButton>(dialog, CBitViewDlg::IDC_ZOOM_IN);
    for (int i = 0; i < 30 && zoomIn->IsEnabled(); ++i)
        send(zoomIn, wxEVT_BUTTON);
    EXPECT_EQ(dialog->GetState().GetBitWidth(), 25);
    EXPECT_FALSE(zoomIn->IsEnabled());
    EXPECT_TRUE(child<wxButton>(dialog, CBitViewDlg::IDC_ZOOM_OUT)->IsEnabled());
}

TEST_F(BitViewDialogTest, NextAndPreviousAskTheOwnerWhichSetsTheDialogUpAgain)
{
    dialog->GetState().SetPointers(20, 3);
    send(child<wxButton>(dialog, CBitViewDlg::IDC_NEXT), wxEVT_BUTTON);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return !messages.empty(); }));
    EXPECT_EQ(messages[0], CBitViewDlg::WM_BITVIEW_NEXT_PACKET);
    EXPECT_EQ(dialog->GetState().GetBitCount(), 8);
    EXPECT_EQ(dialog->GetState().GetXPointer(), 0);
    EXPECT_EQ(label(dialog, CBitViewDlg::IDC_DISTANCE), "T1-T2: 0 Bits");
    send(child<wxButton>(dialog, CBitViewDlg::IDC_PREVIOUS), wxEVT_BUTTON);
    ASSERT_TRUE(testsupport::PumpUntil([&] { return messages.size() == 2; }));
    EXPECT_EQ(messages[1], CBitViewDlg::WM_BITVIEW_PREVIOUS_PACKET);
    EXPECT_EQ(dialog->GetState().GetBitCount(), 48);

    // Closing is refused: the dialog lives as long as its owner.
    EXPECT_FALSE(dialog->Close());
    EXPECT_TRUE(dialog->IsShown());
}

TEST_F(BitViewDialogTest, ABusEventShowsTheHeaderFieldText)
{
    CUSBPacket reset(6, FALSE);
    stream.SetPacket(&reset);
    dialog->Setup();
    const wxImage image = picture();
    EXPECT_EQ(countColour(image, 0, 0, 0xFF), 0) << "no waveform";
    EXPECT_GT(countColour(image, 0, 0, 0), 100) << "the text";
}

} // namespace
