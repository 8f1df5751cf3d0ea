// The field settings of one user decoding script: for each decoded field,
// keyed by its identifier, how its value is shown (display format), in
// which byte order, whether its sub-field rows are expanded and whether its
// separated table is shown. The viewer's Field Format and Byte Ordering
// commands and clicks on the decoded-field tables write them; the tables
// read them when they build and draw their rows.
//
// Stored form (Serialize; little-endian, no class tags): a 32-bit entry
// count, then per entry a 32-bit reserved word (0), the identifier as an
// archive string, the display format (byte), the colour, expanded, table
// shown and LSB-first words (32 bits each). Reading appends the entries.
//
// Identifiers are compared exactly (case included); a setter creates the
// field's entry with the defaults when there is none.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CArchive;

#include <memory>
#include <vector>

class CUDDFieldFormat : public CObject
{
public:
    // Display formats: the codes of the viewer's field-format commands.
    enum Format : BYTE
    {
        Decimal = 0,
        Hex = 2,
        Binary = 4,
        Unicode = 6,
        Ascii = 7
    };
    static constexpr COLORREF kDefaultColour = 0x646464;

    explicit CUDDFieldFormat(const CString& id = CString()) : m_strId(id) {}

    void Serialize(CArchive& ar) override;

    DWORD m_dwReserved = 0;
    CString m_strId;
    BYTE m_nDisplayFormat = Hex;
    COLORREF m_crColour = kDefaultColour;
    BOOL m_bExpanded = FALSE;
    BOOL m_bTableShown = FALSE;
    // 1: the value's bytes are shown in reverse order.
    BOOL m_bLsbFirst = FALSE;
};

class CUDDScriptFieldFormats : public CObject
{
public:
    CUDDScriptFieldFormats() = default;
    explicit CUDDScriptFieldFormats(const CString& scriptPath) : m_strScriptPath(scriptPath) {}

    void SetDisplayFormat(const CString& id, BYTE format);
    // Hex when the field has no entry.
    BYTE GetDisplayFormat(const CString& id) const;
    void SetMsbFirst(const CString& id, BOOL msbFirst);
    // TRUE when the field has no entry.
    BOOL IsMsbFirst(const CString& id) const;

    void SetExpanded(const CString& id, BOOL expanded);
    // FALSE when the field has no entry.
    BOOL IsExpanded(const CString& id) const;
    void SetTableShown(const CString& id, BOOL shown);
    // FALSE when the field has no entry.
    BOOL IsTableShown(const CString& id) const;

    // The entries (stored form above); reading appends to those held.
    void Serialize(CArchive& ar) override;
    const CUDDFieldFormat* GetAt(int i) const
    {
        return i >= 0 && i < GetCount() ? m_entries[static_cast<size_t>(i)].get() : nullptr;
    }

    const CString& GetScriptPath() const { return m_strScriptPath; }
    void SetScriptPath(const CString& path) { m_strScriptPath = path; }
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    void RemoveAll() { m_entries.clear(); }

private:
    const CUDDFieldFormat* find(const CString& id) const;
    CUDDFieldFormat& findOrAdd(const CString& id);

    std::vector<std::unique_ptr<CUDDFieldFormat>> m_entries;
    CString m_strScriptPath;
};
