// The decoder framework's packet side: one decoded message.
//
//   CProtocolPacket         the base of every decoded packet of the suite
//   CReqRespProtocolPacket  the base of the request/response packets of the
//                           USB class decoders
//
// A packet holds the fields of one decoded message (each a bit string with a
// pointer to the SSpecFieldAttr its spec handed out, common/ProtocolSpec.h),
// the protocol errors the spec found, the packet format and a pointer to its
// spec. It is rebuilt from raw data by its spec (RestructBy). Field numbers
// and sequence positions are those of CAdvAnlzPacket
// (common/AdvAnlzField.h).
//
// A concrete packet derives from one of the two and hands its spec's single
// instance to the protected constructor:
//   class CMyPacket : public CReqRespProtocolPacket {
//   public:
//       CMyPacket() : CReqRespProtocolPacket(CMySpec::GetInstance()) {}
//   };
// The overloads of a name (RestructBy, GetFieldData, ...) are declared
// together; a derived class that overrides one brings the others back with a
// using-declaration.
//
// Stream form (Save/Load), little-endian:
//   4  save version (2)
//   1  number of protocol errors n (at most 255; see Save)
//   2n the error codes, 16 bits each (version 1 records: 8 bits each)
//   1  packet format
// Archive form (Serialize): 1 byte error count, then the codes, 16 bits each.
// Neither holds the fields: a reader rebuilds them from the packet's data.
#pragma once

#include "common/AdvAnlzData.h"
#include "common/AdvAnlzField.h"
#include "common/ProtocolSpec.h"
#include "platform/Archive.h"
#include "platform/CString.h"
#include "platform/Collections.h"
#include "platform/Object.h"
#include "platform/Stream.h"
#include "platform/Types.h"

// The part of a request/response packet a field number counts in.
enum FieldSide : int
{
    RequestSide = 0,
    ResponseSide = 1
};

class CProtocolPacket : public CObject
{
    DECLARE_DYNAMIC(CProtocolPacket)

public:
    // The version word this library writes.
    static constexpr DWORD CurrentSaveVersion = 2;
    // The most error codes a stored record holds (its count is one byte).
    static constexpr int MaxStoredErrors = 255;
    // Load's result for a record of a version it does not know.
    static constexpr HRESULT UnknownVersionResult = static_cast<HRESULT>(0x800300FBu);

    // Format 0, no fields, no errors, no spec.
    CProtocolPacket();
    // The same empty state, then an assignment.
    CProtocolPacket(const CProtocolPacket& other);
    // Cleans this packet (Clean), then copies format, saved bytes, errors,
    // the fields (cloned) and the spec pointer.
    CProtocolPacket& operator=(const CProtocolPacket& other);
    ~CProtocolPacket() override;

    // --- rebuilding ------------------------------------------------------------
    // The spec's InterpretPacketData(data, *this, 0); 0 without a spec.
    virtual int RestructBy(const CAdvAnlzData& data);
    // The same over all bits of the bytes.
    int RestructBy(const CByteArray& bytes);
    // The spec's GetSuggestedPacket(format, *this), then the packet format
    // becomes format; returns the spec's result (0 without a spec, nothing
    // changed).
    virtual int RestructBy(BYTE format);

    // Saved bytes 0, format 0, no fields, no errors.
    virtual void Clean();
    void ClearPacketFields();
    void ClearPErrors();

    // --- fields by number (see CAdvAnlzPacket) ------------------------------------
    BYTE AddField(const CAdvAnlzData& data, const SSpecFieldAttr* attr, BYTE position = 0);
    // The same, the field taking the data's bits without copying them.
    BYTE AddField(CAdvAnlzData&& data, const SSpecFieldAttr* attr, BYTE position = 0);
    // A field of the low bits of the value at the end (CAdvAnlzPacket's
    // AddNumberField).
    BYTE AddNumberField(ULONGLONG value, unsigned char bits, const SSpecFieldAttr* attr)
    {
        return m_pFields->AddNumberField(value, bits, attr);
    }
    BOOL RemoveField(BYTE position);
    BYTE GetNumberOfFields() const { return m_pFields->GetNumberOfFields(); }
    BYTE GetLastSequenceNumber() const;
    WORD GetAllFieldIndexes(CByteArray& indexes) const;
    BOOL SetFieldExtraAttr(BYTE fieldNumber, const SSpecFieldAttr* attr);
    const SSpecFieldAttr* GetFieldExtraAttr(BYTE fieldNumber) const;
    DWORD GetFieldLength(BYTE fieldNumber) const;
    DWORD GetPacketLength() const;
    virtual DWORD GetPacketData(CAdvAnlzData& data) const;
    virtual DWORD SetFieldData(BYTE fieldNumber, const CAdvAnlzData& data);
    virtual DWORD GetFieldData(BYTE fieldNumber, CAdvAnlzData& data) const;

