/*
 * Carries one curve capture from the Run button to a stored file and an open curve window. Run
 * checks the hardware, arms it and returns; the host's timer then calls Tick until the capture is
 * done, and Tick reads, writes and opens the curve. The two derived classes supply the steps that
 * differ, while the host supplies messages, prompt and timer. The output path and the waiting flag
 * are what Run hands over to Tick.
 */
#include "app/analysis/ui/CurveCaptureRun.h"

#include "app/analysis/CurveData.h"
#include "app/hardware/AnalyzerHardware.h"
#include "app/hardware/CurrentChip.h"
#include "app/hardware/HwHost.h"
#include "app/hardware/MemoryImages.h"
#include "app/model/HeaderFile.h"
#include "app/projects/RunEngine.h"
#include "platform/Archive.h"
#include "platform/Paths.h"
#include "platform/ReplaceFile.h"

#include <fstream>
#include <iterator>
#include <string>

using namespace curvecapture;

namespace {

// The device's current on plugging in, captured through the inrush input
// in the range the chip's flag names.
class CInrushCaptureRun : public CCurveCaptureRun
{
public:
    using CCurveCaptureRun::CCurveCaptureRun;

    ECurveKind Kind() const override { return ECurveKind::Inrush; }
    const char* DefaultFileName() const override { return "Out.irc"; }
    const char* FileExtension() const override { return "*.irc"; }
    const char* FileFilter() const override { return "Inrush Current File (*.irc)|*.irc||"; }
    const char* PromptText() const override { return "Attach the device to measure Inrush Current"; }

protected:
    // Each step runs only if the one before it succeeded. The discharge comes first because a
    // device whose capacitors still hold charge would draw less current when plugged in.
    bool arm() override
    {
        CCurrentChip& chip = m_hardware.GetCurrentChip();
        if (!m_hardware.SendCommand150() || !m_hardware.SendCommand165() || !chip.StartDischarge())
            return false;
        m_host.ShowMessage("Attach the device to 'Inrush' port to discharge the device");
        m_clock.Wait(kDischargeMs);
        m_host.ShowMessage("Device has been discharged, detach the device");
        // Started only after the user has been told to detach, so that the next attachment is the
        // one captured.
        return chip.StartInrush() != FALSE;
    }

    bool captureDone() override { return m_hardware.GetCurrentChip().IsInrushDone() != FALSE; }

    bool readCurve(CCurveData& curve) override
    {
        m_clock.Wait(kSettleMs);
        if (!readCounter())
            return false;
        m_clock.Wait(kSettleMs);
        // Asked once and used for the reading, the range check and the curve, which must agree on
        // the kind of samples.
        const bool fixedSpeed = m_host.IsFixedSpeedBoard();
        std::vector<int> samples;
        if (!readWindow(kInrushBefore, kInrushSamples, fixedSpeed, samples))
            return false;
        CCurrentChip& chip = m_hardware.GetCurrentChip();
        // Taken before the chip's range is changed below: the samples were captured in this range,
        // and the curve must be filled with it, not with the next one.
        const ERange range = static_cast<ERange>(chip.GetInrushRange());
        const SRangeCheck check = CheckRange(range, fixedSpeed, samples);
        // Stored even when the samples are then rejected, so that a new try does not begin with
        // the range that just failed.
        chip.SetInrushRange(static_cast<int>(check.next));
        if (!check.keep) {
            m_host.ShowMessage(kTryAgain);
            return false;
        }
        FillInrushCurve(curve, samples, range, fixedSpeed);
        return true;
    }

    const char* demoName() const override { return "InrushDemo.irc"; }
    const char* demoMissingText() const override { return "Can not find inrush demo sample file"; }
};

// The host's VBus while a standard load is switched on at another port,
// captured as 16-bit samples on every board.
class CVBusDroopCaptureRun : public CCurveCaptureRun
{
public:
    using CCurveCaptureRun::CCurveCaptureRun;

