// The field settings of one user decoding script: for each decoded field,
// keyed by its identifier, how its value is shown (display format) and in
// which byte order. The viewer's Field Format and Byte Ordering commands
// write them; the decoded-field tables read them when they draw a value.
//
// Identifiers are compared exactly (case included); a setter creates the
// field's entry with the defaults when there is none.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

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

    const CString& GetScriptPath() const { return m_strScriptPath; }
    void SetScriptPath(const CString& path) { m_strScriptPath = path; }
    int GetCount() const { return static_cast<int>(m_entries.size()); }

private:
    const CUDDFieldFormat* find(const CString& id) const;
    CUDDFieldFormat& findOrAdd(const CString& id);

    std::vector<std::unique_ptr<CUDDFieldFormat>> m_entries;
    CString m_strScriptPath;
};
