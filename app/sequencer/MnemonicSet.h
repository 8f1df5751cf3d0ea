// CMnemonicSet: the eight named packet patterns (mnemonics) that the trace
// marks packets with. Only the names are kept so far.
#pragma once

#include "platform/CString.h"

#include <array>

class CMnemonicSet
{
public:
    static constexpr int kCount = 8;

    // The name of mnemonic index 0 to 7; empty outside.
    CString GetName(int index) const;
    void GetName(CString& name, int index) const { name = GetName(index); }
    void SetName(int index, const CString& name);

private:
    std::array<CString, kCount> m_names;
};
