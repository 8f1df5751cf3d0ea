// The address dialogs and the remote connection settings under a display,
// filled with real keys and clicks.
#include "devselect/AddressDialogs.h"
#include "devselect/DeviceRows.h"
#include "devselect/RemoteConnectionDlg.h"
#include "hal/ZemIpHlpApi.h"
#include "platform/MessageBox.h"

#include "GuiSteps.h"
#include "devselect/SelectionLab.h"
#include "support/TempFolder.h"

#include <arpa/inet.h>

#include <fstream>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace {

using namespace devtest;
using devselect::AddressText;

// Types a whole new text into a field.
void TypeInto(wxWindow* field, const wxString& text)
{
    ClickCentre(field);
    field->SetFocus();
    testsupport::PumpFor(50);
    wxUIActionSimulator sim;
    sim.Char('a', wxMOD_CONTROL);
    sim.Char(WXK_DELETE);
    sim.Text(text.utf8_str());
    testsupport::PumpFor(80);
}

// An address typed into the four fields, lowest byte first.
void TypeAddress(devselect::CAddressCtrl* control, const char* dotted)
{
    wxString rest(dotted);
    for (int i = 0; i < 4; ++i) {
        TypeInto(control->Field(i), rest.BeforeFirst('.'));
        rest = rest.AfterFirst('.');
    }
}

using RemoteDialog = ::testing::Test;

TEST_F(RemoteDialog, AHostNameAndPortAreTakenAndABadPortKeepsItOpen)
{
    devselect::CRemoteConnectionDlg* dialog = new devselect::CRemoteConnectionDlg(nullptr);
    dialog->m_settings.addressKind = 0;
    dialog->m_settings.server = "192.168.1.20";
    dialog->m_settings.port = 5000;
    dialog->m_settings.securityCode = "s3cret";
    platform::ScriptedMessageBoxes boxes;
    Steps steps(dialog, {
        [&] { return dialog->IsShownOnScreen(); },
        [&] {
            EXPECT_EQ(dialog->GetTitle(), "Remote connection settings dialog");
            EXPECT_EQ(dialog->GetAddress()->GetText(), "192.168.1.20");
            EXPECT_FALSE(dialog->GetHostName()->IsEnabled());
            EXPECT_EQ(dialog->GetHostName()->GetValue(), "localhost");
            EXPECT_TRUE(dialog->GetSecurityCode()->HasFlag(wxTE_PASSWORD));
            EXPECT_EQ(dialog->GetPort()->GetValue(), "5000");
            testsupport::SaveWindowCapture(dialog, "remote-settings.png");
            ClickCentre(testsupport::FindChild<wxRadioButton>(dialog, 24004));
            return true;
        },
        [&] {
            EXPECT_TRUE(dialog->GetHostName()->IsEnabled());
            EXPECT_FALSE(dialog->GetAddress()->Field(0)->IsEnabled());
            TypeInto(dialog->GetHostName(), "bench-pc");
            TypeInto(dialog->GetPort(), "80a");
            ClickCentre(testsupport::FindChild<wxButton>(dialog, wxID_OK));
            return true;
        },
        [&] {
            // Not a number: the box, and the dialog stays.
            EXPECT_EQ(boxes.Count(), 1u);
            EXPECT_TRUE(dialog->IsModal());
            TypeInto(dialog->GetPort(), "8080");
            ClickCentre(testsupport::FindChild<wxCheckBox>(dialog, 24027));
            ClickCentre(testsupport::FindChild<wxButton>(dialog, wxID_OK));
            return true;
        },
    });
    EXPECT_EQ(dialog->DoModal(), wxID_OK);
    EXPECT_TRUE(steps.Done()) << steps.Reached();
    const devselect::SRemoteSettings& s = dialog->m_settings;
    EXPECT_EQ(s.addressKind, 1);
    EXPECT_EQ(s.server, "bench-pc");
    EXPECT_EQ(s.port, 8080u);
    EXPECT_EQ(s.securityCode, "s3cret");
    EXPECT_EQ(s.rememberCode, 1);
    EXPECT_EQ(s.internet, 0);
    dialog->Destroy();
}

