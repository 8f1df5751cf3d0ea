// Field and packet containers over CAdvAnlzData.
//
//   CAdvAnlzField         one field: a bit string and an attribute pointer
//   CAdvAnlzMaskedField   a field with a don't-care mask
//   CAdvAnlzPacket        an ordered set of fields, reorderable without
//                         renumbering; owns its fields
//   CAdvAnlzMaskedPacket  a packet of masked fields
//
// Mask convention (the whole library relies on it): a mask is a bit string
// as long as its data; a 1 bit marks the data bit don't-care (shown and
// typed as X), a 0 bit marks it significant.
//
// Field numbers and sequence positions: a packet numbers its fields 1, 2,
// 3, ... in order of addition (numbers are never reused and survive the
// removal of other fields) and keeps a separate layout sequence. Position 0
// of the sequence is a placeholder; positions 1..n name the fields in layout
// order. Per-field operations take a field number; only AddField,
// RemoveField, GetFieldIndex and GetFieldSequenceNum deal in positions.
// Both are 8-bit: a packet holds at most 254 fields and hands out at most
// 255 field numbers; AddField refuses (returns 0) beyond that.
//
// The attribute of a field is an opaque pointer, never owned and never
// stored.
#pragma once

#include "common/AdvAnlzData.h"

#include <memory>

class CAdvAnlzField : public CObject
{
public:
    CAdvAnlzField();
    CAdvAnlzField(const CAdvAnlzField& other);
    CAdvAnlzField(const CByteArray& bytes, DWORD bits, const void* attr = nullptr);
    explicit CAdvAnlzField(const CAdvAnlzData& data, const void* attr = nullptr);
    // Takes the data's bits without copying them.
    explicit CAdvAnlzField(CAdvAnlzData&& data, const void* attr = nullptr);
    // The low bits of the value (CAdvAnlzData(value, bits)).
    CAdvAnlzField(ULONGLONG value, unsigned char bits, const void* attr);
    ~CAdvAnlzField() override;

    // Copies data, attribute and stream version.
    CAdvAnlzField& operator=(const CAdvAnlzField& other);

    // A new copy of the same class; the caller owns it.
    virtual CAdvAnlzField* Clone() const;
    // Replaces the data; returns the new bit count.
    virtual DWORD SetData(const CAdvAnlzData& data);
    // Copies the data out; returns its bit count.
    virtual DWORD GetData(CAdvAnlzData& data) const;
    virtual DWORD GetLength() const;
    // Empties the data and drops the attribute.
    virtual void Clean();
    // The data's text forms (CAdvAnlzData::ToBriefString / ToString).
    virtual CString ToBriefString(unsigned char radix, DWORD& bytes, BitTextOrder order = BitTextMsbLeft,
                                  int byteByByte = 0) const;
    virtual CString ToString(unsigned char radix, BitTextOrder order = BitTextMsbLeft, int byteByByte = 0) const;

    const void* GetExtraAttr() const { return m_pExtraAttr; }
    void SetExtraAttr(const void* attr) { m_pExtraAttr = attr; }
    // The field's bits, without a copy.
    const CAdvAnlzData& Data() const { return m_Data; }

    // Stream form: 32-bit field version, then the data's stream form.
    // Returns the first failing transfer's result, else S_OK. Load drops the
    // attribute.
    HRESULT Save(IStream* stream, int flags = 0) const;
    HRESULT Load(IStream* stream);

    DWORD GetFieldStreamVersion() const { return m_dwFieldStreamVersion; }

protected:
    const void* m_pExtraAttr = nullptr;
    CAdvAnlzData m_Data;
    DWORD m_dwFieldStreamVersion = 1;
};

class CAdvAnlzMaskedField : public CAdvAnlzField
{
public:
    CAdvAnlzMaskedField();
    CAdvAnlzMaskedField(const CAdvAnlzMaskedField& other);
    // All bits of the bytes; every bit don't-care.
    explicit CAdvAnlzMaskedField(const CByteArray& bytes);
    // The first bits of the bytes; every bit don't-care.
    CAdvAnlzMaskedField(const CByteArray& bytes, DWORD bits);
    // Data from the bytes and bit count, mask set (SetMask) from all bits of
    // the mask bytes.
    CAdvAnlzMaskedField(const CByteArray& dataBytes, DWORD bits, const CByteArray& maskBytes,
                        const void* attr = nullptr);
    // Every bit don't-care.
    explicit CAdvAnlzMaskedField(const CAdvAnlzData& data, const void* attr = nullptr);
    // Mask set with SetMask.
    CAdvAnlzMaskedField(const CAdvAnlzData& data, const CAdvAnlzData& mask, const void* attr = nullptr);
    ~CAdvAnlzMaskedField() override;