    ECurveKind Kind() const override { return ECurveKind::VBusDroop; }
    const char* DefaultFileName() const override { return "Out.vbd"; }
    const char* FileExtension() const override { return "*.vbd"; }
    const char* FileFilter() const override { return "VBus Droop File (*.vbd)|*.vbd||"; }
    const char* PromptText() const override
    {
        return "Plug/switch the standard 100mA load to other port \nof host under test";
    }

protected:
    bool arm() override
    {
        m_host.ShowMessage("Attach the host and suitable standard load to main Analyzer port.");
        // A board that refuses a step is not left waiting for a capture
        // it was never asked for.
        if (!m_hardware.SendCommand150() || !m_hardware.SendCommand165() ||
            !m_hardware.GetCurrentChip().StartVBusMeasurement())
            return false;
        // The wait lies inside the arming step, so the prompt to switch on the load appears only
        // after it.
        m_clock.Wait(kDischargeMs);
        return true;
    }

    bool captureDone() override { return m_hardware.GetCurrentChip().IsVBusDroopReady() != FALSE; }

    // Unlike the inrush capture, there is no range to check, so a window that was read in full is
    // always kept.
    bool readCurve(CCurveData& curve) override
    {
        m_hardware.GetCurrentChip().StartVBusDroop();
        if (!readCounter())
            return false;
        std::vector<int> samples;
        if (!readWindow(kDroopBefore, kDroopSamples, false, samples))
            return false;
        FillDroopCurve(curve, samples);
        return true;
    }