TEST_F(RemoteDialog, CancelLeavesTheSettings)
{
    devselect::CRemoteConnectionDlg* dialog = new devselect::CRemoteConnectionDlg(nullptr);
    dialog->m_settings.server = "bench-pc";
    Steps steps(dialog, {
        [&] { return dialog->IsShownOnScreen(); },
        [&] {
            // A host name: the field shows the server text.
            EXPECT_EQ(dialog->GetHostName()->GetValue(), "bench-pc");
            TypeInto(dialog->GetHostName(), "elsewhere");
            TypeInto(dialog->GetPort(), "1");
            ClickCentre(testsupport::FindChild<wxButton>(dialog, wxID_CANCEL));
            return true;
        },
    });
    EXPECT_EQ(dialog->DoModal(), wxID_CANCEL);
    EXPECT_TRUE(steps.Done());
    EXPECT_EQ(dialog->m_settings.server, "bench-pc");
    EXPECT_EQ(dialog->m_settings.hostName, "localhost");
    EXPECT_EQ(dialog->m_settings.port, 0u);
    dialog->Destroy();
}

using AddressDialog = SelectionLab;

TEST_F(AddressDialog, TheSecondAddressMustDifferFromTheFirst)
{
    CZEMDeviceManager* dm = Manager(ZEM_PORT_USB);
    platform::ScriptedMessageBoxes boxes;
    devselect::CAdditionalIpPrompt prompt(*dm);
    prompt.SetFirstAddress(inet_addr("10.0.0.5"));
    prompt.SetSecondAddress(inet_addr("10.0.0.9"));
    devselect::CAdditionalIpDlg* dialog = prompt.GetDialog();
    Steps steps(dialog, {
        [&] { return dialog->IsShownOnScreen(); },
        [&] {
            EXPECT_EQ(dialog->GetTitle(), "Additonal Required IPs");
            TypeAddress(dialog->GetSecondControl(), "10.0.0.5");
            ClickCentre(testsupport::FindChild<wxButton>(dialog, wxID_OK));
            return true;
        },
        [&] {
            EXPECT_EQ(boxes.Count(), 1u);
            if (boxes.Count()) {
                EXPECT_EQ(boxes.Last().text, "The second address 10.0.0.5 is the first address.");
            }
            EXPECT_TRUE(dialog->IsModal());
            TypeAddress(dialog->GetSecondControl(), "10.0.0.6");
            testsupport::SaveWindowCapture(dialog, "additional-ip.png");
            ClickCentre(testsupport::FindChild<wxButton>(dialog, wxID_OK));
            return true;
        },
    });
    prompt.Run();
    EXPECT_TRUE(steps.Done()) << steps.Reached();
    EXPECT_EQ(AddressText(prompt.GetSecondAddress()), "10.0.0.6");

    // Cancelled: no second address, whatever was set before.
    Steps cancel(dialog, {
        [&] { return dialog->IsShownOnScreen(); },
        [&] {
            ClickCentre(testsupport::FindChild<wxButton>(dialog, wxID_CANCEL));
            return true;
        },
    });
    prompt.Run();
    EXPECT_EQ(prompt.GetSecondAddress(), 0u);
}

