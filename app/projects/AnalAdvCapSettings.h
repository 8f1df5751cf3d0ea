// CAnalAdvCapSettings: the settings of an advanced capture project (.acp),
// in which the user writes the sequencer program, the mnemonics and the
// exerciser program directly. It adds the auto-run choice to the common
// project settings; the project's output is a protocol sample file.
#pragma once

#include "app/projects/AnalPrjSettings.h"

class CAnalAdvCapSettings : public CAnalPrjSettings
{
public:
    // The common defaults, then output kind 4 (a sample file) and 1000
    // samples.
    explicit CAnalAdvCapSettings(const SProjectEnvironment& environment = {});
    ~CAnalAdvCapSettings() override;

    // The common record, then the project word, the auto-run flag and the
    // auto-run count (32 bits each).
    void Serialize(CArchive& ar) override;
    // Copies the common part only: the three own words stay.
    using CAnalPrjSettings::operator=;

    DWORD m_bAutoRun = 0;
    DWORD m_nAutoRunCount = 20;
    // 2 in a new project; stored and read, used by nothing else.
    DWORD m_dwAdvancedWord = 2;
};