    // --- fields by id ------------------------------------------------------------
    // The number of the first field, in sequence order, with that field id;
    // 0 when none.
    BYTE GetFieldIndex(WORD fieldId) const;
    // All such numbers in sequence order (indexes emptied first); their
    // count.
    BYTE GetFieldIndex(WORD fieldId, CByteArray& indexes) const;
    // The data of the first field with that id and its bit count; emptied
    // and 0 when there is none.
    virtual DWORD FindFieldData(WORD fieldId, CAdvAnlzData& data) const;

    // --- what the attribute says ---------------------------------------------------
    // Empty, 0 or 0 when the field has no attribute.
    virtual CString GetFieldName(BYTE fieldNumber) const;
    virtual CString GetFieldAbbr(BYTE fieldNumber) const;
    virtual CString GetFieldDesc(BYTE fieldNumber) const;
    virtual WORD GetFieldId(BYTE fieldNumber) const;
    DWORD GetFieldStartBit(BYTE fieldNumber) const;
    // Nonzero when the spec has options for the field's id.
    BOOL IsFieldOptional(BYTE fieldNumber) const;

    // --- field text ------------------------------------------------------------------
    // The field's text in the radix (common/AdvAnlzData.h); radix 6 gives the
    // abbreviation of the spec's option matching the value, or the
    // hexadecimal text when none matches. Empty when there is no such field.
    virtual CString GetFieldBriefPattern(BYTE fieldNumber, unsigned char radix, DWORD& bytes,
                                         BitTextOrder order = BitTextMsbLeft, int byteByByte = 0) const;
    // The same over all bytes; the DWORD is not used.
    CString GetFieldPattern(BYTE fieldNumber, unsigned char radix, BitTextOrder order = BitTextMsbLeft,
                            DWORD unused = 0, int byteByByte = 0) const;
    // Parses the text (CAdvAnlzTools::ExtractData: radix 0, 2 or 4) and sets
    // the field's data; the new bit count, 0 for field number 0 or a text
    // that does not parse (the field then stays as it was).
    virtual DWORD SetFieldPattern(BYTE fieldNumber, const CString& text, unsigned char radix, BitTextOrder order,
                                  DWORD minBits, DWORD maxBits);

    // --- protocol errors -------------------------------------------------------------
    // Appends the code unless it is recorded already; returns 1.
    int AddPError(WORD code);
    // Copies the codes; returns their count (255 when there are more).
    BYTE GetPErrors(CWordArray& codes) const;
    BYTE GetNumberOfPErrors() const;

    // --- format and spec -------------------------------------------------------------
    void SetPacketFormat(BYTE format) { m_nPacketFormat = format; }
    BYTE GetPacketFormat() const { return m_nPacketFormat; }
    CProtocolSpec* GetSpec() const { return m_pSpec; }
    DWORD GetSavedBytes() const { return m_dwSavedBytes; }
    DWORD GetSaveVersion() const { return m_dwSaveVersion; }

    // --- persistence (see the top of this file) ---------------------------------------
    // The error count and codes.
    void Serialize(CArchive& ar) override;
    // Writes the stream form, each item by its own write, and counts the
    // bytes written in the saved bytes. A packet with more than 255 errors
    // stores the first 255, so the count always says how many codes follow.
    // Returns the first failing write's result, else S_OK; the int is not
    // used.
    virtual HRESULT Save(IStream* stream, int flags = 0);
    // Reads a record of version 1 or 2: the errors are replaced by the codes
    // read, then the format is read. Returns the first failing read's result
    // (S_FALSE for a record cut short), UnknownVersionResult for another
    // version (nothing more is read), else S_OK.
    virtual HRESULT Load(IStream* stream);
    // Save, then count = the saved bytes.
    virtual HRESULT SaveAndCount(IStream* stream, int flags, DWORD& count);

protected:
    // A packet of the given spec (the concrete packets' constructors).
    explicit CProtocolPacket(CProtocolSpec* spec);

    HRESULT Load_Version1(IStream* stream);
    HRESULT Load_Version2(IStream* stream);
    CAdvAnlzField* GetField(BYTE fieldNumber) const;
    // Adds to the saved bytes; returns the new count.
    DWORD IncSavedBytes(DWORD n);

