/*
 * Keeps the state of a project selection pane: the open folder, the tick states of its entries and
 * one template per folder. A click in a tick folder changes the states, restores the pair rule and
 * copies the result into the template; in the other folders it only names the tool to start.
 * Restore and Save exchange the templates with a saved list, in which the first template also
 * carries the open folder. A new project is made from the open folder's states.
 */
#include "app/projects/ProjectSelectModel.h"

namespace {

struct SBuiltIn
{
    const char* name;
    DWORD launchMode;
    std::vector<BYTE> states;
};

const SBuiltIn& BuiltIn(int folder)
{
    // Indexed by folder. The state lists run parallel to ComponentIds: six entries for folder 0,
    // five for folder 1, none for the others.
    static const SBuiltIn templates[CProjectSelectModel::kFolderCount] = {
        {" Easy Capture", 0, {0, 1, 0, 1, 1, 1}},
        {" Easy Performance", 0, {0, 1, 0, 1, 1}},
        {" Advance Device Emulation", 1, {}},
        {" Advance Device Emulation", 1, {}},
    };
    return templates[folder];
}

bool ValidFolder(int folder)
{
    return folder >= 0 && folder < CProjectSelectModel::kFolderCount;
}

} // namespace

CProjectSelectModel::CProjectSelectModel()
{
    for (int folder = 0; folder < kFolderCount; ++folder) {
        const SBuiltIn& b = BuiltIn(folder);
        CCustomPrjTemplateInfo& t = m_templates[folder];
        t.SetName(b.name);
        t.SetProjectKind(static_cast<DWORD>(folder));
        t.SetLaunchMode(b.launchMode);
        t.AddComponentIds(ComponentIds(folder));
        t.AddComponentStates(b.states);
        // The pane's states and the template start out equal; Click and Restore keep them so by
        // calling StatesToTemplate.
        m_states[folder] = b.states;
    }
}

const char* CProjectSelectModel::FolderTitle(int folder)
{
    static const char* const titles[kFolderCount] = {
        " Capture & Timing Analyzer",
        " Performance Analyzer",
        " Device Emulation & OTG Exerciser",
        " Current & Voltage Measurements",
    };
    return ValidFolder(folder) ? titles[folder] : "";
}

std::vector<std::string> CProjectSelectModel::EntryTexts(int folder)
{
    // The order carries meaning: in folders 0 and 1, entries 0 and 1, and likewise 2 and 3, are
    // the advanced and easy options of one component, which the state code treats as exclusive
    // pairs.
    switch (folder) {
    case 0:
        return {" Capture and Trigger - Advanced Option", " Capture and Trigger - Easy Option",
                " Host Exerciser - Advanced Option",      " Host Exerciser - Easy Option",
                " Timing Analyzer",                       " Project Note"};
    case 1:
        return {" Performance Analyzer - Advanced Option", " Performance Analyzer - Easy Option",
                " Host Exerciser - Advanced Option", " Host Exerciser - Easy Option", " Project Note"};
    case 2:
        return {" Easy Device Emulation", " Advance Device Emulation", " Advance OTG Exerciser"};
    case 3:
        return {" Inrush Current",     " UnConfigured Current", " Suspend Current",
                " Operating Current", " VBUS ",                " VBUS Droop "};
    default:
        return {};
    }
}

std::vector<BYTE> CProjectSelectModel::ComponentIds(int folder)
{
    if (folder == 0)
        return {0, 1, 2, 3, 4, 5};
    // Ids 2, 3 and 5 are the same components as in folder 0, so an id is not the entry's position:
    // id 5 is entry 4 here.
    if (folder == 1)
        return {6, 7, 2, 3, 5};
    return {};
}

int CProjectSelectModel::EntryImage(int folder, int entry)
{
    static const int emulation[] = {13, 12, 14};
    if (folder == 2 && entry >= 0 && entry < 3)
        return emulation[entry];
    if (folder == 3 && entry >= 0 && entry < 6)
        return entry;
    return -1;
}

