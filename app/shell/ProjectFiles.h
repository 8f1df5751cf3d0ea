// The project files as the main frame's conversion and speed check reach
// them: older easy and advanced capture and performance projects loaded and
// stored through their documents, custom projects written through the
// custom project document (a performance project becomes one of kind 1
// with the performance settings its template chooses), and the analyzer
// speed stored in any of them.
//
// The Updating Old Project dialog answers the conversion's question; while
// the program is quiet (automation) nothing is asked and the conversion
// gives up.
#pragma once

#include "app/projects/ProjectEnvironment.h"
#include "app/shell/ProjectConversion.h"
#include "platform/CString.h"

#include <functional>

class wxWindow;

namespace projectconversion {

// What was said before performance projects could be read; no longer shown.
constexpr const char* kPerformanceNotYet = "Performance analyzer projects cannot be opened yet.";

class CProjectFiles : public IProjectFiles
{
public:
    // `environment` gives the settings' defaults at each use; `savedCustom`
    // hears the path of each custom project written (may be empty).
    CProjectFiles(std::function<SProjectEnvironment()> environment,
                  std::function<void(const CString&)> savedCustom);

    std::unique_ptr<IOldProject> Load(EOldProject kind, const std::string& path) override;
    bool Store(const IOldProject& project, const std::string& path) override;
    bool WriteCustomProject(EOldProject kind, const IOldProject& project, const CCustomPrjTemplateInfo& info,
                            const std::string& path) override;
    std::optional<int> ReadAnalyzerSpeed(int templateIndex, const std::string& path) override;

private:
    std::function<SProjectEnvironment()> m_environment;
    std::function<void(const CString&)> m_savedCustom;
};

class CDialogQuestions : public IConversionQuestions
{
public:
    explicit CDialogQuestions(wxWindow* parent) : m_parent(parent) {}
    EUpdateChoice AskUpdate() override;

private:
    wxWindow* m_parent;
};

} // namespace projectconversion
