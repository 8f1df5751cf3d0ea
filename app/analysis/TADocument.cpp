#include "app/analysis/TADocument.h"

#include "platform/Archive.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_SERIAL(CTABound, CObject, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTASequentialBound, CObject, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTAEvent, CTASequentialBound, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTASpeed, CTASequentialBound, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTAError, CTABound, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTAPacketField, CTABound, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTAReportData, CObject, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTAExtractedData, CObject, VERSIONABLE_SCHEMA | 0)
IMPLEMENT_SERIAL(CTADoc, CObject, VERSIONABLE_SCHEMA | 0)

namespace {

constexpr int kBookmarkBytes = 60;
// A value read from a file is never trusted to size anything by itself.
constexpr DWORD kMaxFieldBytes = 0x10000;

} // namespace

// --- records ---------------------------------------------------------------------------------------

void CTABound::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_nStart << m_nEnd;
    else
        ar >> m_nStart >> m_nEnd;
}

void CTASequentialBound::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
        ar << m_nEnd;
    else
        ar >> m_nEnd;
}

void CTASequentialBound::serializeWithCode(CArchive& ar, BYTE& code)
{
    if (ar.IsStoring())
        ar << m_nEnd << code;
    else
        ar >> m_nEnd >> code;
}

void CTAError::Serialize(CArchive& ar)
{
    CTABound::Serialize(ar);
    if (ar.IsStoring())
        ar << m_nKind;
    else
        ar >> m_nKind;
}

void CTAPacketField::SetValue(const CByteArray* value)
{
    m_value.RemoveAll();
    if (value)
        m_value.Copy(*value);
}

void CTAPacketField::Serialize(CArchive& ar)
{
    CTABound::Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_nFieldId << static_cast<DWORD>(m_value.GetSize());
        if (m_value.GetSize() > 0)
            ar.Write(m_value.GetData(), static_cast<UINT>(m_value.GetSize()));
        return;
    }
    DWORD count = 0;
    ar >> m_nFieldId >> count;
    if (count > kMaxFieldBytes)
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    const INT_PTR at = m_value.GetSize();
    m_value.SetSize(at + static_cast<INT_PTR>(count));
    if (count > 0 && ar.Read(m_value.GetData() + at, count) != count)
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
}

void CTARecordArray::DeleteAll()
{
    for (INT_PTR i = 0; i < GetSize(); ++i)
        delete GetAt(i);
    RemoveAll();
}

void CTAReportData::Serialize(CArchive& ar)
{
    for (DWORD& word : m_words) {
        if (ar.IsStoring())
            ar << word;
        else
            ar >> word;
    }
}

// --- the extracted data --------------------------------------------------------------------------------

void CTAExtractedData::AddSample(int line, BYTE samples)
{
    if (line >= LineDPlus && line <= LineRcv)
        m_lines[static_cast<size_t>(line)].Add(samples);
}

void CTAExtractedData::AddSamplingStretch(int end, BYTE speed)
{
    m_samplingSpeeds.Add(new CTASpeed(end, speed));
}

void CTAExtractedData::AddDeviceSpeedStretch(int end, BYTE speed)
{
    m_deviceSpeeds.Add(new CTASpeed(end, speed));
}

int CTAExtractedData::GetBit(int line, int sample) const
{
    if (line < LineDPlus || line > LineRcv || sample < 0 || sample >= m_nSampleCount)
        return 1;
    const CByteArray& bytes = m_lines[static_cast<size_t>(line)];
    const INT_PTR at = sample / 8;
    if (at >= bytes.GetSize())
        return 1;
    return (bytes[at] >> (sample % 8)) & 1;
}

void CTAExtractedData::Serialize(CArchive& ar)
{
    if (!ar.IsStoring()) {
        for (CTARecordArray* list : {&m_clock, &m_samplingSpeeds, &m_deviceSpeeds, &m_oneBits, &m_events, &m_fields})
            list->DeleteAll();
        for (CTARecordArray& list : m_errors)
            list.DeleteAll();
    }
    for (CByteArray& line : m_lines)
        line.Serialize(ar);
    for (CTARecordArray* list : {&m_clock, &m_samplingSpeeds, &m_deviceSpeeds, &m_oneBits, &m_events, &m_fields})
        list->Serialize(ar);
    for (CTARecordArray& list : m_errors)
        list.Serialize(ar);
    if (ar.IsStoring()) {
        ar << m_nSampleCount << m_nTrigger << m_nDisplayLength << m_nDisplayTrigger << m_nFastestSampling
           << m_bMixedSampling << m_dTimeScale;
    } else {
        ar >> m_nSampleCount >> m_nTrigger >> m_nDisplayLength >> m_nDisplayTrigger >> m_nFastestSampling >>
            m_bMixedSampling >> m_dTimeScale;
    }
}

// --- the document ----------------------------------------------------------------------------------------

void CTADoc::SetLink(const BYTE id[16])
{
    std::memcpy(m_linkId.data(), id, m_linkId.size());
    m_bLinked = 1;
}

void CTADoc::GetLinkId(BYTE id[16]) const
{
    std::memcpy(id, m_linkId.data(), m_linkId.size());
}

void CTADoc::Serialize(CArchive& ar)
{
    m_data.Serialize(ar);
    m_report.Serialize(ar);
    if (ar.IsStoring()) {
        // The identifier's 32-bit and two 16-bit words are little-endian
        // in memory as in the file: its bytes go as they are.
        ar.Write(m_linkId.data(), static_cast<UINT>(m_linkId.size()));
        ar << m_nTriggerItemCode << m_bLinked << static_cast<DWORD>(m_bookmarks.size());
        for (const STABookmark& b : m_bookmarks) {
            BYTE bytes[kBookmarkBytes] = {};
            std::memcpy(bytes, &b.position, 4);
            std::memcpy(bytes + 4, b.name, sizeof b.name);
            bytes[4 + sizeof b.name - 1] = 0;
            ar.Write(bytes, kBookmarkBytes);
        }
        return;
    }
    if (ar.Read(m_linkId.data(), static_cast<UINT>(m_linkId.size())) != m_linkId.size())
        AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
    int count = 0;
    ar >> m_nTriggerItemCode >> m_bLinked >> count;
    m_bookmarks.clear();
    // A count beyond what the window keeps reads no bookmark.
    if (std::abs(static_cast<long long>(count)) > kMaxBookmarks || count < 0)
        return;
    for (int i = 0; i < count; ++i) {
        BYTE bytes[kBookmarkBytes] = {};
        if (ar.Read(bytes, kBookmarkBytes) != kBookmarkBytes)
            AfxThrowArchiveException(CArchiveException::endOfFile, ar.m_strFileName);
        STABookmark b;
        std::memcpy(&b.position, bytes, 4);
        std::memcpy(b.name, bytes + 4, sizeof b.name);
        b.name[sizeof b.name - 1] = 0;
        m_bookmarks.push_back(b);
    }
}