    CAdvAnlzMaskedField& operator=(const CAdvAnlzMaskedField& other);

    CAdvAnlzField* Clone() const override;
    // Replaces the data; the mask follows the new length, bits added at its
    // top don't-care, existing mask bits kept. Returns the new bit count.
    DWORD SetData(const CAdvAnlzData& data) override;
    DWORD GetData(CAdvAnlzData& data) const override;
    DWORD GetLength() const override;
    // Empties data and mask, drops the attribute.
    void Clean() override;
    // The data's text with don't-care digits: X where the digit is wholly
    // don't-care, ? where only partly.
    CString ToBriefString(unsigned char radix, DWORD& bytes, BitTextOrder order = BitTextMsbLeft,
                          int byteByByte = 0) const override;
    CString ToString(unsigned char radix, BitTextOrder order = BitTextMsbLeft, int byteByByte = 0) const override;
    // The mask's bytes / the mask; return its bit count.
    virtual DWORD GetMask(CByteArray& mask) const;
    virtual DWORD GetMask(CAdvAnlzData& mask) const;

    // The mask is first sized to the data. A new mask as long as the data
    // replaces it; any other is and-ed into an all don't-care mask: a longer
    // one gives its first bits, a shorter one its bits, the bits it does not
    // cover staying don't-care. Returns the mask's bit count.
    DWORD SetMask(const CAdvAnlzData& mask);
    DWORD SetMask(const CByteArray& bytes, DWORD bits);
    // Every bit significant / every bit don't-care; return the mask's bit
    // count.
    DWORD ClearMask();
    DWORD ResetMask();

    const CAdvAnlzData& Mask() const { return m_Mask; }

    // The field's stream form, then 32-bit masked version and the mask's
    // stream form.
    HRESULT Save(IStream* stream, int flags = 0) const;
    HRESULT Load(IStream* stream);

    DWORD GetMaskedStreamVersion() const { return m_dwMaskedStreamVersion; }

protected:
    CAdvAnlzData m_Mask;
    DWORD m_dwMaskedStreamVersion = 1;
};

class CAdvAnlzPacket : public CObject
{
public:
    // The most fields a packet holds (sequence positions 1..254).
    static constexpr int MaxFields = 254;

    CAdvAnlzPacket();
    // Clone every field of the source into the same slot.
    CAdvAnlzPacket(const CAdvAnlzPacket& other);
    CAdvAnlzPacket& operator=(const CAdvAnlzPacket& other);
    ~CAdvAnlzPacket() override;

    // Creates a field with the next field number and inserts it at the
    // sequence position (0, or at or past the end, appends). Returns the
    // position used, 0 when no field could be added.
    virtual BYTE AddField(const CAdvAnlzData& data, const void* attr, BYTE position = 0);
    // The same, the field taking the data's bits without copying them.
    virtual BYTE AddField(CAdvAnlzData&& data, const void* attr, BYTE position = 0);
    // AddField(CAdvAnlzData(value, bits), attr) at the end, without building
    // the data first: the field readers' step for fields of up to 64 bits.
    BYTE AddNumberField(ULONGLONG value, unsigned char bits, const void* attr);
    // Sets the field's data (the field's SetData); the new bit count, 0
    // when there is no such field.
    virtual DWORD SetFieldData(BYTE fieldNumber, const CAdvAnlzData& data);
    // The field's data and bit count; emptied and 0 when there is none.
    virtual DWORD GetFieldData(BYTE fieldNumber, CAdvAnlzData& data) const;
    virtual DWORD GetFieldLength(BYTE fieldNumber) const;
    // The sum of the bit counts of all fields.
    virtual DWORD GetPacketLength() const;
    // The field's ToBriefString; empty when there is no such field.
    virtual CString GetFieldBriefPattern(BYTE fieldNumber, unsigned char radix, DWORD& bytes,
                                         BitTextOrder order = BitTextMsbLeft, int byteByByte = 0) const;
    // Deletes all fields.
    virtual void Clean();