TEST_F(AddressDialog, TheAdapterChosenIsSavedAndTheWaitWindowShows)
{
    testsupport::TempFolder temp;
    auto adapter = [](const char* name, const char* ip, BYTE last) {
        devselect::SAdapter a;
        a.description = name;
        a.ip = ip;
        a.mac = {0x02, 0, 0, 0, 0, last};
        return a;
    };
    std::vector<devselect::SAdapter> adapters = {adapter("eth0", "192.0.2.1", 1), adapter("eth1", "198.51.100.1", 2)};
    auto* dialog = new devselect::CSelectAdapterDlg(nullptr, [&adapters] { return adapters; });
    dialog->SetConfigFolder(temp.Root().c_str());
    ASSERT_EQ(dialog->IsChoiceNeeded(), 1);
    const std::string kept = temp.Root() + "/adapter.cfg";
    Steps steps(dialog, {
        [&] { return dialog->IsShownOnScreen(); },
        [&] {
            // The notice names the file the choice goes to, and shows whole.
            wxStaticText* notice = dialog->GetNotice();
            const std::string expected = "Your machine is using multi network adapter.\nIt is highly recomended to "
                                         "select an adapter from below list.\nWe will save your selection in " +
                                         kept + " file for future using.";
            EXPECT_EQ(notice->GetLabel().utf8_string(), expected);
            EXPECT_TRUE(dialog->GetClientRect().Contains(wxRect(notice->GetPosition(), notice->GetBestSize())));
            wxListCtrl* list = dialog->GetList();
            EXPECT_EQ(list->GetItemCount(), 2);
            EXPECT_EQ(list->GetItemText(1, 1), "eth1");
            EXPECT_EQ(list->GetItemText(1, 3), "020000000002");
            EXPECT_TRUE(list->GetItemState(0, wxLIST_STATE_SELECTED));
            wxRect rect;
            list->GetItemRect(1, rect);
            ClickAt(list, wxPoint(rect.x + 60, rect.y + rect.height / 2));
            testsupport::SaveWindowCapture(dialog, "select-adapter.png");
            ClickCentre(testsupport::FindChild<wxButton>(dialog, wxID_OK));
            return true;
        },
    });
    EXPECT_EQ(dialog->DoModal(), wxID_OK);
    EXPECT_TRUE(steps.Done());
    std::ifstream file(kept);
    std::string text;
    std::getline(file, text);
    EXPECT_EQ(text, "020000000002");
    dialog->Destroy();

    auto* wait = new devselect::CAcquiringAddressDlg(nullptr);
    wait->Show();
    ASSERT_TRUE(testsupport::PumpUntil([&] { return wait->IsShownOnScreen(); }));
    testsupport::PumpFor(100);
    EXPECT_GE(testsupport::CountColours(testsupport::CaptureScreen(wait->GetScreenRect())).colours, 3u);
    testsupport::SaveWindowCapture(wait, "acquiring-address.png");
    testsupport::DestroyAndWait(wait);
}

// Ethernet boards with addresses in the adapter's network.
class IpDefinitionDialog : public SelectionLab
{
protected:
    IpDefinitionDialog()
    {
        CZemIpHlpApi::SetAdapterSource([](std::vector<SZemAdapter>& out) {
            SZemAdapter a;
            a.name = "veth0";
            a.macLength = 6;
            a.addresses = {inet_addr("192.0.2.1")};
            a.masks = {inet_addr("255.255.255.0")};
            out = {a};
            return true;
        });
        CZemIpHlpApi::SetAddressProbe([](DWORD, BYTE*) { return DWORD(1); });
        CZemIpHlpApi::KillInstance();
        CZemIpHlpApi::GetInstance()->Initialize();
        m_dm = Manager(ZEM_PORT_ETHERNET);
        CArray<SDeviceManager, const SDeviceManager&> records;
        const char* ips[] = {"192.0.2.10", "192.0.2.20", "192.0.2.21"};
        const WORD products[] = {haltest::kAnalyzer, haltest::kDualBoard, haltest::kAnalyzer};
        const Mac macs[] = {kMacFree, kMacDual1, kMacDual1Second};
        for (int i = 0; i < 3; ++i) {
            SDeviceManager r{};
            r.portType = ZEM_PORT_ETHERNET;
            std::copy(macs[i].begin(), macs[i].end(), r.mac);
            r.deviceId = Id(ZEM_PORT_ETHERNET, macs[i]);
            r.productId = products[i];
            r.ipAddress = inet_addr(ips[i]);
            r.freshScanned = 1;
            records.Add(r);
        }
        m_dm->SetDeviceList(records);
    }
    ~IpDefinitionDialog() override
    {
        CZemIpHlpApi::KillInstance();
        CZemIpHlpApi::SetAdapterSource(nullptr);
        CZemIpHlpApi::SetAddressProbe(nullptr);
    }
    CZEMDeviceManager* m_dm = nullptr;
};

