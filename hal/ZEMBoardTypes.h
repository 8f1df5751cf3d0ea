// The board-type table: for each board product id its display name, the
// device-type group bits and three capability flags. It is read from tag
// comments in the USB driver's information file "Quasko.inf"; each board is
// five tags in order, each value closed by a '"':
//
//   ; HALTAG_PID=0210" HALTAG_DESC=Analyzer" HALTAG_GROUP=0001"
//   ; HALTAG_ISDUALBOARD=0" HALTAG_KWT_SUPPORTED=1"
//
// Everything else in the file is ignored. The table holds at most 1024
// boards; further ones are left out. A board's tags are looked for only up
// to the next "HALTAG_PID=", so a missing tag leaves its field 0 (or empty)
// without taking the next board's value.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

struct SBOARD_TYPES
{
    WORD productId;
    char description[256];
    DWORD groupMask;
    int dualBoard;
    int kwtSupported;
    int dualRvoBoard;
};

// The information file's reader failed to open the file.
constexpr DWORD ZEM_E_NO_INF = 19;

class CZEMBoardTypes
{
public:
    static constexpr int kMaxBoards = 1024;

    CZEMBoardTypes() = default;

    // Reads the table from `folder`/Quasko.inf (an empty folder: the
    // installation's "System/Config"). 0, or 19 when the file cannot be
    // opened (the table is then empty).
    DWORD Read(const CString& folder);
    // The same from the file's text.
    void Parse(const std::string& text);

    const SBOARD_TYPES* GetBoardTypes() const { return m_entries; }
    int GetBoardTypesCount() const { return m_count; }

    // The first entry's description ("Not found!" and 0 for an unknown
    // product); out holds 256 bytes.
    int GetBoardTypeString(WORD productId, char* out) const;
    int IsDualBoard(WORD productId) const;
    int IsKWTSupportedBoard(WORD productId) const;
    int IsDualRVOBoard(WORD productId) const;
    // Whether any entry of the product has a group bit of the filter.
    bool MatchesDeviceTypeFilter(WORD productId, DWORD filter) const;

    // The group mask rule: spaces dropped, an odd count gets a leading '0',
    // each character a nibble, the first the most significant; characters
    // that are not hexadecimal digits count as 0.
    static DWORD HexTextValue(const std::string& text);

private:
    const SBOARD_TYPES* Find(WORD productId) const;

    SBOARD_TYPES m_entries[kMaxBoards] = {};
    int m_count = 0;
};
