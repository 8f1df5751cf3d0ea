/*
 * Converts between wxString and 8-bit text by way of UTF-8; paths skip the Windows-1252 step.
 */
#include "platform/wx/Text.h"

namespace platform::wx {

wxString ToWx(TextArg text)
{
    const std::string utf8 = Cp1252ToUtf8(text);
    return wxString::FromUTF8(utf8.data(), utf8.size());
}

std::string FromWx(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return Utf8ToCp1252(std::string_view(utf8.data(), utf8.length()));
}

wxString ToWxMessage(TextArg text)
{
    wxString out = ToWx(text);
    out.Replace("\r\n", "\n");
    return out;
}

wxString PathToWx(TextArg path)
{
    const std::string_view bytes = path;
    const wxString utf8 = wxString::FromUTF8(bytes.data(), bytes.size());
    // FromUTF8 gives an empty string for invalid input, so a name with a lone 0xE9 byte falls back
    // to ToWx, while an empty path stays empty.
    return utf8.empty() && !bytes.empty() ? ToWx(path) : utf8;
}

std::string PathFromWx(const wxString& text)
{
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

} // namespace platform::wx
