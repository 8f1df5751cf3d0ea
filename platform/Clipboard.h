// The clipboard as a seam.
//
// The clipboard holds one content at a time: 8-bit text, data under named
// formats (such as "Byte", the suite's item format), or both. Format names
// are compared without regard to ASCII case ("Byte" and "BYTE" are the same
// format). Setting replaces the whole content.
//
// The default clipboard lives inside the process (used without a display and
// by tests); the GUI installs one over the system clipboard
// (platform/wx/Clipboard.h).
#pragma once

#include "platform/Encoding.h"
#include "platform/Types.h"

#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace platform {

using ClipboardBytes = std::vector<BYTE>;

// A whole clipboard content.
struct ClipboardContent
{
    std::optional<std::string> text;
    std::vector<std::pair<std::string, ClipboardBytes>> formats;  // name, data
};

class IClipboard
{
public:
    virtual ~IClipboard() = default;

    // Replaces the content. False when the clipboard cannot be opened.
    virtual bool SetContent(const ClipboardContent& content) = 0;
    // Empties the clipboard.
    virtual bool Clear() = 0;

    virtual bool HasText() = 0;
    // The text, nothing when the clipboard holds none.
    virtual std::optional<std::string> GetText() = 0;

    virtual bool HasFormat(const char* name) = 0;
    // The data of a named format, nothing when the clipboard holds none.
    virtual std::optional<ClipboardBytes> GetData(const char* name) = 0;

    // Conveniences over SetContent.
    bool SetText(TextArg text);
    bool SetData(const char* name, const void* data, size_t size);
    bool SetData(const char* name, const ClipboardBytes& data) { return SetData(name, data.data(), data.size()); }
};

// Same ASCII-case-insensitive comparison as the format registry.
bool SameClipboardFormat(std::string_view a, std::string_view b);

// Registers a format name and returns its number, the same for every
// spelling of the name (0xC000 and up, as registered formats number).
UINT RegisterClipboardFormat(const char* name);
// The name registered for a number ("" when unknown).
std::string GetClipboardFormatName(UINT format);

// A clipboard kept in memory.
class InProcessClipboard : public IClipboard
{
public:
    bool SetContent(const ClipboardContent& content) override;
    bool Clear() override;
    bool HasText() override;
    std::optional<std::string> GetText() override;
    bool HasFormat(const char* name) override;
    std::optional<ClipboardBytes> GetData(const char* name) override;

private:
    std::mutex m_lock;
    ClipboardContent m_content;
};

// Installs a clipboard (nullptr: the process's in-memory one) and returns the
// previous one (nullptr when the default was in use). The caller keeps
// ownership.
IClipboard* SetClipboard(IClipboard* clipboard);

// The clipboard in use (never nullptr).
IClipboard& GetClipboard();

// Installs a fresh in-memory clipboard for its lifetime (for tests).
class ScopedClipboard
{
public:
    ScopedClipboard() : m_previous(SetClipboard(&m_clipboard)) {}
    ~ScopedClipboard() { SetClipboard(m_previous); }
    ScopedClipboard(const ScopedClipboard&) = delete;
    ScopedClipboard& operator=(const ScopedClipboard&) = delete;

    InProcessClipboard& Get() { return m_clipboard; }

private:
    InProcessClipboard m_clipboard;
    IClipboard* m_previous;
};

} // namespace platform
