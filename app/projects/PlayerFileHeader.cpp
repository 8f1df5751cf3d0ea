/*
 * Stores and loads the record through one method, with the fields in the same order both ways.
 * Loading collects version, counts and names in local variables and assigns them to the members
 * only after the signature has been read, so an exception leaves those members as they were.
 */
#include "app/projects/PlayerFileHeader.h"

#include "platform/Archive.h"
#include "platform/Exceptions.h"

void CPlayerFileHeader::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << m_nVersion << static_cast<unsigned int>(m_nSampleCount) << m_nCounterCount << m_nTimerCount;
        // The counts are public and can hold any number, so the second condition keeps the index
        // inside the array.
        for (int i = 0; i < m_nCounterCount && i < kMaxNames; ++i)
            ar << m_counterNames[static_cast<size_t>(i)];
        for (int i = 0; i < m_nTimerCount && i < kMaxNames; ++i)
            ar << m_timerNames[static_cast<size_t>(i)];
        m_signature.Serialize(ar);
        return;
    }
    BYTE version = 0;
    unsigned int samples = 0;
    int counters = 0, timers = 0;
    ar >> version >> samples >> counters >> timers;
    // Checked before any name is read, because the counts become indexes into four-element arrays.
    if (version != 1 || counters < 0 || counters > kMaxNames || timers < 0 || timers > kMaxNames)
        AfxThrowArchiveException(CArchiveException::badSchema);
    std::array<CString, kMaxNames> counterNames, timerNames;
    for (int i = 0; i < counters; ++i)
        ar >> counterNames[static_cast<size_t>(i)];
    for (int i = 0; i < timers; ++i)
        ar >> timerNames[static_cast<size_t>(i)];
    if (!m_signature.Serialize(ar))
        AfxThrowArchiveException(CArchiveException::endOfFile);
    m_nVersion = version;
    m_nSampleCount = samples;
    m_nCounterCount = counters;
    m_nTimerCount = timers;
    m_counterNames = counterNames;
    m_timerNames = timerNames;
}

CString CPlayerFileHeader::GetCounterName(int j) const
{
    // The count sets the limit: with a count of 2, index 2 gives an empty string even if the array
    // still holds a name there.
    return j >= 0 && j < m_nCounterCount ? m_counterNames[static_cast<size_t>(j)] : CString();
}

CString CPlayerFileHeader::GetTimerName(int j) const
{
    return j >= 0 && j < m_nTimerCount ? m_timerNames[static_cast<size_t>(j)] : CString();
}

void CPlayerFileHeader::SetNames(const std::array<CString, 4>& counters, const std::array<CString, 4>& timers)
{
    m_counterNames = counters;
    m_timerNames = timers;
    // All four names of each kind count from here on, empty ones included.
    m_nCounterCount = kMaxNames;
    m_nTimerCount = kMaxNames;
}
