// CDescriptorTable: the tables in which a standard control transfer of a
// trace shows the descriptor or the GET_STATUS answer of its data stage.
//
// One boxed table per descriptor, nested the way the descriptors nest in a
// configuration: the five columns of the descriptor records (offset, field,
// size, value, description) or the three of the status table. The
// class-specific descriptors found inside a configuration are decoded with
// the decoder assigned to the transfer and shown as decoded-field blocks
// between the standard tables.
//
// The table measures itself in viewer rows, for the transfer's row count,
// and writes itself as text, for the trace's text export. The transfer
// keeps the decoded object; the table only refers to it.
#pragma once

#include "platform/Collections.h"
#include "platform/CString.h"
#include "platform/Geometry.h"
#include "platform/Object.h"
#include "platform/Types.h"

#include <functional>
#include <vector>

class CDisplaySettings;
class CFile;
class CHLDFieldBlockList;
class IHLDBlockPainter;
class CUSBDesAlt;
class CUSBDesCfg;
class CUSBDesDev;
class CUSBDesEP;
class CUSBDesInt;
class CUSBDesStandard;
class CUSBTransfer;

class CDescriptorTable : public CObject
{
public:
    CDescriptorTable();
    ~CDescriptorTable() override;
    CDescriptorTable(const CDescriptorTable&) = delete;
    CDescriptorTable& operator=(const CDescriptorTable&) = delete;

    // Takes the transfer and its decoded object and collects the
    // class-specific descriptors of a configuration. FALSE when the transfer
    // is null or has no decoded object.
    BOOL SetTransfer(CUSBTransfer* transfer);
    void SetDisplaySettings(const CDisplaySettings* settings) { m_pSettings = settings; }
    void SetOrigin(int x, int y)
    {
        m_nOriginX = x;
        m_nOriginY = y;
    }
    // A transfer is set and it gave a decoded object.
    BOOL IsValid() const;

    // Width and height in pixels of everything the tables take, the height
    // rounded to viewer rows; (0, 0) without tables.
    CSize GetExtent(const CDisplaySettings* settings);
    // The viewer rows the tables take: the extent's height divided by the
    // row height plus 5, rounded up.
    int GetLineCount(const CDisplaySettings* settings);

    // Writes the tables as text (no class-specific descriptors); nothing
    // without tables.
    void WriteText(CFile* file);

    // The accent of the titles and heading rows, RGB(200, 100, 200).
    static constexpr COLORREF kAccent = 0x00C864C8;
    // A title box is this many characters wide whatever the title.
    static constexpr int kTitleChars = 30;

    // Draws the tables from the origin down, each item 5 pixels below the
    // one before; class blocks are placed and drawn between them. With
    // keepContextColours (printing without colours) no fill or text colour
    // is set: the context's own stay. Returns the right and bottom of what
    // was drawn; (0, 0) without display settings or decoded object, the
    // origin when the request has no tables.
    CPoint Draw(IHLDBlockPainter& painter, bool keepContextColours = false);
    // Draws every class block again where the last Draw placed it.
    void DrawBlocks(IHLDBlockPainter& painter);
    // From the origin, as wide and high as the tables measured with the
    // cell size of the last Draw (the letter "X" of its font), not rounded.
    CRect GetBounds();
    // Offers a click to each class block in order: the first nonzero
    // answer of a block (1 shown, 2 changed), or 0 when none takes it.
    int OnClick(int x, int y);

    // The decoded flag of class descriptor i: 1 when it got a block.
    BOOL IsClassDecoded(int index) const;
    int GetClassBlockCount() const { return static_cast<int>(m_classBlocks.GetSize()); }
    // The class-specific descriptors collected, decoded or not.
    int GetClassDescriptorCount() const { return static_cast<int>(m_decodedFlags.GetSize()); }

private:
    // Releases the class blocks and empties the flags.
    void releaseBlocks();
    void addClassDescriptor(const CUSBDesStandard* descriptor);
    // The decoded packets of one class-specific descriptor (owned by the
    // caller); empty when the assigned decoder gives none.
    void decodeClassDescriptor(const CUSBDesStandard* descriptor, CObArray& packets);
    // The block of the next class descriptor during a pass, or nullptr.
    CHLDFieldBlockList* nextClassBlock();

    // Measuring, from (0, 0): the size of each kind of item.
    struct Metrics
    {
        int cw;
        int lh;
    };
    CSize measureDevice(const CUSBDesDev* device, const Metrics& m);
    CSize measureConfiguration(const CUSBDesCfg* configuration, const Metrics& m);
    CSize measureInterface(const CUSBDesInt* item, const Metrics& m);
    CSize measureAlternate(const CUSBDesAlt* alternate, const Metrics& m);
    CSize measureEndpoint(const CUSBDesEP* endpoint, const Metrics& m);
    // Adds the heights of the blocks of count class descriptors.
    void addBlockHeights(CSize& size, int count, const Metrics& m);
    // The unrounded size of all tables; (0, 0) without tables.
    CSize measure(const Metrics& m);

    // Drawing each kind of item at (x, y): the right and bottom edges.
    struct Pass
    {
        IHLDBlockPainter& painter;
        Metrics m;
        bool keepColours;
    };
    CPoint drawTable(Pass& pass, int x, int y, const CString& title, const int* columns, int columnCount,
                     const std::vector<int>& rows, const std::function<CString(int, int)>& cell);
    CPoint drawBlocks(Pass& pass, int x, CPoint end, int count);
    CPoint drawDevice(Pass& pass, int x, int y, const CUSBDesDev* device);
    CPoint drawConfiguration(Pass& pass, int x, int y, const CUSBDesCfg* configuration);
    CPoint drawInterface(Pass& pass, int x, int y, const CUSBDesInt* item);
    CPoint drawAlternate(Pass& pass, int x, int y, const CUSBDesAlt* alternate);
    CPoint drawEndpoint(Pass& pass, int x, int y, const CUSBDesEP* endpoint);

    // Text export of each kind of item.
    void writeConfiguration(CFile* file, const CUSBDesCfg* configuration);
    void writeAlternate(CFile* file, const CUSBDesAlt* alternate);

    CObject* m_pDecoded = nullptr;
    CUSBTransfer* m_pTransfer = nullptr;
    const CDisplaySettings* m_pSettings = nullptr;
    int m_nOriginX = 0;
    int m_nOriginY = 0;
    // The letter "X" of the last drawing's font.
    int m_nCellWidth = 0;
    int m_nCellHeight = 0;
    // Owned CHLDFieldBlockList objects, one per decoded class descriptor.
    CObArray m_classBlocks;
    // The decoded packets the blocks show (owned).
    CObArray m_classPackets;
    // One entry per collected class descriptor: 1 when it got a block.
    CByteArray m_decodedFlags;
    int m_nClassCursor = 0;
    int m_nBlockCursor = 0;
};