    BYTE m_nPacketFormat = 0;
    // The fields, held in the packet itself: no allocation of their own.
    CAdvAnlzPacket m_Fields;
    CAdvAnlzPacket* const m_pFields = &m_Fields;
    CWordArray m_PErrors;
    CProtocolSpec* m_pSpec = nullptr;
    DWORD m_dwSavedBytes = 0;
    DWORD m_dwSaveVersion = CurrentSaveVersion;

private:
    // Reads the count and codes of width bytes each (1 or 2), then the
    // format.
    HRESULT LoadErrorsAndFormat(IStream* stream, int width);
};

class CReqRespProtocolPacket : public CProtocolPacket
{
    DECLARE_DYNAMIC(CReqRespProtocolPacket)

public:
    CReqRespProtocolPacket();
    CReqRespProtocolPacket(const CReqRespProtocolPacket& other);
    // The base assignment, then names, field counts, has-response and the
    // reserved word.
    CReqRespProtocolPacket& operator=(const CReqRespProtocolPacket& other);
    ~CReqRespProtocolPacket() override;

    void SetRequestName(const CString& name) { m_strRequestName = name; }
    CString GetRequestName() const { return m_strRequestName; }
    void SetResponseName(const CString& name) { m_strResponseName = name; }
    CString GetResponseName() const { return m_strResponseName; }
    // Fields 1..n are the request's; the response's follow them.
    void SetNumberOfRequestFields(BYTE n) { m_nRequestFields = n; }
    BYTE GetNumberOfRequestFields() const { return m_nRequestFields; }
    void SetNumberOfResponseFields(BYTE n) { m_nResponseFields = n; }
    BYTE GetNumberOfResponseFields() const { return m_nResponseFields; }
    void SetHasResponse(int hasResponse) { m_bHasResponse = hasResponse; }
    int GetHasResponse() const { return m_bHasResponse; }

    // Field k of a side: the packet's field k (request side) or k + the
    // number of request fields (response side). Another side, or a number
    // beyond the packet's, names no field (0, null, empty).
    using CProtocolPacket::GetFieldAbbr;
    using CProtocolPacket::GetFieldBriefPattern;
    using CProtocolPacket::GetFieldData;
    using CProtocolPacket::GetFieldDesc;
    using CProtocolPacket::GetFieldExtraAttr;
    using CProtocolPacket::GetFieldId;
    using CProtocolPacket::GetFieldLength;
    using CProtocolPacket::GetFieldName;
    using CProtocolPacket::GetFieldPattern;
    using CProtocolPacket::GetFieldStartBit;
    using CProtocolPacket::IsFieldOptional;

    virtual DWORD GetFieldData(BYTE k, CAdvAnlzData& data, FieldSide side) const;
    virtual CString GetFieldName(BYTE k, FieldSide side) const;
    virtual CString GetFieldAbbr(BYTE k, FieldSide side) const;
    virtual CString GetFieldDesc(BYTE k, FieldSide side) const;
    virtual WORD GetFieldId(BYTE k, FieldSide side) const;
    DWORD GetFieldLength(BYTE k, FieldSide side) const;
    const SSpecFieldAttr* GetFieldExtraAttr(BYTE k, FieldSide side) const;
    BOOL IsFieldOptional(BYTE k, FieldSide side) const;
    CString GetFieldBriefPattern(BYTE k, unsigned char radix, DWORD& bytes, FieldSide side,
                                 BitTextOrder order = BitTextMsbLeft, int byteByByte = 0) const;
    CString GetFieldPattern(BYTE k, unsigned char radix, BitTextOrder order, DWORD unused, int byteByByte,
                            FieldSide side) const;
    // Request side: the field's start bit; response side: its position
    // within the response (its start bit less that of the first response
    // field). 0xFFFFFFFF when the field or the first response field has no
    // attribute, or for another side.
    DWORD GetFieldStartBit(BYTE k, FieldSide side) const;

    // The packet's field number of field k of the side; 0 when none.
    BYTE GetSideFieldNumber(BYTE k, FieldSide side) const;

    // A packet that lists items in place of fields (a HID report
    // descriptor's report items) answers here, so that those who show it
    // need not know its class: the number of lines (-1 for a packet
    // without such a listing, as here), a line's text and the item's
    // value (an index out of range: empty, and a 64-bit zero).
    virtual int GetNumberOfReportItems() const { return -1; }
    virtual CString GetReportItem(int /*index*/) const { return CString(); }
    virtual CAdvAnlzData GetReportValue(int /*index*/) const { return CAdvAnlzData(0, 64); }

protected:
    explicit CReqRespProtocolPacket(CProtocolSpec* spec);

    CString m_strRequestName;
    CString m_strResponseName;
    BYTE m_nRequestFields = 0;
    BYTE m_nResponseFields = 0;
    int m_bHasResponse = 0;
    // Kept and copied; this layer never reads it.
    int m_nReserved = 1;
};
