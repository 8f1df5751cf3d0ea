// CHwRam: the host-side image of one memory of the analyzer board.
//
// An image is a byte buffer of the board memory's size (plus a slack of ten
// records, so that window reads that fetch a record or two more than asked
// stay inside it), the memory's geometry and the count of bytes that hold
// valid records. The derived classes (MemoryImages.h) fix the geometry,
// name and select code of each board memory; the decoders read the records
// straight from the buffer.
//
// An image can also be a view: it then owns no buffer and its records are a
// slice of another image's buffer (AttachBuffer), so that a page of an
// uploaded capture is handed to the decoders without copying it.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>
#include <string>
#include <vector>

class CArchive;
class CHwInterface;

// One data field of a record or one field of a record address: its width in
// bits, its caption and its short caption. A record's columns, in order,
// cover its data bits from the most significant bit down; its address groups
// cover the address bits the same way.
struct RamFieldDesc
{
    UINT bits = 0;
    CString name;
    CString abbreviation;
};

// A field of a layout table row.
struct SRamField
{
    UINT bits;
    std::string name;
    std::string abbreviation;
};

// One board memory: its identity, geometry and record layout.
struct SRamLayout
{
    BYTE selectCode;
    const char* name;
    int depth;
    int recordWidth;
    int dataBits;
    int addressBits;
    std::vector<SRamField> columns;
    std::vector<SRamField> addressGroups;
};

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

    // Programs records first .. first + count - 1 of the board memory with the
    // first count records of the buffer (the image is a window on the
    // board). In simulation nothing is sent (1). 0 for a count beyond the
    // depth, a negative window, no buffer or no interface; else the
    // interface's result. The used bytes are not changed.
    virtual BOOL WriteRange(int first, int count, BOOL busy = FALSE);
    // WriteRange (0, depth).
    virtual BOOL WriteAll(BOOL busy = FALSE);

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
    BOOL IsAllocated() const { return GetBuffer() ? TRUE : FALSE; }
    BYTE* GetBuffer() { return m_pView ? m_pView : m_pBuffer.get(); }
    const BYTE* GetBuffer() const { return m_pView ? m_pView : m_pBuffer.get(); }

    // Makes the image a view of bytes it does not own: its own buffer is
    // freed, the records are read from data on, and the used bytes are
    // kept within capacity bytes. Allocate and Clear work on the view.
    void AttachBuffer(BYTE* data, int capacity);
    // Forgets the viewed bytes: the image has no buffer again.
    void DetachBuffer();
    BOOL IsView() const { return m_pView ? TRUE : FALSE; }
    // Bytes the buffer (or the view) holds: the memory size for an image
    // of its own, the viewed capacity for a view, 0 without a buffer.
    int GetBufferBytes() const;

    // Gives the image another depth in records. An own buffer too small for
    // the new depth is freed (its contents are lost), so that the next
    // Allocate makes one of the new size; a larger buffer is kept. For the
    // images whose owner reads captures of any length into them.
    void SetDepth(int depth);

    // The hardware interface through which the image reads the board, handed
    // in by whoever makes the image to read the board with (not owned);
    // without one every board read fails.
    void SetInterface(CHwInterface* hw) { m_pInterface = hw; }
    CHwInterface* GetInterface() const { return m_pInterface; }

    // Reads count records of the board memory from record first on into the
    // start of the buffer (allocating it when needed). In simulation nothing
    // is read and the image is left as it is (1). A window outside the
    // memory reads nothing, leaves no used bytes and is not a failure (1).
    // Otherwise the stop command and the memory read go to the board
    // through the image's hardware interface: 0, used bytes unchanged, when
    // there is none or either fails; count x width used bytes after a read.
    virtual BOOL ReadRange(int first, int count, DWORD unused = 0, BOOL busy = FALSE, const char* text = "");
    // ReadRange (0, depth).
    virtual BOOL ReadAll(BOOL busy = FALSE);

    // --- files ------------------------------------------------------------------
    // A range or image file (.ram) is a u32 byte count, then that many bytes
    // of records; nothing else.

    // Writes records first .. first + count - 1 of the buffer as a range file
    // (saved beside the old file and renamed over it). "Invalid range" and 0
    // when the records pass the depth; 0 without a buffer or when the file
    // cannot be written (the reason is shown).
    virtual BOOL DumpRange(const char* path, int first, int count);
    // The used bytes as a u32 count, then the bytes.
    virtual BOOL StoreContents(CArchive& ar);
    // One line per whole group of 8 used bytes: the group number in 5
    // hexadecimal digits, five spaces, bytes 3, 2, 1, 0 of the group.
    virtual BOOL DumpText(const char* path);
    // Reads a range file into the buffer from record first on: at most
    // count records, only whole ones; used bytes then end after them.
    // "Invalid range" and 0 when the records pass the depth; 0 when the file
    // cannot be opened or is shorter than its count says.
    virtual BOOL LoadRange(const char* path, int first, int count);
    // Reads an image stream into the buffer from record 0 on; a count beyond
    // the memory loads the memory size and skips the rest. Throws
    // CArchiveException when the archive holds less than its count.
    virtual BOOL LoadContents(CArchive& ar);
    // Reads an image file as LoadContents does; 0 when it cannot be opened
    // or is short.
    virtual BOOL LoadFile(const char* path);
    // LoadContents when loading, else StoreContents.
    virtual void Serialize(CArchive& ar);

    // Equal when both hold the same used bytes.
    bool operator==(const CHwRam& other) const;
    // Copies depth, width, select code and the used bytes (into a buffer of
    // its own); name, layout, flags and paging stay.
    CHwRam& Assign(const CHwRam& other);

    // --- layout -------------------------------------------------------------------
    int GetColumnCount() const { return static_cast<int>(m_columns.size()); }
    int GetAddressGroupCount() const { return static_cast<int>(m_addressGroups.size()); }
    const RamFieldDesc& GetColumn(int i) const { return m_columns[static_cast<size_t>(i)]; }
    const RamFieldDesc& GetAddressGroup(int i) const { return m_addressGroups[static_cast<size_t>(i)]; }

    CString GetName() const { return m_strName; }
    BYTE GetSelectCode() const { return m_nSelectCode; }
    BOOL IsSimulationMode() const { return m_bSimulation; }
    void SetSimulationMode(BOOL b) { m_bSimulation = b; }
    // The folder of the recorded files the images read in simulation,
    // handed in by the creator.
    void SetSimulationDir(const CString& dir) { m_strSimulationDir = dir; }
    const CString& GetSimulationDir() const { return m_strSimulationDir; }
    void SetWrapped(BOOL b) { m_bWrapped = b; }
    BOOL IsWrapped() const { return m_bWrapped; }

    // --- paged capture memories ---------------------------------------------------

    // One piece of a record range of a paged memory: records offset ..
    // offset + count - 1 of page.
    struct SSegment
    {
        int page = 0;
        int offset = 0;
        int count = 0;
    };
    // Splits the records from..to of a paged memory (page count pages of
    // page size records; a wrapped memory lets the range run over its end
    // and on from page 0) into segments, one per page touched; at most page
    // count + 1 are written. The number of segments.
    int SplitRange(int from, int to, SSegment* segments) const;
    // Splits count records from record first on into segments, one per page
    // touched, going on from record 0 after the memory's last record (the
    // caller decides whether the memory has wrapped); at most page count + 1
    // are written, so count is at most the memory's records + 1. Unlike a
    // range, a window is never ambiguous: one record, or the whole memory
    // and one more, are what they say. The number of segments; 0 for no
    // paging or a window outside those bounds.
    int SplitWindow(int first, int count, SSegment* segments) const;
    void SetPaging(int pageSize, int pageCount)
    {
        m_nPageSize = pageSize;
        m_nPageCount = pageCount;
    }
    int GetPageSize() const { return m_nPageSize; }
    int GetPageCount() const { return m_nPageCount; }

protected:
    // Geometry and identity, set by the derived constructors.
    void SetGeometry(int depth, int recordWidth, int addressBits, const char* name, BYTE selectCode);
    // Identity, geometry and layout of a table row.
    void SetLayout(const SRamLayout& layout);
    // Allocates the buffer when there is none, leaving the used bytes.
    BOOL allocateKeepingUsedBytes();
    // The simulation folder joined with a file name.
    CString SimulationFile(const CString& name) const;

    // Zeroed by the system as its pages are first touched: an image that
    // is never filled all through costs no time or memory for the rest.
    struct SBufferFree
    {
        void operator()(BYTE* p) const;
    };
    std::unique_ptr<BYTE[], SBufferFree> m_pBuffer;
    CHwInterface* m_pInterface = nullptr;
    // The viewed bytes of a view (not owned) and how many there are.
    BYTE* m_pView = nullptr;
    int m_nViewBytes = 0;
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
    std::vector<RamFieldDesc> m_columns;
    std::vector<RamFieldDesc> m_addressGroups;
    CString m_strSimulationDir;

    // Records of slack behind the memory size.
    static constexpr int kSlackRecords = 10;
};
