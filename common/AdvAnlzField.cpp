#include "common/AdvAnlzField.h"

#include <algorithm>
#include <functional>
#include <new>
#include <typeinfo>
#include <utility>

// ---------------------------------------------------------------------------
// CAdvAnlzField

CAdvAnlzField::CAdvAnlzField() = default;

// Like every constructor, the copy starts at stream version 1; assignment
// copies the version.
CAdvAnlzField::CAdvAnlzField(const CAdvAnlzField& other)
    : CObject(), m_pExtraAttr(other.m_pExtraAttr), m_Data(other.m_Data)
{
}

CAdvAnlzField::CAdvAnlzField(const CByteArray& bytes, DWORD bits, const void* attr)
    : m_pExtraAttr(attr), m_Data(bytes, bits)
{
}

CAdvAnlzField::CAdvAnlzField(const CAdvAnlzData& data, const void* attr) : m_pExtraAttr(attr), m_Data(data) {}

CAdvAnlzField::CAdvAnlzField(CAdvAnlzData&& data, const void* attr) : m_pExtraAttr(attr), m_Data(std::move(data)) {}

CAdvAnlzField::CAdvAnlzField(ULONGLONG value, unsigned char bits, const void* attr)
    : m_pExtraAttr(attr), m_Data(value, bits)
{
}

CAdvAnlzField::~CAdvAnlzField() = default;

CAdvAnlzField& CAdvAnlzField::operator=(const CAdvAnlzField& other)
{
    if (this != &other) {
        m_pExtraAttr = other.m_pExtraAttr;
        m_Data = other.m_Data;
        m_dwFieldStreamVersion = other.m_dwFieldStreamVersion;
    }
    return *this;
}

CAdvAnlzField* CAdvAnlzField::Clone() const
{
    return new CAdvAnlzField(*this);
}

DWORD CAdvAnlzField::SetData(const CAdvAnlzData& data)
{
    m_Data = data;
    return m_Data.GetLength();
}

DWORD CAdvAnlzField::GetData(CAdvAnlzData& data) const
{
    data = m_Data;
    return m_Data.GetLength();
}

DWORD CAdvAnlzField::GetLength() const
{
    return m_Data.GetLength();
}

void CAdvAnlzField::Clean()
{
    m_Data.Clean();
    m_pExtraAttr = nullptr;
}

CString CAdvAnlzField::ToBriefString(unsigned char radix, DWORD& bytes, BitTextOrder order, int byteByByte) const
{
    return m_Data.ToBriefString(radix, bytes, order, byteByByte);
}

CString CAdvAnlzField::ToString(unsigned char radix, BitTextOrder order, int byteByByte) const
{
    DWORD bytes = 0;
    return ToBriefString(radix, bytes, order, byteByByte);
}

HRESULT CAdvAnlzField::Save(IStream* stream, int flags) const
{
    if (!stream)
        return E_POINTER;
    HRESULT hr = StreamWriteDword(stream, m_dwFieldStreamVersion);
    if (hr != S_OK)
        return hr;
    return m_Data.Save(stream, flags);
}

HRESULT CAdvAnlzField::Load(IStream* stream)
{
    m_pExtraAttr = nullptr;
    if (!stream)
        return E_POINTER;
    HRESULT hr = StreamReadDword(stream, m_dwFieldStreamVersion);
    if (hr != S_OK)
        return hr;
    return m_Data.Load(stream);
}

// ---------------------------------------------------------------------------
// CAdvAnlzMaskedField

CAdvAnlzMaskedField::CAdvAnlzMaskedField() = default;

CAdvAnlzMaskedField::CAdvAnlzMaskedField(const CAdvAnlzMaskedField& other) : CAdvAnlzField(other), m_Mask(other.m_Mask)
{
}

CAdvAnlzMaskedField::CAdvAnlzMaskedField(const CByteArray& bytes) : CAdvAnlzField(CAdvAnlzData(bytes))
{
    ResetMask();
}

CAdvAnlzMaskedField::CAdvAnlzMaskedField(const CByteArray& bytes, DWORD bits) : CAdvAnlzField(bytes, bits)
{
    ResetMask();
}

CAdvAnlzMaskedField::CAdvAnlzMaskedField(const CByteArray& dataBytes, DWORD bits, const CByteArray& maskBytes,
                                         const void* attr)
    : CAdvAnlzField(dataBytes, bits, attr)
{
    SetMask(CAdvAnlzData(maskBytes));
}

