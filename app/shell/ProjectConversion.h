// Conversion of the older project kinds (easy and advanced capture, easy and
// advanced performance) into a custom project written beside the old file.
//
// The conversion never replaces an existing custom project without asking,
// and removes the old file only when the user chose "Update and remove old
// project" and the new project has been written. Reading and writing the
// project documents belongs to the project subsystem, which the conversion
// reaches through IProjectFiles.
#pragma once

#include "app/projects/CustomPrjTemplateInfo.h"
#include "app/shell/OpenByKind.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace projectconversion {

using openbykind::EOldProject;

// The template information of the custom project made from an old kind:
// component flags, component ids and the project-kind value (1 for
// performance projects). An easy capture project enables its timing
// analyzer component (4) only when the project selected it.
struct SConversionRow
{
    std::vector<BYTE> flags;
    std::vector<BYTE> ids;
    DWORD kind;
};
SConversionRow ConversionRow(EOldProject kind, bool timingAnalyzerSelected);
CCustomPrjTemplateInfo BuildTemplateInfo(EOldProject kind, bool timingAnalyzerSelected);

// The custom project's path: the old path without its last three
// characters, then "cpr".
std::string CustomProjectPath(const std::string& oldPath);
// A free name for a temporary copy in the folder: "~$" before the file's
// name, a counter in square brackets before the extension when taken.
std::string TemporaryCopyPath(const std::string& folder, const std::string& path);

// The Updating Old Project dialog's choices.
enum class EUpdateChoice
{
    Cancel,
    HoldOld,    // "Update and hold old project" (the default)
    RemoveOld,  // "Update and remove old project"
};

constexpr const char* kAutoSpeedRefusal =
    "This project has been set to auto speed mode and is not supported by Ostrelva.";
constexpr const char* kReplaceQuestion = "%s already exists.\nDo you want to replace it?";

// An old project as loaded by its document class.
class IOldProject
{
public:
    virtual ~IOldProject() = default;
    // 0 high, 1 full/low, 2 low, 3 automatic.
    virtual int GetAnalyzerSpeed() const = 0;
    virtual bool IsTimingAnalyzerSelected() const = 0;
};

// The project documents' files.
class IProjectFiles
{
public:
    virtual ~IProjectFiles() = default;
    // Loads an old project; nullptr when the file cannot be read.
    virtual std::unique_ptr<IOldProject> Load(EOldProject kind, const std::string& path) = 0;
    // Writes a loaded project as it is; false when the file cannot be made.
    virtual bool Store(const IOldProject& project, const std::string& path) = 0;
    // Writes the custom project made of the project's settings and the
    // template information; false when the file cannot be made.
    virtual bool WriteCustomProject(EOldProject kind, const IOldProject& project,
                                    const CCustomPrjTemplateInfo& info, const std::string& path) = 0;
    // The analyzer speed stored in a project of the document template
    // (0 high, 1 full/low, 2 low, 3 automatic); nothing when the file
    // cannot be read.
    virtual std::optional<int> ReadAnalyzerSpeed(int templateIndex, const std::string& path) = 0;
};

// What the conversion asks the user.
class IConversionQuestions
{
public:
    virtual ~IConversionQuestions() = default;
    virtual EUpdateChoice AskUpdate() = 0;
};

struct SConversionContext
{
    // The board's speed is chosen by the user (a project in automatic speed
    // mode cannot run on it).
    bool userChosenSpeed = true;
    // The Temp folder of the temporary copy.
    std::string tempFolder;
};

// Converts the old project; the new custom project's path, or nothing when
// the user stopped or a file could not be read or written. The old file is
// read before the Updating Old Project question is asked.
std::optional<std::string> ConvertProject(EOldProject kind, const std::string& oldPath,
                                          const SConversionContext& context, IProjectFiles& files,
                                          IConversionQuestions& questions);

} // namespace projectconversion
