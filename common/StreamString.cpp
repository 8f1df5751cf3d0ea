/*
 * Stores a string as a count and its bytes and reads it back through the stream helpers, handing
 * on the first helper result that is not S_OK.
 */
#include "common/StreamString.h"

#include <string>

HRESULT AfxAtlWriteString(IStream* stream, const CString& text)
{
    if (!stream)
        return E_POINTER;
    const DWORD length = static_cast<DWORD>(text.GetLength());
    HRESULT hr = StreamWriteDword(stream, length);
    // An empty text is complete with its count alone.
    if (hr != S_OK || length == 0)
        return hr;
    return StreamWriteBytes(stream, text.c_str(), length);
}

HRESULT AfxAtlReadString(IStream* stream, CString& text)
{
    if (!stream)
        return E_POINTER;
    DWORD length = 0;
    HRESULT hr = StreamReadDword(stream, length);
    if (hr != S_OK)
        return hr;
    if (length == 0)
        return S_OK;
    // Read in bounded pieces, so a damaged length fails at the stream's end
    // instead of allocating what the length claims.
    std::string bytes;
    constexpr ULONG kPiece = 64 * 1024;
    for (DWORD done = 0; done < length;) {
        // A length of 100000 is read as 65536 bytes and then 34464.
        ULONG want = length - done < kPiece ? length - done : kPiece;
        size_t at = bytes.size();
        bytes.resize(at + want);
        // data() is taken anew for each piece, because resize may move the buffer.
        hr = StreamReadBytes(stream, bytes.data() + at, want);
        if (hr != S_OK)
            return hr;
        done += want;
    }
    text = CString(std::move(bytes));
    return S_OK;
}
