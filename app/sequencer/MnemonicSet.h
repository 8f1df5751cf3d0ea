// CMnemonicSet: the eight named packet patterns (mnemonics) that the trace
// marks packets with and that a search can look for. Each pattern is an
// ordinary packet record whose fields may hold don't-care bits; a new set
// holds IN tokens named Name1 to Name8, all disabled.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <memory>

class CUSBPacket;

class CMnemonicSet
{
public:
    static constexpr int kCount = 8;

    CMnemonicSet();
    ~CMnemonicSet();
    // Copies the other set's patterns; the enabled flags stay as they were.
    CMnemonicSet(const CMnemonicSet& other);
    CMnemonicSet& operator=(const CMnemonicSet& other);

    int GetCount() const { return kCount; }
    // The name of mnemonic index 0 to 7; empty outside.
    CString GetName(int index) const;
    void GetName(CString& name, int index) const { name = GetName(index); }
    // An empty name is ignored.
    void SetName(int index, const CString& name);
    // The pattern of index 0 to 7 (owned by the set); nullptr outside.
    CUSBPacket* GetPattern(int index);
    const CUSBPacket* GetPattern(int index) const;
    // The pattern's PID (16 a non-standard packet, -1 a bus event).
    int GetPatternPid(int index) const;
    int IsEnabled(int index) const;
    void SetEnabled(int index, int enabled);
    BOOL IsAnyEnabled() const;

private:
    void createPatterns();

    std::array<std::unique_ptr<CUSBPacket>, kCount> m_patterns;
    std::array<int, kCount> m_enabled = {};
};
