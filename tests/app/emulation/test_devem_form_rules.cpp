// The easy device-emulation window's rules without a display: the activate
// button and label from the board's state, the close question's answers,
// imports by extension, the export name, the clock buttons, the Import From
// USB Device rows; and the Device Structure page's default device and its
// current-setting file.
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmFormRules.h"
#include "app/emulation/DevEmStructure.h"
#include "app/projects/AnalPrjSettings.h"
#include "platform/MessageBox.h"

#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

using namespace devemform;

// A null caption or label means the window keeps what it shows. It is turned into a marker because
// building a std::string from a null pointer is undefined, and the marker also reads well in a
// failure.
std::string FormRuleText(const char* text)
{
    return text ? text : "(unchanged)";
}

TEST(DevEmFormRules, ActivationStateFromBoardAndFlags)
{
    // Used for both the programmed and the document clock, so by default they agree and only a row
    // that alters one of them shows a difference.
    const SClockTriple clock{0, 1, 1};
    struct Row
    {
        const char* what;
        SActivationInputs in;
        const char* caption;
        bool enabled;
        const char* label;
        bool pageInactive;
    };
    // Sets up inputs with no pending change; the four variants below each alter one member of such
    // a base to show that it alone brings up the changed label.
    auto in = [&](bool simulation, int off, int kind, bool board) {
        SActivationInputs i;
        i.simulation = simulation;
        i.emulationOff = off;
        i.activeKind = kind;
        i.boardActive = board;
        i.programmed = clock;
        i.document = clock;
        return i;
    };
    SActivationInputs modified = in(false, 1, 0, true);
    modified.documentModified = true;
    SActivationInputs changedFlag = in(false, 1, 0, true);
    changedFlag.settingChanged = true;
    SActivationInputs otherClock = in(false, 1, 0, true);
    otherClock.document.choice = 4;
    // The programmed clock is compared in simulation too, although no board is involved.
    SActivationInputs otherSpeed = in(true, 0, 0, false);
    otherSpeed.document.range = 2;
    // In simulation the emulationOff flag decides and the board's state is ignored: switched off
    // with an active board still offers Activate. Only flag 0 reads as on, so 2 counts as off.
    // Without simulation it is the reverse: the board decides, and flag 0 with an inactive board
    // offers Activate. An active kind other than the easy one disables the button and marks the
    // page inactive.
    const Row rows[] = {
        {"simulation, switched off", in(true, 1, 0, true), kActivateCaption, true, nullptr, false},
        {"simulation, switched on", in(true, 0, 0, false), kDeactivateCaption, true, nullptr, false},
        {"simulation, flag 2 reads off", in(true, 2, 0, false), kActivateCaption, true, nullptr, false},
        {"board off", in(false, 0, 0, false), kActivateCaption, true, nullptr, false},
        {"board on", in(false, 1, 0, true), kDeactivateCaption, true, nullptr, false},
        {"negative kind counts as 0", in(false, 1, -3, true), kDeactivateCaption, true, nullptr, false},
        {"project modified", modified, nullptr, true, kChangedLabel, false},
        {"kept as setting since", changedFlag, nullptr, true, kChangedLabel, false},
        {"other clock", otherClock, nullptr, true, kChangedLabel, false},
        {"other speed in simulation", otherSpeed, nullptr, true, kChangedLabel, false},
        {"OTG device on", in(false, 1, 1, true), kActivateCaption, false, kOtgActiveLabel, true},
    };
    for (const Row& row : rows) {
        const SActivationView view = ActivationState(row.in);
        EXPECT_EQ(FormRuleText(view.caption), FormRuleText(row.caption)) << row.what;
        // With no caption the button isn't touched, so its enabled value carries no meaning and
        // isn't compared. The "true" in the changed rows is just a filler.
        if (view.caption) {
            EXPECT_EQ(view.enabled, row.enabled) << row.what;
        }
        EXPECT_EQ(FormRuleText(view.label), FormRuleText(row.label)) << row.what;
        EXPECT_EQ(view.pageInactive, row.pageInactive) << row.what;
    }
    // The first caption comes from the off flag alone, by the same reading as in simulation: 0 is
    // on, anything else tested is off.
    EXPECT_STREQ(InitialCaption(0), kDeactivateCaption);
    EXPECT_STREQ(InitialCaption(1), kActivateCaption);
    EXPECT_STREQ(InitialCaption(2), kActivateCaption);
}