    const char* demoName() const override { return "VBusDroopDemo.vbd"; }
    const char* demoMissingText() const override { return "Can not find VBus droop demo sample file"; }
};

// An empty file counts as read and gives no bytes; false means that it could not be opened or that
// the stream went bad. Binary mode keeps line-end bytes unchanged.
bool readWholeFile(const std::string& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

// Stores references only, so all four objects must outlive the run. The dialog passes itself as
// host while it is still being constructed, before its timers exist, so the host must not be
// called from here.
CCurveCaptureRun::CCurveCaptureRun(CAnalyzerHardware& hardware, CRunEngine& engine, IHwClock& clock,
                                   ICurveCaptureHost& host)
    : m_hardware(hardware), m_engine(engine), m_clock(clock), m_host(host)
{
}

// Any kind other than VBusDroop gets the inrush capture, so a new kind needs its own branch.
std::unique_ptr<CCurveCaptureRun> CCurveCaptureRun::Make(ECurveKind kind, CAnalyzerHardware& hardware,
                                                         CRunEngine& engine, IHwClock& clock, ICurveCaptureHost& host)
{
    if (kind == ECurveKind::VBusDroop)
        return std::make_unique<CVBusDroopCaptureRun>(hardware, engine, clock, host);
    return std::make_unique<CInrushCaptureRun>(hardware, engine, clock, host);
}

void CCurveCaptureRun::Run(const CString& path)
{
    // Another long operation runs: nothing starts.
    if (m_host.GetBusyCount() != 0)
        return;
    // Simulation passes without a board, but still goes through the mode loading and arming below.
    if (!m_hardware.IsSimulationMode() && !m_hardware.IsHardwarePresent()) {
        m_host.HideStatusProgress();
        m_host.ShowMessage(kHardwareNotFound);
        return;
    }
    // The chosen file stays as it is until a new curve replaces it.
    m_strRunPath = path;
    m_engine.AttachSettings(nullptr);
    // A mode that cannot be loaded closes the window, whereas a failed arming step below leaves it
    // open for another press of Run.
    if (!m_engine.LoadHardwareMode(m_host.GetAnalyzerSpeed(), FALSE)) {
        m_host.Cancel();
        return;
    }
    if (!arm())
        return;
    // Prompt, flag and timer follow a successful arming only, so this run never polls for a
    // capture that was not started.
    m_host.ShowPrompt();
    m_bWaiting = true;
    m_host.StartTimer(kPollMs);
}

// The flag drops a tick that arrives after the wait has ended, which would otherwise read and
// write the curve a second time.
void CCurveCaptureRun::Tick()
{
    if (!m_bWaiting)
        return;
    if (m_hardware.IsSimulationMode())
        tickSimulation();
    else
        tickBoard();
}

void CCurveCaptureRun::tickSimulation()
{
    // The wait ends before any message is shown, so a tick delivered while a message is up does
    // nothing.
    m_host.StopTimer();
    m_bWaiting = false;
    // The shipped demo curve stands for the capture.
    std::string bytes;
    const std::string demo = platform::PathJoin(m_host.GetSimulationDir().str(), demoName());
    // Without the demo file another output name would not help, so the window closes after the
    // message.
    if (!readWholeFile(demo, bytes)) {
        m_host.ShowMessage(demoMissingText());
        m_host.Finish();
        return;
    }
    // The user's output file is not the demo's fault: said, naming it, and
    // the window stays for another name.
    if (!platform::WriteFileReplacing(m_strRunPath.c_str(), bytes.data(), bytes.size())) {
        m_host.ShowMessage(OutputNotWrittenText(m_strRunPath));
        return;
    }
    m_host.OpenCurve(Kind(), m_strRunPath, false);
    m_host.Finish();
}

void CCurveCaptureRun::tickBoard()
{
    // Not done yet: timer and flag stay as they are, and the next tick asks again.
    if (!captureDone())
        return;
    // Stopped before reading, since reading a curve can pause and show messages.
    m_host.StopTimer();
    m_bWaiting = false;
    CCurveData curve;
    // The reading step has already told the user why it failed. No file is touched, the window
    // stays open, and a new press of Run arms the board again.
    if (!readCurve(curve))
        return;
    // A file that cannot be written is said, and leaves the window open.
    if (!WriteCurveFile(m_strRunPath.c_str(), curve)) {
        m_host.ShowMessage(OutputNotWrittenText(m_strRunPath));
        return;
    }
    m_host.OpenCurve(Kind(), m_strRunPath, true);
    m_host.Finish();
}

CString CCurveCaptureRun::OutputNotWrittenText(const CString& path)
{
    std::string text = kOutputNotWritten;
    text += "\n\n";
    text += path.str();
    return CString(std::move(text));
}

// Tries up to kCounterTries times, without a pause, and stops at the first success. The value
// stays in the chip, where readWindow fetches it, so this must succeed before readWindow is
// called.
bool CCurveCaptureRun::readCounter()
{
    CCurrentChip& chip = m_hardware.GetCurrentChip();
    for (int i = 0; i < kCounterTries; ++i)
        if (chip.ReadTriggerValue())
            return true;
    m_host.ShowMessage(kTryAgain);
    return false;
}

bool CCurveCaptureRun::readWindow(int before, int count, bool bytes, std::vector<int>& samples)
{
    CInrushRam& words = m_hardware.GetInrush();
    CInrushRam& image = bytes ? static_cast<CInrushRam&>(m_hardware.GetInrushBytes()) : words;
    const int counter = static_cast<int>(m_hardware.GetCurrentChip().GetTriggerValue());
    // The depth comes from the word image even when the bytes are read, so both kinds of reading
    // place their start by the same depth.
    const int start = StartAddress(counter, before, words.GetDepth());
    // A short read counts as a failure, so the conversion below is never asked for more records
    // than were read. The caller's samples are assigned only on success.
    if (!image.ReadCapture(start, count) || image.GetRecordCount() < count) {
        m_host.ShowMessage(kTryAgain);
        return false;
    }
    samples = SamplesOf(image.GetBuffer(), count, image.GetRecordSize());
    return true;
}

namespace curvecapture {

// Returns false when the file could not be saved, which tickBoard reports with the path. The
// header is written before the curve, and a reader must take them in the same order.
bool WriteCurveFile(const char* path, const CCurveData& curve)
{
    // Both kinds of curve file carry the curve files' own header.
    ostrelva::CHeaderFile header;
    header.Initialize("Curve", "1");
    // Serialising works on a copy, because the caller's curve is const.
    CCurveData record = curve;
    return platform::SaveArchiveFile(path, [&](CArchive& ar) {
        header.Serialize(ar);
        record.Serialize(ar);
    });
}

} // namespace curvecapture
