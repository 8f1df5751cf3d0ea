#include "app/automation/DeviceEmulation.h"

#include "app/automation/AutomationCodes.h"
#include "app/automation/AutomationHost.h"
#include "app/automation/UsbGeneralServices.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/exerciser/DevEmCompiler.h"
#include "app/projects/RunEngine.h"
#include "platform/Exceptions.h"

#include <algorithm>
#include <cctype>

namespace automation {
namespace {

// What the emulation compiler asks of the program: the run engine loads
// the board's configuration, the board type tells the fixed-speed boards,
// the settings name the device-emulation folder. The main frame's status
// timer is the frame's own: a program serving scripts has none to restart.
class CEmulationObjectHost : public IDevEmHost
{
public:
    explicit CEmulationObjectHost(IAutomationHost& host) : m_host(host) {}
    void LoadHardwareMode(int analyzerSpeed, int flag) override
    {
        m_host.GetRunEngine().LoadHardwareMode(analyzerSpeed, flag != 0 ? TRUE : FALSE);
    }
    void StartTimer(int, int) override {}
    BOOL IsFixedSpeedBoard() const override { return m_host.GetBoardType() < 2 ? TRUE : FALSE; }
    CString GetDeviceModeDir() const override { return m_host.GetDeviceModeDir(); }

private:
    IAutomationHost& m_host;
};

// The wait cursor for the length of a call, removed on every way out.
class CEmulationWaitCursor
{
public:
    explicit CEmulationWaitCursor(IAutomationHost& host) : m_host(host) { m_host.BeginWaitCursor(); }
    ~CEmulationWaitCursor() { m_host.EndWaitCursor(); }
    CEmulationWaitCursor(const CEmulationWaitCursor&) = delete;
    CEmulationWaitCursor& operator=(const CEmulationWaitCursor&) = delete;

private:
    IAutomationHost& m_host;
};

// The extension of the path's file name, lower-cased; empty without one.
std::string emulationExtension(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    const size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    std::string extension = path.substr(dot + 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

CDeviceEmulation& emulationSelf(CAutomationObject& object)
{
    return static_cast<CDeviceEmulation&>(object);
}

ValueList emulationStatus(long code)
{
    return {SValue::Long(static_cast<std::int32_t>(code))};
}

} // namespace

} // namespace automation

const std::vector<automation::SMethod>& CDeviceEmulation::EmulationMethods()
{
    static const std::vector<automation::SMethod> methods = {
        {"Load", "s", "i",
         [](automation::CAutomationObject& o, const automation::ValueList& a) { return automation::emulationStatus(automation::emulationSelf(o).Load(a[0].text)); }},
        {"Export", "s", "i",
         [](automation::CAutomationObject& o, const automation::ValueList& a) { return automation::emulationStatus(automation::emulationSelf(o).Export(a[0].text)); }},
        {"ActivateDevice", "b", "i",
         [](automation::CAutomationObject& o, const automation::ValueList& a) {
             return automation::emulationStatus(automation::emulationSelf(o).ActivateDevice(a[0].number ? TRUE : FALSE));
         }},
    };
    return methods;
}

CDeviceEmulation::CDeviceEmulation(IAutomationHost& host, std::unique_ptr<CAnalAdvDevModeDoc> document,
                                   const char* extension)
    : m_host(host), m_document(std::move(document)), m_extension(extension),
      m_compilerHost(std::make_unique<automation::CEmulationObjectHost>(host)),
      m_compiler(std::make_unique<CDevEmCompiler>(host.GetAnalyzerHardware(), *m_compilerHost))
{
    // A new project: the kind's default device and tables.
    m_document->ResetToDefaultDevice();
    m_document->SetModifiedFlag(FALSE);
}

CDeviceEmulation::~CDeviceEmulation() = default;

long CDeviceEmulation::Load(const std::string& path)
{
    // As every object's paths: absolute, and a regular file; a relative
    // one would be read from the program's working folder.
    if (!automation::IsAcceptablePath(path, true))
        return automation::StatusBadArgument;
    const std::string extension = automation::emulationExtension(path);
    if (extension == m_extension) {
        // A damaged file is refused whole: the document stays as it was.
        try {
            return m_document->LoadFile(path.c_str()) ? automation::StatusOk : automation::StatusEmulationFile;
        } catch (const CException&) {
            return automation::StatusEmulationFile;
        } catch (const std::exception&) {
            return automation::StatusEmulationFile;
        }
    }
    if (extension == "txt")
        return importScript(path);
    // Another kind's project or any other file: nothing is loaded.
    return automation::StatusBadArgument;
}

long CDeviceEmulation::importScript(const std::string& path)
{
    automation::CEmulationWaitCursor wait(m_host);
    // Nobody sees the windows of a program started for the objects: the
    // import asks nothing there (a large script goes on, a refused one
    // shows no log).
    m_document->SetUnattendedImport(m_host.IsAutomationMode() != FALSE);
    const BOOL compiled = m_document->CompileScript(path.c_str());
    m_document->SetUnattendedImport(false);
    if (!compiled)
        return automation::StatusScriptImport;
    // The script's device replaces the project's; the compile's title
    // stays.
    const CString title = m_document->GetEmulationTitle();
    try {
        m_document->ResetToDefaultDevice();
        m_document->SetEmulationTitle(title);
        if (!m_document->ImportScript())
            return automation::StatusScriptBuild;
    } catch (const CException&) {
        return automation::StatusScriptBuild;
    } catch (const std::exception&) {
        return automation::StatusScriptBuild;
    }
    m_document->SetModifiedFlag(TRUE);
    return automation::StatusOk;
}

long CDeviceEmulation::Export(const std::string& path)
{
    // Absolute, in an existing folder, not a folder or device itself.
    if (!automation::IsAcceptablePath(path, false))
        return automation::StatusBadArgument;
    // Whatever the extension, the file receives the project format.
    return m_document->SaveFile(path.c_str()) ? automation::StatusOk : automation::StatusEmulationFile;
}

long CDeviceEmulation::ActivateDevice(BOOL activate)
{
    automation::CEmulationWaitCursor wait(m_host);
    m_host.SetOtgSelector(0);
    m_compiler->SetSource(m_document.get());
    // Compiled with the device off, then switched on: a failed compile
    // leaves no half-written emulation running. Without a live board the
    // compiler writes nothing and succeeds.
    long status = automation::StatusOk;
    if (activate && !m_compiler->Compile(FALSE))
        status = automation::StatusEmulationCompile;
    else if (!m_compiler->ActivateDevice(activate))
        status = automation::StatusEmulationSwitch;
    // A program someone works in shows the device's state as it now is.
    m_host.EmulationSwitched();
    return status;
}

// --- the two classes ------------------------------------------------------------------------

CDeviceEmulationEasyMode::CDeviceEmulationEasyMode(IAutomationHost& host)
    : CDeviceEmulation(host,
                       std::make_unique<CAnalAdvDevModeDoc>(host.GetProjectEnvironment(), host.GetDeviceModeDir()),
                       "adm")
{
}

const automation::SClass& CDeviceEmulationEasyMode::ClassRow()
{
    static const automation::SClass row = {kProgId, "org.ostrelva.Automation.DeviceEmulationEasyMode", &EmulationMethods,
                               [](IAutomationHost& host) -> std::unique_ptr<automation::CAutomationObject> {
                                   return std::make_unique<CDeviceEmulationEasyMode>(host);
                               }};
    return row;
}

const automation::SClass& CDeviceEmulationEasyMode::Class() const
{
    return ClassRow();
}

CDeviceEmulationAdvanceMode::CDeviceEmulationAdvanceMode(IAutomationHost& host)
    : CDeviceEmulation(host,
                       std::make_unique<CAnalAdvAdvDevModeDoc>(host.GetProjectEnvironment(), host.GetDeviceModeDir()),
                       "ade")
{
}

const automation::SClass& CDeviceEmulationAdvanceMode::ClassRow()
{
    static const automation::SClass row = {kProgId, "org.ostrelva.Automation.DeviceEmulationAdvanceMode", &EmulationMethods,
                               [](IAutomationHost& host) -> std::unique_ptr<automation::CAutomationObject> {
                                   return std::make_unique<CDeviceEmulationAdvanceMode>(host);
                               }};
    return row;
}

const automation::SClass& CDeviceEmulationAdvanceMode::Class() const
{
    return ClassRow();
}
