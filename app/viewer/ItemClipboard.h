// The item clipboard: copied trace and program items under the clipboard
// format "Byte".
//
// The format's data is a 32-bit little-endian count N followed by N item
// images back to back, each the flat image of one packet, transaction,
// split or transfer as its class writes it (kind, size of the whole image,
// then the kind's fields and the images of the items it holds). A wrapper
// writes the image of what it wraps.
//
// Copying takes the selected rows of a viewer (or the item at the current
// position) from an item source, so that it runs without a window. Reading
// treats the data as outside input: every count and size is checked against
// the bytes present before anything is read or allocated, and a bad image
// is refused whole with a message.
#pragma once

#include "app/model/TracePosition.h"
#include "app/viewer/RowSelection.h"
#include "platform/CString.h"
#include "platform/Clipboard.h"
#include "platform/Types.h"

#include <memory>
#include <vector>

class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

namespace itemclipboard {

// The registered name of the format.
inline constexpr const char* kFormatName = "Byte";

// Kinds of item images.
enum EImageKind : DWORD
{
    kPacketImage = 0,
    kTransactionImage = 1,
    kSplitImage = 2,
    kTransferImage = 3
};

// Viewer kinds the copy tells apart.
inline constexpr int kTraceViewer = 100;
inline constexpr int kProgramEditor = 101;

// What the copy reads of a viewer.
class IItemSource
{
public:
    virtual ~IItemSource() = default;
    // 100 trace viewer, 101 program editor.
    virtual int GetViewerKind() const = 0;
    // The visible-level mask: 1, 3, 7 or 15.
    virtual DWORD GetLevelMask() const = 0;
    // The item of a level at (page, index); nullptr when there is none. In
    // the trace viewer a transfer comes from the filtered view while the
    // filter is active.
    virtual CUSBTransfer* GetTransfer(int page, int index) = 0;
    virtual CUSBSplit* GetSplit(int page, int index) = 0;
    virtual CUSBTransaction* GetTransaction(int page, int index) = 0;
    virtual CUSBPacket* GetPacket(int page, int index) = 0;
    // Moves the position (mask 15) to the next transfer of the trace; false
    // at the end.
    virtual bool NextTransferPosition(CTracePosition& position) = 0;
};

// Builds the format's data: the count, then each image built at its exact
// size.
class CImageWriter
{
public:
    CImageWriter();
    void Add(const CUSBPacket& packet);
    void Add(const CUSBTransaction& transaction);
    void Add(const CUSBSplit& split);
    void Add(const CUSBTransfer& transfer);
    DWORD GetCount() const { return m_count; }
    // The data with the count written in front.
    platform::ClipboardBytes Finish();

private:
    template <typename Size, typename Write>
    void append(Size size, Write write);

    platform::ClipboardBytes m_bytes;
    DWORD m_count = 0;
};

// Which item at a position may be copied, by the visible-level mask.
bool CanCopyItem(IItemSource& source, const CTracePosition& position);

// What a copy produced.
struct SCopyResult
{
    DWORD count = 0;                 // images written
    platform::ClipboardBytes data;   // the format's data (count in front)
};

// Copies the selected items (or, with an empty selection, the item at the
// current position, which is then added to the selection). With copySingle
// the item at the current position is copied alone and the selection is
// left as it was.
SCopyResult CopyItems(IItemSource& source, CRowSelection& selection, const CTracePosition& current, bool copySingle);

// Puts a copy on the clipboard; a copy of nothing leaves the clipboard as
// it was. True when the clipboard took it.
bool PlaceOnClipboard(platform::IClipboard& clipboard, const SCopyResult& copy);

// Copies and places in one step, as the viewer's Copy command does.
bool CopyToClipboard(platform::IClipboard& clipboard, IItemSource& source, CRowSelection& selection,
                     const CTracePosition& current, bool copySingle);

// Whether the clipboard offers data in the format.
bool CanPaste(platform::IClipboard& clipboard);

// The packet record made of a high-speed bus event at the position and the
// chirp events that follow it alone: its duration runs to the end of the
// last of those (event codes 26, 27, 28).
void BuildMergedEvent(IItemSource& source, const CTracePosition& position, CUSBPacket& packet);

// One item read back from the format.
struct SReadItem
{
    EImageKind kind = kPacketImage;
    std::unique_ptr<CUSBPacket> packet;
    std::unique_ptr<CUSBTransaction> transaction;
    std::unique_ptr<CUSBSplit> split;
    std::unique_ptr<CUSBTransfer> transfer;

    SReadItem();
    SReadItem(SReadItem&&) noexcept;
    SReadItem& operator=(SReadItem&&) noexcept;
    ~SReadItem();
};

struct SReadResult
{
    bool ok = false;
    CString error;               // why the data was refused
    std::vector<SReadItem> items;
};

// Reads the format's data. Data that starts with a count of 0 (a lone
// packet image of the packet editor) gives no items and no error.
SReadResult ReadItems(const BYTE* data, size_t size);
SReadResult ReadItems(const platform::ClipboardBytes& data);

} // namespace itemclipboard
