// What the "Data Report Setting" dialog decides, as plain code: the values
// its controls show for a setting, what choosing a data format shows, the
// row width it accepts, the view-format captions, the rule that one report
// parameter stays checked, and what OK stores.
#pragma once

#include "payloadreport/TallyraSetting.h"

#include "platform/CString.h"

#include <vector>

class CTallyraDoc;

namespace tallyrasetting {

// Radio indexes of the groups: "Binary", "Hex", "ASCII"; "Decimal", "Hex";
// first view format (continuous), second (separate).
int FormatToRadio(int format);
int RadioToFormat(int radio);
int RadixToRadio(int radix);
int RadioToRadix(int radio);
int LayoutToRadio(BOOL continuous);
BOOL RadioToLayout(int radio);

// The message when the last checked parameter is unchecked.
inline constexpr const char* kAtLeastOneText = "At least one item has to be checked";
// The message for a row width outside 1 to 2048.
inline constexpr const char* kRowWidthRangeText = "Please enter an integer between 1 and 2048.";

bool IsRowWidthAccepted(long long bytes);

// The view-format captions from sub-parameter captions 0 and 1: "Transfers
// Only" and "Transfers && Transactions" (a doubled ampersand shows one).
CString FirstViewCaption(const CString& subParam0);
CString SecondViewCaption(const CString& subParam0, const CString& subParam1);

// The values the dialog's controls hold.
struct SSettingDlgValues
{
    int bytesPerRow = 15;
    int formatRadio = 1;
    int viewRadio = 1;
    BOOL showTextPanel = TRUE;
    BOOL showOffset = TRUE;
    int radixRadio = 1;
    bool textPanelCheckShown = true;  // hidden while ASCII is chosen
    STallyraLogFont font;
    std::vector<BYTE> checks;  // one per parameter flag
};

// The values of a setting as the dialog opens on them.
SSettingDlgValues OpenValues(const CTallyraSetting& setting);
// Choosing a data format radio: the field shows that format's stored row
// width (what was typed for another format is dropped), and the text-panel
// check shows for binary and hexadecimal only.
void ChooseFormat(SSettingDlgValues& values, const CTallyraSetting& setting, int radio);
// A check of the parameter list changed: when none is left checked, the
// entry is checked again and false is returned (the dialog says
// kAtLeastOneText).
bool KeepOneChecked(SSettingDlgValues& values, int entry);
// OK: the values into the setting (the row width to the chosen format's
// only; the text panel off with ASCII).
void ApplyValues(const SSettingDlgValues& values, CTallyraSetting& setting);

} // namespace tallyrasetting