TEST(DevEmFormRules, CloseAnswersAndTheFlagPerKind)
{
    const SCloseOutcome cancel = CloseOutcome(IDCANCEL);
    EXPECT_FALSE(cancel.close);
    EXPECT_FALSE(cancel.save);
    const SCloseOutcome yes = CloseOutcome(IDYES);
    EXPECT_TRUE(yes.close && yes.save && yes.setSettingChanged);
    // 0 is no button's identifier; it is handled like No, so the window closes and nothing is
    // written. Only Cancel keeps the window open.
    for (int answer : {IDNO, 0}) {
        const SCloseOutcome o = CloseOutcome(answer);
        EXPECT_TRUE(o.close) << answer;
        EXPECT_FALSE(o.save || o.setSettingChanged) << answer;
    }
    // One flag per kind, kept between calls; an unknown kind is the easy one.
    SettingChanged(0) = 0;
    // SettingChanged returns a reference to the stored flag, so it can be assigned to and the
    // value remains for later calls.
    SettingChanged(2) = 1;
    EXPECT_EQ(SettingChanged(0), 0u);
    EXPECT_EQ(SettingChanged(2), 1u);
    // Kind 7 isn't known and shares the flag of kind 0. Reading kind 0 afterwards shows the write
    // arrived there.
    SettingChanged(7) = 1;
    EXPECT_EQ(SettingChanged(0), 1u);
    // The flags outlive the test, so they are put back to 0 to keep tests run later in the same
    // process independent of this one.
    SettingChanged(0) = 0;
    SettingChanged(2) = 0;
}

TEST(DevEmFormRules, ImportByExtensionTitleAndExportName)
{
    // Only the last extension of the file name counts, in any letter case. "/data.txt/noext" has
    // its dot in a folder and "a.txt.bak" ends in bak, so neither is a script. Called without a
    // kind, the rule is the easy window's, which is why .ade is unsupported here.
    const std::pair<const char*, EImport> imports[] = {
        {"/data/Dev.adm", EImport::Emulation},  {"/data/DEV.ADM", EImport::Emulation},
        {"/data/scan.Sdv", EImport::Scan},      {"/data/My Script.TXT", EImport::Script},
        {"/data/x.ade", EImport::Unsupported},  {"/data.txt/noext", EImport::Unsupported},
        {"/data/a.txt.bak", EImport::Unsupported},
    };
    for (const auto& [path, kind] : imports)
        EXPECT_EQ(ImportKindOf(path), kind) << path;
    EXPECT_EQ(ImportTitleOf("/home/u/Keyboard.adm"), "Keyboard");
    // Exactly four characters are removed from the first dot on: ".v2." goes and "dev" is joined
    // to "adm". For an ordinary name such as "Keyboard.adm" the same cut removes just the
    // extension.
    EXPECT_EQ(ImportTitleOf("/home/u/dev.v2.adm"), "devadm") << "the first dot and the three characters after it";
    // The extension is added only when the file name has none. A name that already has one is
    // kept, even if it isn't the document's own.
    EXPECT_EQ(ExportPathOf("/home/u/New"), "/home/u/New.adm");
    EXPECT_EQ(ExportPathOf("/home/u/New.bin"), "/home/u/New.bin");
    EXPECT_EQ(ExportPathOf("/home/u.v/New"), "/home/u.v/New.adm") << "a dot in a folder is no extension";
}

TEST(DevEmFormRules, ImportAndExportByKind)
{
    const struct
    {
        const char* path;
        int kind;
        EImport expected;
    } rows[] = {
        {"/p/a.ade", 2, EImport::Emulation}, {"/p/a.ADE", 2, EImport::Emulation}, {"/p/a.adm", 2, EImport::Unsupported},
        {"/p/a.txt", 2, EImport::Script},    {"/p/a.sdv", 2, EImport::Scan},      {"/p/a.aoe", 1, EImport::Emulation},
        {"/p/a.txt", 1, EImport::Unsupported}, {"/p/a.ade", 1, EImport::Unsupported}, {"/p.x/a", 2, EImport::Unsupported},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ImportKindOf(row.path, row.kind), row.expected) << row.path << " kind " << row.kind;
    EXPECT_EQ(ExportPathOf("/p.x/New", 2), "/p.x/New.ade");
    EXPECT_EQ(ExportPathOf("/p/New", 1), "/p/New.aoe");
    EXPECT_EQ(ExportPathOf("/p/New.bin", 1), "/p/New.bin");
    // The filter is what the file dialog offers, so it must list scripts for kind 2 and leave them
    // out for kind 1; otherwise the user could pick a file that ImportKindOf then rejects.
    EXPECT_NE(std::string(ImportFilter(2)).find("Script Files (*.txt)|*.txt|"), std::string::npos);
    EXPECT_EQ(std::string(ImportFilter(1)).find("txt"), std::string::npos);
}

