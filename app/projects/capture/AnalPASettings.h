// CAnalPASettings: the settings of an easy performance-analyzer project
// (.epp): one ready-made measurement chosen by category and item. At run
// time the matching ready-made advanced project (GetPresetFileName)
// supplies the counters, timers and expressions.
//
// Stream: u32 format version (2), from version 2 on the base stream, then
// copies of base fields (run options, sample count, time interval, output
// file, ten run settings, name, creation time, data-block file, active
// page), the run-exerciser flag, the device address, the show-report
// flag, u8 category, the selected items (i32 count, u32 each), from
// version 2 on the error and NAK retry counts, then the command list and
// the scanner. The later copy of a base field is the one kept; a
// version-1 project (no base stream) is saved again as version 2.
#pragma once

#include "app/descriptors/USBDev.h"
#include "app/exerciser/ExrCommand.h"
#include "app/projects/AnalPrjSettings.h"
#include "platform/CString.h"

#include <vector>

class CAnalPASettings : public CAnalPrjSettings
{
public:
    static constexpr DWORD kFormatVersion = 2;
    static constexpr int kCategories = 4;

    // One ready-made measurement an easy project offers.
    struct SMeasurement
    {
        const char* name;
        const char* formula;
        DWORD item;
    };

    explicit CAnalPASettings(const SProjectEnvironment& environment = {});
    ~CAnalPASettings() override;

    // The own stream (see the file's comment). A negative item count or one
    // the archive cannot hold throws CArchiveException before anything is
    // allocated for it; other archive errors pass on.
    void Serialize(CArchive& ar) override;
    // The base first, then category, selected items, run-exerciser flag and
    // command list. Device address, show-report flag and scanner stay.
    CAnalPrjSettings& operator=(const CAnalPrjSettings& other) override;
    CAnalPASettings& operator=(const CAnalPASettings& other)
    {
        operator=(static_cast<const CAnalPrjSettings&>(other));
        return *this;
    }

    // The chart series names of the chosen item ("name_(unit)"); both left
    // unchanged without an item or for an item no table names.
    void GetSeriesNames(CString& first, CString& second) const;
    // The ready-made advanced project of the chosen item at the project's
    // analyzer speed ("" without one). The automatic speed (3) and any
    // other code but 1 and 2 take the high-speed preset.
    CString GetPresetFileName() const;

    // The measurements of a category (empty outside 0 to 3).
    static const std::vector<SMeasurement>& GetMeasurements(int category);

    // The chosen item; -1 without one.
    long GetSelectedItem() const { return m_selectedItems.empty() ? -1 : static_cast<long>(m_selectedItems.front()); }

    DWORD m_bRunExerciser = 0;
    CExrCommandList m_ExrCommandList;
    CUSBDevScanner m_DevScanner;
    // Not stored.
    CString m_strEndpoint;
    CString m_strDeviceAddress = "XX";
    std::vector<DWORD> m_selectedItems;
    BYTE m_nCategory = 0;
    DWORD m_bShowReport = 1;
};
