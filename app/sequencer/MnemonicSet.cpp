#include "app/sequencer/MnemonicSet.h"

CString CMnemonicSet::GetName(int index) const
{
    return index >= 0 && index < kCount ? m_names[static_cast<size_t>(index)] : CString();
}

void CMnemonicSet::SetName(int index, const CString& name)
{
    if (index >= 0 && index < kCount)
        m_names[static_cast<size_t>(index)] = name;
}
