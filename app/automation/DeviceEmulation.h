// The device-emulation objects: CDeviceEmulationEasyMode
// ("USB.DeviceEmulationEasyMode") works on an easy device-emulation
// project (.adm), CDeviceEmulationAdvanceMode
// ("USB.DeviceEmulationAdvanceMode") on an advanced one (.ade). Each owns
// one project document, loads it from a project file of its own kind or
// from an emulation script (.txt), writes it back in the project format,
// and compiles it into the board and switches the emulated device on or
// off. A client creates them on their own.
//
// Methods return a status code (AutomationCodes.h): Load 14 for any other
// extension, 47 when the file cannot be read (the document is kept), 49
// when the script cannot be read or does not compile, 50 when the document
// cannot be built from it; Export 47 when the file cannot be written (the
// old file stays); ActivateDevice 45 when the compile fails, 46 when the
// enable bit cannot be written, 0 without a live board.
#pragma once

#include "app/automation/AutomationObject.h"
#include "platform/Types.h"

#include <memory>
#include <string>

class CAnalAdvDevModeDoc;
class CDevEmCompiler;
class IDevEmHost;

class CDeviceEmulation : public automation::CAutomationObject
{
public:
    ~CDeviceEmulation() override;

    long Load(const std::string& path);
    long Export(const std::string& path);
    long ActivateDevice(BOOL activate);

    CAnalAdvDevModeDoc& GetDocument() { return *m_document; }
    // "adm" or "ade".
    const char* GetProjectExtension() const { return m_extension; }

protected:
    CDeviceEmulation(IAutomationHost& host, std::unique_ptr<CAnalAdvDevModeDoc> document, const char* extension);
    static const std::vector<automation::SMethod>& EmulationMethods();

private:
    long importScript(const std::string& path);

    IAutomationHost& m_host;
    std::unique_ptr<CAnalAdvDevModeDoc> m_document;
    const char* m_extension;
    std::unique_ptr<IDevEmHost> m_compilerHost;
    std::unique_ptr<CDevEmCompiler> m_compiler;
};

class CDeviceEmulationEasyMode : public CDeviceEmulation
{
public:
    static constexpr const char* kProgId = "USB.DeviceEmulationEasyMode";

    explicit CDeviceEmulationEasyMode(IAutomationHost& host);

    const automation::SClass& Class() const override;
    static const automation::SClass& ClassRow();
};

class CDeviceEmulationAdvanceMode : public CDeviceEmulation
{
public:
    static constexpr const char* kProgId = "USB.DeviceEmulationAdvanceMode";

    explicit CDeviceEmulationAdvanceMode(IAutomationHost& host);

    const automation::SClass& Class() const override;
    static const automation::SClass& ClassRow();
};
