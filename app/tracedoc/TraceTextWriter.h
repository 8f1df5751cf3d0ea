// The text form of a trace ("Save As Text"): one block of labelled lines
// for every transfer, split, transaction, packet and bus event, with
// "\r\n" line ends. The writer only formats; the document chooses the items
// (TransfersDocText.cpp) and writes the file.
#pragma once

#include "platform/CString.h"

#include <array>
#include <climits>
#include <ctime>
#include <string>
#include <vector>

class CDisplaySettings;
class CHLDTransferInfo;
class CTransferList;
class CUSBPacket;
class CUSBSplit;
class CUSBTransaction;
class CUSBTransfer;

// The items of one transfer to write, from one path to another: split,
// transaction and record index, compared in that order. The whole transfer
// by default.
struct STextSpan
{
    static constexpr int kLast = INT_MAX;
    std::array<int, 3> from{0, 0, 0};
    std::array<int, 3> to{kLast, kLast, kLast};
};

class CTraceTextWriter
{
public:
    // Labels and radixes come from the cells of the settings; their
    // duration unit decides whether durations are written in bit times.
    explicit CTraceTextWriter(const CDisplaySettings& settings);

    // The lines at the top of a new file, with the time the export began.
    static std::string FileHeader(std::time_t now);

    // The blocks of a transfer's items within any of the spans, from the
    // top down: a transfer block (not for the holder of lone items), a
    // split block (not for a split that only wraps a transaction), a
    // transaction block (not for a lone packet or event) and a packet or
    // event block for each record. Nothing without a span.
    std::string TransferBlocks(CUSBTransfer& transfer, const std::vector<STextSpan>& spans) const;
    // A whole file for every transfer of a list (a program as its editor
    // shows it): the file header, then each transfer's blocks in order.
    std::string ListText(CTransferList& list, std::time_t now) const;

    // The lines of one item.
    std::string TransferText(const CUSBTransfer& transfer) const;
    // "Interpreted <protocol> : <caption>" of an item a decoder captioned,
    // while the "Interpreted Data" cell is shown; else empty.
    std::string InterpretedText(const CHLDTransferInfo* caption) const;
    // "Interpreted Data : NAME  " and the descriptor tables of a standard
    // request's data stage, while the Interpreted Data cell is shown.
    std::string DescriptorText(CUSBTransfer& transfer) const;
    std::string SplitText(const CUSBSplit& split) const;
    std::string TransactionText(CUSBTransaction& transaction) const;
    std::string PacketBlock(CUSBPacket& packet) const;
    std::string EventBlock(CUSBPacket& event) const;
    std::string PacketFieldText(const CUSBPacket& packet, int fieldId) const;

    // The names of the text.
    static const char* PacketTypeName(int pid, int speed);
    static const char* EventName(int code);
    static const char* UnitName(int unit);
    static const char* RadixSuffix(int dataFormat);
    static const char* SpeedName(int speed);

private:
    std::string durationLine(CUSBPacket& record) const;

    const CDisplaySettings& m_settings;
    bool m_bBitTime;
};