const std::vector<BYTE>& CProjectSelectModel::EntryStates(int folder) const
{
    // Static, so that the returned reference stays valid for a folder out of range.
    static const std::vector<BYTE> none;
    return ValidFolder(folder) ? m_states[folder] : none;
}

const CCustomPrjTemplateInfo& CProjectSelectModel::Template(int folder) const
{
    return m_templates[ValidFolder(folder) ? folder : 0];
}

void CProjectSelectModel::OpenFolder(int folder)
{
    if (ValidFolder(folder))
        m_nOpenFolder = folder;
}

void CProjectSelectModel::SetStates(int folder, const std::vector<BYTE>& states)
{
    // The folder is not checked, and the pair loop below touches entries 0 to 3, so the caller
    // must pass 0 or 1, the folders with enough components.
    std::vector<BYTE>& entries = m_states[folder];
    // The component list fixes the size, whatever was saved. With three saved states for folder 1,
    // entries 3 and 4 stay unticked; surplus states and values out of range are ignored.
    entries.assign(ComponentIds(folder).size(), STATE_UNTICKED);
    for (size_t i = 0; i < entries.size() && i < states.size(); ++i)
        if (states[i] <= STATE_UNTICKED)
            entries[i] = states[i];
    // Two ticked options of one pair would make a contradictory project.
    for (size_t first : {0u, 2u})
        if (entries[first] == STATE_TICKED && entries[first + 1] == STATE_TICKED)
            entries[first + 1] = STATE_UNAVAILABLE;
}

void CProjectSelectModel::StatesToTemplate(int folder)
{
    std::vector<BYTE>& states = m_templates[folder].GetComponentStates();
    states = m_states[folder];
}

void CProjectSelectModel::Restore(const std::vector<std::unique_ptr<CCustomPrjTemplateInfo>>& saved)
{
    for (size_t i = 0; i < saved.size() && i < static_cast<size_t>(kFolderCount); ++i) {
        // A missing template, or one with a nonzero launch mode, leaves the built-in one in place.
        if (!saved[i] || saved[i]->GetLaunchMode() != 0)
            continue;
        m_templates[i] = *saved[i];
    }
    for (int folder = 0; folder < kFolderCount; ++folder) {
        if (m_templates[folder].GetLaunchMode() != 0)
            continue;
        if (IsTickFolder(folder)) {
            SetStates(folder, m_templates[folder].GetComponentStates());
        } else {
            // A tool folder has no tick entries: its template keeps what it has.
            m_states[folder].clear();
        }
    }
    // SetStates has only resolved pairs with two ticks; this frees options left unavailable with
    // no ticked partner.
    ApplyPairRule();
    for (int folder : {0, 1}) {
        // The folder's ids and kind are the pane's own, whatever was saved.
        CCustomPrjTemplateInfo& t = m_templates[folder];
        t.m_aComponentIds = ComponentIds(folder);
        t.SetProjectKind(static_cast<DWORD>(folder));
        StatesToTemplate(folder);
    }
    // Unsigned, so one comparison rejects every value out of range, and the first folder opens
    // instead.
    const DWORD selected = m_templates[0].GetSelectedKind();
    m_nOpenFolder = selected < static_cast<DWORD>(kFolderCount) ? static_cast<int>(selected) : 0;
}

void CProjectSelectModel::Save(std::vector<std::unique_ptr<CCustomPrjTemplateInfo>>& saved)
{
    // The open folder travels in the first template, where Restore looks for it.
    m_templates[0].SetSelectedKind(static_cast<DWORD>(m_nOpenFolder));
    saved.clear();
    // Every folder is saved, whatever its launch mode, because Restore matches templates to
    // folders by position.
    for (const CCustomPrjTemplateInfo& t : m_templates)
        saved.push_back(std::make_unique<CCustomPrjTemplateInfo>(t));
}

