// ICaptureMemory: the board memory a fresh capture's pages are read from, as
// the trace store reads it. The run engine (CRunEngine, app/projects), which
// runs the project on the board and keeps the memory images, implements it;
// the store is handed one for a fresh capture and none for a trace read
// from a file.
//
// It also holds the conversions of the board's older record format that the
// store applies to what it reads.
#pragma once

#include "platform/Types.h"

class CHwRam;
class CProtocolErrorRam;
class CSamplingRam;
class CTracePage;

class ICaptureMemory
{
public:
    // The protocol-error memory keeps the words of the last this many
    // records of the capture (the hardware's trigger-window limit).
    static constexpr DWORD kErrorWindow = 131072;

    // Gives a fresh page the sampling and protocol-error images filled with
    // its records. FALSE when the board read fails. The argument has no
    // effect.
    virtual BOOL AttachSampleRams(CTracePage* page, int unused = 0) = 0;
    // Reads the records first..last (a range that may wrap round the ring)
    // and their protocol-error words into the two raw images. FALSE when a
    // read fails.
    virtual BOOL ReadRawImages(DWORD first, DWORD last) = 0;
    // Deletes the raw images.
    virtual void ReleaseRawImages() = 0;
    // The raw images of the last upload window; nullptr when there are none.
    virtual CSamplingRam* GetRawSampleImage() const = 0;
    virtual CProtocolErrorRam* GetRawErrorImage() const = 0;
    // The record count of a page's range, first to last address.
    virtual LONG RangeRecordCount(LONG first, LONG last) const = 0;
    // The trigger record's time stamp (ticks): the trace's base time.
    virtual LONGLONG GetTriggerTime() const = 0;
    // The trigger record's address in the sample memory.
    virtual DWORD GetTriggerAddress() const = 0;

    // The number of the capture the board's memory holds now; it changes
    // when a run starts recording again or the board is let go. A trace read
    // from the memory keeps the number it was read under.
    virtual DWORD GetCaptureGeneration() const { return 0; }
    // TRUE while the board still holds the capture of that number (a
    // capture of number 0 is never held).
    virtual BOOL HoldsCapture(DWORD /*generation*/) const { return FALSE; }

    // Widens n 16-bit protocol-error words of the source into the 32-bit
    // entries of the target: unit i goes to bytes 4i and 4i + 1, except a
    // unit of two zero bytes, which leaves the target entry as it was. The
    // target's used bytes become 4n (0 for n below 1). Units beyond either
    // buffer are not touched. The expected size has no effect.
    static void ExpandWordPairs(CHwRam& target, const CHwRam& source, int expected, int n);
    // Expands the board's packed record stream (7-byte records, each packet
    // record followed by its further data bytes as 2-byte units) into 8-byte
    // capture records. The target's used bytes become the expected size
    // (kept within its buffer). The walk stops at the end of either buffer.
    static void ExpandPacketRecords(CHwRam& target, const CHwRam& source, int expected, int sourceBytes);

protected:
    ~ICaptureMemory() = default;
};
