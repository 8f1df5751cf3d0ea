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

class CDisplaySettings;
class CFile;
class CHLDFieldBlockList;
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

    // The decoded flag of class descriptor i: 1 when it got a block.
    BOOL IsClassDecoded(int index) const;
    int GetClassBlockCount() const { return static_cast<int>(m_classBlocks.GetSize()); }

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

    // Text export of each kind of item.
    void writeConfiguration(CFile* file, const CUSBDesCfg* configuration);
    void writeAlternate(CFile* file, const CUSBDesAlt* alternate);

    CObject* m_pDecoded = nullptr;
    CUSBTransfer* m_pTransfer = nullptr;
    const CDisplaySettings* m_pSettings = nullptr;
    int m_nOriginX = 0;
    int m_nOriginY = 0;
    // Owned CHLDFieldBlockList objects, one per decoded class descriptor.
    CObArray m_classBlocks;
    // The decoded packets the blocks show (owned).
    CObArray m_classPackets;
    // One entry per collected class descriptor: 1 when it got a block.
    CByteArray m_decodedFlags;
    int m_nClassCursor = 0;
    int m_nBlockCursor = 0;
};