CAdvAnlzMaskedField::CAdvAnlzMaskedField(const CAdvAnlzData& data, const void* attr) : CAdvAnlzField(data, attr)
{
    ResetMask();
}

CAdvAnlzMaskedField::CAdvAnlzMaskedField(const CAdvAnlzData& data, const CAdvAnlzData& mask, const void* attr)
    : CAdvAnlzField(data, attr)
{
    SetMask(mask);
}

CAdvAnlzMaskedField::~CAdvAnlzMaskedField() = default;

CAdvAnlzMaskedField& CAdvAnlzMaskedField::operator=(const CAdvAnlzMaskedField& other)
{
    if (this != &other) {
        CAdvAnlzField::operator=(other);
        m_Mask = other.m_Mask;
        m_dwMaskedStreamVersion = other.m_dwMaskedStreamVersion;
    }
    return *this;
}

CAdvAnlzField* CAdvAnlzMaskedField::Clone() const
{
    return new CAdvAnlzMaskedField(*this);
}

DWORD CAdvAnlzMaskedField::SetData(const CAdvAnlzData& data)
{
    m_Data = data;
    // New bits start don't-care; existing mask bits keep their values.
    const DWORD oldLength = m_Mask.GetLength();
    m_Mask.Resize(m_Data.GetLength());
    m_Mask.SetBits(1, oldLength, 0xFFFFFFFF);
    return m_Data.GetLength();
}

DWORD CAdvAnlzMaskedField::GetData(CAdvAnlzData& data) const
{
    return CAdvAnlzField::GetData(data);
}

DWORD CAdvAnlzMaskedField::GetLength() const
{
    return CAdvAnlzField::GetLength();
}

void CAdvAnlzMaskedField::Clean()
{
    CAdvAnlzField::Clean();
    m_Mask.Clean();
}

DWORD CAdvAnlzMaskedField::SetMask(const CAdvAnlzData& mask)
{
    const DWORD length = m_Data.GetLength();
    if (mask.GetLength() == length) {
        m_Mask = mask;
        return m_Mask.GetLength();
    }
    // Bits the new mask does not cover stay don't-care.
    CAdvAnlzData covered(mask);
    const DWORD given = std::min(mask.GetLength(), length);
    covered.Resize(length);
    covered.SetBits(1, given, length);
    m_Mask = covered;
    return m_Mask.GetLength();
}

DWORD CAdvAnlzMaskedField::SetMask(const CByteArray& bytes, DWORD bits)
{
    return SetMask(CAdvAnlzData(bytes, bits));
}

DWORD CAdvAnlzMaskedField::GetMask(CByteArray& mask) const
{
    return m_Mask.GetStream(mask);
}

DWORD CAdvAnlzMaskedField::GetMask(CAdvAnlzData& mask) const
{
    mask = m_Mask;
    return m_Mask.GetLength();
}

DWORD CAdvAnlzMaskedField::ClearMask()
{
    m_Mask.Resize(m_Data.GetLength());
    m_Mask.SetBits(0, 0, 0xFFFFFFFF);
    return m_Mask.GetLength();
}

DWORD CAdvAnlzMaskedField::ResetMask()
{
    m_Mask.Resize(m_Data.GetLength());
    m_Mask.SetBits(1, 0, 0xFFFFFFFF);
    return m_Mask.GetLength();
}

