// The pattern search over a payload report's bytes: the request the view
// keeps and the dialog edits, and what the engine (CPayLoadRowBuilder::
// Search, PayLoadSearch.cpp) asks of whoever shows its progress. The
// payloads are searched as one stream in report order, across payload and
// group borders, in windows of 2,048 bytes that overlap by the pattern's
// length less one, forward or backward.
#pragma once

#include "payloadreport/PayLoadRowBuilder.h"

#include "platform/Progress.h"
#include "platform/Types.h"

#include <chrono>
#include <memory>

#include <string>
#include <vector>

class CPayLoadSearchRequest
{
public:
    std::vector<BYTE> m_pattern;
    // One per pattern byte: a 1 bit is not compared.
    std::vector<BYTE> m_mask;
    // Where the search starts: the last hit's first byte (forward) or last
    // byte (backward), or row and column -1 / past the last column for the
    // report's start or end.
    CPayLoadPosition m_position;
    int m_nDirection = 1;  // 1 forward, 0 backward
    // What the search dialog shows and keeps.
    int m_nFormat = 0;            // 0 hexadecimal, 1 binary, 2 ASCII
    std::string m_strText;        // the pattern as binary digits ('X': don't care)
    bool m_bFromCurrent = false;  // from the current position, else from the start or end
    bool m_bForward = true;
    bool m_bUsePattern = true;    // the typed pattern, else a data block
    int m_nDataBlock = 0;
    std::vector<std::string> m_dataBlockNames;  // none: no data-block mode
};

// Told by the engine between windows: false to stop (cancelled).
class IPayLoadSearchProgress
{
public:
    virtual ~IPayLoadSearchProgress() = default;
    virtual void Start() = 0;
    virtual bool Continue() = 0;
    virtual void Stop() = 0;
};

// The search's progress window: it shows once the search has run for the
// delay ("Search", "Search is in progress ...", Cancel), the display is kept
// alive between windows (clicks and commands elsewhere are dropped), and
// its Cancel stops the search.
class CPayLoadSearchProgress : public IPayLoadSearchProgress
{
public:
    static constexpr int kDelayMs = 1000;
    explicit CPayLoadSearchProgress(int delayMs = kDelayMs) : m_nDelayMs(delayMs) {}
    ~CPayLoadSearchProgress() override;
    void Start() override;
    bool Continue() override;
    void Stop() override;
    bool WasShown() const { return m_bShown; }

private:
    int m_nDelayMs;
    std::chrono::steady_clock::time_point m_start;
    std::unique_ptr<platform::IProgress> m_progress;
    bool m_bShown = false;
};

namespace payloadsearch {

constexpr int kWindow = 2048;
// The pattern field's longest text, and what is searched of it.
constexpr int kMaxFieldChars = 66752;
constexpr int kMaxBinaryChars = 40960;
inline constexpr const char* kNotFound = "Pattern not found";
inline constexpr const char* kOnly5k = "Only 5k of the data will be searched ";
inline constexpr const char* kEnterPattern = "Please enter pattern.";

// Binary digits ('0', '1', 'X' don't care), '0's put in front up to a
// whole byte, into pattern and mask bytes. False for no digits.
bool PatternFromBits(const std::string& bits, std::vector<BYTE>& pattern, std::vector<BYTE>& mask);
// A data block's bit text cut into groups of 8: a group's first character
// is bit 7, a shorter last group fills the low bits.
void PatternFromDataBlock(const std::string& text, std::vector<BYTE>& pattern, std::vector<BYTE>& mask);

// The first position at or after from (forward) where pattern matches in
// bytes, or the last one whose end lies at or before to; -1 when none.
long long FindForward(const BYTE* bytes, long long count, const std::vector<BYTE>& pattern,
                      const std::vector<BYTE>& mask);
long long FindBackward(const BYTE* bytes, long long count, const std::vector<BYTE>& pattern,
                       const std::vector<BYTE>& mask);

} // namespace payloadsearch
