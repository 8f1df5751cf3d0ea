/*
 * Keeps a table of message texts loaded from a configuration file and fills printf-style
 * placeholders in a text with the caller's values. One shared table is built on first use;
 * SetFilePath must come before Load, and Load before Lookup, because each works on what the
 * earlier one stored. Load and Lookup return 1 on success, or 0 with the reason in m_failure,
 * which both clear on entry. FillPlaceholders uses no table state, so it works on any text.
 */
#include "hal/ZEMMessages.h"

#include "platform/Paths.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <memory>

namespace {

constexpr int kHeadingLines = 6;
constexpr size_t kLineLimit = 254;

// Returns the owning pointer by reference so that GetInstance can fill it and KillInstance can
// empty it.
std::unique_ptr<CZEMMessageTable>& Instance()
{
    static std::unique_ptr<CZEMMessageTable> instance;
    return instance;
}

// One line without its line break, cut to the field's size. A line longer
// than that is still read to its end, so the pairs stay in step.
bool ReadLine(std::istream& in, std::string& line)
{
    if (!std::getline(in, line))
        return false;
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line.size() > kLineLimit)
        line.resize(kLineLimit);
    return true;
}

} // namespace

CZEMMessageTable& CZEMMessageTable::GetInstance()
{
    std::unique_ptr<CZEMMessageTable>& instance = Instance();
    if (!instance)
        instance.reset(new CZEMMessageTable);
    return *instance;
}

// References obtained from GetInstance dangle after this; the next GetInstance builds a new table.
void CZEMMessageTable::KillInstance()
{
    Instance().reset();
}

void CZEMMessageTable::SetFilePath(const CString& folder)
{
    const std::string base =
        folder.IsEmpty() ? platform::PathJoin(platform::InstalledDataDir(), "System/Config") : folder.str();
    m_path = platform::PathJoin(base, "EMessages.cfg");
}

int CZEMMessageTable::Load()
{
    m_failure.Empty();
    if (m_path.IsEmpty()) {
        m_failure = "Not specified Messages file path";
        return 0;
    }
    std::ifstream in(m_path.c_str());
    if (!in) {
        m_failure = "Incorrect Messages file name or path.";
        return 0;
    }
    // Cleared only once the file is open, so a failed Load leaves the earlier entries usable.
    m_entries.clear();
    std::string line;
    // The loop's condition does the work of skipping the heading. A file that ends within it still
    // loads with 1, and Lookup then reports the empty table.
    for (int i = 0; i < kHeadingLines && ReadLine(in, line); ++i) {
    }
    std::string identifier;
    // Lines pair up strictly by position, so a stray blank line shifts every later pair. An
    // identifier on the last line gets an empty text.
    while (ReadLine(in, identifier)) {
        std::string text;
        ReadLine(in, text);
        m_entries.push_back(Entry{identifier, text});
    }
    return 1;
}

int CZEMMessageTable::Lookup(const CString& identifier, CString& text)
{
    m_failure.Empty();
    if (m_entries.empty()) {
        m_failure = "The Messages file is empty or corrupted.";
        return 0;
    }
    // The match is exact and case-sensitive, and the first of duplicate identifiers wins.
    for (const Entry& entry : m_entries) {
        if (entry.identifier != identifier.str())
            continue;
        std::string out;
        for (size_t i = 0; i < entry.text.size(); ++i) {
            // Past the first character, a backslash followed by n becomes one line break; other
            // backslashes stay as they are.
            if (i > 0 && entry.text[i] == '\\' && i + 1 < entry.text.size() && entry.text[i + 1] == 'n') {
                out += '\n';
                ++i;
            } else {
                out += entry.text[i];
            }
        }
        text = out;
        return 1;
    }
    m_failure = "Not found the Message id or corrupted Messages file.";
    return 0;
}

CString FillPlaceholders(const CString& text, const std::vector<MessageValue>& values)
{
    const std::string& in = text.str();
    std::string out;
    size_t next = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out += in[i];
            continue;
        }
        if (i + 1 < in.size() && in[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // %[flags][width][.precision][h|hh|l|ll]conversion
        size_t j = i + 1;
        std::string flags, width, precision;
        while (j < in.size() && std::string("-+ #0").find(in[j]) != std::string::npos)
            flags += in[j++];
        while (j < in.size() && std::isdigit(static_cast<unsigned char>(in[j])) && width.size() < 3)
            width += in[j++];
        if (j < in.size() && in[j] == '.') {
            precision.push_back('.');
            ++j;
            while (j < in.size() && std::isdigit(static_cast<unsigned char>(in[j])) && precision.size() < 4)
                precision += in[j++];
        }
        // Length modifiers are dropped because numbers are held as long long; the rebuilt
        // specification supplies its own "ll".
        while (j < in.size() && (in[j] == 'h' || in[j] == 'l'))
            ++j;
        const char conversion = j < in.size() ? in[j] : '\0';
        if (std::string("sdiuxXc").find(conversion) == std::string::npos || conversion == '\0' ||
            next >= values.size()) {
            // Only the percent sign is copied and no value is used up; the following characters
            // then pass through as plain text. "5% of" stays whole since 'o' is not accepted, but
            // in "5% done" the space counts as a flag and 'd' takes a value.
            out += in[i];  // not a placeholder the caller fills
            continue;
        }
        const MessageValue& value = values[next++];
        if (const auto* textValue = std::get_if<std::string>(&value)) {
            out += *textValue;
        } else {
            const long long number = std::get<long long>(value);
            if (conversion == 's') {
                out += std::to_string(number);
            } else {
                // For example, "%04lX" with 31 becomes "%04llX" and gives "001F".
                const std::string spec = "%" + flags + width + precision + "ll" + conversion;
                // Width and precision may have three digits each, so snprintf cuts longer results
                // to 127 characters.
                char buffer[128];
                if (conversion == 'c')
                    std::snprintf(buffer, sizeof buffer, "%c", static_cast<char>(number));
                else if (conversion == 'd' || conversion == 'i')
                    std::snprintf(buffer, sizeof buffer, spec.c_str(), number);
                else
                    std::snprintf(buffer, sizeof buffer, spec.c_str(), static_cast<unsigned long long>(number));
                out += buffer;
            }
        }
        // Stops on the conversion character; the loop's increment then steps past it.
        i = j;
    }
    return CString(out);
}
