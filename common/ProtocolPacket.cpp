/*
 * Holds one decoded message and gives access to its fields by number, by field id or, for
 * request/response packets, by side. Field calls pass to the CAdvAnlzPacket inside the packet,
 * while names, ids and start bits come from the attribute attached to each field. Rebuilding from
 * data is left to the spec, which receives the packet and fills it. Saving and loading cover the
 * errors and, in stream form, the packet format, but not the fields, so a loaded packet still
 * needs RestructBy to have any. The request/response class turns a side and an index into a plain
 * field number and then uses the base methods.
 */
#include "common/ProtocolPacket.h"

#include "common/AdvAnlzTools.h"

#include <algorithm>
#include <utility>

IMPLEMENT_DYNAMIC(CProtocolPacket, CObject)
IMPLEMENT_DYNAMIC(CReqRespProtocolPacket, CProtocolPacket)

namespace {

constexpr BYTE kRadixHex = 2;
constexpr BYTE kRadixOptionAbbr = 6;

} // namespace

// --- construction ---------------------------------------------------------------

CProtocolPacket::CProtocolPacket() = default;

CProtocolPacket::CProtocolPacket(CProtocolSpec* spec) : m_pSpec(spec) {}

// Written out because m_pFields must point at this packet's own m_Fields. A memberwise copy would
// take over the pointer and leave the copy working on the source's fields.
CProtocolPacket::CProtocolPacket(const CProtocolPacket& other) : CObject()
{
    *this = other;
}

CProtocolPacket& CProtocolPacket::operator=(const CProtocolPacket& other)
{
    if (this == &other)
        return *this;
    // Clean is virtual, so assigning to a finished packet also runs a derived class's clean-up.
    // The self-assignment test has to come first, or the packet would empty itself before copying.
    Clean();
    m_nPacketFormat = other.m_nPacketFormat;
    m_dwSavedBytes = other.m_dwSavedBytes;
    m_PErrors.Copy(other.m_PErrors);
    *m_pFields = *other.m_pFields;
    m_pSpec = other.m_pSpec;
    return *this;
}

CProtocolPacket::~CProtocolPacket() = default;

// --- rebuilding ------------------------------------------------------------------

int CProtocolPacket::RestructBy(const CAdvAnlzData& data)
{
    // Field 0 of the arguments is not a field number here but the third argument the spec takes;
    // without a spec the packet is left as it was.
    return m_pSpec ? m_pSpec->InterpretPacketData(data, *this, 0) : 0;
}

int CProtocolPacket::RestructBy(const CByteArray& bytes)
{
    // Goes through the virtual overload, so a derived class that overrides that one also handles
    // plain bytes.
    return RestructBy(CAdvAnlzData(bytes));
}

int CProtocolPacket::RestructBy(BYTE format)
{
    if (!m_pSpec)
        return 0;
    const int result = m_pSpec->GetSuggestedPacket(format, *this);
    // Set after the spec's call, so the requested format stands whatever the spec did to the
    // packet's format meanwhile.
    m_nPacketFormat = format;
    return result;
}

// The spec pointer is kept, so a cleaned packet can be rebuilt with RestructBy straight away.
void CProtocolPacket::Clean()
{
    m_dwSavedBytes = 0;
    m_nPacketFormat = 0;
    ClearPacketFields();
    ClearPErrors();
}

void CProtocolPacket::ClearPacketFields()
{
    m_pFields->Clean();
}

void CProtocolPacket::ClearPErrors()
{
    m_PErrors.RemoveAll();
}

// --- fields by number --------------------------------------------------------------

BYTE CProtocolPacket::AddField(const CAdvAnlzData& data, const SSpecFieldAttr* attr, BYTE position)
{
    return m_pFields->AddField(data, attr, position);
}

BYTE CProtocolPacket::AddField(CAdvAnlzData&& data, const SSpecFieldAttr* attr, BYTE position)
{
    return m_pFields->AddField(std::move(data), attr, position);
}

BOOL CProtocolPacket::RemoveField(BYTE position)
{
    return m_pFields->RemoveField(position);
}

BYTE CProtocolPacket::GetLastSequenceNumber() const
{
    return m_pFields->GetLastSequenceNumber();
}

WORD CProtocolPacket::GetAllFieldIndexes(CByteArray& indexes) const
{
    return m_pFields->GetAllFieldIndexes(indexes);
}

CAdvAnlzField* CProtocolPacket::GetField(BYTE fieldNumber) const
{
    return m_pFields->GetField(fieldNumber);
}