    // Deletes the field at the sequence position; later fields move one
    // place earlier. 1, or 0 for position 0 or at or past the end.
    BOOL RemoveField(BYTE position);
    // The number of sequence positions after the placeholder.
    BYTE GetNumberOfFields() const { return static_cast<BYTE>(m_Sequence.GetSize() - 1); }
    BYTE GetLastSequenceNumber() const;
    // The field number at the position; 0 for position 0 or past the end.
    BYTE GetFieldIndex(BYTE position) const;
    // The position of the field number; 0 when it is not in the sequence.
    BYTE GetFieldSequenceNum(BYTE fieldNumber) const;
    // The field numbers in sequence order; returns their count.
    WORD GetAllFieldIndexes(CByteArray& indexes) const;
    // The field object, or null.
    CAdvAnlzField* GetField(BYTE fieldNumber) const;
    // 1, or 0 when there is no such field.
    BOOL SetFieldExtraAttr(BYTE fieldNumber, const void* attr);
    const void* GetFieldExtraAttr(BYTE fieldNumber) const;
    // The data of the fields in sequence order, joined; the total bit count.
    DWORD GetPacketData(CAdvAnlzData& data) const;
    // GetFieldBriefPattern over all bytes.
    CString GetFieldPattern(BYTE fieldNumber, unsigned char radix, BitTextOrder order = BitTextMsbLeft,
                            int byteByByte = 0) const;

protected:
    // Takes ownership of field, gives it the next field number and inserts
    // it at the position; the position used, 0 (field deleted) when the
    // packet is full.
    BYTE InsertField(CAdvAnlzField* field, BYTE position);
    void CopyFrom(const CAdvAnlzPacket& other);
    // Ends a field of this packet: one built in the packet's own room is
    // destroyed in place, any other deleted.
    void DestroyField(CAdvAnlzField* field);

    // Entry 0 is the placeholder; entry k >= 1 the field number at
    // position k.
    CByteArray m_Sequence;
    // Slot k holds field number k + 1; null once removed. Owned.
    CPtrArray m_Fields;

private:
    // The packet's own room for the plain fields it adds: blocks of
    // fields, made as needed and kept across Clean, so that decoding a
    // message costs one allocation for its fields rather than one per
    // field. A field stays where it was built until Clean or RemoveField
    // ends it, so pointers to fields stay valid as before.
    struct SFieldBlock;
    // A new plain field in the next free place of the room.
    template <class TData>
    CAdvAnlzField* BuildField(TData&& data, const void* attr);
    bool InOwnRoom(const CAdvAnlzField* field) const;
    bool IsFull() const;

    std::unique_ptr<SFieldBlock> m_pRoom;
    // The block the next field goes to and the places of it already used.
    SFieldBlock* m_pRoomBlock = nullptr;
    int m_nRoomUsed = 0;
};

class CAdvAnlzMaskedPacket : public CAdvAnlzPacket
{
public:
    CAdvAnlzMaskedPacket();
    CAdvAnlzMaskedPacket(const CAdvAnlzMaskedPacket& other);
    CAdvAnlzMaskedPacket& operator=(const CAdvAnlzMaskedPacket& other);
    ~CAdvAnlzMaskedPacket() override;

    // Adds a masked field, all don't-care.
    BYTE AddField(const CAdvAnlzData& data, const void* attr, BYTE position = 0) override;
    BYTE AddField(CAdvAnlzData&& data, const void* attr, BYTE position = 0) override;

    // The field's SetMask result; 0 when there is no such field.
    virtual DWORD SetFieldMask(BYTE fieldNumber, const CAdvAnlzData& mask);
    // The field's mask and its bit count; emptied and 0 when there is none.
    virtual DWORD GetFieldMask(BYTE fieldNumber, CAdvAnlzData& mask) const;
    // AddField with the mask set by the field's SetMask.
    virtual BYTE AddField(const CAdvAnlzData& data, const CAdvAnlzData& mask, const void* attr,
                          BYTE position = 0);
    // The masks joined in sequence order; the total bit count.
    virtual DWORD GetPacketMask(CAdvAnlzData& mask) const;
    // Clears every mask, then gives each field in sequence order the next
    // bits of the value as its mask; the total of the mask lengths set.
    virtual DWORD SetPacketMask(const CAdvAnlzData& mask);

    // The field's ClearMask / ResetMask result; 0 when there is no field.
    DWORD ClearFieldMask(BYTE fieldNumber);
    DWORD ResetFieldMask(BYTE fieldNumber);
    // For every field in sequence order; the sum of the mask lengths.
    DWORD ClearAllMasks();
    DWORD ResetAllMasks();

    // The masked field, or null.
    CAdvAnlzMaskedField* GetMaskedField(BYTE fieldNumber) const;
};
