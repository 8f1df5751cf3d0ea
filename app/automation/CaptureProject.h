// CUsbEasyDataCapturePrj ("USB.UsbEasyDataCapturePrj"): the root object of
// a script's capture: one easy capture project of its own, opened from or
// saved to an .ecp file, with the analyzer type, the output files that
// SaveOutFiles writes, the pre-trigger share, the sample count and the
// run-exerciser flag. Run translates the project into a run copy (an
// advanced capture project of its own) and starts it on the board; Stop
// ends it. The trigger and captures, the exerciser and the general
// settings of the same project are reached through the children it hands
// out (CCaptureAndTrigger, CEasyExerciser, CSetting); they live as long as
// the root.
//
// Setters return a status code (AutomationCodes.h); a refused argument
// changes nothing.
#pragma once

#include "app/automation/AutomationObject.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/projects/capture/AnalCapDoc.h"
#include "platform/Types.h"

#include <memory>
#include <string>

class CCaptureAndTrigger;
class CEasyExerciser;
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
    // The children, served as <path>/CaptureAndTrigger, <path>/EasyExerciser
    // and <path>/Setting.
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
    // Starts a capture of the project on the board: the checks above, then
    // the timing trigger (6: both high-speed patterns '1' at one position),
    // the translation (10 when it left something out), the exerciser
    // program (8), the run copy written as "CD&TTemp.acp" into the user's
    // system-data folder (9) and the engine's start (10). A started run
    // raises the busy count; the end of its capture lowers it.
    long Run();
    // Stops the capture on the board (3 without a live board or when the
    // board does not take the stop; the operation lock is then released).
    long Stop();

    CCaptureAndTrigger& GetCaptureAndTrigger() { return *m_captureAndTrigger; }
    CEasyExerciser& GetExerciser() { return *m_exerciser; }
    CSetting& GetSetting() { return *m_setting; }
    CAnalCapSettings& GetProject() { return m_document.GetSettings(); }
    // The settings the last Run translated and started.
    CAnalAdvCapSettings& GetRunCopy() { return m_runDocument.GetSettings(); }

private:
    // The settings' path check, then the form any path a client hands in
    // must have (absolute; with mustExist a regular file, so that reading
    // it cannot block; otherwise in an existing folder).
    long checkPath(const std::string& path, const char* extension, bool mustExist) const;
    // The document hands out its settings only for writing.
    const CAnalCapSettings& project() const { return const_cast<CAnalCapDoc&>(m_document).GetSettings(); }

    IAutomationHost& m_host;
    CAnalCapDoc m_document;
    CAnalAdvCapDoc m_runDocument;
    std::unique_ptr<CCaptureAndTrigger> m_captureAndTrigger;
    std::unique_ptr<CEasyExerciser> m_exerciser;
    std::unique_ptr<CSetting> m_setting;
};

namespace automation {

// A file path a client hands a project object: the settings' path check
// with the extension, then the form IsAcceptablePath asks for. 0 or 14.
long CheckProjectPath(const IAutomationHost& host, const std::string& path, const char* extension, bool mustExist);

} // namespace automation