CString CAdvAnlzMaskedField::ToBriefString(unsigned char radix, DWORD& bytes, BitTextOrder order,
                                           int byteByByte) const
{
    DWORD maskBytes = bytes;
    CString text = m_Data.ToBriefString(radix, bytes, order, byteByByte);
    switch (radix) {
    case 4:
    case 5: {
        const CString mask = m_Mask.ToBriefString(radix, maskBytes, order, byteByByte);
        for (int i = 0; i < text.GetLength(); ++i)
            if (mask[i] == '1')
                text.SetAt(i, 'X');
        break;
    }
    case 2:
    case 3: {
        const CString mask = m_Mask.ToBriefString(radix, maskBytes, order, byteByByte);
        for (int i = 0; i < text.GetLength() && i < mask.GetLength(); ++i) {
            const char m = mask[i];
            if (m == 'F')
                text.SetAt(i, 'X');
            else if (m != '0' && m != ' ')
                text.SetAt(i, '?');
        }
        break;
    }
    case 0: {
        const CString mask = m_Mask.ToString(4, BitTextMsbLeft, 0);
        if (mask.Find('1') < 0)
            break;
        const char c = mask.Find('0') < 0 ? 'X' : '?';
        for (int i = 0; i < text.GetLength(); ++i)
            text.SetAt(i, c);
        break;
    }
    case 7:
    case 8: {
        // Characters last byte first; the mask's hex digits, most
        // significant first, in pairs: one pair per character.
        text.MakeReverse();
        const CString mask = m_Mask.ToBriefString(2, maskBytes, order, 0);
        const int step = byteByByte ? 2 : 1;
        const int first = byteByByte ? 1 : 0;
        for (int k = 0; first + step * k < text.GetLength(); ++k) {
            const CString pair = mask.Mid(2 * k, 2);
            if (pair.IsEmpty() || pair == "00")
                continue;
            text.SetAt(first + step * k, pair == "FF" ? 'X' : '?');
        }
        break;
    }
    default:
        break;
    }
    return text;
}

CString CAdvAnlzMaskedField::ToString(unsigned char radix, BitTextOrder order, int byteByByte) const
{
    DWORD bytes = 0;
    return ToBriefString(radix, bytes, order, byteByByte);
}

HRESULT CAdvAnlzMaskedField::Save(IStream* stream, int flags) const
{
    HRESULT hr = CAdvAnlzField::Save(stream, flags);
    if (hr != S_OK)
        return hr;
    hr = StreamWriteDword(stream, m_dwMaskedStreamVersion);
    if (hr != S_OK)
        return hr;
    return m_Mask.Save(stream, flags);
}

HRESULT CAdvAnlzMaskedField::Load(IStream* stream)
{
    m_Mask.Clean();
    HRESULT hr = CAdvAnlzField::Load(stream);
    if (hr == S_OK)
        hr = StreamReadDword(stream, m_dwMaskedStreamVersion);
    CAdvAnlzData mask;
    if (hr == S_OK)
        hr = mask.Load(stream);
    if (hr != S_OK) {
        // No data without its mask.
        Clean();
        return hr;
    }
    // A stored mask of another length than the data is fitted to it, as
    // SetMask does, so the mask stays as long as the data.
    SetMask(mask);
    return S_OK;
}

// ---------------------------------------------------------------------------
// CAdvAnlzPacket

namespace {

// The sequence holds the placeholder and at most 254 fields; field numbers
// go up to 255.
constexpr INT_PTR kMaxSequence = CAdvAnlzPacket::MaxFields + 1;
constexpr INT_PTR kMaxFieldNumber = 255;

} // namespace

struct CAdvAnlzPacket::SFieldBlock
{
    // Most decoded messages fit one block.
    static constexpr int kFields = 16;

    CAdvAnlzField* Place(int i) { return reinterpret_cast<CAdvAnlzField*>(room + i * sizeof(CAdvAnlzField)); }
    bool Holds(const CAdvAnlzField* field) const
    {
        const auto* p = reinterpret_cast<const unsigned char*>(field);
        return !std::less<const unsigned char*>()(p, room) &&
               std::less<const unsigned char*>()(p, room + sizeof(room));
    }

    alignas(CAdvAnlzField) unsigned char room[kFields * sizeof(CAdvAnlzField)];
    std::unique_ptr<SFieldBlock> next;
};

bool CAdvAnlzPacket::InOwnRoom(const CAdvAnlzField* field) const
{
    for (const SFieldBlock* block = m_pRoom.get(); block; block = block->next.get())
        if (block->Holds(field))
            return true;
    return false;
}

void CAdvAnlzPacket::DestroyField(CAdvAnlzField* field)
{
    if (!field)
        return;
    if (InOwnRoom(field))
        field->~CAdvAnlzField();
    else
        delete field;
}

bool CAdvAnlzPacket::IsFull() const
{
    return m_Sequence.GetSize() >= kMaxSequence || m_Fields.GetSize() >= kMaxFieldNumber;
}

