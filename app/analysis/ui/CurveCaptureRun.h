// CCurveCaptureRun: the steps of the inrush-current and VBus-droop
// captures, plain code over the analyzer hardware (its current chip and
// inrush memory), the run engine, the clock of the board's waits and a
// narrow host for the rest (the application's busy count, the board facts,
// the messages, the capture's window and the curve windows). The window
// carries out what the host is told; the tests drive the steps on the
// simulated board.
//
// Idle: Run programs the board, arms the chip and, once armed, shows the
// flashing prompt and starts the 100 ms poll: Waiting. Each tick of the
// poll asks the chip whether the capture is done; then the samples are read
// from the window around the capture address, checked, written as a curve
// file (beside the chosen file, renamed over it only once written whole),
// the file opens in its curve window and the capture's window closes. In
// Simulation Mode the first tick puts the shipped demo curve at the chosen
// path instead. An output file that cannot be written is named in a
// message and the window stays open.
#pragma once

#include "app/analysis/CurveCapture.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CAnalyzerHardware;
class CCurveData;
class CRunEngine;
class IHwClock;

// The curve windows a capture opens.
enum class ECurveKind
{
    Inrush,
    VBusDroop,
};

// What a capture asks of the program and of its window.
class ICurveCaptureHost
{
public:
    virtual ~ICurveCaptureHost() = default;

    // The application's busy count; the settings' board facts and the
    // folder of the shipped demo files.
    virtual int GetBusyCount() const = 0;
    virtual bool IsFixedSpeedBoard() const = 0;
    virtual int GetAnalyzerSpeed() const = 0;
    virtual CString GetSimulationDir() const = 0;
    // A message box; the frame's status-bar progress hidden.
    virtual void ShowMessage(const CString& text) = 0;
    virtual void HideStatusProgress() = 0;

    // The capture's window: the flashing prompt shown, the poll started
    // and stopped, the window closed (a finished capture) or cancelled (the
    // board could not be programmed).
    virtual void ShowPrompt() = 0;
    virtual void StartTimer(int ms) = 0;
    virtual void StopTimer() = 0;
    virtual void Finish() = 0;
    virtual void Cancel() = 0;

    // The curve file opened in a window of its kind, after the windows of
    // that kind were closed; maximized when asked.
    virtual void OpenCurve(ECurveKind kind, const CString& path, bool maximize) = 0;
};

class CCurveCaptureRun
{
public:
    static constexpr const char* kHardwareNotFound = "Hardware not found.";
    static constexpr const char* kTryAgain = "Please try again";
    // The output file could not be written (a folder that is missing, no
    // right to write): the message, then the file's path.
    static constexpr const char* kOutputNotWritten = "The output file cannot be written:";
    static CString OutputNotWrittenText(const CString& path);

    CCurveCaptureRun(CAnalyzerHardware& hardware, CRunEngine& engine, IHwClock& clock, ICurveCaptureHost& host);
    virtual ~CCurveCaptureRun() = default;
    CCurveCaptureRun(const CCurveCaptureRun&) = delete;
    CCurveCaptureRun& operator=(const CCurveCaptureRun&) = delete;

    // The capture of a kind.
    static std::unique_ptr<CCurveCaptureRun> Make(ECurveKind kind, CAnalyzerHardware& hardware, CRunEngine& engine,
                                                  IHwClock& clock, ICurveCaptureHost& host);

    virtual ECurveKind Kind() const = 0;
    // The file the window offers first (in the user's data folder) and the
    // chooser's default extension and filter.
    virtual const char* DefaultFileName() const = 0;
    virtual const char* FileExtension() const = 0;
    virtual const char* FileFilter() const = 0;
    // The prompt shown while the capture is awaited.
    virtual const char* PromptText() const = 0;

    bool IsWaiting() const { return m_bWaiting; }
    const CString& GetRunPath() const { return m_strRunPath; }

    // The Run button with the output path: programs the board and arms the
    // capture.
    void Run(const CString& path);
    // One tick of the poll.
    void Tick();

protected:
    // The kind's board steps after the board was programmed; false (after
    // any message) when the capture was not armed.
    virtual bool arm() = 0;
    // Whether the board's capture is done.
    virtual bool captureDone() = 0;
    // The samples of the capture window read, checked and made a curve;
    // false (after any message) when there is no curve to write.
    virtual bool readCurve(CCurveData& curve) = 0;
    // The shipped demo file and the message when it is missing.
    virtual const char* demoName() const = 0;
    virtual const char* demoMissingText() const = 0;

    // The capture address read, with its retries; false after "Please try
    // again".
    bool readCounter();
    // count samples of the window from `before` samples ahead of the
    // capture address, read into the image (16-bit or 8-bit); false after
    // "Please try again" when the board read fails.
    bool readWindow(int before, int count, bool bytes, std::vector<int>& samples);

    CAnalyzerHardware& m_hardware;
    CRunEngine& m_engine;
    IHwClock& m_clock;
    ICurveCaptureHost& m_host;

private:
    void tickSimulation();
    void tickBoard();

    bool m_bWaiting = false;
    CString m_strRunPath;
};

namespace curvecapture {

// Writes a curve file (the curve files' header, then the record) beside
// path and renames it over path; false when it could not be written (the
// old file stays).
bool WriteCurveFile(const char* path, const CCurveData& curve);

} // namespace curvecapture
