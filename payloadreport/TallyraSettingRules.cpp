/*
 * Translates between a stored setting and the values the dialog's controls hold, without touching
 * a window. OpenValues fills the values when the dialog opens, ChooseFormat and KeepOneChecked
 * adjust them while it is used, and ApplyValues stores them at the end. The small converters work
 * in pairs, so an index turned into a setting and back stays the same.
 */
#include "payloadreport/TallyraSettingRules.h"

#include <algorithm>

namespace tallyrasetting {

// The radio order differs from the stored numbers: format 0 is radio 1, format 1 is radio 0, and 2
// stays 2. An unknown format selects hexadecimal.
int FormatToRadio(int format)
{
    switch (format) {
    case CTallyraSetting::formatBinary:
        return 0;
    case CTallyraSetting::formatAscii:
        return 2;
    default:
        return 1;
    }
}

int RadioToFormat(int radio)
{
    switch (radio) {
    case 0:
        return CTallyraSetting::formatBinary;
    case 2:
        return CTallyraSetting::formatAscii;
    default:
        return CTallyraSetting::formatHex;
    }
}

int RadixToRadio(int radix)
{
    return radix == CTallyraSetting::radixDecimal ? 0 : 1;
}

int RadioToRadix(int radio)
{
    return radio == 0 ? CTallyraSetting::radixDecimal : CTallyraSetting::radixHex;
}

int LayoutToRadio(BOOL continuous)
{
    return continuous ? 0 : 1;
}

BOOL RadioToLayout(int radio)
{
    return radio == 0 ? TRUE : FALSE;
}

bool IsRowWidthAccepted(long long bytes)
{
    // Both ends are accepted. The test takes the wide type so that it runs before narrowing to
    // int, where 4294967312 could turn into 16.
    return bytes >= CTallyraSetting::kMinBytesPerRow && bytes <= CTallyraSetting::kMaxBytesPerRow;
}

CString FirstViewCaption(const CString& subParam0)
{
    return subParam0 + "s Only";
}

CString SecondViewCaption(const CString& subParam0, const CString& subParam1)
{
    return subParam0 + "s && " + subParam1 + "s";
}

SSettingDlgValues OpenValues(const CTallyraSetting& setting)
{
    SSettingDlgValues values;
    values.formatRadio = FormatToRadio(setting.m_nDataFormat);
    values.bytesPerRow = setting.GetBytesPerRow(setting.m_nDataFormat);
    values.textPanelCheckShown = setting.m_nDataFormat != CTallyraSetting::formatAscii;
    values.radixRadio = RadixToRadio(setting.m_nOffsetRadix);
    values.viewRadio = LayoutToRadio(setting.m_bContinuousView);
    values.showTextPanel = setting.m_bShowTextPanel;
    values.showOffset = setting.m_bShowOffset;
    values.font = setting.GetLogFont();
    values.checks.assign(setting.m_paramFlags.begin(), setting.m_paramFlags.end());
    return values;
}

void ChooseFormat(SSettingDlgValues& values, const CTallyraSetting& setting, int radio)
{
    values.formatRadio = radio;
    values.bytesPerRow = setting.GetBytesPerRow(RadioToFormat(radio));
    values.textPanelCheckShown = RadioToFormat(radio) != CTallyraSetting::formatAscii;
}

bool KeepOneChecked(SSettingDlgValues& values, int entry)
{
    // An empty list has nothing checked either, so it also returns false, and the range test below
    // keeps the entry from being written outside it.
    if (std::any_of(values.checks.begin(), values.checks.end(), [](BYTE c) { return c != 0; }))
        return true;
    if (entry >= 0 && entry < static_cast<int>(values.checks.size()))
        values.checks[static_cast<size_t>(entry)] = 1;
    return false;
}

void ApplyValues(const SSettingDlgValues& values, CTallyraSetting& setting)
{
    const int format = RadioToFormat(values.formatRadio);
    setting.m_nDataFormat = format;
    setting.SetBytesPerRow(format, values.bytesPerRow);
    setting.m_nOffsetRadix = RadioToRadix(values.radixRadio);
    setting.m_bContinuousView = RadioToLayout(values.viewRadio);
    // Forced off for ASCII, since the hidden check box may still hold TRUE from another format.
    setting.m_bShowTextPanel = format == CTallyraSetting::formatAscii ? FALSE : values.showTextPanel;
    setting.m_bShowOffset = values.showOffset;
    setting.SetLogFont(values.font);
    // Stops at the shorter of the two lists, so the setting's flag array keeps its length.
    for (size_t i = 0; i < values.checks.size() && i < static_cast<size_t>(setting.m_paramFlags.GetSize()); ++i)
        setting.m_paramFlags[static_cast<INT_PTR>(i)] = values.checks[i] ? 1 : 0;
}

} // namespace tallyrasetting