template <class TData>
CAdvAnlzField* CAdvAnlzPacket::BuildField(TData&& data, const void* attr)
{
    if (!m_pRoomBlock) {
        m_pRoom = std::make_unique<SFieldBlock>();
        m_pRoomBlock = m_pRoom.get();
        m_nRoomUsed = 0;
    } else if (m_nRoomUsed == SFieldBlock::kFields) {
        if (!m_pRoomBlock->next)
            m_pRoomBlock->next = std::make_unique<SFieldBlock>();
        m_pRoomBlock = m_pRoomBlock->next.get();
        m_nRoomUsed = 0;
    }
    CAdvAnlzField* field = new (m_pRoomBlock->Place(m_nRoomUsed)) CAdvAnlzField(std::forward<TData>(data), attr);
    ++m_nRoomUsed;
    return field;
}

CAdvAnlzPacket::CAdvAnlzPacket()
{
    // Room for the fields of most decoded messages at once.
    constexpr INT_PTR kUsualFields = 16;
    m_Fields.Reserve(kUsualFields);
    m_Sequence.Reserve(kUsualFields + 1);
    m_Sequence.Add(0);
}

CAdvAnlzPacket::CAdvAnlzPacket(const CAdvAnlzPacket& other) : CObject()
{
    m_Sequence.Add(0);
    CopyFrom(other);
}

