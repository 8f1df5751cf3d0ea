// The connection of the test tool: one board through the device selection
// (USB with a command layer, the parallel port with a bare connection
// object), both boards of a dual board, disconnection and exit; the main
// window's button rules and status texts.
#include "BrenlowLab.h"

#include "hal/Vantrel.h"
#include "hal/ZEMMAL.h"

#include <filesystem>

namespace {

using namespace brenlowtest;
using brenlow::ButtonEvent;
using brenlow::CConnection;
using brenlow::SButtonStates;

// The enabled buttons as text: Connect, Connect dual, Disconnect, Low
// level, High level; "+" enabled, "-" disabled.
std::string Shown(const SButtonStates& states)
{
    // The order of the signs comes from kRowButtons, so "--++-" reads as Disconnect and Low level
    // enabled and the other three disabled. Every expected string in this file depends on that
    // order.
    std::string text;
    for (int id : brenlow::kRowButtons)
        text += states.Enabled(id) ? '+' : '-';
    return text;
}

TEST(ConnectionRules, EachEventSetsTheButtonsOfItsRow)
{
    // The events of a case are applied in turn to a fresh SButtonStates, and only the final state
    // is compared. After Connected ("--+++") a failed initialisation takes Low level and High
    // level away but leaves Disconnect, which gives "--+--".
    struct Case
    {
        std::vector<ButtonEvent> events;
        const char* shown;
    };
    const Case cases[] = {
        {{ButtonEvent::Start}, "++---"},
        {{ButtonEvent::Connected}, "--+++"},
        {{ButtonEvent::ConnectedParallel}, "--++-"},
        // A failed initialisation leaves the connection buttons as they were.
        {{ButtonEvent::Start, ButtonEvent::InitializeFailed}, "++---"},
        {{ButtonEvent::Connected, ButtonEvent::InitializeFailed}, "--+--"},
        {{ButtonEvent::Connected, ButtonEvent::Start}, "++---"},
    };
    for (const Case& c : cases) {
        SButtonStates states;
        for (ButtonEvent e : c.events)
            states.Apply(e);
        EXPECT_EQ(Shown(states), c.shown) << static_cast<int>(c.events.back());
    }
    // The cases above use four different events. A row added to the table breaks this count, so it
    // needs a case above as well.
    EXPECT_EQ(brenlow::ButtonRows().size(), 4u);
}

TEST(ConnectionRules, IdentifiersShowUpperHalfFirstAndTheSecondBoardCarries)
{
    EXPECT_EQ(brenlow::ConnectText(0x0000000100000002LL, true), "Connected to Device (0000000100000002)");
    // This value has its top bit set and is negative as a LONGLONG, hence the cast from the
    // unsigned literal. The text must still show sixteen plain digits without a sign.
    EXPECT_EQ(brenlow::ConnectText(static_cast<LONGLONG>(0x8200000AFFFFFFFFULL), false),
              "Error: Can not Connect to Device (8200000AFFFFFFFF)");
    EXPECT_EQ(brenlow::InitializeFailedText(0x2000F), "Error: Initialize failed by Error Code = 2000F");
    // The second board's identifier is the first one plus one over all 64 bits: FFFFFFFF in the
    // lower half turns to zero and carries 1 into the upper half.
    EXPECT_EQ(brenlow::SecondBoardId(0x00000000FFFFFFFFLL), 0x0000000100000000LL);
    EXPECT_EQ(brenlow::SecondBoardId(0x0200000A00000020LL), 0x0200000A00000021LL);
}

using Connection = BrenlowLab;

TEST_F(Connection, AUsbBoardGetsACommandLayerThatDisconnectReleases)
{
    Plug("1-1", haltest::ScanBoard(haltest::kAnalyzer, devtest::kMacFree));
    AnswerUsb(devtest::kMacFree);
    const LONGLONG id = Id(ZEM_PORT_USB, devtest::kMacFree);
    CConnection c(Folders(), &m_ui);
    c.Start();
    EXPECT_EQ(Shown(c.Buttons()), "++---");
    c.ConnectSingle();
    EXPECT_EQ(c.Status(), brenlow::ConnectText(id, true));
    // The check above builds its expectation with ConnectText itself. The literal pins the wording
    // and the digits, with the port type in the top byte (02 here).
    EXPECT_EQ(c.Status(), "Connected to Device (0200000A0000000A)");
    EXPECT_EQ(Shown(c.Buttons()), "--+++");
    EXPECT_EQ(c.Id(), id);
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    CZEMMAL* mal = c.HighLevelTarget();
    ASSERT_NE(mal, nullptr);
    // GetMAL is asked by index here and by identifier after the disconnection, because the index
    // is then already -1.
    EXPECT_EQ(dm->GetMAL(c.Index()), mal);
    EXPECT_TRUE(mal->IsAttached());
    // The low-level dialog works on the connection object inside the command layer, not on a
    // second one for the same board.
    EXPECT_EQ(c.LowLevelTarget(), mal->GetHAL());
    // The choice is kept in the folder given, made when missing.
    EXPECT_TRUE(std::filesystem::exists(m_temp.Path("user/Port.Cfg")));
    EXPECT_EQ(BoxTexts(m_boxes), std::vector<std::string>());

    c.Disconnect();
    EXPECT_EQ(c.Status(), "Disconnected from Device");
    EXPECT_EQ(Shown(c.Buttons()), "++---");
    // The pointer mal is not read again after Disconnect, since the manager has given up the
    // layer; only fresh lookups are made from here on.
    EXPECT_EQ(dm->GetMAL(id), nullptr);
    EXPECT_EQ(c.HighLevelTarget(), nullptr);
    EXPECT_EQ(c.LowLevelTarget(), nullptr);
    EXPECT_EQ(c.Index(), -1);
    EXPECT_EQ(c.Id(), 0);
}

TEST_F(Connection, ACancelledSelectionChangesNothing)
{
    Plug("1-1", haltest::ScanBoard(haltest::kAnalyzer, devtest::kMacFree));
    m_ui.radios = {};  // the dialog's Cancel
    CConnection c(Folders(), &m_ui);
    c.Start();
    c.ConnectSingle();
    c.ConnectDual();
    // Both calls did open the dialog, so the unchanged state below results from the cancel and not
    // from a call that returned early.
    EXPECT_EQ(m_ui.Log(), "dialog dialog");
    EXPECT_EQ(c.Status(), "");
    EXPECT_EQ(Shown(c.Buttons()), "++---");
    EXPECT_EQ(c.Index(), -1);
    EXPECT_EQ(c.HighLevelTarget(), nullptr);
}

TEST_F(Connection, TheParallelPortGetsAConnectionObjectWithoutHighLevelFunctions)
{
    ConnectParallelBoard();
    AnswerParallel();
    CConnection c(Folders(), &m_ui);
    c.Start();
    c.ConnectSingle();
    EXPECT_EQ(Shown(c.Buttons()), "--++-");
    EXPECT_EQ(c.Status(), brenlow::ConnectText(c.Id(), true));
    // The top byte of an identifier is the port type. The cast to unsigned before the shift keeps
    // a sign bit from being drawn into the result.
    EXPECT_EQ(static_cast<BYTE>(static_cast<ULONGLONG>(c.Id()) >> 56), ZEM_PORT_EPP);
    CVantrel* hal = c.LowLevelTarget();
    ASSERT_NE(hal, nullptr);
    EXPECT_EQ(hal->GetPortType(), ZEM_PORT_EPP);
    EXPECT_TRUE(hal->IsAttached());
    // Without a command layer there is no high-level target, which is why the High level button
    // stayed disabled above.
    EXPECT_EQ(c.HighLevelTarget(), nullptr);

    // Exit detaches and shuts the connection object down before the device
    // manager goes.
    c.Exit();
    // No Disconnect came before, so Exit alone has to close the port. The pointer hal must not be
    // used past this point.
    EXPECT_FALSE(m_ports.IsOpen(2));
}

TEST_F(Connection, BothBoardsOfADualBoardAreConnectedAndReleased)
{
    PlugDuals(false);
    // One radio answer for each selection dialog: ConnectDual takes the first, the later
    // ConnectSingle the second.
    m_ui.radios = {CDeviceSelection::kUsbRadio, CDeviceSelection::kUsbRadio};
    m_ui.select = devtest::Choose({Id(ZEM_PORT_USB, devtest::kMacDual1)});
    const LONGLONG first = Id(ZEM_PORT_USB, devtest::kMacDual1);
    const LONGLONG second = Id(ZEM_PORT_USB, devtest::kMacDual1Second);
    // The user chooses only the first board, and the connection works out the second from it. The
    // two test addresses must therefore give neighbouring identifiers, or nothing below would mean
    // anything.
    ASSERT_EQ(brenlow::SecondBoardId(first), second);
    CConnection c(Folders(), &m_ui);
    c.Start();
    c.ConnectDual();
    EXPECT_EQ(c.Status(), brenlow::ConnectText(first, true) + "\n" + brenlow::ConnectText(second, true));
    EXPECT_TRUE(c.Dual());
    EXPECT_EQ(Shown(c.Buttons()), "--+++");
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    ASSERT_NE(dm->GetMAL(first), nullptr);
    ASSERT_NE(dm->GetMAL(second), nullptr);
    EXPECT_TRUE(dm->GetMAL(second)->IsAttached());
    // The dual choice is kept where the single one is.
    EXPECT_TRUE(std::filesystem::exists(m_temp.Path("user/Port.Cfg")));

    // One Disconnect has to release both layers and clear the dual flag; the two lookups by
    // identifier show that neither board stays registered.
    c.Disconnect();
    EXPECT_FALSE(c.Dual());
    EXPECT_EQ(dm->GetMAL(first), nullptr);
    EXPECT_EQ(dm->GetMAL(second), nullptr);

    // A later single connection starts without the dual flag.
    AnswerUsb(devtest::kMacDual2);
    c.ConnectSingle();
    EXPECT_FALSE(c.Dual());
    EXPECT_EQ(c.Status(), brenlow::ConnectText(Id(ZEM_PORT_USB, devtest::kMacDual2), true));
    EXPECT_EQ(BoxTexts(m_boxes), std::vector<std::string>());
}

TEST_F(Connection, ABoardThatIsNotDualIsRefusedWithNothingConnected)
{
    Plug("1-1", haltest::ScanBoard(haltest::kAnalyzer, devtest::kMacFree));
    AnswerUsb(devtest::kMacFree);
    CConnection c(Folders(), &m_ui);
    c.Start();
    c.ConnectDual();
    EXPECT_EQ(BoxTexts(m_boxes), std::vector<std::string>({"Device is not dual board!!!"}));
    // The refusal leaves the buttons in the row set by Start, so the user can choose again at
    // once.
    EXPECT_EQ(Shown(c.Buttons()), "++---");
    EXPECT_EQ(c.Status(), "");
    EXPECT_EQ(CZEMDeviceManager::GetInstance()->GetMAL(Id(ZEM_PORT_USB, devtest::kMacFree)), nullptr);
}

TEST_F(Connection, ASecondBoardThatCannotBeInitialisedIsReportedAndNotRegistered)
{
    PlugDuals(false);
    const LONGLONG first = Id(ZEM_PORT_USB, devtest::kMacDual1);
    const LONGLONG second = Id(ZEM_PORT_USB, devtest::kMacDual1Second);
    m_ui.radios = {CDeviceSelection::kUsbRadio};
    // Once chosen, the second board's record names a port no transport
    // serves, so its command layer cannot be initialised.
    m_ui.select = [&](CZEMDeviceManager& dm, int mode, BYTE flags, CByteArray& chosen) {
        // Choose returns a callable, which is run at once with the dialog's own arguments. Its
        // answer is passed back unchanged, so the selection itself succeeds and only the device
        // list differs.
        const int answer = devtest::Choose({first})(dm, mode, flags, chosen);
        // The list is a local copy, so the changed port type counts only once SetDeviceList has
        // handed it back.
        CArray<SDeviceManager, const SDeviceManager&> list;
        dm.GetDeviceList(list);
        for (INT_PTR i = 0; i < list.GetSize(); ++i)
            if (list[i].deviceId == second)
                list[i].portType = 0x40;
        dm.SetDeviceList(list);
        return answer;
    };
    CConnection c(Folders(), &m_ui);
    c.Start();
    c.ConnectDual();
    // The connection counts as dual although only the first board works. The status is printed on
    // failure because it holds the error code.
    ASSERT_TRUE(c.Dual()) << c.Status();
    EXPECT_EQ(c.Status(), brenlow::ConnectText(first, true) + "\nError: Initialize failed by Error Code = 2000F");
    CZEMDeviceManager* dm = CZEMDeviceManager::GetInstance();
    EXPECT_NE(dm->GetMAL(first), nullptr);
    EXPECT_EQ(dm->GetMAL(second), nullptr);
    // Disconnect runs here with a single registered layer and must cope with the missing second
    // one.
    c.Disconnect();
    EXPECT_EQ(dm->GetMAL(first), nullptr);
}

TEST_F(Connection, ExitReleasesTheBoardsAndEndsTheDeviceManager)
{
    Plug("1-1", haltest::ScanBoard(haltest::kAnalyzer, devtest::kMacFree));
    AnswerUsb(devtest::kMacFree);
    auto c = std::make_unique<CConnection>(Folders(), &m_ui);
    c->Start();
    c->ConnectSingle();
    ASSERT_EQ(c->Status(), brenlow::ConnectText(Id(ZEM_PORT_USB, devtest::kMacFree), true));
    // The two managers are compared by their state and not by address, since a new object may be
    // placed where the old one was.
    CZEMDeviceManager* before = CZEMDeviceManager::GetInstance();
    ASSERT_TRUE(before->IsInitialized());
    c->Exit();
    // A new manager, which knows no boards.
    EXPECT_FALSE(CZEMDeviceManager::GetInstance()->IsInitialized());
    EXPECT_EQ(CZEMDeviceManager::GetInstance()->GetMaxDevices(), 0);
    // The board is free again: another connection takes it.
    BYTE mac[6];
    WORD productId = 0;
    // A result of 1 would mean that the board is still held. The address and product id are only
    // passed because the call needs somewhere to put them.
    EXPECT_NE(BusyData("1-1", mac, &productId), 1);
    // The destructor runs after Exit, when the manager the connection worked with is gone, so it
    // must not rely on that manager.
    c.reset();
}

} // namespace