TEST_F(IpDefinitionDialog, AddressesAreTypedSetToTheListAndAccepted)
{
    auto* dialog = new devselect::CIpDefinitionDlg(nullptr, *m_dm);
    CByteArray boards;
    boards.Add(0);
    boards.Add(1);
    dialog->SetBoards(boards);
    dialog->SetMethod(4);
    platform::ScriptedMessageBoxes boxes;
    Steps steps(dialog, {
        [&] { return dialog->IsShownOnScreen(); },
        [&] {
            EXPECT_EQ(dialog->GetTitle(), "IP Definition");
            EXPECT_TRUE(testsupport::FindChild<wxRadioButton>(dialog, 24009)->GetValue());
            wxListCtrl* list = dialog->GetList();
            EXPECT_EQ(list->GetItemText(0, 0), "000A0000000A");
            EXPECT_EQ(list->GetItemText(0, 2), "Not required");
            EXPECT_EQ(list->GetItemText(1, 2), "192.0.2.21");
            EXPECT_FALSE(dialog->GetSecond()->Field(0)->IsEnabled());  // a single board
            wxRect rect;
            list->GetItemRect(1, rect);
            ClickAt(list, wxPoint(rect.x + 60, rect.y + rect.height / 2));
            return true;
        },
        [&] {
            EXPECT_TRUE(dialog->GetSecond()->Field(0)->IsEnabled());
            EXPECT_EQ(dialog->GetFirst()->GetText(), "192.0.2.20");
            // The single board's address as the second: refused.
            TypeAddress(dialog->GetSecond(), "192.0.2.10");
            ClickCentre(testsupport::FindChild<wxButton>(dialog, 24039));
            return true;
        },
        [&] {
            EXPECT_EQ(boxes.Count(), 1u);
            if (boxes.Count()) {
                EXPECT_EQ(boxes.Last().text, "Address 192.0.2.10 belongs to another board.");
            }
            TypeAddress(dialog->GetSecond(), "192.0.2.22");
            testsupport::SaveWindowCapture(dialog, "ip-definition.png");
            ClickCentre(testsupport::FindChild<wxButton>(dialog, wxID_OK));
            return true;
        },
    });
    EXPECT_EQ(dialog->DoModal(), wxID_OK);
    EXPECT_TRUE(steps.Done()) << steps.Reached();
    EXPECT_EQ(dialog->IsAutomatic(), 0);
    EXPECT_EQ(AddressText(m_dm->GetIP(2)), "192.0.2.22");
    dialog->Destroy();

    // The automatic method: the manual part disabled, OK closes at once.
    auto* automatic = new devselect::CIpDefinitionDlg(nullptr, *m_dm);
    automatic->SetBoards(boards);
    automatic->SetMethod(1);
    Steps closing(automatic, {
        [&] { return automatic->IsShownOnScreen(); },
        [&] {
            EXPECT_FALSE(automatic->GetList()->IsEnabled());
            EXPECT_FALSE(testsupport::FindChild<wxButton>(automatic, 24039)->IsEnabled());
            ClickCentre(testsupport::FindChild<wxButton>(automatic, wxID_OK));
            return true;
        },
    });
    EXPECT_EQ(automatic->DoModal(), wxID_OK);
    EXPECT_EQ(automatic->IsAutomatic(), 1);
    automatic->Destroy();
}

} // namespace
