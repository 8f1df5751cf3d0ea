// The program's document types and file extensions, as data.
//
// The nineteen document templates (in the order the program registers
// them) and the sixteen file extensions the program owns. The GUI builds
// its document templates, and the desktop files list their types, from
// these tables; the logic that sends a file to its opener by its extension
// lives here too, so it runs without a display.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ostrelva {

// One document template: its resource id (menu, icon and document string
// share it), the classes it is made of, and its document string's fields.
// A template without a filter is never offered in the Open dialog.
struct SDocumentType
{
    int resourceId;
    const char* documentClass;
    const char* frameClass;
    const char* viewClass;
    const char* documentName;  // "" for none
    const char* filterName;    // "" for none
    const char* extension;     // with its dot; "" for none
};

// The nineteen templates, in registration order.
const std::array<SDocumentType, 19>& DocumentTypes();

// Template indexes that other parts of the program reach by name.
enum DocumentTemplate : int
{
    TemplateCustomProject = 0,
    TemplatePayloadReport = 1,
    TemplateDataBlocks = 2,
    TemplateChart = 3,
    TemplateEasyCapture = 4,
    TemplateAdvancedCapture = 5,
    TemplateAdvancedPerformance = 6,
    TemplateCurve = 7,
    TemplateVBusDroop = 8,
    TemplateReport = 9,
    TemplateEasyPerformance = 10,
    TemplateTrace = 11,
    TemplateDeviceView = 12,
    TemplateTimingAnalyzer = 13,
    TemplateDeviceEmulation = 14,
    TemplateOtgDualRole = 15,
    TemplateAdvancedDeviceEmulation = 16,
    TemplateScriptGenerator = 17,
    TemplateDataReport = 18,
};

// One file extension the program owns: the extension (no dot), the kind of
// file and the icon's position among the program's icons.
struct SFileType
{
    const char* extension;
    const char* kind;
    int iconPosition;
};

// The sixteen extensions, in their registration order.
const std::array<SFileType, 16>& FileTypes();

// The icon position of extension index 0 to 15; 0 for any other index.
int GetFileTypeIconIndex(int index);

// The freedesktop MIME type of an owned extension ("smp" gives
// "application/x-ostrelva-smp").
std::string MimeTypeOf(std::string_view extension);

// Where a file given to the program goes, by the last three characters of
// its name (compared exactly, lower case).
enum class OpenRoute
{
    AdvancedDeviceEmulation,  // "ade": the default device of the emulation folder
    OtgDualRole,              // "aoe"
    EasyDeviceEmulation,      // "adm"
    TimingAnalyzer,           // "tas": the timing-analyzer template
    ByExtension,              // the main frame's opener
};
OpenRoute RouteOf(std::string_view fileName);

// The template that opens a file of that name (its extension compared
// without regard to case), or nothing.
std::optional<size_t> TemplateForFile(std::string_view fileName);

// The indexes of the recent-file entries to drop, from the last to the
// first: entries without a '.' in their name, device-emulation projects
// ("aoe", "adm", "ade") and decoding scripts ("asl"). Empty entries stay.
std::vector<size_t> RecentFilesToDrop(const std::vector<std::string>& names);

} // namespace ostrelva