TEST(DevEmFormRules, ClockButtonsBySpeedAndIndex)
{
    // Speed 2 has its own set of button texts; speeds 0 and 1 share the other. The spaces inside
    // "1   MHz" are part of the text.
    EXPECT_STREQ(ClockButtonTexts(2)[0], "125 KHz");
    EXPECT_STREQ(ClockButtonTexts(2)[3], "1   MHz");
    for (int speed : {0, 1}) {
        EXPECT_STREQ(ClockButtonTexts(speed)[0], "2   MHz");
        EXPECT_STREQ(ClockButtonTexts(speed)[3], "7.5 MHz");
        EXPECT_STREQ(ClockButtonTexts(speed)[4], "External");
    }
    // Indexes 0 to 4 map to the button of the same number, 5 to 15 all map to button 4, the
    // external clock, and from 16 on no button is checked, shown as -1.
    const std::pair<int, int> checked[] = {{0, 0}, {3, 3}, {4, 4}, {5, 4}, {9, 4}, {15, 4}, {16, -1}, {255, -1}};
    for (const auto& [index, button] : checked)
        EXPECT_EQ(CheckedClockButton(index), button) << index;
}

TEST(DevEmFormRules, ImportRowsOfAScannedTree)
{
    // This outer hub is only the container for the scan: it gets no row itself, so three devices
    // make three rows.
    CUSBHubDev tree;
    auto hub = std::make_unique<CUSBHubDev>(0, 0);
    hub->SetDeviceAddress(2);
    hub->GetDeviceDescriptor()->SetFieldValue(4, 9);
    hub->GetDeviceDescriptor()->SetVendorId(0x1a40);
    hub->GetDeviceDescriptor()->SetProductId(0x101);
    auto device = std::make_unique<CUSBDev>(1, 1);
    device->SetDeviceAddress(3);
    device->GetDeviceDescriptor()->SetVendorId(0x46d);
    device->GetDeviceDescriptor()->SetProductId(0xc077);
    // Differs from the device above in its second constructor argument, 7 in place of 1, and that
    // value has no speed name.
    auto odd = std::make_unique<CUSBDev>(1, 7);
    odd->SetDeviceAddress(4);
    // Ownership moves to the hub here, so the devices must be fully set up beforehand; the local
    // pointers are null afterwards. The hub itself moves into the tree last for the same reason.
    hub->SetPortDevice(0, std::move(device));
    hub->SetPortDevice(1, std::move(odd));
    tree.SetPortDevice(0, std::move(hub));

    const std::vector<SImportDeviceRow> rows = ImportDeviceRows(tree);
    ASSERT_EQ(rows.size(), 3u);
    // A hub's row comes before those of the devices on its ports. The identifiers are printed
    // without leading zeros, so 0x101 isn't padded to four digits.
    EXPECT_EQ(rows[0].text, "High Speed Hub:  VID: 0x1a40, PID: 0x101,  Dev. Addr. 2  ");
    EXPECT_EQ(rows[1].text, "Full Speed Device:  VID: 0x46d, PID: 0xc077,  Dev. Addr. 3  ");
    // Only the start is compared. "Speed" appears twice because the name for an unknown speed
    // already contains the word and the row's text adds it again.
    EXPECT_EQ(rows[2].text.Left(23), "Unknown Speed Speed Dev");
    EXPECT_EQ(rows[1].address, 3);

    // Rows 1 and 2 are both checked and the answer is 3, the address of row 1: the first checked
    // row wins. With nothing checked, or no rows, the result is -1.
    EXPECT_EQ(ChosenDeviceAddress(rows, {false, true, true}), 3);
    EXPECT_EQ(ChosenDeviceAddress(rows, {false, false, false}), -1);
    EXPECT_EQ(ChosenDeviceAddress({}, {}), -1);
}

TEST(DevEmFormRules, ImportRowsStopAtEight)
{
    CUSBHubDev tree;
    auto hub = std::make_unique<CUSBHubDev>(1, 1);
    hub->SetDeviceAddress(2);
    for (int port = 0; port < CUSBHubDev::kPorts; ++port) {
        auto device = std::make_unique<CUSBDev>(1, 1);
        device->SetDeviceAddress(static_cast<BYTE>(3 + port));
        hub->SetPortDevice(port, std::move(device));
    }
    tree.SetPortDevice(0, std::move(hub));
    const std::vector<SImportDeviceRow> rows = ImportDeviceRows(tree);
    // The hub takes one of the eight rows, leaving seven for its ports. Port p has address 3 + p,
    // so the last one listed is port 6 with address 9.
    ASSERT_EQ(rows.size(), 8u);
    EXPECT_EQ(rows.back().address, 9);
}

