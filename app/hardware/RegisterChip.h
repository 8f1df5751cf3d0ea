// What every register block of the board shares: the interface that reaches
// the board and the simulation flag under which its board operations succeed
// without touching it.
#pragma once

#include "platform/Types.h"

class CHwInterface;

class CRegisterChip
{
public:
    void SetInterface(CHwInterface* hw) { m_pInterface = hw; }
    void SetSimulationMode(BOOL on) { m_bSimulation = on; }
    BOOL IsSimulationMode() const { return m_bSimulation; }

protected:
    explicit CRegisterChip(BOOL simulation) : m_bSimulation(simulation) {}
    ~CRegisterChip() = default;

    BOOL m_bSimulation;
    CHwInterface* m_pInterface = nullptr;
};