CAdvAnlzPacket& CAdvAnlzPacket::operator=(const CAdvAnlzPacket& other)
{
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CAdvAnlzPacket::~CAdvAnlzPacket()
{
    for (INT_PTR i = 0; i < m_Fields.GetSize(); ++i)
        DestroyField(static_cast<CAdvAnlzField*>(m_Fields[i]));
}

void CAdvAnlzPacket::CopyFrom(const CAdvAnlzPacket& other)
{
    CAdvAnlzPacket::Clean();
    m_Fields.SetSize(other.m_Fields.GetSize());
    for (INT_PTR i = 0; i < other.m_Fields.GetSize(); ++i) {
        const auto* field = static_cast<const CAdvAnlzField*>(other.m_Fields[i]);
        m_Fields[i] = field ? field->Clone() : nullptr;
    }
    m_Sequence.Copy(other.m_Sequence);
}

BYTE CAdvAnlzPacket::InsertField(CAdvAnlzField* field, BYTE position)
{
    if (IsFull()) {
        DestroyField(field);
        return 0;
    }
    const BYTE number = static_cast<BYTE>(m_Fields.Add(field) + 1);
    const INT_PTR count = m_Sequence.GetSize();
    if (position == 0 || position >= count) {
        m_Sequence.Add(number);
        return static_cast<BYTE>(count);
    }
    m_Sequence.InsertAt(position, number);
    return position;
}

BYTE CAdvAnlzPacket::AddField(const CAdvAnlzData& data, const void* attr, BYTE position)
{
    if (IsFull())
        return 0;
    return InsertField(BuildField(data, attr), position);
}

BYTE CAdvAnlzPacket::AddField(CAdvAnlzData&& data, const void* attr, BYTE position)
{
    if (IsFull())
        return 0;
    return InsertField(BuildField(std::move(data), attr), position);
}

BYTE CAdvAnlzPacket::AddNumberField(ULONGLONG value, unsigned char bits, const void* attr)
{
    // A derived packet makes fields of its own kind.
    if (typeid(*this) != typeid(CAdvAnlzPacket))
        return AddField(CAdvAnlzData(value, bits), attr);
    if (IsFull())
        return 0;
    if (!m_pRoomBlock || m_nRoomUsed == SFieldBlock::kFields)
        return InsertField(BuildField(CAdvAnlzData(value, bits), attr), 0);
    CAdvAnlzField* field = new (m_pRoomBlock->Place(m_nRoomUsed)) CAdvAnlzField(value, bits, attr);
    ++m_nRoomUsed;
    m_Fields.Add(field);
    const INT_PTR count = m_Sequence.GetSize();
    m_Sequence.Add(static_cast<BYTE>(m_Fields.GetSize()));
    return static_cast<BYTE>(count);
}

BOOL CAdvAnlzPacket::RemoveField(BYTE position)
{
    if (position == 0 || position >= m_Sequence.GetSize())
        return FALSE;
    const BYTE number = m_Sequence[position];
    if (number >= 1 && number <= m_Fields.GetSize()) {
        DestroyField(static_cast<CAdvAnlzField*>(m_Fields[number - 1]));
        m_Fields[number - 1] = nullptr;
    }
    m_Sequence.RemoveAt(position);
    return TRUE;
}

BYTE CAdvAnlzPacket::GetLastSequenceNumber() const
{
    return GetNumberOfFields();
}

BYTE CAdvAnlzPacket::GetFieldIndex(BYTE position) const
{
    if (position == 0 || position >= m_Sequence.GetSize())
        return 0;
    return m_Sequence[position];
}

BYTE CAdvAnlzPacket::GetFieldSequenceNum(BYTE fieldNumber) const
{
    if (fieldNumber == 0)
        return 0;
    for (INT_PTR k = 1; k < m_Sequence.GetSize(); ++k)
        if (m_Sequence[k] == fieldNumber)
            return static_cast<BYTE>(k);
    return 0;
}

WORD CAdvAnlzPacket::GetAllFieldIndexes(CByteArray& indexes) const
{
    indexes.RemoveAll();
    for (INT_PTR k = 1; k < m_Sequence.GetSize(); ++k)
        indexes.Add(m_Sequence[k]);
    return static_cast<WORD>(indexes.GetSize());
}

CAdvAnlzField* CAdvAnlzPacket::GetField(BYTE fieldNumber) const
{
    if (fieldNumber == 0 || fieldNumber > m_Fields.GetSize())
        return nullptr;
    return static_cast<CAdvAnlzField*>(m_Fields[fieldNumber - 1]);
}

DWORD CAdvAnlzPacket::SetFieldData(BYTE fieldNumber, const CAdvAnlzData& data)
{
    CAdvAnlzField* field = GetField(fieldNumber);
    return field ? field->SetData(data) : 0;
}

DWORD CAdvAnlzPacket::GetFieldData(BYTE fieldNumber, CAdvAnlzData& data) const
{
    const CAdvAnlzField* field = GetField(fieldNumber);
    if (!field) {
        data.Clean();
        return 0;
    }
    return field->GetData(data);
}

DWORD CAdvAnlzPacket::GetFieldLength(BYTE fieldNumber) const
{
    const CAdvAnlzField* field = GetField(fieldNumber);
    return field ? field->GetLength() : 0;
}

BOOL CAdvAnlzPacket::SetFieldExtraAttr(BYTE fieldNumber, const void* attr)
{
    CAdvAnlzField* field = GetField(fieldNumber);
    if (!field)
        return FALSE;
    field->SetExtraAttr(attr);
    return TRUE;
}

const void* CAdvAnlzPacket::GetFieldExtraAttr(BYTE fieldNumber) const
{
    const CAdvAnlzField* field = GetField(fieldNumber);
    return field ? field->GetExtraAttr() : nullptr;
}

DWORD CAdvAnlzPacket::GetPacketLength() const
{
    DWORD total = 0;
    for (INT_PTR i = 0; i < m_Fields.GetSize(); ++i)
        if (const auto* field = static_cast<const CAdvAnlzField*>(m_Fields[i]))
            total += field->GetLength();
    return total;
}

DWORD CAdvAnlzPacket::GetPacketData(CAdvAnlzData& data) const
{
    data.Clean();
    for (INT_PTR k = 1; k < m_Sequence.GetSize(); ++k)
        if (const CAdvAnlzField* field = GetField(m_Sequence[k]))
            data += field->Data();
    return data.GetLength();
}

CString CAdvAnlzPacket::GetFieldBriefPattern(BYTE fieldNumber, unsigned char radix, DWORD& bytes,
                                             BitTextOrder order, int byteByByte) const
{
    const CAdvAnlzField* field = GetField(fieldNumber);
    return field ? field->ToBriefString(radix, bytes, order, byteByByte) : CString();
}

CString CAdvAnlzPacket::GetFieldPattern(BYTE fieldNumber, unsigned char radix, BitTextOrder order,
                                        int byteByByte) const
{
    DWORD bytes = 0;
    return GetFieldBriefPattern(fieldNumber, radix, bytes, order, byteByByte);
}

void CAdvAnlzPacket::Clean()
{
    for (INT_PTR i = 0; i < m_Fields.GetSize(); ++i)
        DestroyField(static_cast<CAdvAnlzField*>(m_Fields[i]));
    // The room is used again from its start.
    m_pRoomBlock = m_pRoom.get();
    m_nRoomUsed = 0;
    // The arrays keep their room for the fields of a packet rebuilt in
    // place.
    m_Fields.SetSize(0);
    m_Sequence.SetSize(1);
    m_Sequence[0] = 0;
}

// ---------------------------------------------------------------------------
// CAdvAnlzMaskedPacket

CAdvAnlzMaskedPacket::CAdvAnlzMaskedPacket() = default;

CAdvAnlzMaskedPacket::CAdvAnlzMaskedPacket(const CAdvAnlzMaskedPacket& other) : CAdvAnlzPacket(other) {}

CAdvAnlzMaskedPacket& CAdvAnlzMaskedPacket::operator=(const CAdvAnlzMaskedPacket& other)
{
    CAdvAnlzPacket::operator=(other);
    return *this;
}

CAdvAnlzMaskedPacket::~CAdvAnlzMaskedPacket() = default;

BYTE CAdvAnlzMaskedPacket::AddField(const CAdvAnlzData& data, const void* attr, BYTE position)
{
    return InsertField(new CAdvAnlzMaskedField(data, attr), position);
}

BYTE CAdvAnlzMaskedPacket::AddField(CAdvAnlzData&& data, const void* attr, BYTE position)
{
    return AddField(static_cast<const CAdvAnlzData&>(data), attr, position);
}

BYTE CAdvAnlzMaskedPacket::AddField(const CAdvAnlzData& data, const CAdvAnlzData& mask, const void* attr,
                                    BYTE position)
{
    auto* field = new CAdvAnlzMaskedField(data, attr);
    field->SetMask(mask);
    return InsertField(field, position);
}

CAdvAnlzMaskedField* CAdvAnlzMaskedPacket::GetMaskedField(BYTE fieldNumber) const
{
    return dynamic_cast<CAdvAnlzMaskedField*>(GetField(fieldNumber));
}

DWORD CAdvAnlzMaskedPacket::SetFieldMask(BYTE fieldNumber, const CAdvAnlzData& mask)
{
    CAdvAnlzMaskedField* field = GetMaskedField(fieldNumber);
    return field ? field->SetMask(mask) : 0;
}

DWORD CAdvAnlzMaskedPacket::GetFieldMask(BYTE fieldNumber, CAdvAnlzData& mask) const
{
    const CAdvAnlzMaskedField* field = GetMaskedField(fieldNumber);
    if (!field) {
        mask.Clean();
        return 0;
    }
    return field->GetMask(mask);
}

DWORD CAdvAnlzMaskedPacket::ClearFieldMask(BYTE fieldNumber)
{
    CAdvAnlzMaskedField* field = GetMaskedField(fieldNumber);
    return field ? field->ClearMask() : 0;
}

DWORD CAdvAnlzMaskedPacket::ResetFieldMask(BYTE fieldNumber)
{
    CAdvAnlzMaskedField* field = GetMaskedField(fieldNumber);
    return field ? field->ResetMask() : 0;
}

DWORD CAdvAnlzMaskedPacket::ClearAllMasks()
{
    DWORD total = 0;
    for (INT_PTR k = 1; k < m_Sequence.GetSize(); ++k)
        total += ClearFieldMask(m_Sequence[k]);
    return total;
}

DWORD CAdvAnlzMaskedPacket::ResetAllMasks()
{
    DWORD total = 0;
    for (INT_PTR k = 1; k < m_Sequence.GetSize(); ++k)
        total += ResetFieldMask(m_Sequence[k]);
    return total;
}

DWORD CAdvAnlzMaskedPacket::GetPacketMask(CAdvAnlzData& mask) const
{
    mask.Clean();
    for (INT_PTR k = 1; k < m_Sequence.GetSize(); ++k)
        if (const CAdvAnlzMaskedField* field = GetMaskedField(m_Sequence[k]))
            mask += field->Mask();
    return mask.GetLength();
}

DWORD CAdvAnlzMaskedPacket::SetPacketMask(const CAdvAnlzData& mask)
{
    ClearAllMasks();
    DWORD total = 0;
    DWORD offset = 0;
    for (INT_PTR k = 1; k < m_Sequence.GetSize(); ++k) {
        CAdvAnlzMaskedField* field = GetMaskedField(m_Sequence[k]);
        if (!field)
            continue;
        const DWORD length = field->GetLength();
        total += field->SetMask(mask.GetBits(offset, length));
        offset += length;
    }
    return total;
}
