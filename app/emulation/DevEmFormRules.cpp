/*
 * Answers the small decisions of the device-emulation windows from plain values: captions and
 * labels from a snapshot of board and document, what a close answer leads to, and how files,
 * pages, clocks and scanned devices map to a project kind. Nothing is drawn here, and the one
 * changeable state is the flag array behind SettingChanged. A status tick goes through
 * ActivationState, which asks EmulationShownOff first and compares the project only when the
 * device is on. The import and export functions share one table of kinds.
 */
#include "app/emulation/DevEmFormRules.h"

#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/projects/ProjectTexts.h"
#include "platform/MessageBox.h"

#include <array>

namespace devemform {

const char* InitialCaption(int emulationOff)
{
    return emulationOff == 0 ? kDeactivateCaption : kActivateCaption;
}

bool EmulationShownOff(const SActivationInputs& in)
{
    // Without a board the frame's flag is the state the user switched.
    if (in.simulation && in.emulationOff == 1)
        return true;
    // In simulation, flag 0 means on whatever the board reports. All other cases follow
    // boardActive, and that includes simulation with flag 2.
    return !(in.simulation && in.emulationOff == 0) && !in.boardActive;
}

SActivationView ActivationState(const SActivationInputs& in)
{
    // A negative kind counts as 0, so its project is compared with the board like plain device
    // emulation.
    const int kind = in.activeKind < 0 ? 0 : in.activeKind;
    SActivationView off;
    off.caption = kActivateCaption;
    // The off view comes before any look at the kind, so a changed document shows no label while
    // the device is off.
    if (EmulationShownOff(in))
        return off;
    // Kinds above 1 return this view as built: null caption, button enabled, label hidden.
    SActivationView view;
    if (kind == 0) {
        // The device is on: the project still what the board emulates, or
        // changed since.
        if (!in.documentModified && !in.settingChanged && in.programmed == in.document) {
            view.caption = kDeactivateCaption;
            view.enabled = true;
        } else {
            // The caption stays null, so the button keeps its text while the label asks for a new
            // activation. One differing clock value is enough, such as a programmed choice of 1
            // against a document choice of 2.
            view.label = kChangedLabel;
        }
        return view;
    }
    if (kind == 1) {
        view.caption = kActivateCaption;
        view.enabled = false;
        view.label = kOtgActiveLabel;
        view.pageInactive = true;
    }
    return view;
}

DWORD& SettingChanged(int kind)
{
    static std::array<DWORD, 3> flags{};
    // An out-of-range kind shares slot 0 with the easy kind. The reference points into static
    // storage, so callers read and write the flag itself.
    return flags[kind >= 0 && kind < 3 ? static_cast<size_t>(kind) : 0];
}

SCloseOutcome CloseOutcome(int answer)
{
    // The defaults already mean "close without saving", so IDNO and 0 change nothing below.
    SCloseOutcome outcome;
    switch (answer) {
    case IDCANCEL:
        outcome.close = false;
        break;
    case IDYES:
        outcome.save = true;
        outcome.setSettingChanged = true;
        break;
    default:
        // No, or nothing asked.
        break;
    }
    return outcome;
}

namespace {

CString fileNameOf(const CString& path)
{
    const int slash = path.ReverseFind('/');
    return slash < 0 ? path : path.Mid(slash + 1);
}

// The files of a project kind: its Import and Export dialogs' filters, and
// whether it imports scripts.
struct SKindFiles
{
    int kind;
    const char* importFilter;
    const char* exportFilter;
    bool scripts;
};

// Each filter is a run of text and pattern pairs split by "|" and closed by "||"; the lone "|"
// piece supplies the second bar. The easy row must stay first, because kindFilesOf falls back to
// row 0.
const SKindFiles kKindFiles[] = {
    {CAnalAdvDevModeDoc::KindEasy,
     "All Supported Files|*.adm; *.sdv; *.txt;|"
     "Device Emulation File (*.adm)|*.adm|"
     "Scan Descriptor Files (*.sdv)|*.sdv|"
     "Script Files (*.txt)|*.txt|"
     "|",
     "Device Emulation (*.adm)|*.adm||", true},
    {CAnalAdvDevModeDoc::KindOtg,
     "All Supported Files|*.aoe; *.sdv;|"
     "Advance OTG Exerciser File (*.aoe)|*.aoe|"
     "Scan Descriptor Files (*.sdv)|*.sdv|"
     "|",
     "Advance OTG Exerciser File (*.aoe)|*.aoe||", false},
    {CAnalAdvDevModeDoc::KindAdvanced,
     "All Supported Files|*.ade; *.sdv; *.txt;|"
     "Advance Device Emulation File (*.ade)|*.ade|"
     "Scan Descriptor Files (*.sdv)|*.sdv|"
     "Script Files (*.txt)|*.txt|"
     "|",
     "Device Emulation (*.ade)|*.ade||", true},
};

// The row of a kind; the easy one for an unknown kind.
const SKindFiles& kindFilesOf(int kind)
{
    for (const SKindFiles& row : kKindFiles)
        if (row.kind == kind)
            return row;
    return kKindFiles[0];
}

} // namespace

EImport ImportKindOf(const CString& path, int kind)
{
    const CString name = fileNameOf(path);
    // The last dot counts, so "a.b.SDV" gives "sdv". Searching the bare name keeps a dot in a
    // folder from passing for an extension.
    const int dot = name.ReverseFind('.');
    if (dot < 0)
        return EImport::Unsupported;
    CString ext = name.Mid(dot + 1);
    ext.MakeLower();
    // The kind's extension must be lower case to match, since ext has just been lowered. Another
    // kind's project file fails all three tests and ends as Unsupported.
    if (ext == DevEmKindOf(kind).extension)
        return EImport::Emulation;
    if (ext == "sdv")
        return EImport::Scan;
    if (ext == "txt" && kindFilesOf(kind).scripts)
        return EImport::Script;
    return EImport::Unsupported;
}

CString ImportTitleOf(const CString& path)
{
    CString name = fileNameOf(path);
    const int dot = name.Find('.');
    if (dot >= 0)
        name = name.Left(dot) + name.Mid(dot + 4);
    return name;
}

CString ExportPathOf(const CString& path, int kind)
{
    // "dir.x/setup" gets the extension, as folder dots do not count; "setup.bak" is left as it is.
    return fileNameOf(path).Find('.') < 0 ? path + "." + DevEmKindOf(kind).extension : path;
}

const char* ImportFilter(int kind)
{
    return kindFilesOf(kind).importFilter;
}

const char* ExportFilter(int kind)
{
    return kindFilesOf(kind).exportFilter;
}

const std::vector<EPage>& PagesOfKind(int kind)
{
    // The position in these lists is what a document stores, so reordering one changes the page a
    // stored index opens: index 2 is PageSettings here but PageTraffic for the OTG kind.
    static const std::vector<EPage> easy = {PageDeviceStructure, PageClassRequests, PageSettings};
    static const std::vector<EPage> otg = {PageDeviceStructure, PageClassRequests, PageTraffic};
    static const std::vector<EPage> advanced = {PageDeviceStructure, PageClassRequests, PageSupportedCommands,
                                                PageSettings};
    return kind == 1 ? otg : kind == 2 ? advanced : easy;
}

const char* const* ClockButtonTexts(int speedByte)
{
    return speedByte == 2 ? projecttexts::kLowRates : projecttexts::kHighRates;
}

int CheckedClockButton(int clockIndex)
{
    if (clockIndex >= 0 && clockIndex < kClockButtons)
        return clockIndex;
    // Index 7, for example, checks button 4, while 16 falls through to -1.
    if (clockIndex >= kClockButtons && clockIndex <= 15)
        return kClockButtons - 1;
    return -1;
}

std::vector<SImportDeviceRow> ImportDeviceRows(const CUSBHubDev& tree)
{
    static const char* const kSpeeds[] = {"High", "Full", "Low", "Unknown Speed"};
    std::vector<BYTE> addresses;
    tree.GetDeviceAddresses(addresses);
    // The cut comes before the lookup, so an address without a device still uses up one of the
    // eight places.
    if (addresses.size() > static_cast<size_t>(kMaxImportRows))
        addresses.resize(kMaxImportRows);
    std::vector<SImportDeviceRow> rows;
    for (BYTE address : addresses) {
        CUSBDev* device = tree.FindDevice(address);
        if (!device)
            continue;
        // Codes above 3 are held at 3 to keep the index inside the four texts.
        const int speed = device->GetDeviceSpeed() > 3 ? 3 : device->GetDeviceSpeed();
        SImportDeviceRow row;
        row.text = kSpeeds[speed];
        row.text += device->IsHub() ? " Speed Hub: " : " Speed Device: ";
        row.text.AppendFormat(" VID: 0x%x, PID: 0x%x,  Dev. Addr. %d  ",
                              static_cast<unsigned>(device->GetDeviceDescriptor()->GetVendorId()),
                              static_cast<unsigned>(device->GetDeviceDescriptor()->GetProductId()),
                              static_cast<int>(device->GetDeviceAddress()));
        row.address = address;
        rows.push_back(row);
    }
    return rows;
}

int ChosenDeviceAddress(const std::vector<SImportDeviceRow>& rows, const std::vector<bool>& checked)
{
    // The loop stops at the shorter of the two lists, so missing check marks count as unchecked.
    for (size_t i = 0; i < rows.size() && i < checked.size(); ++i)
        if (checked[i])
            return rows[i].address;
    return -1;
}

} // namespace devemform
