#include "app/shell/FrameRules.h"

#include "app/model/DisplaySettings.h"
#include "app/projects/ProjectTexts.h"
#include "app/projects/QuickRun.h"
#include "app/shell/MainFrameBars.h"
#include "platform/Exceptions.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace framerules {

// --- attach, detach and the countdown -------------------------------------------------

void CAttachControl::Attach(int boardType)
{
    if (boardType == 0)
        return;
    m_hooks.EnsureBoardProgrammed();
    m_hooks.AttachDevice();
    m_bDetached = FALSE;
}

void CAttachControl::Detach(int boardType)
{
    if (boardType == 0)
        return;
    m_hooks.EnsureBoardProgrammed();
    m_hooks.DetachDevice();
    m_bDetached = TRUE;
}

void CAttachControl::DetachAndAttach(int boardType)
{
    if (boardType == 0)
        return;
    Detach(boardType);
    m_hooks.StopCountdownTimer();
    m_hooks.StartCountdownTimer(1000);
    m_hooks.ShowCountdownBar();
    m_hooks.SetCountdownText(" 5 ");
    m_nTicks = 0;
    m_bCountdown = TRUE;
}

void CAttachControl::Tick(int boardType)
{
    if (!m_bCountdown) {
        m_hooks.StopCountdownTimer();
        return;
    }
    CString text;
    text.Format("%d", 4 - m_nTicks);
    m_hooks.SetCountdownText(text);
    m_hooks.ShowCountdownBar();
    if ((m_nTicks + 1) * 1000 >= m_nLength) {
        Attach(boardType);
        m_hooks.StopCountdownTimer();
        m_bCountdown = FALSE;
        m_nTicks = 0;
        m_hooks.HideCountdownBar();
    } else {
        ++m_nTicks;
    }
}

void CAttachControl::ForceAttach(int boardType)
{
    Attach(boardType);
    m_hooks.StopCountdownTimer();
    m_bCountdown = FALSE;
    m_nTicks = 0;
    m_hooks.DestroyCountdownBar();
}

CString SimulatedAttachText(bool detached)
{
    return detached ? "Simulation Mode: no board is connected; the simulated device is detached."
                    : "Simulation Mode: no board is connected; the simulated device is attached.";
}

bool CAttachControl::DetachEnabled(int boardType, bool programming)
{
    if (programming)
        m_bDetached = FALSE;
    return AttachEnabled(boardType);
}

// --- device emulation -------------------------------------------------------------------

CString EmulationText(bool active, DWORD emulationWord, bool advanced, bool aDevice)
{
    const char* state = active ? "Active " : "Inactive ";
    const char* who = nullptr;
    if (emulationWord == 0)
        who = active && advanced ? "Tarvenel Adv. Device:   " : "Tarvenel Device:   ";
    else if (emulationWord == 1)
        who = aDevice ? "Tarvenel A_Device:   " : "Tarvenel B_Device:   ";
    if (!who)
        return CString();
    return CString(who) + state;
}

SDeviceMenuMarks DeviceMenuMarks(int boardType, DWORD emulationWord, bool active)
{
    SDeviceMenuMarks marks;
    if (boardType < 2)
        return marks;
    marks.changes = true;
    if (emulationWord == 0) {
        marks.activateEmulation = {active, true};
    } else if (emulationWord == 1) {
        marks.activateOtg = {active, true};
    }
    return marks;
}

// --- the trace view's device filter menu -------------------------------------------------

std::vector<SFilterMenuDevice> DeviceFilterMenu(const SFilterMenuSource& source)
{
    std::vector<SFilterMenuDevice> devices;
    for (int a = 0; a < 128; ++a) {
        if (!source.addressPresent(a))
            continue;
        SFilterMenuDevice device;
        device.address = a;
        device.text.Format("Device (%03x) Transactions", a);
        bool anyHidden = false;
        for (int e = 0; e < 16; ++e) {
            if (!source.endpointPresent(a, e))
                continue;
            SFilterMenuItem item;
            item.command = DeviceFilterCommand(a, e);
            item.text.Format("Endpoint %02x", e);
            item.checked = source.endpointHidden(a, e);
            anyHidden = anyHidden || item.checked;
            device.items.push_back(item);
        }
        const bool whole = source.deviceHidden(a);
        if (device.items.size() > 1) {
            SFilterMenuItem all;
            all.command = AllEndpointsCommand(a);
            all.text = "All Endpoints";
            all.checked = whole;
            device.items.insert(device.items.begin(), {all, SFilterMenuItem{}});
        }
        device.check = whole ? ECheck::Checked : anyHidden ? ECheck::Partial : ECheck::None;
        devices.push_back(std::move(device));
    }
    return devices;
}

// --- toolbars ----------------------------------------------------------------------------

std::vector<SDockPlace> DockingOrder(const std::vector<bool>& visible)
{
    using namespace mainframe;
    auto shown = [&](int bar) { return bar < int(visible.size()) && visible[size_t(bar)]; };
    std::vector<SDockPlace> places = {{StandardBar, 0, 0}, {AttachDetachBar, 0, 1}};
    int row = 1;
    int position = 0;
    for (int bar : {SearchBar, FilteringBar, ViewerViewBar}) {
        if (shown(bar))
            places.push_back({bar, row, position++});
    }
    if (position)
        ++row;
    for (int bar : {InrushBar, VBusDroopBar, DataReportBar}) {
        if (shown(bar))
            places.push_back({bar, row++, 0});
    }
    return places;
}