BOOL CProtocolPacket::SetFieldExtraAttr(BYTE fieldNumber, const SSpecFieldAttr* attr)
{
    return m_pFields->SetFieldExtraAttr(fieldNumber, attr);
}

const SSpecFieldAttr* CProtocolPacket::GetFieldExtraAttr(BYTE fieldNumber) const
{
    // Every field of a packet carries an attribute its spec handed out.
    return static_cast<const SSpecFieldAttr*>(m_pFields->GetFieldExtraAttr(fieldNumber));
}

DWORD CProtocolPacket::GetFieldLength(BYTE fieldNumber) const
{
    return m_pFields->GetFieldLength(fieldNumber);
}

DWORD CProtocolPacket::GetPacketLength() const
{
    return m_pFields->GetPacketLength();
}

DWORD CProtocolPacket::GetPacketData(CAdvAnlzData& data) const
{
    return m_pFields->GetPacketData(data);
}

DWORD CProtocolPacket::SetFieldData(BYTE fieldNumber, const CAdvAnlzData& data)
{
    return m_pFields->SetFieldData(fieldNumber, data);
}

DWORD CProtocolPacket::GetFieldData(BYTE fieldNumber, CAdvAnlzData& data) const
{
    return m_pFields->GetFieldData(fieldNumber, data);
}

// --- fields by id ------------------------------------------------------------------

BYTE CProtocolPacket::GetFieldIndex(WORD fieldId) const
{
    const BYTE n = GetNumberOfFields();
    // The counter is an int because n can be 255: a BYTE counter would wrap from 255 to 0 and the
    // loop would never end.
    for (int position = 1; position <= n; ++position) {
        // Position and number are different things: the loop walks the sequence, and each position
        // is translated to the field number the other methods expect. If the field at position 1
        // has number 3 and the wanted id, the result is 3.
        const BYTE number = m_pFields->GetFieldIndex(static_cast<BYTE>(position));
        const SSpecFieldAttr* attr = GetFieldExtraAttr(number);
        if (attr && attr->m_wFieldId == fieldId)
            return number;
    }
    return 0;
}

BYTE CProtocolPacket::GetFieldIndex(WORD fieldId, CByteArray& indexes) const
{
    indexes.RemoveAll();
    const BYTE n = GetNumberOfFields();
    for (int position = 1; position <= n; ++position) {
        const BYTE number = m_pFields->GetFieldIndex(static_cast<BYTE>(position));
        const SSpecFieldAttr* attr = GetFieldExtraAttr(number);
        if (attr && attr->m_wFieldId == fieldId)
            indexes.Add(number);
    }
    // The cast loses nothing: at most one number is added for each position, and there are at most
    // 255 positions.
    return static_cast<BYTE>(indexes.GetSize());
}

DWORD CProtocolPacket::FindFieldData(WORD fieldId, CAdvAnlzData& data) const
{
    const BYTE number = GetFieldIndex(fieldId);
    if (number == 0) {
        // Emptied so that a caller who reuses the object does not take bits of an earlier search
        // for this field's data.
        data.Clean();
        return 0;
    }
    return GetFieldData(number, data);
}

// --- what the attribute says ------------------------------------------------------

CString CProtocolPacket::GetFieldName(BYTE fieldNumber) const
{
    const SSpecFieldAttr* attr = GetFieldExtraAttr(fieldNumber);
    return attr ? attr->m_strName : CString();
}

CString CProtocolPacket::GetFieldAbbr(BYTE fieldNumber) const
{
    const SSpecFieldAttr* attr = GetFieldExtraAttr(fieldNumber);
    return attr ? attr->m_strAbbr : CString();
}

CString CProtocolPacket::GetFieldDesc(BYTE fieldNumber) const
{
    const SSpecFieldAttr* attr = GetFieldExtraAttr(fieldNumber);
    return attr ? attr->m_strDescription : CString();
}

WORD CProtocolPacket::GetFieldId(BYTE fieldNumber) const
{
    const SSpecFieldAttr* attr = GetFieldExtraAttr(fieldNumber);
    return attr ? attr->m_wFieldId : 0;
}

DWORD CProtocolPacket::GetFieldStartBit(BYTE fieldNumber) const
{
    const SSpecFieldAttr* attr = GetFieldExtraAttr(fieldNumber);
    return attr ? attr->m_dwStartBit : 0;
}

