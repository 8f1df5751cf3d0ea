// What the "Timing Analyzer" page of the analyzer project sheets decides
// without a window: which analyzers record (never none), the trigger on the
// timing analyzer's line-state patterns, the patterns as typed and as kept,
// which controls are enabled, the settings as a text file and the positions
// of the printed settings page.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <ctime>
#include <functional>
#include <vector>

namespace tapage {

// The project settings' fields the page edits (not owned; all required).
struct STimingFields
{
    DWORD* timingAnalyzer = nullptr;
    DWORD* protocolAnalyzer = nullptr;
    // Trigger on the timing analyzer's patterns.
    DWORD* timingOption = nullptr;
    // Full/low speed D+, D- and RCV patterns (8 characters).
    std::array<CString, 3>* fullSpeedPatterns = nullptr;
    // High speed D+ and D- patterns (4 characters).
    std::array<CString, 2>* highSpeedPatterns = nullptr;
    CString* timingOutput = nullptr;
    // Cleared whenever the timing analyzer is on.
    DWORD* externalClock = nullptr;
};

// Application modes.
enum : int
{
    modeAdvanced = 0,
    modeEasy = 1,
    modeCustom = 2
};

// Analyzer radio values.
enum : int
{
    radioTiming = 0,
    radioProtocol = 1,
    radioBoth = 2
};

// The pattern fields: 0 to 2 full speed, 3 and 4 high speed.
inline constexpr int kPatternCount = 5;
inline bool IsHighSpeedPattern(int index) { return index >= 3; }
inline int PatternWidth(int index) { return IsHighSpeedPattern(index) ? 4 : 8; }
// A pattern as kept when its field is left: "X" added on the left up to
// the width, upper case.
CString PadPattern(const CString& text, int width);

// The text of the first trigger radio in an application mode.
const char* DefinedTriggerText(int mode);

// Which of the page's controls are enabled.
struct SControls
{
    bool outputFile = false;     // the output-file edit and its "..." button
    bool patternTrigger = false; // the radio "Trigger On Timing Analyzer Patterns"
    bool fullSpeed = false;      // the full/low speed group, labels and edits
    bool highSpeed = false;      // the high speed group, labels and edits
    bool operator==(const SControls&) const = default;
};

// A text of the printed page at a position in units of 1/600 inch.
struct SPrintText
{
    int x = 0;
    int y = 0;
    CString text;
    bool operator==(const SPrintText&) const = default;
};
inline constexpr int kPrintUnitsPerInch = 600;

class CTAPageLogic
{
public:
    // speed: the settings' analyzer speed (0 high, 1 full/low, 2 low, 3
    // automatic), read when needed; timingFilePath: the output file the
    // page shows when loaded; modified: after every change of the user's;
    // protocolControls: the advanced view's protocol-analyzer controls
    // enabled or disabled (may be empty).
    CTAPageLogic(const STimingFields& fields, int mode, std::function<BYTE()> speed,
                 std::function<CString()> timingFilePath, std::function<void()> modified,
                 std::function<void(bool)> protocolControls = {});

    // Loads the page from the settings: neither analyzer on turns the
    // protocol analyzer on, the timing analyzer off clears the timing
    // option, and the timing analyzer on clears the external clock.
    void Load();

    int GetAnalyzerRadio() const;
    int GetTriggerRadio() const;
    int GetMode() const { return m_mode; }
    SControls GetControls() const;
    const CString& GetPatternText(int index) const { return m_patternTexts[static_cast<size_t>(index)]; }
    const CString& GetOutputText() const { return m_outputText; }

    // The analyzer radios (radioTiming, radioProtocol, radioBoth).
    void ChooseAnalyzer(int radio);
    // The trigger radios: FALSE defined elsewhere, TRUE on the patterns.
    void ChooseTrigger(bool patterns);
    // A pattern field's text changed: kept as typed.
    void PatternChanged(int index, const CString& text);
    // A pattern field lost the focus: its text padded and upper-cased,
    // kept and returned to be shown.
    CString PatternLeft(int index);
    // The output-file field changed (typed or chosen).
    void OutputChanged(const CString& text);

    // The settings as the text file holds them.
    CString SettingsText(const std::tm& now) const;
    // The texts of the printed page and their positions.
    std::vector<SPrintText> PrintTexts(const std::tm& today) const;

private:
    void updateAnalyzers();
    void updatePatterns();
    CString patternKept(int index) const;
    bool timingOn() const { return *m_fields.timingAnalyzer != 0; }
    bool protocolOn() const { return *m_fields.protocolAnalyzer != 0; }
    bool optionOn() const { return *m_fields.timingOption != 0; }
    // Which pattern fields belong to the speed.
    bool fullSpeedLines() const;
    bool highSpeedLines() const;

    STimingFields m_fields;
    int m_mode;
    std::function<BYTE()> m_speed;
    std::function<CString()> m_timingFilePath;
    std::function<void()> m_modified;
    std::function<void(bool)> m_protocolControls;
    std::array<CString, kPatternCount> m_patternTexts;
    CString m_outputText;
};

} // namespace tapage