// --- the View menu's message switches ---------------------------------------------------

const std::vector<SMessageSwitch>& MessageSwitches()
{
    static const std::vector<SMessageSwitch> switches = {
        {kShowFilteringMessage, "Show Filtering &Message", ESwitchStore::Config, "/Messages/ShowFiltering", true, true},
        {33566, "Show NC&X Save Confirm Message", ESwitchStore::DisplaySettings, "", false, false,
         &CDisplaySettings::m_bShowZuvSaveConfirm},
        {33568, "Show Non-Standard Clock Alert", ESwitchStore::RunWord3, "", true, true},
        {33661, "Show Notify &Extra Descriptor Message", ESwitchStore::Config, "/Messages/ExtraDescriptorOff", false,
         false},
        {33662, "Show ZUV &Assignment Message", ESwitchStore::DisplaySettings, "", false, false,
         &CDisplaySettings::m_bShowZuvAssignmentMessage},
        {33679, "Show VBus Warning Message", ESwitchStore::Config, "/Messages/ShowVBusWarning", true, true},
    };
    return switches;
}

// --- small tools --------------------------------------------------------------------------

const std::vector<SToolProgram>& ToolPrograms()
{
    static const std::vector<SToolProgram> tools = {
        {33182, "/Tools/Calculator", {"gnome-calculator", "kcalc", "galculator", "mate-calc", "xcalc"}},
        {33185, "/Tools/PaintProgram", {"pinta", "kolourpaint", "mtpaint", "gimp"}},
        {33183, "/Tools/TextEditor", {"gnome-text-editor", "gedit", "kate", "mousepad", "pluma", "xed", "leafpad"}},
    };
    return tools;
}

std::vector<std::string> SplitCommandLine(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (char c : text) {
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words.push_back(word);
    return words;
}

std::string FindOnPath(const std::vector<const char*>& candidates, const std::string& pathVariable)
{
    std::vector<std::string> folders;
    size_t start = 0;
    while (start <= pathVariable.size()) {
        const size_t end = std::min(pathVariable.find(':', start), pathVariable.size());
        const std::string folder = pathVariable.substr(start, end - start);
        // An empty entry or a relative one means the current folder.
        if (!folder.empty() && folder[0] == '/')
            folders.push_back(folder);
        start = end + 1;
    }
    for (const char* candidate : candidates) {
        for (const std::string& folder : folders) {
            const std::string path = folder + "/" + candidate;
            struct stat st{};
            if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0)
                return path;
        }
    }
    return std::string();
}

std::string ProgramStartProblem(const std::string& program, const std::string& pathVariable)
{
    if (program.empty())
        return "no program is named";
    if (program.find('/') == std::string::npos) {
        if (FindOnPath({program.c_str()}, pathVariable).empty())
            return "no program of that name is in the folders of PATH";
        return std::string();
    }
    struct stat st{};
    if (::stat(program.c_str(), &st) != 0)
        return std::strerror(errno);
    if (S_ISDIR(st.st_mode))
        return std::strerror(EISDIR);
    if (!S_ISREG(st.st_mode) || ::access(program.c_str(), X_OK) != 0)
        return std::strerror(EACCES);
    return std::string();
}

// --- screen capture ----------------------------------------------------------------------

SRect CaptureRect(int startX, int startY, int x, int y)
{
    if (x < 1 || x >= 5120)
        x = 0;
    SRect r;
    r.left = std::min(startX, x);
    r.right = std::max(startX, x);
    r.top = std::min(startY, y);
    r.bottom = std::max(startY, y);
    return r;
}

bool CaptureAsPcx(const std::string& path)
{
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    return lower.find(".pcx") != std::string::npos;
}

// --- files the frame names ----------------------------------------------------------------

std::string WithExtension(const std::string& path, const std::string& extension)
{
    if (path.size() >= extension.size()) {
        std::string tail = path.substr(path.size() - extension.size());
        std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
        if (tail == extension)
            return path;
    }
    return path + extension;
}

const char* DefaultProjectFileName(int boardType, int analyzerSpeed)
{
    return quickrun::DefaultProjectFileName(boardType < 2, analyzerSpeed);
}

CString DefaultProjectQuestion(const std::string& projectPath)
{
    const std::string quoted = "\"" + projectPath + "\" ";
    CString question;
    question.Format("Save %s as Default Project?", quoted.c_str());
    return question;
}

bool WriteReplacing(const std::string& path, const std::function<bool(const std::string& partPath)>& write,
                    std::string& error)
{
    try {
        platform::CReplacementFile out(path.c_str());
        out.ReleaseForWriter();
        if (!write(out.PartPath())) {
            error = "The file could not be written.";
            out.Discard();
            return false;
        }
        out.Commit();
        return true;
    } catch (CFileException& e) {
        error = e.GetErrorMessage().str();
        return false;
    }
}

// --- the non-standard clock alert ---------------------------------------------------------

const char* ClockLabel(int speed, int clock)
{
    // The rates of the boards that measure both speed classes (type 1).
    constexpr int kBothSpeedsBoard = 1;
    return projecttexts::TimingRateText(kBothSpeedsBoard, speed, clock);
}

} // namespace framerules
