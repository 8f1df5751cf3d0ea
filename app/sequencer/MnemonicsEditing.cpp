#include "app/sequencer/MnemonicsEditing.h"

#include "app/model/USBPacket.h"
#include "platform/Exceptions.h"

CMnemonicsEditing::CMnemonicsEditing(CMnemonicSet& set, const CString& configPath)
    : m_set(set), m_configPath(configPath), m_opened(std::make_unique<CMnemonicSet>(set))
{
    for (int i = 0; i < m_set.GetCount(); ++i) {
        m_checks[static_cast<size_t>(i)] = m_set.IsEnabled(i) ? 1 : 0;
        m_openedFlags[static_cast<size_t>(i)] = m_set.IsEnabled(i);
    }
}

CMnemonicsEditing::~CMnemonicsEditing() = default;

int CMnemonicsEditing::GetCheck(int index) const
{
    if (index < 0 || index >= m_set.GetCount())
        return 0;
    return m_checks[static_cast<size_t>(index)];
}

void CMnemonicsEditing::SetCheck(int index, int checked)
{
    if (index >= 0 && index < m_set.GetCount())
        m_checks[static_cast<size_t>(index)] = checked ? 1 : 0;
}

BOOL CMnemonicsEditing::SaveTo(const CString& path)
{
    // The path is used as chosen: file names differ by case here.
    return !path.IsEmpty() && m_set.SaveFile(path);
}

void CMnemonicsEditing::takeFrom(const CMnemonicSet& source, const std::array<int, CMnemonicSet::kMaxCount>& flags)
{
    CDataBlockList* blocks = m_set.GetDataBlocks();
    m_set = source;
    m_set.SetDataBlocks(blocks);
    for (int i = 0; i < m_set.GetCount(); ++i)
        m_set.SetEnabled(i, flags[static_cast<size_t>(i)]);
}

BOOL CMnemonicsEditing::readInto(const CString& path)
{
    if (path.IsEmpty())
        return FALSE;
    CMnemonicSet read(m_set.GetCount());
    // A file of an old version keeps the reader's flags: start from ours.
    for (int i = 0; i < m_set.GetCount(); ++i)
        read.SetEnabled(i, m_set.IsEnabled(i));
    try {
        if (!read.LoadFile(path))
            return FALSE;
    } catch (const CException&) {
        return FALSE;
    }
    std::array<int, CMnemonicSet::kMaxCount> flags = {};
    for (int i = 0; i < read.GetCount(); ++i)
        flags[static_cast<size_t>(i)] = read.IsEnabled(i);
    takeFrom(read, flags);
    return TRUE;
}

BOOL CMnemonicsEditing::LoadFrom(const CString& path)
{
    if (!readInto(path))
        return FALSE;
    for (int i = 0; i < m_set.GetCount(); ++i)
        if (CUSBPacket* pattern = m_set.GetPattern(i))
            pattern->SetHidden(FALSE);
    return TRUE;
}

BOOL CMnemonicsEditing::Ok()
{
    for (int i = 0; i < m_set.GetCount(); ++i)
        m_set.SetEnabled(i, m_checks[static_cast<size_t>(i)]);
    return m_set.SaveFile(m_configPath);
}

void CMnemonicsEditing::Cancel()
{
    if (!readInto(m_configPath))
        takeFrom(*m_opened, m_openedFlags);
}
