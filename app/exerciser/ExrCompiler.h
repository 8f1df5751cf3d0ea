// The exerciser program compilers: they walk a program's item tree
// (transfers, splits, transactions, packets and bus events) in order and
// write it through an encoder into the exerciser memory image.
//
// The high-speed lane is filled only for a high-speed program; the
// full/low-speed lane receives every split that can be played at full or
// low speed (a plain transaction without high-speed-only PIDs), whatever the
// program's speed. Full- and low-speed packets become line-state symbols
// (NRZI, bit widths, bit stuffing, EOP); high-speed packets become their
// bits, eight a word.
//
// CExrCompiler is the host exerciser's compiler: the board type chooses the
// encoder. COTGExrCompiler is the OTG host role's: it always uses the
// 22-bit encoder and accepts fewer bus events. Compile always ends with the
// encoder's Finish, so the image carries its end words and the bytes used,
// also after a failure.
#pragma once

#include "app/exerciser/ExrEncoder.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <memory>

class CDataBlockList;
class CExerciserProgramRam;
class CExrProgram;
class CTransferList;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;

class CExrCompilerBase
{
public:
    virtual ~CExrCompilerBase() = default;
    CExrCompilerBase(const CExrCompilerBase&) = delete;
    CExrCompilerBase& operator=(const CExrCompilerBase&) = delete;

    // Compiles the whole list into the image: TRUE on success. The image
    // then holds the program and its used byte count.
    BOOL Compile();

    // TRUE for a split of type 9 (a plain transaction) without PING, NYET,
    // DATA2, SPLIT or MDATA and without a high-speed ERR packet; events do
    // not count.
    static BOOL IsFullSpeedSplit(const CUSBSplit* split);
    // Hexadecimal text to the bits in bus order: a leading "0" for an odd
    // length; per byte the low digit first, each digit least significant
    // bit first (A5 gives 10100101). A character that is not a hexadecimal
    // digit gives four 0 bits.
    static CString HexToBitString(const CString& hex);
    // A packet's bits in bus order: the sync (8 bits at full and low speed,
    // 32 at high speed), the PID and its check, the fields and the CRC; a
    // data packet's payload is not among them. Empty for an event.
    static CString PacketBitString(const CUSBPacket& packet, BOOL highSpeed);

    CExrEncoder& GetEncoder() { return *m_pEncoder; }

protected:
    // Binds the image: Allocate, Clear, then the encoder's Attach. The
    // encoder is owned.
    CExrCompilerBase(CExerciserProgramRam* image, CTransferList* list, CExrProgram* program,
                     CDataBlockList* dataBlocks, std::unique_ptr<CExrEncoder> encoder);

    // The bus events each compiler accepts: FALSE for an event without a
    // rule or a failed write.
    virtual BOOL EmitEventFs(const CUSBPacket& event) = 0;
    virtual BOOL EmitEventHs(const CUSBPacket& event) = 0;

    // Shared event rules.
    BOOL emitBusIdle(const CUSBPacket& event, bool upper);
    BOOL emitBusReset(const CUSBPacket& event, bool upper);
    BOOL emitKeepAliveFs(const CUSBPacket& event);
    BOOL emitHeader(bool upper, int kind, int parameter = 0, int dir = 0, int bit0 = 1, int bit1 = 0);
    BOOL emitCountdown(bool upper, double seconds, BYTE state);
    BOOL isHighSpeedProgram() const;

    CExrEncoder* m_pEncoder = nullptr;

private:
    BOOL emitPacketFs(const CUSBTransaction& transaction, int k, const CUSBPacket*& markSource);
    BOOL emitPacketHs(const CUSBTransaction& transaction, int k);
    BOOL emitPreamblePair(const CUSBTransaction& transaction, int k, const CUSBPacket*& markSource);
    BOOL emitLeadingBitsFs(const CUSBPacket& packet, int limit);
    BOOL emitTokenBitsFs(const CUSBPacket& packet);
    BOOL emitHandshakeBitsFs(const CUSBPacket& packet);
    BOOL emitDataBitsFs(const CUSBPacket& packet, BOOL allPositions);
    BOOL emitEopFs(const CUSBPacket& packet);
    BOOL emitFsEopSymbols(int first, int second);
    BOOL emitBitsHs(const CString& bits);
    BOOL emitDataBitsHs(const CUSBPacket& packet, BOOL allPositions);
    BOOL emitEopHs(const CUSBPacket& packet);
    BOOL emitHsEnd();
    CString payloadBits(const CUSBPacket& packet) const;

    CExrProgram* m_pProgram;
    int m_nRetry = 0;
    int m_nHsBitCount = 0;
    CExerciserProgramRam* m_pImage;
    CTransferList* m_pList;
    CDataBlockList* m_pDataBlocks;
    std::unique_ptr<CExrEncoder> m_encoder;
    bool m_bAfterSplit = false;
};

// The host exerciser's compiler.
class CExrCompiler : public CExrCompilerBase
{
public:
    // fixedSpeedBoard (board types 0 and 1) chooses the 22-bit encoder.
    CExrCompiler(CExerciserProgramRam* image, CTransferList* list, CExrProgram* program,
                 CDataBlockList* dataBlocks, BOOL fixedSpeedBoard);

    // A disconnect's countdown lies within these bounds.
    static constexpr double kDisconnectMin = 0.002;
    static constexpr double kDisconnectMax = 47.0;

protected:
    BOOL EmitEventFs(const CUSBPacket& event) override;
    BOOL EmitEventHs(const CUSBPacket& event) override;

private:
    BOOL emitEvent(const CUSBPacket& event, bool upper);
};

// The OTG host role's compiler.
class COTGExrCompiler : public CExrCompilerBase
{
public:
    COTGExrCompiler(CExerciserProgramRam* image, CTransferList* list, CExrProgram* program,
                    CDataBlockList* dataBlocks);

    // The line goes to SE0 for this long after a resume.
    static constexpr double kResumeEnd = 1.4e-6;

protected:
    BOOL EmitEventFs(const CUSBPacket& event) override;
    BOOL EmitEventHs(const CUSBPacket& event) override;
    virtual BOOL EmitResumeFs(const CUSBPacket& event);
    virtual BOOL EmitResumeHs(const CUSBPacket& event);

private:
    BOOL emitEvent(const CUSBPacket& event, bool upper);
    BOOL emitResume(const CUSBPacket& event, bool upper);
};
