/*
 * Keeps the timing analyzer settings consistent while a page edits them, and renders them as a
 * text file or as positioned print texts. The settings live outside the object and are changed
 * through the pointers in m_fields, while m_patternTexts and m_outputText hold what the page
 * shows. Load must run first, because it repairs the settings and fills those shown texts. After
 * that each choice writes the settings, reapplies the dependent rules and reports the change
 * through the callbacks.
 */
#include "app/sequencer/TAPageLogic.h"

#include <utility>

namespace tapage {

namespace {

// strftime returns 0 when the result does not fit the buffer, so a text too long for 256 bytes
// comes back empty.
CString formatTime(const char* format, const std::tm& when)
{
    char buffer[256] = {};
    const size_t n = std::strftime(buffer, sizeof buffer, format, &when);
    return CString(buffer, static_cast<int>(n));
}

// Indexed by pattern number, so the order must stay full speed 0 to 2, then high speed 3 and 4.
constexpr const char* kPatternLines[kPatternCount] = {
    "Full Speed D+ Pattern: ", "Full Speed D- Pattern: ", "Full Speed RCV Pattern: ",
    "High Speed D+ Pattern: ", "High Speed D- Pattern: ",
};

} // namespace

// Pads on the left only and never shortens: "1x0" at width 8 becomes "XXXXX1X0", while a text
// already longer than the width keeps its length and is just upper-cased.
CString PadPattern(const CString& text, int width)
{
    CString out = text;
    if (out.GetLength() < width)
        out = CString('X', width - out.GetLength()) + out;
    out.MakeUpper();
    return out;
}

const char* DefinedTriggerText(int mode)
{
    return mode == modeEasy ? "Define Trigger On Data Capture and Trigger Page" : "Trigger On Protocol Analyzer Pattern";
}

CTAPageLogic::CTAPageLogic(const STimingFields& fields, int mode, std::function<BYTE()> speed,
                           std::function<CString()> timingFilePath, std::function<void()> modified,
                           std::function<void(bool)> protocolControls)
    : m_fields(fields)
    , m_mode(mode)
    , m_speed(std::move(speed))
    , m_timingFilePath(std::move(timingFilePath))
    , m_modified(std::move(modified))
    , m_protocolControls(std::move(protocolControls))
{
}

void CTAPageLogic::Load()
{
    // This must come before updateAnalyzers, which passes the protocol analyzer's state on to the
    // callback.
    if (!timingOn() && !protocolOn())
        *m_fields.protocolAnalyzer = 1;
    if (!timingOn())
        *m_fields.timingOption = 0;
    updateAnalyzers();
    updatePatterns();
    for (int i = 0; i < kPatternCount; ++i)
        m_patternTexts[static_cast<size_t>(i)] = patternKept(i);
    // The path from the callback is only shown here; the timingOutput setting keeps its own value
    // until OutputChanged writes it.
    m_outputText = m_timingFilePath ? m_timingFilePath() : *m_fields.timingOutput;
}

CString CTAPageLogic::patternKept(int index) const
{
    // High speed patterns have their own array, so page indexes 3 and 4 map to its elements 0 and
    // 1.
    return IsHighSpeedPattern(index) ? (*m_fields.highSpeedPatterns)[static_cast<size_t>(index - 3)]
                                     : (*m_fields.fullSpeedPatterns)[static_cast<size_t>(index)];
}

int CTAPageLogic::GetAnalyzerRadio() const
{
    if (timingOn() && protocolOn())
        return radioBoth;
    return timingOn() ? radioTiming : radioProtocol;
}

// The pattern trigger counts only while the timing analyzer is on; otherwise the first radio is
// reported.
int CTAPageLogic::GetTriggerRadio() const
{
    return timingOn() && optionOn() ? 1 : 0;
}

// Unlike the other callbacks, m_speed is called without a test for empty, so the constructor must
// be given a real function.
bool CTAPageLogic::fullSpeedLines() const
{
    return m_speed() != 0;
}

bool CTAPageLogic::highSpeedLines() const
{
    const BYTE speed = m_speed();
    return speed == 0 || speed == 3;
}

SControls CTAPageLogic::GetControls() const
{
    SControls c;
    c.outputFile = timingOn();
    c.patternTrigger = timingOn();
    // The pattern groups need both the timing analyzer and the pattern trigger. Speed 0 then
    // enables only the high speed group, 1 and 2 only the full speed group, and 3 both.
    if (timingOn() && optionOn()) {
        const BYTE speed = m_speed();
        c.highSpeed = speed == 0 || speed == 3;
        c.fullSpeed = speed != 0;
    }
    return c;
}

// Applies what follows from the analyzer flags, so it has to run after they are written.
void CTAPageLogic::updateAnalyzers()
{
    if (timingOn())
        *m_fields.externalClock = 0;
    if (m_protocolControls)
        m_protocolControls(protocolOn());
}

// Without the timing analyzer there are no patterns to trigger on, so a ChooseTrigger(true) made
// while it is off ends with the option at 0 again.
void CTAPageLogic::updatePatterns()
{
    if (!timingOn())
        *m_fields.timingOption = 0;
}

// Expects one of the three radio constants; another value would leave both analyzers off.
void CTAPageLogic::ChooseAnalyzer(int radio)
{
    *m_fields.timingAnalyzer = radio == radioTiming || radio == radioBoth ? 1 : 0;
    *m_fields.protocolAnalyzer = radio == radioProtocol || radio == radioBoth ? 1 : 0;
    updateAnalyzers();
    updatePatterns();
    if (m_modified)
        m_modified();
}

void CTAPageLogic::ChooseTrigger(bool patterns)
{
    *m_fields.timingOption = patterns ? 1 : 0;
    updatePatterns();
    if (m_modified)
        m_modified();
}

void CTAPageLogic::PatternChanged(int index, const CString& text)
{
    if (index < 0 || index >= kPatternCount)
        return;
    m_patternTexts[static_cast<size_t>(index)] = text;
    if (IsHighSpeedPattern(index))
        (*m_fields.highSpeedPatterns)[static_cast<size_t>(index - 3)] = text;
    else
        (*m_fields.fullSpeedPatterns)[static_cast<size_t>(index)] = text;
    if (m_modified)
        m_modified();
}

// Updates the shown text and the setting together, so both hold the padded form that the caller
// puts back into the field. An index out of range changes nothing and returns an empty text.
CString CTAPageLogic::PatternLeft(int index)
{
    if (index < 0 || index >= kPatternCount)
        return CString();
    const CString padded = PadPattern(m_patternTexts[static_cast<size_t>(index)], PatternWidth(index));
    m_patternTexts[static_cast<size_t>(index)] = padded;
    if (IsHighSpeedPattern(index))
        (*m_fields.highSpeedPatterns)[static_cast<size_t>(index - 3)] = padded;
    else
        (*m_fields.fullSpeedPatterns)[static_cast<size_t>(index)] = padded;
    return padded;
}

void CTAPageLogic::OutputChanged(const CString& text)
{
    m_outputText = text;
    *m_fields.timingOutput = text;
    if (m_modified)
        m_modified();
}

CString CTAPageLogic::SettingsText(const std::tm& now) const
{
    const CString hyphens = CString('-', 64) + "\n";
    CString out = CString("Tarvenel  -  ") + "Ostrelva Software" + "  Text File For Timing Analyzer Setting : \n";
    out += hyphens;
    out += formatTime("Created On : %A, %B %d, %Y at %H:%M:%S \n", now);
    out += hyphens;
    out += "Analyzers Status:\n";
    out += CString("\tProtocol Analyzer: ") + (protocolOn() ? "Enable \n" : "Disable \n");
    out += CString("\tTiming Analyzer: ") + (timingOn() ? "Enable \n" : "Disable \n");
    out += "Tigger: ";
    if (optionOn()) {
        out += "Uses Below Pattern For Trigger:\n";
        // The speed picks the lines: two for speed 0, three for 1 and 2, all five for 3.
        for (int i = 0; i < kPatternCount; ++i)
            if (IsHighSpeedPattern(i) ? highSpeedLines() : fullSpeedLines())
                out += CString("\t ") + kPatternLines[i] + patternKept(i) + "\n";
    } else if (m_mode == modeAdvanced) {
        out += "Use Defined Trigger On Sequencer Page \n";
    } else if (m_mode == modeEasy) {
        out += "Use Defined Trigger On Data Capture And Trigger Page \n";
    } else {
        out += "****";
    }
    if (timingOn())
        out += "Timing Analyzer Output File: " + m_outputText + "\n";
    return out;
}

std::vector<SPrintText> CTAPageLogic::PrintTexts(const std::tm& today) const
{
    std::vector<SPrintText> out;
    out.push_back({0, 0,
                   CString("Tarvenel") + CString(' ', 39) + "Ostrelva Software" + CString(' ', 25) +
                       formatTime("%b %d, %Y", today)});
    out.push_back({5, 300, "Timing Analyzer Setting Page"});
    out.push_back({150, 500, "Analyzers Status:"});
    out.push_back({300, 700, CString("Protocol Analyzer: ") + (protocolOn() ? "Enable" : "Disable")});
    out.push_back({300, 900, CString("Timing Analyzer: ") + (timingOn() ? "Enable" : "Disable")});
    out.push_back({150, 1100, "Trigger Status:"});
    int n = 6;
    if (optionOn()) {
        out.push_back({300, 1300, "Trigger: Uses Below Pattern For Trigger:"});
        for (int i = 0; i < kPatternCount; ++i)
            if (IsHighSpeedPattern(i) ? highSpeedLines() : fullSpeedLines()) {
                out.push_back({450, 300 + 200 * n, CString(kPatternLines[i]) + patternKept(i)});
                ++n;
            }
    } else {
        out.push_back({300, 1300,
                       m_mode == modeAdvanced ? "Tigger: Use Defined Trigger On Sequencer Page"
                       : m_mode == modeEasy   ? "Tigger: Use Defined Trigger On Data Capture And Trigger Page"
                                              : "****"});
    }
    // These two lines follow whatever was printed last. With all five patterns n is 11, giving
    // 2500 and 2700; without patterns they land at 1500 and 1700.
    if (timingOn()) {
        out.push_back({150, 300 + 200 * n, "Timing Analyzer Output File: "});
        out.push_back({300, 300 + 200 * (n + 1), m_outputText});
    }
    return out;
}

} // namespace tapage
