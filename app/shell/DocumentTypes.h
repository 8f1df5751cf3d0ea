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

// What a document's window is titled by.
enum class ETitleRule
{
    // The file's whole path; without a file, the title the document was
    // given (a meter's chart, a report being built), else the kind's title.
    Path,
    // The document's own name, whatever file it came from (device-emulation
    // projects are named inside the project).
    OwnName,
};

// What the files of a kind hold, as far as the program can tell another
// kind's file from a damaged one of its own.
enum class EContent
{
    Binary,  // the suite's binary formats
    Text,    // a script: any text; bytes no text holds are another kind's
};

// One document template: its resource id (menu, icon and document string
// share it), the classes it is made of, and its document string's fields.
// A template without a filter is never offered in the Open dialog. The
// rest of the row is how the kind meets the user: the name its files are
// called by in messages, the title of a new document, the signature
// header's type text its files start with (nullptr: they have none) and
// the rule of its window's title.
struct SDocumentType
{
    int resourceId;
    const char* documentClass;
    const char* frameClass;
    const char* viewClass;
    const char* documentName;  // "" for none
    const char* filterName;    // "" for none
    const char* extension;     // with its dot; "" for none
    const char* kindName;      // lower case, without article: "timing analyzer file"
    const char* newTitle;      // "Data Blocks"
    const char* headerType;    // "Data Blocks"; nullptr for files without the header
    ETitleRule titleRule;
    EContent content;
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

// The title of a document's window by its row's rule: the whole path of
// its file ("" for none: only an absolute path is a file); without one the
// title the document was given ("" or the framework's "unnamed" names for
// none), else the row's title of a new document. An OwnName row takes the
// document's own name (else the new title).
std::string WindowTitle(size_t typeIndex, const std::string& file, const std::string& given,
                        const std::string& ownName);

// The row whose files start with the signature header of that type text
// (the first such row), or nothing.
std::optional<size_t> TypeOfHeader(std::string_view headerType);

// The template that opens a file of that name (its extension compared
// without regard to case), or nothing.
std::optional<size_t> TemplateForFile(std::string_view fileName);

// The indexes of the recent-file entries to drop, from the last to the
// first: entries without a '.' in their name, device-emulation projects
// ("aoe", "adm", "ade") and decoding scripts ("asl"). Empty entries stay.
std::vector<size_t> RecentFilesToDrop(const std::vector<std::string>& names);

} // namespace ostrelva
