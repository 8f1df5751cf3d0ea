// CExrClassReqCodes: one user-defined device class with its class requests.
//
// Each request has a name and a setup text of 16 hexadecimal digits, the
// eight setup bytes in wire order; its first four digits are the request's
// type and code (bmRequestType in the high byte, bRequest in the low byte).
// The trace names a class request of a device by the name its class gives
// that type and code.
#pragma once

#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CExrClassReqCodes : public CObject
{
    DECLARE_DYNCREATE(CExrClassReqCodes)
public:
    // Id -1, no name, no requests.
    CExrClassReqCodes();
    ~CExrClassReqCodes() override;

    int GetId() const { return m_nId; }
    void SetId(int id) { m_nId = id; }
    const CString& GetName() const { return m_strName; }
    void SetName(const CString& name) { m_strName = name; }

    int GetRequestCount() const { return static_cast<int>(m_names.GetSize()); }
    void AddRequest(const CString& name, const CString& setup);
    // Both outputs are emptied first; FALSE when index is out of range.
    BOOL GetRequest(int index, CString& name, CString& setup) const;
    // The name of the first request whose setup text begins with the type
    // and code written as "%.4X" (the setup text compared upper-cased);
    // empty when none.
    CString GetRequestName(WORD code) const;
    CString GetRequestNameAt(int index) const;
    // Id -1, name empty, no requests.
    void Clear();

    // Replaces request index; FALSE when index is out of range.
    BOOL SetRequest(int index, const CString& name, const CString& setup);
    // Removes request index; FALSE when index is out of range.
    BOOL RemoveRequest(int index);
    // The first request whose setup text, upper-cased, begins with text (a
    // four-digit type and code, compared as given); index is -1 when none.
    BOOL FindRequestByTypeCode(const CString& text, int& index) const;
    // The setup text of request index; in the binary display formats (low
    // byte of format 4 or 5) as binary digits, four per hex digit. Empty out
    // of range.
    CString GetSetupText(int index, int format) const;
    // The first four setup digits read as a hexadecimal number (16 bits);
    // -1 out of range.
    int GetTypeCode(int index) const;

    // Clear, then the id, the name and every request of the other class.
    CExrClassReqCodes& operator=(const CExrClassReqCodes& other);

    // Id (u32), name, the request names (count, texts) and the setup texts
    // (count, texts). Loading reads into a class of its own first: counts
    // that cannot fit in what is left of the file, or two counts that
    // differ, throw CArchiveException and leave this class as it was.
    void Serialize(CArchive& ar) override;

private:
    int m_nId = -1;
    CString m_strName;
    CStringArray m_names;
    CStringArray m_setups;
};
