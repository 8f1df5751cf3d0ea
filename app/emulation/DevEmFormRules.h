// The rules of the device-emulation windows, without a display: what the
// activate button and the status label show for the board's state, the
// setting-changed flag of each project kind, what the close question's
// answers do, where an imported file goes by its extension, the export
// name, the clock buttons of the Settings page and the rows of the Import
// From USB Device dialog. The windows (app/emulation/ui) apply them.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <vector>

class CUSBHubDev;

namespace devemform {

// The activate button's two captions: the caption is the state the window
// sees ("Acti&vate Device " while the emulated device is off).
inline constexpr const char* kActivateCaption = "Acti&vate Device ";
inline constexpr const char* kDeactivateCaption = "Deacti&vate Device";
inline constexpr const char* kChangedLabel =
    "Your device setting is changed; you need to reactivate it to apply the changes.";
inline constexpr const char* kOtgActiveLabel = "OTG Dual-Role device is active, for working with Device Emulation "
                                               "you have to deactivate OTG Dual-Role device.";
// Status bar pane 1 while the program runs without a board.
inline constexpr const char* kStatusActive = "Tarvenel Device:   Active ";
inline constexpr const char* kStatusInactive = "Tarvenel Device:   Inactive ";

inline constexpr const char* kDefaultDeviceQuestion = "Loading default device will clear all previous settings";
inline constexpr const char* kSaveCurrentQuestion = "Save changes as current setting ?";
inline constexpr const char* kCannotImport = "Cannot import file.";
inline constexpr const char* kScanImportNote =
    "Currently some class requests are not imported from scan descriptor file.\n You may need to enter them "
    "manually.";
inline constexpr const char* kImportTitle = "Import From ...";
inline constexpr const char* kExportTitle = "Export To ...";
inline constexpr const char* kScanFilter = "Scan Descriptor Files (*.sdv)|*.sdv||";
// What the user is told when a step of the window fails.
inline constexpr const char* kCompileFailed =
    "The emulated device could not be compiled into the board; it stays inactive.";
inline constexpr const char* kSwitchOnFailed = "The board did not switch the emulated device on; it stays inactive.";
inline constexpr const char* kSwitchOffFailed = "The board did not switch the emulated device off; it stays active.";
inline constexpr const char* kCannotRead = "Cannot read the file\n%s";
inline constexpr const char* kCannotWrite = "Cannot write the file\n%s";

// The caption of the activate button when a window opens, from the main
// frame's emulation-off flag (0 on, 1 or 2 off).
const char* InitialCaption(int emulationOff);

// The clock the board was last programmed with, or the one a document asks
// for: the non-standard clock flag, the clock index and the emulated
// device's speed.
struct SClockTriple
{
    int enable = 0;
    int choice = 0;
    int range = 0;
    bool operator==(const SClockTriple&) const = default;
};

// What a status tick reads.
struct SActivationInputs
{
    bool simulation = false;
    // The main frame's emulation-off flag.
    int emulationOff = 1;
    // The settings' emulation word: 0 device emulation, 1 OTG dual-role.
    int activeKind = 0;
    // Bit 0 of (37, 0) as the compiler reads it.
    bool boardActive = false;
    bool documentModified = false;
    bool settingChanged = false;
    SClockTriple programmed;
    SClockTriple document;
};

// What the window then shows. A null caption leaves the button as it is.
struct SActivationView
{
    const char* caption = nullptr;
    bool enabled = true;
    // Null: the label is hidden.
    const char* label = nullptr;
    // The Device Structure page learns that the device is not active.
    bool pageInactive = false;
};
SActivationView ActivationState(const SActivationInputs& in);
// Whether the emulated device shows as off whatever the project: in
// Simulation Mode switched off, or on a board that does not emulate.
bool EmulationShownOff(const SActivationInputs& in);

// One flag per project kind (0 easy, 1 OTG dual-role, 2 advanced), held for
// the whole program run: a project kept as the current setting while it
// differs from what the board emulates sets it, an activation clears it.
DWORD& SettingChanged(int kind);

// What the close button does with the question's answer (IDYES, IDNO,
// IDCANCEL, or 0 when nothing was asked because nothing changed).
struct SCloseOutcome
{
    bool close = true;
    // The project is written to the kind's current-setting file first.
    bool save = false;
    // The kind's setting-changed flag takes the changed-since-open flag.
    bool setSettingChanged = false;
};
SCloseOutcome CloseOutcome(int answer);

// Where an imported file goes, by its extension in lower case, for a
// project kind (0 easy, 1 OTG dual-role, 2 advanced): the kind's own
// extension is the whole project, "sdv" a device of a scan, "txt" a script
// where the kind offers scripts (not the OTG kind).
enum class EImport
{
    Emulation,  // ".adm": the project's whole file
    Scan,       // ".sdv": a device of a scan
    Script,     // ".txt": an emulation script
    Unsupported
};
EImport ImportKindOf(const CString& path, int kind = 0);
// The project's title after an import: the file's name without its folder,
// with its first "." and the three characters after it taken out.
CString ImportTitleOf(const CString& path);
// The export file: the kind's extension appended when the file's name
// holds no "." at all.
CString ExportPathOf(const CString& path, int kind = 0);
// The Import and Export dialogs' filters of a kind.
const char* ImportFilter(int kind);
const char* ExportFilter(int kind);

// The pages of a kind's sheet, in sheet order (0 easy, 1 OTG dual-role, 2
// advanced); the document keeps the index of the last active one in this
// list.
enum EPage
{
    PageDeviceStructure,
    PageClassRequests,
    PageSupportedCommands,
    PageTraffic,
    PageSettings
};
const std::vector<EPage>& PagesOfKind(int kind);

// The Settings page's five clock buttons: their texts for an emulated
// device's speed byte (2 low speed, else the high- and full-speed texts),
// and the button an index checks (0 to 4 its own, 5 to 15 "External", -1
// none).
inline constexpr int kClockButtons = 5;
const char* const* ClockButtonTexts(int speedByte);
int CheckedClockButton(int clockIndex);

// The Import From USB Device dialog's rows: one per scanned device, with
// its address.
struct SImportDeviceRow
{
    CString text;
    BYTE address = 0;
};
inline constexpr int kMaxImportRows = 8;
std::vector<SImportDeviceRow> ImportDeviceRows(const CUSBHubDev& tree);
// The address of the first checked row; -1 when none is checked.
int ChosenDeviceAddress(const std::vector<SImportDeviceRow>& rows, const std::vector<bool>& checked);

} // namespace devemform
