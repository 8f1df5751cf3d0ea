// A small decoder built the way the suite's class decoders are: a spec that
// owns a block of field ids and a request/response packet of it.
//
// The message: request code (8 bits), length (16 bits, most significant byte
// first), then the response: status (8 bits) and as many payload bytes as
// the length says. Bytes after the payload become one unexpected field.
// Protocol errors: 1 when the message is shorter than its header, 2 when the
// payload is shorter than the length says.
#pragma once

#include "common/ProtocolPacket.h"
#include "common/ProtocolSpec.h"

#include <array>

namespace testdecoder {

enum : WORD
{
    kCodeId = 31000,
    kLengthId = 31001,
    kStatusId = 31002,
    kPayloadId = 31003
};

enum : WORD
{
    kErrorShortHeader = 1,
    kErrorShortPayload = 2
};

class CTestSpec : public CSingleProtocolSpec<CTestSpec>
{
public:
    CTestSpec()
    {
        auto* codes = new SFieldOptionList(kCodeId);
        codes->AddOption("Get Status", 1, CAdvAnlzData(0x01, 8), "GET");
        codes->AddOption("Set Feature", 2, CAdvAnlzData(0x02, 8));
        codes->AddOptionRange("Vendor Request", 3, CAdvAnlzData(0x40, 8), CAdvAnlzData(0x7F, 8), "VND");
        AddFieldOptionList(codes);
        auto* status = new SFieldOptionList(kStatusId);
        status->AddOption("Success", 1, CAdvAnlzData(0x00, 8), "OK");
        AddFieldOptionList(status);
        AddFormat(0, "Raw");
        AddFormat(3, "Decoded");
    }

    using CProtocolSpec::InterpretPacketData;

    int InterpretPacketData(const CAdvAnlzData& data, CProtocolPacket& packet, int /*flag*/) override
    {
        packet.Clean();
        auto* reqResp = dynamic_cast<CReqRespProtocolPacket*>(&packet);
        if (data.GetLength() < 32) {
            AddNextField(data, packet, CProtocolSpec::UnexpectedFieldId, data.GetLength());
            packet.AddPError(kErrorShortHeader);
            return 0;
        }
        AddNextField(data, packet, kCodeId);

        // The length arrives most significant byte first.
        ULONGLONG lengthValue = 0;
        AddNextField(data, packet, kLengthId, FieldBytesReversed, &lengthValue);
        const WORD length = static_cast<WORD>(lengthValue);

        AddNextField(data, packet, kStatusId);
        const DWORD payloadBits = 8u * length;
        AddNextField(data, packet, kPayloadId, payloadBits);
        int ok = 1;
        if (data.GetLength() - 32 < payloadBits) {
            packet.AddPError(kErrorShortPayload);
            ok = 0;
        } else if (data.GetLength() > packet.GetPacketLength()) {
            AddNextField(data, packet, CProtocolSpec::UnexpectedFieldId, RestOfData);
        }
        if (reqResp) {
            reqResp->SetRequestName(GetFieldOptionName(kCodeId, CAdvAnlzData(data.Cast8Bits(), 8)));
            reqResp->SetNumberOfRequestFields(2);
            reqResp->SetNumberOfResponseFields(static_cast<BYTE>(packet.GetNumberOfFields() - 2));
            reqResp->SetHasResponse(1);
        }
        return ok;
    }

    int GetSuggestedPacket(BYTE /*format*/, CProtocolPacket& /*packet*/) override { return 0; }

    const SSpecFieldAttr* GetDefaultFieldAttr(WORD fieldId) const override
    {
        for (const SSpecFieldAttr& attr : attrs())
            if (attr.m_wFieldId == fieldId)
                return &attr;
        return CProtocolSpec::GetDefaultFieldAttr(fieldId);
    }
    int GetNumberOfLayerFields() const override { return 4; }
    WORD GetLayerFieldId(int index) const override
    {
        return index >= 0 && index < 4 ? attrs()[index].m_wFieldId : 0;
    }
    CString GetLayerFieldName(WORD fieldId) const override
    {
        const SSpecFieldAttr* attr = GetDefaultFieldAttr(fieldId);
        return attr && fieldId >= kCodeId && fieldId <= kPayloadId ? attr->m_strName : CString();
    }

    // What the spec keeps, for tests.
    INT_PTR KeptReferences() const { return m_FieldRefs.GetSize(); }
    WORD KeptReferenceId(INT_PTR i) const { return m_FieldRefs[i]->m_wFieldId; }

private:
    static const std::array<SSpecFieldAttr, 4>& attrs()
    {
        static const std::array<SSpecFieldAttr, 4> table = {
            SSpecFieldAttr(kCodeId, "Request Code", "code", "The request the host sends", 0, 8),
            SSpecFieldAttr(kLengthId, "Length", "len", "Payload bytes that follow", 0, 16),
            SSpecFieldAttr(kStatusId, "Status", "sts", "The device's answer", 0, 8),
            SSpecFieldAttr(kPayloadId, "Payload", "data", "The payload bytes", 0, 0, 0, 0xFFFFFFFFu),
        };
        return table;
    }
};

class CTestPacket : public CReqRespProtocolPacket
{
public:
    CTestPacket() : CReqRespProtocolPacket(CTestSpec::GetInstance()) {}
};

// The bytes of a message: code, length (sent most significant byte first),
// status and payload.
inline void MessageBytes(CByteArray& bytes, BYTE code, WORD length, BYTE status, std::initializer_list<BYTE> payload)
{
    bytes.RemoveAll();
    bytes.Add(code);
    bytes.Add(static_cast<BYTE>(length >> 8));
    bytes.Add(static_cast<BYTE>(length));
    bytes.Add(status);
    for (BYTE b : payload)
        bytes.Add(b);
}

// The same message as a bit string.
inline CAdvAnlzData Message(BYTE code, WORD length, BYTE status, std::initializer_list<BYTE> payload)
{
    CByteArray bytes;
    MessageBytes(bytes, code, length, status, payload);
    return CAdvAnlzData(bytes);
}

} // namespace testdecoder
