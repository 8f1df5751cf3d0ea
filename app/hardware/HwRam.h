// CHwRam: the host-side image of one memory of the analyzer board.
//
// An image is a byte buffer of the board memory's size (plus a slack of ten
// records, so that window reads that fetch a record or two more than asked
// stay inside it), the memory's geometry and the count of bytes that hold
// valid records. The derived classes (MemoryImages.h) fix the geometry,
// name and select code of each board memory; the decoders read the records
// straight from the buffer.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>

class CHwRam
{
public:
    CHwRam();
    virtual ~CHwRam();

    CHwRam(const CHwRam&) = delete;
    CHwRam& operator=(const CHwRam&) = delete;

    // Sets the used bytes to the memory size and allocates the buffer if
    // there is none yet (it is never reallocated). Nonzero when a buffer
    // exists.
    virtual BOOL Allocate();
    // Used bytes 0 and the memory-size bytes of the buffer zeroed; 0 when
    // there is no buffer.
    virtual BOOL Clear();

    int GetRecordSize() const { return m_nRecordWidth; }
    int GetDataBits() const { return m_nDataBits; }
    int GetAddressBits() const { return m_nAddressBits; }
    int GetDepth() const { return m_nDepth; }
    // Depth x record width.
    int GetMemorySize() const { return m_nDepth * m_nRecordWidth; }
    // Used bytes / record width.
    int GetRecordCount() const { return m_nRecordWidth > 0 ? m_nUsedBytes / m_nRecordWidth : 0; }
    int GetUsedBytes() const { return m_nUsedBytes; }
    // Callers that fill the buffer themselves say how much of it is valid;
    // the count is kept within the buffer (0 without one).
    void SetUsedBytes(int bytes);
    BOOL IsAllocated() const { return m_pBuffer ? TRUE : FALSE; }
    BYTE* GetBuffer() { return m_pBuffer.get(); }
    const BYTE* GetBuffer() const { return m_pBuffer.get(); }

    CString GetName() const { return m_strName; }
    BYTE GetSelectCode() const { return m_nSelectCode; }
    BOOL IsSimulationMode() const { return m_bSimulation; }
    void SetSimulationMode(BOOL b) { m_bSimulation = b; }
    void SetWrapped(BOOL b) { m_bWrapped = b; }
    BOOL IsWrapped() const { return m_bWrapped; }

protected:
    // Geometry and identity, set by the derived constructors.
    void SetGeometry(int depth, int recordWidth, int addressBits, const char* name, BYTE selectCode);

    std::unique_ptr<BYTE[]> m_pBuffer;
    int m_nDepth = 0;
    int m_nUsedBytes = 0;
    int m_nPageSize = 0;
    int m_nPageCount = 0;
    BOOL m_bWrapped = FALSE;
    CString m_strName;
    BYTE m_nSelectCode = 0;
    BOOL m_bSimulation = FALSE;
    int m_nRecordWidth = 0;
    int m_nDataBits = 0;
    int m_nAddressBits = 0;

    // Records of slack behind the memory size.
    static constexpr int kSlackRecords = 10;
};
