// The message table of the hardware access layer: the library's message
// identifiers (words beginning with IDE_) mapped to user texts read from the
// plain-text messages file "EMessages.cfg": six lines of heading, then
// identifier and text lines in pairs. A "\n" (backslash, n) in a text is a
// line break, except at the very start. One table per process, made on
// first use; the device manager destroys it.
//
// A text is never used as a printf format: FillPlaceholders puts the
// caller's values into its placeholders and copies everything else.
#pragma once

#include "platform/CString.h"

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

class CZEMMessageTable
{
public:
    static constexpr int kFieldSize = 256;  // identifier and text, each with its NUL

    static CZEMMessageTable& GetInstance();
    static void KillInstance();

    // The folder of the file: an empty one gives the installation's
    // "System/Config".
    void SetFilePath(const CString& folder);
    const CString& GetFilePath() const { return m_path; }
    // 1 on success; 0 with the failure text set.
    int Load();
    // The text of an identifier (exact match): 1, or 0 with the failure text
    // set and `text` untouched.
    int Lookup(const CString& identifier, CString& text);
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    const CString& GetFailureText() const { return m_failure; }

private:
    CZEMMessageTable() = default;

    struct Entry
    {
        std::string identifier;
        std::string text;
    };

    CString m_path;
    std::vector<Entry> m_entries;
    CString m_failure;
};

// A value for a placeholder of a message text.
using MessageValue = std::variant<std::string, long long>;

// The text with each conversion (%s, %d, %i, %u, %x, %X, %c, with flags,
// width and precision, and the length modifiers h, l, ll) replaced by the
// next value, in order: a number is formatted by the conversion, a text is
// put in as it is. "%%" is a percent sign. A conversion without a value
// left, and any other '%', is copied unchanged.
CString FillPlaceholders(const CString& text, const std::vector<MessageValue>& values);
