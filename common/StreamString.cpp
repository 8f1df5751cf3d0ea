#include "common/StreamString.h"

#include <string>

HRESULT AfxAtlWriteString(IStream* stream, const CString& text)
{
    if (!stream)
        return E_POINTER;
    const DWORD length = static_cast<DWORD>(text.GetLength());
    const BYTE prefix[4] = {static_cast<BYTE>(length), static_cast<BYTE>(length >> 8), static_cast<BYTE>(length >> 16),
                            static_cast<BYTE>(length >> 24)};
    ULONG written = 0;
    HRESULT hr = stream->Write(prefix, sizeof prefix, &written);
    if (hr != S_OK)
        return hr;
    if (length == 0)
        return S_OK;
    return stream->Write(text.c_str(), length, &written);
}

HRESULT AfxAtlReadString(IStream* stream, CString& text)
{
    if (!stream)
        return E_POINTER;
    BYTE prefix[4] = {};
    ULONG read = 0;
    HRESULT hr = stream->Read(prefix, sizeof prefix, &read);
    if (hr != S_OK)
        return hr;
    const DWORD length = prefix[0] | (DWORD(prefix[1]) << 8) | (DWORD(prefix[2]) << 16) | (DWORD(prefix[3]) << 24);
    if (length == 0)
        return S_OK;
    // Read in bounded pieces, so a damaged length fails at the stream's end
    // instead of allocating what the length claims.
    std::string bytes;
    constexpr ULONG kPiece = 64 * 1024;
    for (DWORD done = 0; done < length;) {
        ULONG want = length - done < kPiece ? length - done : kPiece;
        size_t at = bytes.size();
        bytes.resize(at + want);
        hr = stream->Read(bytes.data() + at, want, &read);
        if (hr != S_OK)
            return hr;
        done += want;
    }
    text = CString(std::move(bytes));
    return S_OK;
}