BOOL CProtocolPacket::IsFieldOptional(BYTE fieldNumber) const
{
    const SSpecFieldAttr* attr = GetFieldExtraAttr(fieldNumber);
    // The answer depends on the spec's option list for this id, not on whether the field is
    // present; without a spec or an attribute it is false.
    return attr && m_pSpec && m_pSpec->GetNumberOfFieldOptions(attr->m_wFieldId) > 0;
}

// --- field text ------------------------------------------------------------------------

CString CProtocolPacket::GetFieldBriefPattern(BYTE fieldNumber, unsigned char radix, DWORD& bytes,
                                              BitTextOrder order, int byteByByte) const
{
    // This radix is handled here because the abbreviation comes from the spec, which the field
    // store is not asked about. When there is no spec, no attribute or no matching option, the
    // radix is changed to hexadecimal and the call goes on as an ordinary one.
    if (radix == kRadixOptionAbbr) {
        const SSpecFieldAttr* attr = GetFieldExtraAttr(fieldNumber);
        if (m_pSpec && attr) {
            CAdvAnlzData value;
            GetFieldData(fieldNumber, value);
            CString abbr = m_pSpec->GetFieldOptionAbbr(attr->m_wFieldId, value);
            if (!abbr.IsEmpty())
                return abbr;
        }
        radix = kRadixHex;
    }
    return m_pFields->GetFieldBriefPattern(fieldNumber, radix, bytes, order, byteByByte);
}

CString CProtocolPacket::GetFieldPattern(BYTE fieldNumber, unsigned char radix, BitTextOrder order, DWORD /*unused*/,
                                         int byteByByte) const
{
    DWORD bytes = 0;
    return GetFieldBriefPattern(fieldNumber, radix, bytes, order, byteByByte);
}

DWORD CProtocolPacket::SetFieldPattern(BYTE fieldNumber, const CString& text, unsigned char radix, BitTextOrder order,
                                       DWORD minBits, DWORD maxBits)
{
    if (fieldNumber == 0)
        return 0;
    // The text is parsed into a temporary value, so a text that fails to parse never reaches the
    // field.
    CAdvAnlzData value;
    CAdvAnlzTools tools;
    if (!tools.ExtractData(text, radix, value, order, minBits, maxBits))
        return 0;
    return SetFieldData(fieldNumber, value);
}

// --- protocol errors ------------------------------------------------------------------

int CProtocolPacket::AddPError(WORD code)
{
    // Codes keep the order in which they were first added. Adding 5, 7 and 5 again leaves 5, 7,
    // and the result is 1 each time, so it does not tell whether the code was new.
    if (std::find(m_PErrors.begin(), m_PErrors.end(), code) == m_PErrors.end())
        m_PErrors.Add(code);
    return 1;
}

BYTE CProtocolPacket::GetPErrors(CWordArray& codes) const
{
    codes.Copy(m_PErrors);
    return GetNumberOfPErrors();
}

BYTE CProtocolPacket::GetNumberOfPErrors() const
{
    // The limit is applied before the cast: 300 errors give 255, whereas a bare cast would give
    // 44. Save and Serialize use this count for both the count byte and their loops, which keeps
    // the two in step.
    return static_cast<BYTE>(std::min<INT_PTR>(m_PErrors.GetSize(), MaxStoredErrors));
}

// --- persistence ------------------------------------------------------------------------

DWORD CProtocolPacket::IncSavedBytes(DWORD n)
{
    m_dwSavedBytes += n;
    return m_dwSavedBytes;
}

void CProtocolPacket::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // The loading branch must read exactly what is written here, in the same order: the count
        // byte, then that many codes.
        const BYTE count = GetNumberOfPErrors();
        ar << count;
        for (BYTE i = 0; i < count; ++i)
            ar << m_PErrors[i];
    } else {
        BYTE count = 0;
        ar >> count;
        // At most 255 codes of two bytes: the archive throws at a record cut
        // short before anything is replaced.
        CWordArray codes;
        codes.SetSize(count);
        for (BYTE i = 0; i < count; ++i)
            ar >> codes[i];
        // Replaced only once every code has been read, so an exception from the archive leaves the
        // old errors in place.
        m_PErrors.Copy(codes);
    }
}

