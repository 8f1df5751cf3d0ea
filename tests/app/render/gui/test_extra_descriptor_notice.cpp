// The extra-descriptor notice as the transfer row opens it: painting the
// decoded rows of a GET_DESCRIPTOR of a configuration whose class-specific
// descriptor no decoder interprets brings the notice up once the paint is
// through; its "Don't show this message again", ticked by a real click,
// sets the application's notice flag, and no notice comes after that.
#include "../RowTestSupport.h"
#include "app/hld/EndpointAlertDlg.h"
#include "app/model/PidFieldTable.h"
#include "app/render/TransferRowRenderer.h"
#include "support/FrameCommands.h"
#include "support/TempFolder.h"
#include "support/TransferFixtures.h"
#include "support/WxTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <wx/bitmap.h>
#include <wx/checkbox.h>
#include <wx/config.h>
#include <wx/dcmemory.h>
#include <wx/fileconf.h>

namespace {

using namespace rowtest;
using testsupport::ByteVector;

// A keyboard's configuration: interface, HID descriptor, endpoint.
const ByteVector kKeyboard = {0x09, 0x02, 0x22, 0x00, 0x01, 0x01, 0x00, 0xA0, 0x32, 0x09, 0x04, 0x00,
                              0x00, 0x01, 0x03, 0x01, 0x01, 0x00, 0x09, 0x21, 0x11, 0x01, 0x00, 0x01,
                              0x22, 0x3F, 0x00, 0x07, 0x05, 0x81, 0x03, 0x08, 0x00, 0x0A};

class ExtraDescriptorNotice : public ::testing::Test
{
protected:
    void SetUp() override
    {
        table.Build();
        SetUpSettings(settings, 100);
        m_previous = wxConfigBase::Set(new wxFileConfig("", "", m_folder.Path("settings.ini"), "",
                                                        wxCONFIG_USE_LOCAL_FILE));
    }
    void TearDown() override { delete wxConfigBase::Set(m_previous); }

    // Lays out and paints the decoded rows of a control transfer.
    void Paint(const std::vector<BYTE>& setup, const ByteVector& data)
    {
        auto transfer = testsupport::MakeControlTransfer(setup, data);
        transfer->SetFullHeight(TRUE);
        auto row = std::make_unique<CTransferRowRenderer>();
        row->SetViewWnd(&window);
        row->SetDisplaySettings(&settings);
        row->SetPidFieldTable(&table);
        row->SetOwnerWnd(&window);
        row->SetTransfer(transfer.get());
        row->Layout(10, 10);
        // The decoding rows opened by a click on the Interpreted Data cell.
        const CCellEditor* interpreted = row->FindCell(26, CDisplayCell::PacketFieldFlag);
        ASSERT_NE(interpreted, nullptr);
        const CRect& v = interpreted->GetValueRect();
        row->BeginCellEdit(0, v.left + 2, v.top + 2);
        row->Layout(10, 10);
        wxBitmap bitmap(1400, std::max(200, static_cast<int>(row->GetRect().bottom) + 400), 24);
        wxMemoryDC dc(bitmap);
        row->Paint(dc);
        dc.SelectObject(wxNullBitmap);
        row->SetTransfer(nullptr);
        m_transfers.push_back(std::move(transfer));
        m_rows.push_back(std::move(row));
    }
    static bool NoticeOff() { return CNotifyExtraDescriptorsDlg::IsNoticeOff(); }

    testsupport::TempFolder m_folder;
    wxConfigBase* m_previous = nullptr;
    CDisplaySettings settings;
    CPidFieldTable table;
    ScriptedWindow window;
    std::vector<std::unique_ptr<CUSBTransfer>> m_transfers;
    std::vector<std::unique_ptr<CTransferRowRenderer>> m_rows;
};

} // namespace

TEST_F(ExtraDescriptorNotice, AnUndecodedClassDescriptorBringsTheNoticeUntilItIsTurnedOff)
{
    std::string text;
    bool checked = false;
    const bool ran = testsupport::WithModalDialog<CNotifyExtraDescriptorsDlg>(
        [&](CNotifyExtraDescriptorsDlg& notice) {
            EXPECT_EQ(notice.GetTitle(), "Notify Extra Descriptors");
            auto* box = dynamic_cast<wxCheckBox*>(notice.FindWindow(CNotifyExtraDescriptorsDlg::IDC_DONT_SHOW));
            ASSERT_NE(box, nullptr);
            text = box->GetLabel().utf8_str();
            testsupport::ClickControl(box);
            testsupport::PumpUntil([&] { return box->GetValue(); });
            checked = box->GetValue();
            testsupport::ClickControl(notice.FindWindow(wxID_OK));
        },
        [&] { Paint({0x80, 6, 0x00, 2, 0, 0, 34, 0}, kKeyboard); });
    EXPECT_TRUE(ran);
    EXPECT_EQ(text, "&Don't show this message again");
    EXPECT_TRUE(checked);
    EXPECT_TRUE(NoticeOff());

    // Turned off: another such transfer brings nothing.
    Paint({0x80, 6, 0x00, 2, 0, 0, 34, 0}, kKeyboard);
    testsupport::PumpFor(500);
    EXPECT_EQ(testsupport::ShownModal<CNotifyExtraDescriptorsDlg>(), nullptr);
}

TEST_F(ExtraDescriptorNotice, OtherDescriptorsAndAClosedNoticeLeaveTheFlagAlone)
{
    // A device descriptor has no class-specific descriptors: no notice.
    const ByteVector device = {0x12, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x40, 0x34,
                               0x12, 0x78, 0x56, 0x00, 0x01, 0x01, 0x02, 0x03, 0x01};
    Paint({0x80, 6, 0x00, 1, 0, 0, 18, 0}, device);
    testsupport::PumpFor(400);
    EXPECT_EQ(testsupport::ShownModal<CNotifyExtraDescriptorsDlg>(), nullptr);

    // OK without the box: the flag stays clear.
    const bool ran = testsupport::WithModalDialog<CNotifyExtraDescriptorsDlg>(
        [&](CNotifyExtraDescriptorsDlg& notice) { testsupport::ClickControl(notice.FindWindow(wxID_OK)); },
        [&] { Paint({0x80, 6, 0x00, 2, 0, 0, 34, 0}, kKeyboard); });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(NoticeOff());
}
