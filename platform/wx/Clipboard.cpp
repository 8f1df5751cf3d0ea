/*
 * Puts text and named byte formats on the system clipboard and reads them back through
 * wxTheClipboard. Each method gives up with false or no value if the clipboard is already open,
 * then opens it with a wxClipboardLocker that closes it on return. Writing and reading build
 * format ids with the same function, so a name finds its data again.
 */
#include "platform/wx/Clipboard.h"

#include "platform/wx/Text.h"

#include <wx/clipbrd.h>

namespace platform::wx {

namespace {

// The toolkit answers a question about the clipboard in a nested event
// loop; an update handler run meanwhile (a menu item asking whether Paste
// is possible) that asks again finds the clipboard open. That call is
// answered "nothing" instead of opening it a second time.
bool busy()
{
    return wxTheClipboard->IsOpened();
}

} // namespace

wxDataFormat ClipboardDataFormat(const char* name)
{
    std::string id = "application/x-ostrelva-";
    // Only A to Z are folded: 'A' (0x41) plus 0x20 is 'a' (0x61), while accented letters keep
    // their case. A null name leaves the bare prefix.
    for (const char* p = name ? name : ""; *p; ++p)
        id += (*p >= 'A' && *p <= 'Z') ? static_cast<char>(*p + 0x20) : *p;
    return wxDataFormat(wxString::FromUTF8(Cp1252ToUtf8(id)));
}

bool WxClipboard::SetContent(const ClipboardContent& content)
{
    if (busy())
        return {};
    wxClipboardLocker locker;
    if (!locker)
        return false;
    if (!content.text && content.formats.empty()) {
        wxTheClipboard->Clear();
        return true;
    }
    auto* composite = new wxDataObjectComposite;
    if (content.text)
        composite->Add(new wxTextDataObject(ToWx(*content.text)), true);
    for (const auto& [name, data] : content.formats) {
        auto* object = new wxCustomDataObject(ClipboardDataFormat(name.c_str()));
        object->SetData(data.size(), data.data());
        // A later preferred object replaces an earlier one, so without text the last format added
        // is preferred.
        composite->Add(object, !content.text);
    }
    // The clipboard takes ownership of the composite, which owns the objects added to it, so
    // nothing is deleted here.
    return wxTheClipboard->SetData(composite);
}

bool WxClipboard::Clear()
{
    if (busy())
        return {};
    wxClipboardLocker locker;
    if (!locker)
        return false;
    wxTheClipboard->Clear();
    return true;
}

bool WxClipboard::HasText()
{
    if (busy())
        return {};
    wxClipboardLocker locker;
    return !!locker && (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT));
}

std::optional<std::string> WxClipboard::GetText()
{
    if (busy())
        return {};
    wxClipboardLocker locker;
    if (!locker || !(wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)))
        return std::nullopt;
    wxTextDataObject text;
    if (!wxTheClipboard->GetData(text))
        return std::nullopt;
    return FromWx(text.GetText());
}

bool WxClipboard::HasFormat(const char* name)
{
    if (busy())
        return {};
    wxClipboardLocker locker;
    return !!locker && wxTheClipboard->IsSupported(ClipboardDataFormat(name));
}

std::optional<ClipboardBytes> WxClipboard::GetData(const char* name)
{
    if (busy())
        return {};
    wxClipboardLocker locker;
    const wxDataFormat format = ClipboardDataFormat(name);
    if (!locker || !wxTheClipboard->IsSupported(format))
        return std::nullopt;
    wxCustomDataObject object(format);
    if (!wxTheClipboard->GetData(object))
        return std::nullopt;
    const auto* bytes = static_cast<const BYTE*>(object.GetData());
    // Copied out because object frees its buffer on return. Zero bytes give an empty value,
    // distinct from nullopt.
    return ClipboardBytes(bytes, bytes + object.GetSize());
}

} // namespace platform::wx