// --- the Device Structure page's steps --------------------------------------------------------

CUSBDesAlt* StructureFirstAlternate(CUSBDev& device)
{
    // Nothing in this chain is tested for null, so call it only once BuildDefaultTree has made a
    // device with its first configuration, interface and alternate.
    return device.GetDeviceDescriptor()->GetConfiguration(0)->GetInterface(0)->GetAlternate(0);
}

TEST(DevEmStructureSteps, DefaultDeviceOfEachSpeed)
{
    CAnalAdvDevModeDoc doc(SProjectEnvironment{}, "/nowhere");
    CDevEmStructure structure(doc);
    // The same document is rebuilt for each speed, so the counts of 1 below also show that a
    // rebuild replaces the former tree instead of adding to it.
    for (int speed : {0, 1, 2}) {
        structure.BuildDefaultTree(speed);
        ASSERT_TRUE(doc.GetFirstDevice());
        EXPECT_FALSE(doc.GetSecondDevice());
        CUSBDev& device = *doc.GetFirstDevice();
        EXPECT_EQ(device.GetDeviceSpeed(), speed);
        CUSBDesDev* descriptor = device.GetDeviceDescriptor();
        ASSERT_EQ(descriptor->GetConfigurationCount(), 1);
        EXPECT_EQ(descriptor->GetNumConfigurations(), 1);
        CUSBDesCfg* configuration = descriptor->GetConfiguration(0);
        EXPECT_EQ(configuration->GetBytes()[5], 1) << "bConfigurationValue";
        EXPECT_EQ(configuration->GetBytes()[4], 1) << "bNumInterfaces";
        // A configuration, an interface and an endpoint descriptor, 9, 9 and 7 bytes by the USB
        // standard: 25 in all.
        EXPECT_EQ(configuration->GetTotalLength(), 9 + 9 + 7);
        CUSBDesAlt* alternate = StructureFirstAlternate(device);
        EXPECT_EQ(alternate->GetInterfaceNumber(), 0);
        EXPECT_EQ(alternate->GetAlternateSetting(), 0);
        ASSERT_EQ(alternate->GetEndpointCount(), 1);
        EXPECT_EQ(alternate->GetEndpoint(0)->GetNumber(), 1);
    }
    // Code 3 asks for a pair: the high-speed device comes first, the full-speed one second.
    structure.BuildDefaultTree(3);
    ASSERT_TRUE(doc.GetFirstDevice() && doc.GetSecondDevice());
    EXPECT_EQ(doc.GetFirstDevice()->GetDeviceSpeed(), 0);
    EXPECT_EQ(doc.GetSecondDevice()->GetDeviceSpeed(), 1);
    EXPECT_EQ(doc.GetSecondDevice()->GetDeviceDescriptor()->GetConfigurationCount(), 1);
    // Each device of the pair has a single configuration, interface and endpoint, so a result of 2
    // shows that both devices are covered.
    EXPECT_EQ(structure.UpdateDescriptorCounts(), 2);
}

