#include "app/shell/DocumentTypes.h"

#include <algorithm>
#include <cctype>

namespace ostrelva {

const std::array<SDocumentType, 19>& DocumentTypes()
{
    using T = ETitleRule;
    using C = EContent;
    static const std::array<SDocumentType, 19> types = {{
        {1012, "CCustomPrjDoc", "CChildFrame", "CCustomPrjFormView", "New Analyzer/Host Exerciser Project",
         "Analyzer/Host Exerciser Project (*.cpr)", ".cpr", "custom project", "Analyzer/Host Exerciser Project",
         "Custom_Project", T::Path, C::Binary},
        {1008, "CQELTTallyraDoc", "CQELTTallyraMDIChildWnd", "CTallyraView", "", "", "", "payload data report",
         "Data Report", nullptr, T::Path, C::Binary},
        {132, "CDBsDoc", "CChildFrame", "CDBsFormView", "New DataBlocks", "DataBlocks File (*.dat)", ".dat",
         "data blocks file", "Data Blocks", "Data Blocks", T::Path, C::Binary},
        // A chart stores nothing: it offers no file to open or save.
        {195, "CChartDoc", "CChildFrame", "CChartFormView", "New Chart", "", "", "chart", "Chart", nullptr, T::Path,
         C::Binary},
        {141, "CAnalCapDoc", "CChildFrame", "CAnalCapFormView", "New Easy Data Capture Project",
         "Easy Data Capture  Project File (*.ecp)", ".ecp", "easy data capture project",
         "Easy Data Capture Project", "Analyzer_Easy_Capture", T::Path, C::Binary},
        {139, "CAnalAdvCapDoc", "CChildFrame", "CAnalAdvCapFormView", "New Data Capture Project",
         "Data Capture File (*.acp)", ".acp", "advanced data capture project", "Advanced Data Capture Project",
         "Analyzer_Advanced_Capture", T::Path, C::Binary},
        {143, "CAnalAdvPADoc", "CChildFrame", "CAnalAdvPAFormView", "New Performance Analyzer Project",
         "Performance Analyzer Project File (*.app)", ".app", "advanced performance analyzer project",
         "Advanced Performance Analyzer Project", "Analyzer_Advanced_Performance", T::Path, C::Binary},
        {146, "CCurveDoc", "CChildFrame", "CCurveView", "New Inrush Current", "Inrush Current File (*.irc)", ".irc",
         "inrush current file", "Inrush Current", "Curve", T::Path, C::Binary},
        {918, "CVBusDroopCurveDoc", "CChildFrame", "CVBusDroopCurveViewer", "", "", "", "VBus droop file",
         "VBus Droop Measurement", "Curve", T::Path, C::Binary},
        {648, "CReportsDoc", "CChildFrame", "CReportsView", "", "", "", "report", "Report", "Report", T::Path,
         C::Binary},
        {145, "CAnalPADoc", "CChildFrame", "CAnalPAFormView", "New Easy Performance Analyzer Project",
         "Easy Performance Analyzer Project File (*.epp)", ".epp", "easy performance analyzer project",
         "Easy Performance Analyzer Project", "Analyzer_Easy_Performance", T::Path, C::Binary},
        {147, "CTransfersDoc", "CTransfersViewChildFrame", "CTransfersView", "New Packets Viewer",
         "Sample File (*.smp)", ".smp", "trace sample file", "Packets Viewer", "Transfers", T::Path, C::Binary},
        {153, "CUSBDeviceViewDoc", "CChildFrame", "CUSBDeviceViewFormView", "New Scan Descriptors View",
         "Scan Descriptors View (*.sdv)", ".sdv", "scan descriptor file", "Scan Descriptors View",
         "Scan Descriptor", T::Path, C::Binary},
        {223, "CTADoc", "CChildFrame", "CTAView", "", "", "", "timing analyzer file", "Timing Analyzer", nullptr,
         T::Path, C::Binary},
        {1540, "CAnalAdvDevModeDoc", "CDevEmChildFrame", "CAnalAdvDevModeFormView", "", "", "",
         "device emulation file", "Easy Device Emulation", nullptr, T::OwnName, C::Binary},
        {1541, "CAnalAdvOTGDualRoleExrDoc", "CDevEmChildFrame", "CAnalAdvOTGDualRoleExrFormView", "", "", "",
         "OTG dual-role device file", "Advance OTG Dual-Role Device", nullptr, T::OwnName, C::Binary},
        {1540, "CAnalAdvAdvDevModeDoc", "CDevEmChildFrame", "CAnalAdvAdvDevModeFormView", "", "", "",
         "advanced device emulation file", "Advanced Device Emulation", nullptr, T::OwnName, C::Binary},
        {7003, "CWeftworkDoc", "CWeftworkChildWnd", "CWeftworkView", "", "", "", "decoding script", "Script",
         nullptr, T::Path, C::Text},
        {651, "CDataReportDoc", "CDataReportChildWnd", "CDataReportView", "New Viewer Data Report",
         "Viewer Data Repor (*.vdr)", ".vdr", "viewer data report file", "Data Report", nullptr, T::Path,
         C::Binary},
    }};
    return types;
}

const std::array<SFileType, 16>& FileTypes()
{
    static const std::array<SFileType, 16> types = {{
        {"ecp", "Easy data capture project", 13},
        {"acp", "Data capture project", 11},
        {"app", "Performance analyzer project", 14},
        {"atp", "Trace statistics project", 14},
        {"smp", "Trace sample file", 7},
        {"irc", "Inrush current curve", 16},
        {"dat", "Data blocks", 5},
        {"rpt", "Report", 31},
        {"sdv", "Scan descriptors view", 88},
        {"vdr", "Viewer data report", 133},
        {"epp", "Easy performance analyzer project", 15},
        {"mnc", "Mnemonics", 47},
        {"tas", "Timing analyzer document", 35},
        {"vbd", "VBus droop measurement", 180},
        {"cpr", "Custom project", 212},
        {"cfg", "Settings and display-setting file", 213},
    }};
    return types;
}

int GetFileTypeIconIndex(int index)
{
    return index >= 0 && index < static_cast<int>(FileTypes().size()) ? FileTypes()[index].iconPosition : 0;
}

std::string MimeTypeOf(std::string_view extension)
{
    return "application/x-ostrelva-" + std::string(extension);
}

namespace {

// The last three characters of a name.
std::string_view lastThree(std::string_view name)
{
    return name.size() >= 3 ? name.substr(name.size() - 3) : name;
}

std::string lower(std::string_view s)
{
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

// The name's extension (after its last '.' in the last path component),
// lower-cased; "" when none.
std::string extensionOf(std::string_view path)
{
    const size_t slash = path.find_last_of('/');
    const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    return dot == std::string_view::npos ? std::string() : lower(name.substr(dot + 1));
}

} // namespace

OpenRoute RouteOf(std::string_view fileName)
{
    const std::string_view ext = lastThree(fileName);
    if (ext == "ade")
        return OpenRoute::AdvancedDeviceEmulation;
    if (ext == "aoe")
        return OpenRoute::OtgDualRole;
    if (ext == "adm")
        return OpenRoute::EasyDeviceEmulation;
    if (ext == "tas")
        return OpenRoute::TimingAnalyzer;
    return OpenRoute::ByExtension;
}

std::string WindowTitle(size_t typeIndex, const std::string& file, const std::string& given,
                        const std::string& ownName)
{
    const auto& types = DocumentTypes();
    if (typeIndex >= types.size())
        return !file.empty() ? file : given;
    const SDocumentType& type = types[typeIndex];
    if (type.titleRule == ETitleRule::OwnName)
        return ownName.empty() ? type.newTitle : ownName;
    if (!file.empty() && file.front() == '/')
        return file;
    // The framework names new documents "unnamed", "unnamed1", ...
    const bool counted = given.rfind("unnamed", 0) == 0 &&
                         std::all_of(given.begin() + 7, given.end(), [](unsigned char c) { return std::isdigit(c); });
    if (!given.empty() && !counted && given != file)
        return given;
    return type.newTitle;
}

std::optional<size_t> TypeOfHeader(std::string_view headerType)
{
    const auto& types = DocumentTypes();
    for (size_t i = 0; i < types.size(); ++i) {
        if (types[i].headerType && headerType == types[i].headerType)
            return i;
    }
    return std::nullopt;
}

std::optional<size_t> TemplateForFile(std::string_view fileName)
{
    const std::string ext = extensionOf(fileName);
    if (ext.empty())
        return std::nullopt;
    const auto& types = DocumentTypes();
    for (size_t i = 0; i < types.size(); ++i) {
        if (*types[i].extension && ext == types[i].extension + 1)
            return i;
    }
    return std::nullopt;
}

std::vector<size_t> RecentFilesToDrop(const std::vector<std::string>& names)
{
    std::vector<size_t> drop;
    for (size_t i = names.size(); i-- > 0;) {
        const std::string& path = names[i];
        if (path.empty())
            continue;
        const size_t slash = path.find_last_of('/');
        const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string ext = lower(lastThree(name));
        if (name.find('.') == std::string::npos || ext == "aoe" || ext == "adm" || ext == "ade" || ext == "asl")
            drop.push_back(i);
    }
    return drop;
}

} // namespace ostrelva
