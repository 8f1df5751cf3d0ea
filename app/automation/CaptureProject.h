// CUsbEasyDataCapturePrj ("USB.UsbEasyDataCapturePrj"): the root object of
// a script's capture: one easy capture project of its own, opened from or
// saved to an .ecp file, with the analyzer type, the output files that
// SaveOutFiles writes, the pre-trigger share, the sample count and the
// run-exerciser flag. The general settings of the same project are
// reached through the child it hands out (CSetting); the child lives as
// long as the root.
//
// Setters return a status code (AutomationCodes.h); a refused argument
// changes nothing.
#pragma once

#include "app/automation/AutomationObject.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "platform/Types.h"

#include <memory>
#include <string>

class CSetting;

class CUsbEasyDataCapturePrj : public automation::CAutomationObject
{
public:
    static constexpr const char* kProgId = "USB.UsbEasyDataCapturePrj";
    // The fewest samples a capture takes.
    static constexpr long kMinSamples = 10;

    explicit CUsbEasyDataCapturePrj(IAutomationHost& host);
    ~CUsbEasyDataCapturePrj() override;

    const automation::SClass& Class() const override;
    static const automation::SClass& ClassRow();
    // The settings child, served as <path>/Setting.
    std::vector<automation::SChild> Children() override;

    // Loads an existing .ecp file (4 when it cannot be read or its header
    // is refused).
    long Open(const std::string& path);
    // Writes the project as an .ecp file (5 when it cannot be written; the
    // old file then stays).
    long Save(const std::string& path);
    // 0 the protocol analyzer only, 1 the timing analyzer only, 2 both.
    long SetAnalyzerType(short type);
    // 0 only the protocol analyzer on, 1 only the timing analyzer on, 2
    // both or neither.
    short GetAnalyzerType() const;
    long SetPAOutputFile(const std::string& path);
    long SetTAOutputFile(const std::string& path);
    std::string GetPAOutputFile() const;
    std::string GetTAOutputFile() const;
    // 1 to 99 percent of the samples before the trigger.
    long SetPreTrigger(short percent);
    short GetPreTrigger() const;
    void SetEntireMemory(BOOL entire);
    BOOL IsEntireMemorySet() const;
    // At least 10, and fewer than the board's sample memory holds.
    long SetSamplesNo(long count);
    long GetSamplesNo() const;
    void SetRunExerciser(BOOL run);
    BOOL IsRunExerciserSet() const;

    // What a run checks before it touches the project: a live board (3),
    // no other long operation (7), and settings that agree (15 to 31).
    long CheckRunPreconditions();

    CSetting& GetSetting() { return *m_setting; }
    CAnalCapSettings& GetProject() { return m_document.GetSettings(); }

private:
    // The settings' path check, then the form any path a client hands in
    // must have (absolute; with mustExist a regular file, so that reading
    // it cannot block; otherwise in an existing folder).
    long checkPath(const std::string& path, const char* extension, bool mustExist) const;
    // The document hands out its settings only for writing.
    const CAnalCapSettings& project() const { return const_cast<CAnalCapDoc&>(m_document).GetSettings(); }

    IAutomationHost& m_host;
    CAnalCapDoc m_document;
    std::unique_ptr<CSetting> m_setting;
};

namespace automation {

// A file path a client hands a project object: the settings' path check
// with the extension, then the form IsAcceptablePath asks for. 0 or 14.
long CheckProjectPath(const IAutomationHost& host, const std::string& path, const char* extension, bool mustExist);

} // namespace automation
