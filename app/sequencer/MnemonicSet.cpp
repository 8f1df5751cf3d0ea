#include "app/sequencer/MnemonicSet.h"

#include "app/model/USBPacket.h"

namespace {

bool inRange(int index)
{
    return index >= 0 && index < CMnemonicSet::kCount;
}

} // namespace

CMnemonicSet::CMnemonicSet()
{
    createPatterns();
}

CMnemonicSet::~CMnemonicSet() = default;

CMnemonicSet::CMnemonicSet(const CMnemonicSet& other)
{
    createPatterns();
    *this = other;
}

CMnemonicSet& CMnemonicSet::operator=(const CMnemonicSet& other)
{
    if (this != &other)
        for (int i = 0; i < kCount; ++i)
            *m_patterns[static_cast<size_t>(i)] = *other.m_patterns[static_cast<size_t>(i)];
    return *this;
}

void CMnemonicSet::createPatterns()
{
    for (int i = 0; i < kCount; ++i) {
        auto pattern = std::make_unique<CUSBPacket>();
        pattern->SetPid(CUSBPacket::PidIn);
        CString name;
        name.Format("Name%d", i + 1);
        pattern->SetName(name);
        m_patterns[static_cast<size_t>(i)] = std::move(pattern);
        m_enabled[static_cast<size_t>(i)] = 0;
    }
}

CString CMnemonicSet::GetName(int index) const
{
    return inRange(index) ? m_patterns[static_cast<size_t>(index)]->GetName() : CString();
}

void CMnemonicSet::SetName(int index, const CString& name)
{
    if (inRange(index))
        m_patterns[static_cast<size_t>(index)]->SetName(name);
}

CUSBPacket* CMnemonicSet::GetPattern(int index)
{
    return inRange(index) ? m_patterns[static_cast<size_t>(index)].get() : nullptr;
}

const CUSBPacket* CMnemonicSet::GetPattern(int index) const
{
    return inRange(index) ? m_patterns[static_cast<size_t>(index)].get() : nullptr;
}

int CMnemonicSet::GetPatternPid(int index) const
{
    return inRange(index) ? m_patterns[static_cast<size_t>(index)]->GetPid() : -1;
}

int CMnemonicSet::IsEnabled(int index) const
{
    return inRange(index) ? m_enabled[static_cast<size_t>(index)] : 0;
}

void CMnemonicSet::SetEnabled(int index, int enabled)
{
    if (inRange(index))
        m_enabled[static_cast<size_t>(index)] = enabled;
}

BOOL CMnemonicSet::IsAnyEnabled() const
{
    for (int flag : m_enabled)
        if (flag)
            return TRUE;
    return FALSE;
}