HRESULT CProtocolPacket::Save(IStream* stream, int /*flags*/)
{
    if (!stream)
        return E_POINTER;
    m_dwSavedBytes = 0;
    // A packet loaded from a version 1 record is thus written back as version 2, matching the
    // 16-bit codes below.
    m_dwSaveVersion = CurrentSaveVersion;

    const DWORD v = m_dwSaveVersion;
    // The bytes are split by hand, low byte first, so the record does not depend on the machine's
    // byte order: version 2 becomes 02 00 00 00.
    const BYTE version[4] = {static_cast<BYTE>(v), static_cast<BYTE>(v >> 8), static_cast<BYTE>(v >> 16),
                             static_cast<BYTE>(v >> 24)};
    HRESULT hr = StreamWriteBytes(stream, version, 4);
    if (hr != S_OK)
        return hr;
    // Counted after each write that succeeded, so when a write fails the total covers the
    // completed items. A full record takes 6 + 2n bytes, for example 12 with three errors.
    IncSavedBytes(4);

    // The count is one byte: never more codes than it says.
    const BYTE count = GetNumberOfPErrors();
    hr = StreamWriteBytes(stream, &count, 1);
    if (hr != S_OK)
        return hr;
    IncSavedBytes(1);

    for (BYTE i = 0; i < count; ++i) {
        const WORD code = m_PErrors[i];
        const BYTE bytes[2] = {static_cast<BYTE>(code), static_cast<BYTE>(code >> 8)};
        hr = StreamWriteBytes(stream, bytes, 2);
        if (hr != S_OK)
            return hr;
        IncSavedBytes(2);
    }

    hr = StreamWriteBytes(stream, &m_nPacketFormat, 1);
    if (hr != S_OK)
        return hr;
    IncSavedBytes(1);
    return S_OK;
}

HRESULT CProtocolPacket::SaveAndCount(IStream* stream, int flags, DWORD& count)
{
    const HRESULT hr = Save(stream, flags);
    // Copied whatever the result, so after a failed write the caller still learns how many bytes
    // the completed items took.
    count = m_dwSavedBytes;
    return hr;
}

HRESULT CProtocolPacket::Load(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    BYTE version[4] = {};
    const HRESULT hr = StreamReadBytes(stream, version, 4);
    // Compared with S_OK rather than tested with FAILED, because a record cut short gives S_FALSE,
    // which FAILED would let pass.
    if (hr != S_OK)
        return hr;
    // The casts come before the shifts: a BYTE is promoted to int, and a top byte of 0x80 or more
    // shifted by 24 would not fit a signed int. The member takes the version read even when it is
    // an unknown one.
    m_dwSaveVersion = version[0] | (DWORD(version[1]) << 8) | (DWORD(version[2]) << 16) | (DWORD(version[3]) << 24);
    switch (m_dwSaveVersion) {
    case 1:
        return Load_Version1(stream);
    case 2:
        return Load_Version2(stream);
    default:
        // Nothing of the record can be read: say so, rather than leave the
        // caller reading on from the middle of it.
        return UnknownVersionResult;
    }
}

HRESULT CProtocolPacket::Load_Version1(IStream* stream)
{
    return LoadErrorsAndFormat(stream, 1);
}

HRESULT CProtocolPacket::Load_Version2(IStream* stream)
{
    return LoadErrorsAndFormat(stream, 2);
}

// The two record versions differ only in the width of a code, so both loaders share this and pass
// 1 or 2.
HRESULT CProtocolPacket::LoadErrorsAndFormat(IStream* stream, int width)
{
    BYTE count = 0;
    HRESULT hr = StreamReadBytes(stream, &count, 1);
    if (hr != S_OK)
        return hr;
    CWordArray codes;
    codes.SetSize(count);
    for (BYTE i = 0; i < count; ++i) {
        BYTE bytes[2] = {};
        hr = StreamReadBytes(stream, bytes, static_cast<ULONG>(width));
        if (hr != S_OK)
            return hr;
        // With width 2 the bytes 34 12 give 0x1234; with width 1 the single byte is the whole
        // code.
        codes[i] = width == 1 ? bytes[0] : static_cast<WORD>(bytes[0] | (bytes[1] << 8));
    }
    // The old errors survive a record that breaks off within the codes, since the new ones are
    // gathered aside until here.
    m_PErrors.Copy(codes);
    return StreamReadBytes(stream, &m_nPacketFormat, 1);
}

// --- CReqRespProtocolPacket ------------------------------------------------------------

CReqRespProtocolPacket::CReqRespProtocolPacket() = default;

CReqRespProtocolPacket::CReqRespProtocolPacket(CProtocolSpec* spec) : CProtocolPacket(spec) {}

// The base is built empty on purpose: the assignment below copies the base part too, through
// CProtocolPacket::operator=.
CReqRespProtocolPacket::CReqRespProtocolPacket(const CReqRespProtocolPacket& other) : CProtocolPacket()
{
    *this = other;
}