TEST(DevEmStructureSteps, CountsFollowTheDescriptors)
{
    CAnalAdvDevModeDoc doc;
    CDevEmStructure structure(doc);
    structure.BuildDefaultTree(1);
    CUSBDesCfg* configuration = doc.GetFirstDevice()->GetDeviceDescriptor()->GetConfiguration(0);
    CUSBDesAlt* alternate = StructureFirstAlternate(*doc.GetFirstDevice());
    alternate->AddEndpoint();
    alternate->EnableClassDescriptor(TRUE);
    // An odd digit count is rounded up to a whole byte: (11 + 1) / 2 = 6.
    alternate->SetClassDescriptorText("05240010010"); // 11 digits: 6 bytes
    configuration->SetClassDescriptorText("0102");     // not enabled: not counted
    // The new interface has one alternate and no endpoints, so it adds 9 bytes to the total and 1
    // to the interface count.
    configuration->AddInterface()->AddAlternate();
    EXPECT_EQ(structure.UpdateDescriptorCounts(), 2);
    // 9 for the configuration, 15 for the first interface with its class descriptor, 14 for two
    // endpoints and 9 for the second interface: 47. The edits above don't have to keep these
    // numbers current; UpdateDescriptorCounts brings them in line.
    EXPECT_EQ(configuration->GetTotalLength(), 9 + (9 + 6) + 7 + 7 + 9);
    EXPECT_EQ(configuration->GetBytes()[4], 2);
    EXPECT_EQ(alternate->GetBytes()[4], 2) << "bNumEndpoints";

    CAnalAdvOTGDualRoleExrDoc otg;
    CDevEmStructure otgStructure(otg);
    otgStructure.BuildDefaultTree(1);
    EXPECT_EQ(otg.GetFirstDevice()->GetDeviceDescriptor()->GetConfiguration(0)->GetTotalLength(), 12 + 9 + 7)
        << "the OTG descriptor's three bytes";
    // An OTG project allows fewer endpoints than the easy kind, 3 against 7, so code that adds
    // endpoints has to ask for the limit by kind.
    EXPECT_EQ(CDevEmStructure::EndpointLimit(CAnalAdvDevModeDoc::KindOtg), 3);
    EXPECT_EQ(CDevEmStructure::EndpointLimit(CAnalAdvDevModeDoc::KindEasy), 7);
}

TEST(DevEmStructureSteps, CurrentSettingReadOrWritten)
{
    testsupport::TempFolder folder;
    ASSERT_TRUE(folder.IsOk());
    {
        // No file yet: the default device is written and the project is
        // unmodified.
        CAnalAdvDevModeDoc doc(SProjectEnvironment{}, folder.Root().c_str());
        CDevEmStructure structure(doc);
        EXPECT_EQ(structure.CurrentSettingPath(), (folder.Root() + "/Device Emulation.adm").c_str());
        // A title other than the default, so that the check below shows the default device's load
        // reset it.
        doc.SetEmulationTitle("Anything");
        EXPECT_TRUE(structure.LoadCurrentSetting(TRUE));
        EXPECT_FALSE(doc.IsModified());
        EXPECT_EQ(doc.GetEmulationTitle(), CAnalAdvDevModeDoc::kEasyTitle);
        ASSERT_TRUE(std::filesystem::exists(folder.Path("Device Emulation.adm")));
        // A changed project saved there is what the next window reads.
        doc.GetFirstDevice()->GetDeviceDescriptor()->SetVendorId(0x1234);
        doc.SetEmulationTitle("Kept");
        // Writes to the very path that LoadCurrentSetting reads, which is how a project passes
        // from one window to the next.
        ASSERT_TRUE(structure.SaveStructureFile(structure.CurrentSettingPath()));
    }
    CAnalAdvDevModeDoc next(SProjectEnvironment{}, folder.Root().c_str());
    CDevEmStructure structure(next);
    // Marked as modified first; otherwise the check after loading would pass even if the load
    // never cleared the flag.
    next.SetModifiedFlag(TRUE);
    EXPECT_TRUE(structure.LoadCurrentSetting(TRUE));
    EXPECT_FALSE(next.IsModified());
    EXPECT_EQ(next.GetEmulationTitle(), "Kept");
    EXPECT_EQ(next.GetFirstDevice()->GetDeviceDescriptor()->GetVendorId(), 0x1234);
    // Without loading, the default replaces it.
    EXPECT_TRUE(structure.LoadCurrentSetting(FALSE));
    EXPECT_EQ(next.GetFirstDevice()->GetDeviceDescriptor()->GetVendorId(), 0);
}

TEST(DevEmStructureSteps, UnreadableAndUnwritableFiles)
{
    testsupport::TempFolder folder;
    CAnalAdvDevModeDoc doc(SProjectEnvironment{}, (folder.Root() + "/missing").c_str());
    CDevEmStructure structure(doc);
    structure.BuildDefaultTree(2);
    // Two bytes are too few for a project, so the load fails. The speed of 2 set up before serves
    // as the mark that the old device is still there.
    EXPECT_FALSE(structure.LoadStructureFile(folder.Write("bad.adm", "xx").c_str()));
    EXPECT_EQ(doc.GetFirstDevice()->GetDeviceSpeed(), 2) << "the project stays";
    // The device-mode folder does not exist: the default is not written.
    EXPECT_FALSE(structure.LoadCurrentSetting(TRUE));
    // The FALSE above reports only the failed write. The default device is in the document all the
    // same and counts as unmodified, so the page has something to show.
    EXPECT_TRUE(doc.GetFirstDevice());
    EXPECT_FALSE(doc.IsModified());
}

} // namespace
