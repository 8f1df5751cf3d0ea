/*
 * Finds the sample nearest to a given one where something the criteria ask for begins. Find picks
 * a direction, and each direction makes three passes, over error kinds, packet fields and events,
 * sharing one running best that a later pass replaces only with a nearer sample. A candidate
 * counts only if AllowsSpeed accepts the speed at its sample. The searcher holds plain pointers,
 * so the criteria and data must outlive it.
 */
#include "app/analysis/TASearch.h"

#include "app/analysis/TADocument.h"

bool CTASearchCriteria::AllowsSpeed(int speed) const
{
    switch (speed) {
    case CTAExtractedData::SpeedHigh:
        return highSpeed != 0;
    case CTAExtractedData::SpeedFull:
        return fullSpeed != 0;
    case CTAExtractedData::SpeedLow:
        return lowSpeed != 0;
    default:
        return false;
    }
}

int CTASearcher::Find(int from, BOOL backward) const
{
    // The helpers below dereference both pointers unchecked, so this test must come before them.
    if (!m_pCriteria || !m_pData)
        return -1;
    return backward ? findBackward(from) : findForward(from);
}

bool CTASearcher::allowedAt(int sample) const
{
    return m_pCriteria->AllowsSpeed(m_pData->GetSamplingSpeedAt(sample));
}

int CTASearcher::eventCandidate(int index) const
{
    const CTAEvent* event = m_pData->GetEvent(index);
    if (!event)
        return -1;
    const int start = m_pData->GetEventStart(index);
    if (!event->IsPacket()) {
        const int code = event->GetCode();
        return code < CTASearchCriteria::kEvents && m_pCriteria->events[static_cast<size_t>(code)] ? start : -1;
    }
    // Packet events carry their PID as an offset from kPacket: a code of kPacket + 9 gives pid 9
    // and tests pids[9].
    const int pid = event->GetCode() - CTAEvent::kPacket;
    if (pid < 0 || pid >= CTASearchCriteria::kPids || !m_pCriteria->pids[static_cast<size_t>(pid)])
        return -1;
    // A packet is reported at its PID field: the field after the one that
    // holds the packet's start (its SYNC).
    const int field = m_pData->FindFieldIndex(start);
    // Without a field after the start, the packet's own start is returned instead.
    if (const CTAPacketField* pidField = m_pData->GetField(field >= 0 ? field + 1 : -1))
        return pidField->GetStart();
    return start;
}

namespace {

bool searchedField(const CTASearchCriteria& criteria, const CTAPacketField& field)
{
    const int id = field.GetFieldId();
    return id < CTASearchCriteria::kFields && criteria.fields[static_cast<size_t>(id)] != 0;
}

} // namespace

int CTASearcher::findForward(int from) const
{
    const int count = m_pData->GetSampleCount();
    // One past the last sample means nothing found yet, so an empty capture also ends in -1.
    int best = count;
    for (int kind = 0; kind < CTASearchCriteria::kErrors; ++kind) {
        if (!m_pCriteria->errors[static_cast<size_t>(kind)])
            continue;
        const int start = m_pData->FindNextErrorStart(kind, from, TRUE);
        if (start >= 0 && start < best && allowedAt(start))
            best = start;
    }
    for (int i = 0; i < m_pData->GetFieldCount(); ++i) {
        const CTAPacketField* field = m_pData->GetField(i);
        const int start = field->GetStart();
        if (searchedField(*m_pCriteria, *field) && allowedAt(start) && start > from && start < best) {
            // Stopping at the first hit relies on fields being in ascending start order. With from
            // 100, an error at 250 and a field at 180, best drops from 250 to 180, and an event at
            // 300 is then refused.
            best = start;
            break;
        }
    }
    for (int i = 0; i < m_pData->GetEventCount(); ++i) {
        const int candidate = eventCandidate(i);
        if (candidate >= 0 && candidate > from && candidate < best && allowedAt(candidate)) {
            best = candidate;
            break;
        }
    }
    return best == count ? -1 : best;
}

int CTASearcher::findBackward(int from) const
{
    int best = -1;
    for (int kind = 0; kind < CTASearchCriteria::kErrors; ++kind) {
        if (!m_pCriteria->errors[static_cast<size_t>(kind)])
            continue;
        const int start = m_pData->FindNextErrorStart(kind, from, FALSE);
        if (start >= 0 && start > best && start < from && allowedAt(start))
            best = start;
    }
    for (int i = m_pData->GetFieldCount() - 1; i >= 0; --i) {
        const CTAPacketField* field = m_pData->GetField(i);
        const int start = field->GetStart();
        if (searchedField(*m_pCriteria, *field) && allowedAt(start) && start > best && start < from) {
            best = start;
            break;
        }
    }
    for (int i = m_pData->GetEventCount() - 1; i >= 0; --i) {
        const int candidate = eventCandidate(i);
        // The candidate already beats best, so it can be returned at once; this relies on
        // candidates descending as the index does.
        if (candidate >= 0 && candidate > best && candidate < from && allowedAt(candidate))
            return candidate;
    }
    return best;
}
