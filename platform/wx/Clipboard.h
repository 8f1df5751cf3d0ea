// The system clipboard over wxClipboard.
//
// Text goes as Unicode text (converted from and to the suite's 8-bit text);
// a named format goes as raw bytes under the data format
// "application/x-ostrelva-<name in lower case>", so every spelling of a name
// is one format, in every process of the suite.
#pragma once

#include "platform/Clipboard.h"

#include <wx/dataobj.h>

namespace platform::wx {

wxDataFormat ClipboardDataFormat(const char* name);

class WxClipboard : public IClipboard
{
public:
    bool SetContent(const ClipboardContent& content) override;
    bool Clear() override;
    bool HasText() override;
    std::optional<std::string> GetText() override;
    bool HasFormat(const char* name) override;
    std::optional<ClipboardBytes> GetData(const char* name) override;
};

} // namespace platform::wx
