/*
 * Holds the default report font and the rules behind two dialogs: one for the data format and
 * bytes per row, one for which devices a report covers. The rules work on plain values and texts,
 * apart from ApplyTo, which writes the device choice into the document.
 */
#include "app/reports/DataReportSettings.h"

#include "app/reports/DataReportDoc.h"

CDataReportSettings::CDataReportSettings()
{
    m_font.SetLogFont(DefaultLogFont());
}

CDataReportSettings::~CDataReportSettings() = default;

LOGFONT CDataReportSettings::DefaultLogFont()
{
    LOGFONT font;
    font.lfHeight = 14;
    font.lfWidth = 7;
    font.lfWeight = 400;
    font.lfPitchAndFamily = 32;
    SetFaceName(font, "Arial");
    return font;
}

namespace datareportsetting {

// The items run ASCII 0, Binary 1, Hex 2, whatever the values of the format constants; an unknown
// format gives -1, no item.
int FormatToItem(int format)
{
    switch (format) {
    case CDataReportSettings::kHex:
        return 2;
    case CDataReportSettings::kBinary:
        return 1;
    case CDataReportSettings::kAscii:
        return 0;
    default:
        return -1;
    }
}

// The match is exact, and any other text keeps the current format.
int TextToFormat(const CString& text, int current)
{
    if (text == "Hex")
        return CDataReportSettings::kHex;
    if (text == "ASCII")
        return CDataReportSettings::kAscii;
    if (text == "Binary")
        return CDataReportSettings::kBinary;
    return current;
}

// Moves the number to the nearer limit and sets a message: Hex 45 becomes 40, Binary 3 becomes 4.
// A null message means nothing was changed, which is also the result for an unknown text.
SFieldCheck CheckOnLeaving(const CString& comboText, long number)
{
    SFieldCheck check{number, nullptr};
    if (comboText == "ASCII" || comboText == "Hex") {
        if (number < 12 || number > 40) {
            check.value = number < 12 ? 12 : 40;
            check.message = kWideRangeText;
        }
    } else if (comboText == "Binary") {
        if (number < 4 || number > 8) {
            check.value = number < 4 ? 4 : 8;
            check.message = kBinaryRangeText;
        }
    }
    return check;
}

// Unlike CheckOnLeaving, a number out of range gets a fixed default, not the nearest limit: 45
// gives 20, or 5 in binary.
int BytesPerRowOnOk(int format, long number)
{
    if (format == CDataReportSettings::kBinary)
        return number >= 4 && number <= 8 ? static_cast<int>(number) : 5;
    return number >= 12 && number <= 40 ? static_cast<int>(number) : 20;
}

} // namespace datareportsetting

namespace selectreporttype {

CString ItemText(int address)
{
    CString text;
    text.Format("Device Address %d", address);
    return text;
}

SChoice MakeChoice(const std::array<bool, 128>& present, bool selectionAvailable)
{
    SChoice choice;
    choice.mode = CDataReportDoc::ModeAll;
    choice.selectionAvailable = selectionAvailable;
    for (int a = 0; a < 128; ++a)
        if (present[static_cast<size_t>(a)])
            choice.addresses.push_back(a);
    // chosen runs parallel to addresses, one flag per present device, all off at first.
    choice.chosen.assign(choice.addresses.size(), false);
    return choice;
}

bool CanAccept(const SChoice& choice)
{
    if (choice.mode != CDataReportDoc::ModeSelectedDevices)
        return true;
    for (bool on : choice.chosen)
        if (on)
            return true;
    return false;
}

void ApplyTo(const SChoice& choice, CDataReportDoc& doc)
{
    doc.SetReportMode(choice.mode);
    // Every device is cleared in every mode, so no earlier selection outlasts a change of mode.
    for (int a = 0; a < CDataReportDoc::kDeviceCount; ++a)
        doc.SetDeviceSelected(a, false);
    if (choice.mode != CDataReportDoc::ModeSelectedDevices)
        return;
    for (size_t i = 0; i < choice.addresses.size() && i < choice.chosen.size(); ++i)
        if (choice.chosen[i])
            doc.SetDeviceSelected(choice.addresses[i], true);
}

} // namespace selectreporttype
