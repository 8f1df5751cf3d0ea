// Opening documents by kind: the file's extension, in lower case, decides
// whether a document template opens it, whether it is an older project to
// convert into a custom project, or whether the desktop shows it as text.
// The dispatch works through an interface, so it runs without a display;
// the main frame supplies the real openers.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace openbykind {

enum class EAction
{
    ConvertProject,  // ecp, acp, epp, app
    CustomProject,   // cpr
    Template,        // opened by a document template
    Script,          // asl: a template, then the script gets the Temp folder
    Text,            // txt, bin: shown by the desktop
    Emulation,       // adm, ade, aoe: the device-emulation window of the kind
    Unknown,
};

enum class EOldProject
{
    EasyCapture,
    AdvancedCapture,
    EasyPerformance,
    AdvancedPerformance,
};

struct SKind
{
    const char* extension;
    EAction action;
    int templateIndex;  // Template and Script: the document template
    EOldProject project;  // ConvertProject
};

// The row of an extension (compared whole, lower-cased); Unknown when none.
SKind KindOf(const std::string& extension);

// Two kinds of file share the extension "rpt": a table report starts with
// the suite's signature header of type "Report", a payload report with no
// header. True for a plain file that starts with that header.
bool IsTableReportFile(const std::string& path);
// The row of a file: KindOf its extension, with a table report of "rpt"
// sent to the report template by its content.
SKind KindOfFile(const std::string& path, const std::string& extension);

// The File > Open filter list and the entry it opens on (1-based).
const std::string& OpenFilter();
constexpr int kOpenFilterIndex = 13;

constexpr const char* kUnknownFileType = "Unknown file type";
// The configuration key of the program that shows text files ("" or
// missing: the desktop's default viewer).
constexpr const char* kTextEditorKey = "/Tools/TextEditor";

// How a text file is shown: the configured editor program when there is
// one, else the desktop's default viewer ("xdg-open"). The path is always
// one argument of its own, never part of a command line.
std::vector<std::string> TextViewerCommand(const std::string& editor, const std::string& path);

// What the dispatch calls.
class IOpeners
{
public:
    virtual ~IOpeners() = default;
    // Opens the path with a document template, visible; false when no
    // document resulted.
    virtual bool OpenWithTemplate(int templateIndex, const std::string& path) = 0;
    // Converts an older project; the new custom project's path, or nothing.
    virtual std::optional<std::string> ConvertProject(EOldProject kind, const std::string& path) = 0;
    virtual bool OpenCustomProject(const std::string& path) = 0;
    // Starts a program (argv[0] and its arguments); false when it could not
    // be started.
    virtual bool Launch(const std::vector<std::string>& argv) = 0;
    // Opens the file with the desktop's default application.
    virtual bool LaunchDefault(const std::string& path) = 0;
    // The configured text editor ("" none).
    virtual std::string TextEditor() const = 0;
    // A script document just opened gets the Temp folder.
    virtual void SetScriptTempFolder() = 0;
    // After a template opened a sample file: the filter notice and the
    // maximised window.
    virtual void AfterSampleOpened() = 0;
    // Reports an unknown type.
    virtual void ReportUnknown(const std::string& path) = 0;
    // A device-emulation project (".adm", ".ade", ".aoe"): the window of its
    // kind with the file, as the command line opens it; false when nothing
    // opened.
    virtual bool OpenEmulation(const std::string& path) = 0;
};

// The dispatch of a chosen file: nothing unless the dialog's result is OK
// (1). Returns true when something was opened.
bool OpenDocumentByExtension(const std::string& path, const std::string& extension, int result, IOpeners& openers);

} // namespace openbykind