void CProjectSelectModel::ApplyPairRule()
{
    for (int folder : {0, 1}) {
        std::vector<BYTE>& s = m_states[folder];
        if (s.size() < 4)
            continue;
        for (size_t first : {0u, 2u}) {
            BYTE& a = s[first];
            BYTE& b = s[first + 1];
            // An option may be unavailable only while its partner is ticked. If entry 0 is
            // unavailable and entry 1 merely unticked, neither could justify the lock, so both
            // become unticked.
            if (a != STATE_TICKED && b != STATE_TICKED && (a == STATE_UNAVAILABLE || b == STATE_UNAVAILABLE))
                a = b = STATE_UNTICKED;
        }
        // Entries from 4 on have no partner whose click could release them, and Click ignores
        // unavailable entries, so they must never stay locked.
        for (size_t always = 4; always < s.size(); ++always)
            if (s[always] == STATE_UNAVAILABLE)
                s[always] = STATE_UNTICKED;
    }
}

CProjectSelectModel::ETool CProjectSelectModel::Click(int entry)
{
    const int folder = m_nOpenFolder;
    if (!IsTickFolder(folder)) {
        static const ETool emulation[] = {TOOL_EASY_EMULATION, TOOL_ADVANCED_EMULATION, TOOL_OTG_EXERCISER};
        static const ETool measurement[] = {TOOL_INRUSH_CURRENT, TOOL_UNCONFIGURED_CURRENT, TOOL_SUSPEND_CURRENT,
                                            TOOL_OPERATING_CURRENT, TOOL_VBUS,             TOOL_VBUS_DROOP};
        if (folder == 2 && entry >= 0 && entry < 3)
            return emulation[entry];
        if (folder == 3 && entry >= 0 && entry < 6)
            return measurement[entry];
        return TOOL_NONE;
    }
    std::vector<BYTE>& s = m_states[folder];
    if (entry < 0 || static_cast<size_t>(entry) >= s.size() || s[entry] == STATE_UNAVAILABLE)
        return TOOL_NONE;
    s[entry] = s[entry] == STATE_TICKED ? STATE_UNTICKED : STATE_TICKED;
    if (entry < 4) {
        // Flipping the lowest bit gives the other half of the pair: 0 and 1, 2 and 3. Ticking
        // entry 2 makes 3 unavailable; unticking it makes 3 selectable again.
        const int partner = entry ^ 1;
        s[partner] = s[entry] == STATE_TICKED ? STATE_UNAVAILABLE : STATE_UNTICKED;
    }
    ApplyPairRule();
    StatesToTemplate(folder);
    return TOOL_NONE;
}

bool CProjectSelectModel::CanCreateProject(int busyCount) const
{
    if (busyCount != 0 || !IsTickFolder(m_nOpenFolder))
        return false;
    const std::vector<BYTE>& s = m_states[m_nOpenFolder];
    // Only the first pair counts, the folder's own analyzer. A ticked host exerciser or project
    // note alone does not allow a project.
    return s.size() >= 2 && (s[0] == STATE_TICKED || s[1] == STATE_TICKED);
}

CCustomPrjTemplateInfo CProjectSelectModel::MakeProjectTemplate() const
{
    CCustomPrjTemplateInfo made;
    // Works on a copy, so the pane keeps the difference between unticked and unavailable, which
    // the made template drops by storing 0 for both.
    std::vector<BYTE> states = m_states[m_nOpenFolder];
    for (BYTE& state : states)
        if (state != STATE_TICKED)
            state = 0;
    made.AddComponentStates(states);
    made.AddComponentIds(ComponentIds(m_nOpenFolder));
    made.SetProjectKind(static_cast<DWORD>(m_nOpenFolder));
    made.SetLaunchMode(m_templates[m_nOpenFolder].GetLaunchMode());
    return made;
}