CReqRespProtocolPacket& CReqRespProtocolPacket::operator=(const CReqRespProtocolPacket& other)
{
    if (this == &other)
        return *this;
    // Must come first: it runs the virtual Clean, which in a derived class could otherwise wipe
    // members already copied.
    CProtocolPacket::operator=(other);
    m_strRequestName = other.m_strRequestName;
    m_strResponseName = other.m_strResponseName;
    m_nRequestFields = other.m_nRequestFields;
    m_nResponseFields = other.m_nResponseFields;
    m_bHasResponse = other.m_bHasResponse;
    m_nReserved = other.m_nReserved;
    return *this;
}

CReqRespProtocolPacket::~CReqRespProtocolPacket() = default;

// The single place where a side and an index become a field number; k counts from 1. With three
// request fields, response field 2 is packet field 5.
BYTE CReqRespProtocolPacket::GetSideFieldNumber(BYTE k, FieldSide side) const
{
    if (side == RequestSide)
        return k;
    if (side == ResponseSide) {
        // Added as int so that a sum past 255 is noticed: k = 250 with 10 request fields makes 260
        // and returns 0, instead of wrapping to field 4.
        const int number = k + m_nRequestFields;
        return number <= 0xFF ? static_cast<BYTE>(number) : 0;
    }
    return 0;
}

DWORD CReqRespProtocolPacket::GetFieldData(BYTE k, CAdvAnlzData& data, FieldSide side) const
{
    // Like the other side overloads below, this calls the overload without a side. Where that one
    // is virtual, a derived class's override therefore serves both forms.
    return GetFieldData(GetSideFieldNumber(k, side), data);
}

CString CReqRespProtocolPacket::GetFieldName(BYTE k, FieldSide side) const
{
    return GetFieldName(GetSideFieldNumber(k, side));
}

CString CReqRespProtocolPacket::GetFieldAbbr(BYTE k, FieldSide side) const
{
    return GetFieldAbbr(GetSideFieldNumber(k, side));
}

CString CReqRespProtocolPacket::GetFieldDesc(BYTE k, FieldSide side) const
{
    return GetFieldDesc(GetSideFieldNumber(k, side));
}

WORD CReqRespProtocolPacket::GetFieldId(BYTE k, FieldSide side) const
{
    return GetFieldId(GetSideFieldNumber(k, side));
}

DWORD CReqRespProtocolPacket::GetFieldLength(BYTE k, FieldSide side) const
{
    return GetFieldLength(GetSideFieldNumber(k, side));
}

const SSpecFieldAttr* CReqRespProtocolPacket::GetFieldExtraAttr(BYTE k, FieldSide side) const
{
    return GetFieldExtraAttr(GetSideFieldNumber(k, side));
}

BOOL CReqRespProtocolPacket::IsFieldOptional(BYTE k, FieldSide side) const
{
    return IsFieldOptional(GetSideFieldNumber(k, side));
}

CString CReqRespProtocolPacket::GetFieldBriefPattern(BYTE k, unsigned char radix, DWORD& bytes, FieldSide side,
                                                     BitTextOrder order, int byteByByte) const
{
    return GetFieldBriefPattern(GetSideFieldNumber(k, side), radix, bytes, order, byteByByte);
}

CString CReqRespProtocolPacket::GetFieldPattern(BYTE k, unsigned char radix, BitTextOrder order, DWORD unused,
                                                int byteByByte, FieldSide side) const
{
    // The side is the last argument here but the fourth in GetFieldBriefPattern, so calls cannot
    // be changed from one to the other by name alone.
    return GetFieldPattern(GetSideFieldNumber(k, side), radix, order, unused, byteByByte);
}

DWORD CReqRespProtocolPacket::GetFieldStartBit(BYTE k, FieldSide side) const
{
    // Zero is a real start bit, so a missing field needs another mark; the overload without a side
    // returns 0 in that case.
    constexpr DWORD kNone = 0xFFFFFFFFu;
    const SSpecFieldAttr* attr = GetFieldExtraAttr(k, side);
    if (!attr)
        return kNone;
    if (side == RequestSide)
        return attr->m_dwStartBit;
    const SSpecFieldAttr* first = GetFieldExtraAttr(1, ResponseSide);
    if (!first)
        return kNone;
    // Attributes hold start bits counted over the whole packet. If the first response field starts
    // at bit 64 and this one at 80, the result is 16.
    return attr->m_dwStartBit - first->m_dwStartBit;
}
