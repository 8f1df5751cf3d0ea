// The display settings that every data report view shares (the format of
// the payload bytes, the bytes per data line and the font), and what the
// two dialogs of the data report decide, as plain code: the "DataReport
// View Setting" dialog's limits of Bytes/Row, and the "Select Report Type"
// dialog's report modes and device addresses.
//
// The application's settings object holds the one CDataReportSettings; it
// is not stored, so every start begins with the defaults.
#pragma once

#include "app/model/ViewerFont.h"
#include "platform/CString.h"
#include "platform/Types.h"

#include <array>
#include <vector>

class CDataReportDoc;

class CDataReportSettings
{
public:
    // Formats of the payload bytes.
    static constexpr int kHex = 2;
    static constexpr int kBinary = 4;
    static constexpr int kAscii = 7;

    CDataReportSettings();
    virtual ~CDataReportSettings();
    CDataReportSettings(const CDataReportSettings&) = delete;
    CDataReportSettings& operator=(const CDataReportSettings&) = delete;

    // The font of a new settings object: Arial (drawn as Liberation Sans),
    // 14 pixels high, 7 wide, normal weight, a proportional sans-serif.
    static LOGFONT DefaultLogFont();

    int m_nDataFormat = kHex;
    int m_nBytesPerRow = 20;
    CViewerFont m_font;
};

namespace datareportsetting {

inline constexpr const char* kCaption = "DataReport View Setting";
// The combo box's items, in this order.
inline constexpr std::array<const char*, 3> kFormatItems = {"ASCII", "Binary", "Hex"};
inline constexpr const char* kWideRangeText = "In this mode, choose number in range of ( 12 - 40 ) for Bytes/Row";
inline constexpr const char* kBinaryRangeText = " In this mode, choose number in range of ( 4 - 8 ) for Bytes/Row";
// The font the font chooser starts from at every opening of the dialog:
// Arial at 17 tenths of a point.
inline constexpr const char* kChooserFace = "Arial";
inline constexpr int kChooserTenthsOfPoint = 17;

// The combo item a format selects: "Hex" for 2, "Binary" for 4, "ASCII" for
// 7; -1 (nothing) for any other.
int FormatToItem(int format);
// The format of a combo text; current when the text names none.
int TextToFormat(const CString& text, int current);

// Leaving the Bytes/Row field with the combo box showing text: the number
// the field then shows, and the message shown first (nullptr when the
// number stands).
struct SFieldCheck
{
    long value = 0;
    const char* message = nullptr;
};
SFieldCheck CheckOnLeaving(const CString& comboText, long number);
// OK: the bytes per row stored for a format (5 for the binary format and
// 20 for the others when the number lies outside their limits).
int BytesPerRowOnOk(int format, long number);

} // namespace datareportsetting

namespace selectreporttype {

inline constexpr const char* kCaption = "Select Report Type";
inline constexpr const char* kGroupText = " Report Types ";
inline constexpr const char* kSelectionText = "Report &Selection";
inline constexpr const char* kAllText = "Report &All";
inline constexpr const char* kDevicesText = "Report Selected &Device";
inline constexpr const char* kNoDeviceText = "Select the device addresses to report.";
inline constexpr int kIdSelection = 2769;
inline constexpr int kIdAll = 1250;
inline constexpr int kIdDevices = 3006;
inline constexpr int kIdList = 1000;

// What the dialog shows and gives.
struct SChoice
{
    int mode = 1;                    // CDataReportDoc::ReportMode
    bool selectionAvailable = true;  // the trace's window has selected rows
    std::vector<int> addresses;      // the list's items: the trace's device addresses, ascending
    std::vector<bool> chosen;        // one per item
};

// The list item of an address: "Device Address %d".
CString ItemText(int address);
// A choice over the addresses present (flags by address 0 to 127): "Report
// All" chosen, nothing in the list selected.
SChoice MakeChoice(const std::array<bool, 128>& present, bool selectionAvailable);
// Whether the list takes part (only for "Report Selected Device").
inline bool ListEnabled(const SChoice& choice)
{
    return choice.mode == 2;
}
// Whether OK may close the dialog: the selected devices' mode needs at
// least one address chosen (kNoDeviceText otherwise).
bool CanAccept(const SChoice& choice);
// The report's mode and its 128 device flags.
void ApplyTo(const SChoice& choice, CDataReportDoc& doc);

} // namespace selectreporttype
