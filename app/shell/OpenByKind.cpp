/*
 * Turns a file's extension into a row of a fixed table and carries out that row's action through
 * the IOpeners interface. One extension is not enough to decide on: for "rpt" the first bytes of
 * the file choose between two templates. OpenDocumentByExtension is the entry point; it looks the
 * row up through KindOfFile, and only the template and script kinds go on to the shared code after
 * its switch.
 */
#include "app/shell/OpenByKind.h"

#include "app/shell/DocumentTypes.h"
#include "common/HeaderFile.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace openbykind {

namespace {

std::string lower(std::string s)
{
    // The unsigned char parameter matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

} // namespace

SKind KindOf(const std::string& extension)
{
    using namespace ostrelva;
    // An index of -1 marks kinds that no template opens. The empty braces give the project field
    // its first enumerator, so that field means something only in ConvertProject rows.
    static const SKind kinds[] = {
        {"ecp", EAction::ConvertProject, -1, EOldProject::EasyCapture},
        {"acp", EAction::ConvertProject, -1, EOldProject::AdvancedCapture},
        {"epp", EAction::ConvertProject, -1, EOldProject::EasyPerformance},
        {"app", EAction::ConvertProject, -1, EOldProject::AdvancedPerformance},
        {"cpr", EAction::CustomProject, TemplateCustomProject, {}},
        {"smp", EAction::Template, TemplateTrace, {}},
        {"tas", EAction::Template, TemplateTimingAnalyzer, {}},
        {"irc", EAction::Template, TemplateCurve, {}},
        {"vbd", EAction::Template, TemplateVBusDroop, {}},
        {"dat", EAction::Template, TemplateDataBlocks, {}},
        {"vdr", EAction::Template, TemplateDataReport, {}},
        {"sdv", EAction::Template, TemplateDeviceView, {}},
        {"txt", EAction::Text, -1, {}},
        {"bin", EAction::Text, -1, {}},
        {"asl", EAction::Script, TemplateScriptGenerator, {}},
        {"rpt", EAction::Template, TemplatePayloadReport, {}},
        {"adm", EAction::Emulation, TemplateDeviceEmulation, {}},
        {"ade", EAction::Emulation, TemplateAdvancedDeviceEmulation, {}},
        {"aoe", EAction::Emulation, TemplateOtgDualRole, {}},
    };
    // The comparison covers the whole string, so the extension must come without its dot: "SMP"
    // finds the sample row, ".smp" ends as Unknown.
    const std::string ext = lower(extension);
    for (const SKind& kind : kinds) {
        if (ext == kind.extension)
            return kind;
    }
    return {"", EAction::Unknown, -1, {}};
}

bool IsTableReportFile(const std::string& path)
{
    // With an error code the check does not throw; a missing or unreachable path simply gives
    // false.
    std::error_code ec;
    // Only a plain file is read: a pipe or a device would keep the open
    // waiting.
    if (!std::filesystem::is_regular_file(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    char head[::CHeaderFile::FamilySize + ::CHeaderFile::TypeSize] = {};
    // A file shorter than both header fields together fails here and so counts as a payload
    // report.
    if (!in.read(head, sizeof head))
        return false;
    // Each field ends at its first zero byte or at its full width, so a text that fills its field
    // does not run on into the next one.
    auto field = [&](size_t offset, size_t size) { return std::string(head + offset, strnlen(head + offset, size)); };
    return field(0, ::CHeaderFile::FamilySize) == "USB" &&
           field(::CHeaderFile::FamilySize, ::CHeaderFile::TypeSize) == "Report";
}

SKind KindOfFile(const std::string& path, const std::string& extension)
{
    SKind kind = KindOf(extension);
    // Only the "rpt" row carries this template, so files of other kinds are not read here.
    if (kind.templateIndex == ostrelva::TemplatePayloadReport && IsTableReportFile(path))
        kind.templateIndex = ostrelva::TemplateReport;
    return kind;
}

const std::string& OpenFilter()
{
    // Pairs of description and patterns, closed by an extra bar. "All Supported Files" is the 13th
    // pair, which kOpenFilterIndex selects; adding or removing a pair before it means changing
    // that constant too.
    static const std::string filter =
        "Analyzer/Host Exerciser Project File (*.cpr;*.ecp;*.epp;*.acp;*.app)|*.cpr;*.ecp;*.epp;*.acp;*.app|"
        "Timing Analyzer File (*.tas)|*.tas|"
        "Sample File (*.smp)|*.smp|"
        "Inrush Current File (*.irc)|*.irc|"
        "VBus Droop File (*.vbd)|*.vbd|"
        "Data Blocks File (*.dat)|*.dat|"
        "Viewer Report Files (*.rpt)|*.rpt|"
        "Viewer Data Report Files (*.vdr)|*.vdr|"
        "Scan Descriptor Files (*.sdv)|*.sdv|"
        "Text File (*.txt)|*.txt|"
        "Binary File (*.bin)|*.bin|"
        "Advanced Script Language File (*.asl)|*.asl|"
        "All Supported Files|*.ecp; *.epp; *.acp; *.cpr; *.app; *.smp;*.tas;*.irc; *.vbd; *.dat; *.rpt; *.vdr; "
        "*.sdv; *.txt; *.bin; *.asl; |"
        "|";
    return filter;
}

std::vector<std::string> TextViewerCommand(const std::string& editor, const std::string& path)
{
    if (!editor.empty())
        return {editor, path};
    return {"xdg-open", path};
}

bool OpenDocumentByExtension(const std::string& path, const std::string& extension, int result, IOpeners& openers)
{
    if (result != 1)
        return false;
    const SKind kind = KindOfFile(path, extension);
    switch (kind.action) {
    case EAction::ConvertProject: {
        const std::optional<std::string> converted = openers.ConvertProject(kind.project, path);
        // Both steps must succeed; a conversion that returns nothing opens nothing.
        return converted && openers.OpenCustomProject(*converted);
    }
    case EAction::CustomProject:
        return openers.OpenCustomProject(path);
    case EAction::Text: {
        const std::string editor = openers.TextEditor();
        // A configured editor that cannot be started is no failure yet: the desktop's default
        // viewer is tried next.
        if (!editor.empty() && openers.Launch(TextViewerCommand(editor, path)))
            return true;
        return openers.LaunchDefault(path);
    }
    case EAction::Emulation:
        return openers.OpenEmulation(path);
    case EAction::Unknown:
        openers.ReportUnknown(path);
        return false;
    case EAction::Template:
    case EAction::Script:
        break;
    }
    if (!openers.OpenWithTemplate(kind.templateIndex, path))
        return false;
    // Done only after the template opened the file, since the folder is given to the document just
    // opened.
    if (kind.action == EAction::Script)
        openers.SetScriptTempFolder();
    if (path.find(".smp") != std::string::npos)
        openers.AfterSampleOpened();
    return true;
}

} // namespace openbykind
