/*
 * Turns an older project file into a custom project beside it. ConvertProject runs the steps in a
 * fixed order: load, check the speed, ask, make and reload a temporary copy, write the new
 * project, and last remove the old file if that was chosen. An early exit returns nothing and
 * leaves the old file in place. The other functions are its helpers for the template information
 * and the file names; documents are read and written only through IProjectFiles.
 */
#include "app/shell/ProjectConversion.h"

#include "platform/MessageBox.h"
#include "platform/Paths.h"

#include <filesystem>

namespace projectconversion {

SConversionRow ConversionRow(EOldProject kind, bool timingAnalyzerSelected)
{
    // Flags and ids are parallel lists: the flag at an index belongs to the id at the same index,
    // so both must keep the same length. For easy capture the fifth flag belongs to component 4
    // and is 1 when the timing analyzer was selected, else 2.
    switch (kind) {
    case EOldProject::EasyCapture:
        return {{0, 1, 0, 1, static_cast<BYTE>(timingAnalyzerSelected ? 1 : 2), 1}, {0, 1, 2, 3, 4, 5}, 0};
    case EOldProject::AdvancedCapture:
        return {{1, 0, 1, 0, 2, 1}, {0, 1, 2, 3, 4, 5}, 0};
    case EOldProject::EasyPerformance:
        return {{0, 1, 0, 1, 1}, {6, 7, 2, 3, 5}, 1};
    case EOldProject::AdvancedPerformance:
        // Advanced performance takes the row after the switch, which also gives the function a
        // result for a value outside the list.
        break;
    }
    return {{1, 0, 1, 0, 1}, {6, 7, 2, 3, 5}, 1};
}

CCustomPrjTemplateInfo BuildTemplateInfo(EOldProject kind, bool timingAnalyzerSelected)
{
    const SConversionRow row = ConversionRow(kind, timingAnalyzerSelected);
    CCustomPrjTemplateInfo info;
    info.m_aComponentStates = row.flags;
    info.m_aComponentIds = row.ids;
    info.m_dwProjectKind = row.kind;
    return info;
}

std::string CustomProjectPath(const std::string& oldPath)
{
    // "demo.abc" becomes "demo.cpr". The extension is taken to have three letters and is not
    // checked; a path shorter than three characters gives just "cpr".
    return (oldPath.size() >= 3 ? oldPath.substr(0, oldPath.size() - 3) : std::string()) + "cpr";
}

std::string TemporaryCopyPath(const std::string& folder, const std::string& path)
{
    const std::string name = platform::PathFileName(path);
    const std::string first = platform::PathJoin(folder, "~$" + name);
    if (!platform::FileExists(first))
        return first;
    const std::string title = platform::PathFileTitle(path);
    const std::string ext = platform::PathExtension(path);
    // If "~$demo.abc" is taken, "~$demo[1].abc" is tried, then "~$demo[2].abc", until a name is
    // free.
    for (int counter = 1;; ++counter) {
        const std::string candidate = platform::PathJoin(
            folder, "~$" + title + "[" + std::to_string(counter) + "]" + (ext.empty() ? "" : "." + ext));
        if (!platform::FileExists(candidate))
            return candidate;
    }
}

std::optional<std::string> ConvertProject(EOldProject kind, const std::string& oldPath,
                                          const SConversionContext& context, IProjectFiles& files,
                                          IConversionQuestions& questions)
{
    // The file is read before anything is asked: a file that does not read
    // is refused without a question.
    const std::unique_ptr<IOldProject> loaded = files.Load(kind, oldPath);
    if (!loaded)
        return std::nullopt;
    // Speed 3 is automatic, which a board with a user-chosen speed cannot run.
    if (context.userChosenSpeed && loaded->GetAnalyzerSpeed() == 3) {
        AfxMessageBox(kAutoSpeedRefusal, MB_OK);
        return std::nullopt;
    }
    const EUpdateChoice choice = questions.AskUpdate();
    if (choice == EUpdateChoice::Cancel)
        return std::nullopt;

    // The conversion works on a copy read back from a temporary file, as a
    // freshly loaded project.
    const std::string temporary = TemporaryCopyPath(context.tempFolder, oldPath);
    if (!files.Store(*loaded, temporary))
        return std::nullopt;
    const std::unique_ptr<IOldProject> copy = files.Load(kind, temporary);
    if (!copy)
        return std::nullopt;

    const CCustomPrjTemplateInfo info = BuildTemplateInfo(kind, copy->IsTimingAnalyzerSelected());
    const std::string newPath = CustomProjectPath(oldPath);
    if (platform::FileExists(newPath)) {
        CString question;
        question.Format(kReplaceQuestion, newPath.c_str());
        // No is the default button, so a hasty Enter does not replace the existing project. Any
        // answer but Yes ends the conversion with both files as they were.
        if (AfxMessageBox(question.c_str(), MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES)
            return std::nullopt;
    }
    if (!files.WriteCustomProject(kind, *copy, info, newPath))
        return std::nullopt;

    // The old file goes only when the user chose so, and only now that the
    // new project is written.
    if (choice == EUpdateChoice::RemoveOld && platform::FileExists(newPath)) {
        namespace fs = std::filesystem;
        std::error_code ec;
        // Write permission is added first because Windows does not delete a read-only file. Errors
        // go to ec and are ignored: the new project exists by now, so its path is returned even if
        // the old file stays.
        fs::permissions(oldPath, fs::perms::owner_write, fs::perm_options::add, ec);
        fs::remove(oldPath, ec);
    }
    return newPath;
}

} // namespace projectconversion
