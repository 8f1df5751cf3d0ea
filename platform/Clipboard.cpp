/*
 * Keeps clipboard content in memory and decides which clipboard callers get. GetClipboard answers
 * the installed pointer or, when that is null, one in-memory clipboard shared by the process.
 * SetText and SetData wrap a single item and hand it to the virtual SetContent, so text and data
 * meant to coexist must go through one SetContent call. The registry of format numbers is
 * separate: storing data does not register its name.
 */
#include "platform/Clipboard.h"

#include <atomic>

namespace platform {
namespace {

// Folds only A to Z ('B', 0x42, becomes 0x62) whatever the locale; bytes above 0x7F pass through,
// so accented letters must match exactly.
char lowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 0x20) : c; }

std::atomic<IClipboard*>& installed()
{
    static std::atomic<IClipboard*> clipboard{nullptr};
    return clipboard;
}

InProcessClipboard& processClipboard()
{
    static InProcessClipboard clipboard;
    return clipboard;
}

// Names are only appended, never removed or reordered, so a number once given out stays valid for
// the life of the process.
struct Registry
{
    std::mutex lock;
    std::vector<std::string> names;  // index i has number 0xC000 + i
};

Registry& registry()
{
    static Registry r;
    return r;
}

constexpr UINT kFirstRegisteredFormat = 0xC000;

} // namespace

bool IClipboard::SetText(TextArg text)
{
    ClipboardContent content;
    content.text = std::string(text.view());
    return SetContent(content);
}

// Copies the bytes, so the caller's buffer may go away afterwards. A null name is stored as an
// empty one.
bool IClipboard::SetData(const char* name, const void* data, size_t size)
{
    ClipboardContent content;
    const auto* bytes = static_cast<const BYTE*>(data);
    content.formats.emplace_back(name ? name : "", ClipboardBytes(bytes, bytes + size));
    return SetContent(content);
}

bool SameClipboardFormat(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i]))
            return false;
    return true;
}

UINT RegisterClipboardFormat(const char* name)
{
    if (!name || !*name)
        return 0;
    Registry& r = registry();
    // Search and append share one lock; otherwise two threads could enter the same name under two
    // numbers.
    std::lock_guard<std::mutex> guard(r.lock);
    for (size_t i = 0; i < r.names.size(); ++i)
        if (SameClipboardFormat(r.names[i], name))
            return kFirstRegisteredFormat + static_cast<UINT>(i);
    r.names.emplace_back(name);
    return kFirstRegisteredFormat + static_cast<UINT>(r.names.size() - 1);
}

std::string GetClipboardFormatName(UINT format)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The lower bound is tested first because the unsigned subtraction would wrap below 0xC000.
    // With two names registered, 0xC001 gives the second and 0xC002 an empty string.
    if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= r.names.size())
        return std::string();
    return r.names[format - kFirstRegisteredFormat];
}

bool InProcessClipboard::SetContent(const ClipboardContent& content)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_content.text = content.text;
    m_content.formats.clear();
    // A format given twice keeps its last data.
    for (const auto& [name, data] : content.formats) {
        bool replaced = false;
        for (auto& entry : m_content.formats)
            if (SameClipboardFormat(entry.first, name)) {
                // The first spelling and place stay: "Byte" followed by "BYTE" leaves one entry
                // named "Byte" with the second data.
                entry.second = data;
                replaced = true;
            }
        if (!replaced)
            m_content.formats.emplace_back(name, data);
    }
    return true;
}

bool InProcessClipboard::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_content = ClipboardContent();
    return true;
}

bool InProcessClipboard::HasText()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_content.text.has_value();
}

std::optional<std::string> InProcessClipboard::GetText()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_content.text;
}

bool InProcessClipboard::HasFormat(const char* name)
{
    if (!name)
        return false;
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& entry : m_content.formats)
        if (SameClipboardFormat(entry.first, name))
            return true;
    return false;
}

std::optional<ClipboardBytes> InProcessClipboard::GetData(const char* name)
{
    if (!name)
        return std::nullopt;
    std::lock_guard<std::mutex> guard(m_lock);
    for (const auto& [format, data] : m_content.formats)
        if (SameClipboardFormat(format, name))
            return data;
    return std::nullopt;
}

IClipboard* SetClipboard(IClipboard* clipboard)
{
    return installed().exchange(clipboard);
}

IClipboard& GetClipboard()
{
    IClipboard* clipboard = installed().load();
    return clipboard ? *clipboard : processClipboard();
}

} // namespace platform
