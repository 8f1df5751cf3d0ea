// CCustomPrjTemplateInfo: the template record of a custom project: which
// analyzer functions (components) it combines and their states, its name and
// project kind. The settings file keeps two lists of them.
#pragma once

#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <vector>

class CArchive;

class CCustomPrjTemplateInfo : public CObject
{
    DECLARE_SERIAL(CCustomPrjTemplateInfo)
public:
    // All zero, an empty name, no components.
    CCustomPrjTemplateInfo() = default;
    ~CCustomPrjTemplateInfo() override = default;
    CCustomPrjTemplateInfo(const CCustomPrjTemplateInfo& other) : CObject() { *this = other; }
    // Copies every field but the version word; the arrays are replaced.
    CCustomPrjTemplateInfo& operator=(const CCustomPrjTemplateInfo& other);

    // Version word (0), source, name, project kind, the states and ids with
    // 32-bit counts, launch mode, selected kind. Reading replaces both arrays.
    void Serialize(CArchive& ar) override;

    // Whether the component is listed and the state byte at its first place
    // is 1 (selected). An id listed without a state byte is not enabled.
    bool IsComponentEnabled(BYTE id) const;

    void SetName(const CString& name) { m_strName = name; }
    const CString& GetName() const { return m_strName; }
    // Append the bytes in order.
    void AddComponentStates(const std::vector<BYTE>& states);
    void AddComponentIds(const std::vector<BYTE>& ids);
    std::vector<BYTE>& GetComponentStates() { return m_aComponentStates; }
    const std::vector<BYTE>& GetComponentStates() const { return m_aComponentStates; }
    const std::vector<BYTE>& GetComponentIds() const { return m_aComponentIds; }
    DWORD GetProjectKind() const { return m_dwProjectKind; }
    void SetProjectKind(DWORD kind) { m_dwProjectKind = kind; }
    DWORD GetSource() const { return m_dwSource; }
    void SetSource(DWORD source) { m_dwSource = source; }
    DWORD GetLaunchMode() const { return m_dwLaunchMode; }
    void SetLaunchMode(DWORD mode) { m_dwLaunchMode = mode; }
    DWORD GetSelectedKind() const { return m_dwSelectedKind; }
    void SetSelectedKind(DWORD kind) { m_dwSelectedKind = kind; }

    // 0 components chosen with check marks, 1 entries that start a tool.
    DWORD m_dwLaunchMode = 0;
    // 0 capture and timing, 1 performance, 2 device emulation, 3 measurements.
    DWORD m_dwProjectKind = 0;
    DWORD m_dwSource = 0;
    // One state byte per component (0 unavailable, 1 selected, 2 not
    // selected), parallel to the component ids.
    std::vector<BYTE> m_aComponentStates;
    std::vector<BYTE> m_aComponentIds;
    CString m_strName;
    DWORD m_dwSelectedKind = 0;
    WORD m_wVersion = 0;
};
