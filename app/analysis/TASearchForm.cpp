/*
 * Holds the state of a search dialog between two copies of the criteria: the constructor reads
 * them in together with what the capture contains, the setters change the working copy, and Apply
 * writes it back. Until Apply runs, the caller's criteria stay as they were. Each list's "Check
 * All" state is stored rather than computed on reading, so code that changes an item's checked
 * flag has to refresh it.
 */
#include "app/analysis/TASearchForm.h"

#include "app/analysis/TADocument.h"

CTASearchForm::CTASearchForm(const CTASearchCriteria& criteria, const CTAReportData& report, bool searchPointerValid)
    : m_bSearchPointer(searchPointerValid), m_nDirection(criteria.direction), m_nStart(criteria.startPoint)
{
    // Enabled comes from the capture and checked from the criteria, independently, so a speed the
    // capture lacks can still be checked.
    m_speedEnabled[BoxFull] = report.GetSpeed(CTAExtractedData::SpeedFull) != 0;
    m_speedEnabled[BoxHigh] = report.GetSpeed(CTAExtractedData::SpeedHigh) != 0;
    m_speedEnabled[BoxLow] = report.GetSpeed(CTAExtractedData::SpeedLow) != 0;
    m_speedChecked[BoxFull] = criteria.fullSpeed != 0;
    m_speedChecked[BoxHigh] = criteria.highSpeed != 0;
    m_speedChecked[BoxLow] = criteria.lowSpeed != 0;

    const auto add = [](std::vector<SItem>& list, const char* text, DWORD occurs, DWORD checked) {
        // A std::string can't be built from a null pointer, so an item with no name gets an empty
        // text.
        list.push_back(SItem{text ? text : "", occurs != 0, checked != 0});
    };
    // Starts at 1, so row i of the packet list stands for PID i + 1; Apply depends on this shift.
    for (int pid = 1; pid < CTASearchCriteria::kPids; ++pid)
        add(m_lists[ListPackets], tanames::Find(tanames::Pids(), pid), report.GetPid(pid),
            criteria.pids[static_cast<size_t>(pid)]);
    for (int id = 0; id < CTASearchCriteria::kFields; ++id)
        add(m_lists[ListFields], tanames::Find(tanames::Fields(), id), report.GetField(id),
            criteria.fields[static_cast<size_t>(id)]);
    for (int kind = 0; kind < CTASearchCriteria::kErrors; ++kind)
        add(m_lists[ListErrors], tanames::Find(tanames::Errors(), kind), report.GetError(kind),
            criteria.errors[static_cast<size_t>(kind)]);
    for (int code = 0; code < CTASearchCriteria::kEvents; ++code)
        add(m_lists[ListEvents], tanames::Find(tanames::Events(), code), report.GetEvent(code),
            criteria.events[static_cast<size_t>(code)]);
    // Has to follow the filling of the lists, since it reads their items.
    for (int list = 0; list < kLists; ++list)
        updateCheckAll(list);
    // A start point that isn't offered can't stay selected, so it falls back to the ends of the
    // capture.
    if (!m_bSearchPointer && m_nStart == CTASearchCriteria::StartSearchPointer)
        m_nStart = CTASearchCriteria::StartEnds;
}

// Disabled items are ignored: two enabled checked items and one disabled unchecked item give true.
// A list with no enabled item gives false, which is why any is needed beside all.
void CTASearchForm::updateCheckAll(int list)
{
    bool any = false, all = true;
    for (const SItem& item : m_lists[list])
        if (item.enabled) {
            any = true;
            all = all && item.checked;
        }
    m_checkAll[list] = any && all;
}

void CTASearchForm::SetItem(int list, int item, bool checked)
{
    if (list < 0 || list >= kLists || item < 0 || item >= static_cast<int>(m_lists[list].size()))
        return;
    m_lists[list][static_cast<size_t>(item)].checked = checked;
    updateCheckAll(list);
}

void CTASearchForm::SetCheckAll(int list, bool checked)
{
    if (list < 0 || list >= kLists)
        return;
    m_checkAll[list] = checked;
    // Disabled items keep their own checked flag, so Apply still hands back what the criteria held
    // for them.
    for (SItem& item : m_lists[list])
        if (item.enabled)
            item.checked = checked;
}

void CTASearchForm::SetSpeed(int box, bool checked)
{
    if (box >= 0 && box < kSpeedBoxes)
        m_speedChecked[box] = checked;
}

// Clears disabled items too, unlike SetCheckAll, and leaves the speeds, direction and start point
// alone.
void CTASearchForm::ResetAll()
{
    for (int list = 0; list < kLists; ++list) {
        for (SItem& item : m_lists[list])
            item.checked = false;
        m_checkAll[list] = false;
    }
}

bool CTASearchForm::OkEnabled() const
{
    if (!m_speedChecked[BoxFull] && !m_speedChecked[BoxHigh] && !m_speedChecked[BoxLow])
        return false;
    for (const auto& list : m_lists)
        for (const SItem& item : list)
            if (item.checked)
                return true;
    return false;
}

const char* CTASearchForm::FirstStartCaption() const
{
    // StartEnds means opposite ends of the capture depending on the direction, so the caption has
    // to be read again after SetDirection.
    return m_nDirection == CTASearchCriteria::Backward ? "&End  of Samples" : "&Start of Samples";
}

void CTASearchForm::Apply(CTASearchCriteria& criteria) const
{
    criteria.direction = m_nDirection;
    criteria.fullSpeed = m_speedChecked[BoxFull];
    criteria.highSpeed = m_speedChecked[BoxHigh];
    criteria.lowSpeed = m_speedChecked[BoxLow];
    criteria.startPoint = m_nStart;
    // Undoes the constructor's shift: row 8 goes to pids[9], and the 15 rows fill pids[1] to
    // pids[15]. pids[0] has no row and keeps its value.
    for (size_t i = 0; i < m_lists[ListPackets].size(); ++i)
        criteria.pids[i + 1] = m_lists[ListPackets][i].checked;
    for (size_t i = 0; i < m_lists[ListFields].size(); ++i)
        criteria.fields[i] = m_lists[ListFields][i].checked;
    for (size_t i = 0; i < m_lists[ListErrors].size(); ++i)
        criteria.errors[i] = m_lists[ListErrors][i].checked;
    for (size_t i = 0; i < m_lists[ListEvents].size(); ++i)
        criteria.events[i] = m_lists[ListEvents][i].checked;
}
