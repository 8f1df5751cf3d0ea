#include "decoders/usbclass/HIDClassTexts.h"

#include "decoders/usbclass/HIDDescriptorSpec.h"
#include "decoders/usbclass/HIDPhysicalSpec.h"
#include "decoders/usbclass/HIDRequestSpec.h"

const char* const kHidPhysicalDesignatorName = "dPhysical%d-bDesignator";
const char* const kHidPhysicalEffortName = "dPhysical%d-bFlag-Effort";
const char* const kHidPhysicalQualifierName = "dPhysical%d-bFlag-Qualifier";

namespace {

// A field whose length its message decides: 0 to 65535 bits.
constexpr DWORD kHIDClassVariableMax = 65535;

// --- class requests ---------------------------------------------------------------------

const SFieldRow kRequestFields[] = {
    {HidRequestRecipient, "bmRequest-Recipient", "Recipient",
     "Bits 4..0 of bmRequestType: who the request is for (device, interface, endpoint or other).", 0, 5},
    {HidRequestType, "bmRequest-Type", "Type",
     "Bits 6..5 of bmRequestType: standard, class or vendor request.", 5, 2},
    {HidRequestDirection, "bmRequest-Direction", "Direction",
     "Bit 7 of bmRequestType: which way the data stage goes.", 7, 1},
    {HidRequestCode, "bRequest", nullptr, "The request being made.", 8, 8},
    {HidRequestValue, "wValue", nullptr, "A word whose meaning depends on the request.", 16, 16},
    {HidRequestIndex, "wIndex(Interface)", nullptr, "The number of the interface the request is for.", 32, 16},
    {HidRequestLength, "wLength", nullptr, "The number of bytes in the data stage.", 48, 16},
    {HidRequestReportData, "Data(Report)", nullptr, "Report", 64, 8, kHIDClassVariableMax},
    {HidRequestIdleRate, "Data(Idle rate)", nullptr, "Idle rate", 64, 8},
    {HidRequestReportType, "wValue-ReportType", "ReportType",
     "High byte of wValue: the type of report (input, output or feature).", 24, 8},
    {HidRequestReportId, "wValue-ReportID", "ReportID",
     "Low byte of wValue: the report ID, or 0 when the device uses none.", 16, 8},
    {HidRequestZero, "wValue-Zero", "Zero", "High byte of wValue: always zero for this request.", 24, 8},
    {HidRequestDuration, "wValue-Duration", "Duration",
     "High byte of wValue: how long a report may be held back, in steps of 4 ms; 0 means indefinitely.", 24, 8},
    {HidRequestProtocolData, "Data(Protocol Type)", nullptr, "Protocol is currently active", 64, 8},
    {HidRequestProtocolValue, "PotocolWvalue", nullptr, "wValue(Protocol)", 16, 16},
    {HidRequestUnexpected, "Unexpected", nullptr, "Unexpected", 152, 128, kHIDClassVariableMax},
};

const SOptionRow kRequestDirectionOptions[] = {
    {0, 0, 0, "Host to Device", "Host to Device Direction"},
    {1, 1, 1, "Device to Host", "Device to Host Direction"},
};

const SOptionRow kRequestTypeOptions[] = {
    {0, 0, 0, "Standard", "Standard Type"},
    {1, 1, 1, "Class", "Class Type"},
    {2, 2, 2, "Vendor", "Vendor Type"},
    {3, 3, 3, "Reserved", "Reserved Type"},
};

const SOptionRow kRequestRecipientOptions[] = {
    {0, 0, 0, "Device", "Device Recipient"},
    {1, 1, 1, "Interface", "Interface Recipient"},
    {2, 2, 2, "Endpoint", "Endpoint Recipient"},
    {3, 3, 3, "Other", "Other Recipient"},
    {4, 31, 4, "Reserved", "Reserved Recipient"},
};

const SOptionRow kRequestCodeOptions[] = {
    {0, 0, 7, "Unknown"},
    {1, 1, 0, "Get Report", "Asks the device for a report over the control pipe."},
    {2, 2, 1, "Get Idle", "Reads the current idle rate of an input report."},
    {3, 3, 2, "Get Protocol", "Reads whether the boot protocol or the report protocol is active."},
    {4, 8, 3, "Reserved"},
    {9, 9, 4, "Set Report", "Sends a report to the device over the control pipe."},
    {10, 10, 5, "Set Idle", "Limits how often an input report is sent while its data does not change."},
    {11, 11, 6, "Set Protocol", "Switches the device between the boot protocol and the report protocol."},
    {12, 255, 7, "Unknown"},
};

const SOptionRow kRequestReportTypeOptions[] = {
    {0, 0, 0, "Unknown"},
    {1, 1, 1, "Input", "A report the device sends to the host."},
    {2, 2, 2, "Output", "A report the host sends to the device."},
    {3, 3, 3, "Feature"},
    {4, 255, 4, "Reserved"},
};

const SOptionRow kRequestProtocolDataOptions[] = {
    {0, 0, 1, "Boot_Protocol "},
    {1, 1, 2, "Report_Protocol "},
    {2, 255, 0, "Unknown"},
};

const SOptionRow kRequestProtocolValueOptions[] = {
    {0, 0, 1, "Boot_Protocol", "Boot_Protocol "},
    {1, 1, 2, "Report_Protocol"},
    {2, 255, 0, "Unknown"},
};

const SOptionListRows kRequestOptionLists[] = {
    {HidRequestDirection, 1, kRequestDirectionOptions},
    {HidRequestType, 2, kRequestTypeOptions},
    {HidRequestRecipient, 5, kRequestRecipientOptions},
    {HidRequestCode, 8, kRequestCodeOptions},
    {HidRequestReportType, 8, kRequestReportTypeOptions},
    {HidRequestProtocolData, 8, kRequestProtocolDataOptions},
    {HidRequestProtocolValue, 8, kRequestProtocolValueOptions},
};

// --- the HID class descriptor -------------------------------------------------------------

const SFieldRow kDescriptorFields[] = {
    {HidDescLength, "bLength", nullptr, "The size of this descriptor in bytes.", 0, 8},
    {HidDescType, "bDescriptorType", nullptr, "The type of a descriptor: HID, report or physical.", 8, 8},
    {HidDescVersion, "bcdHID", nullptr, "The release of the HID class definition the device follows, in BCD.", 16, 16},
    {HidDescCountry, "bCountryCode", nullptr,
     "The country the hardware is localized for; 0 when it is not localized.", 32, 8},
    {HidDescNumDescriptors, "bNumDescriptors", nullptr,
     "The number of class descriptors (at least one report descriptor) that follow.", 40, 8},
    {HidDescClassLength, "wDescriptorLength", nullptr, "The total size of the class descriptor in bytes.", 56, 16},
    {HidDescUnexpected, "Unexpected", nullptr, "Unexpected", 72, 8, kHIDClassVariableMax},
};

const SOptionRow kDescriptorTypeOptions[] = {
    {0x21, 0x21, 33, "HID"},
    {0x22, 0x22, 34, "Report"},
    {0x23, 0x23, 35, "Physical"},
    {0x24, 0x2F, 36, "Reserved"},
};

const SOptionRow kCountryOptions[] = {
    {0, 0, 0, "Not Supported"},
    {1, 1, 1, "Arabic"},
    {2, 2, 2, "Belgian"},
    {3, 3, 3, "Canadian-Bilingual"},
    {4, 4, 4, "Canadian-French"},
    {5, 5, 5, "Czech Republic"},
    {6, 6, 6, "Danish"},
    {7, 7, 7, "Finnish"},
    {8, 8, 8, "French"},
    {9, 9, 9, "German"},
    {10, 10, 10, "Greek"},
    {11, 11, 11, "Hebrew"},
    {12, 12, 12, "Hungary"},
    {13, 13, 13, "International (ISO)"},
    {14, 14, 14, "Italian"},
    {15, 15, 15, "Japan (Katakana)"},
    {16, 16, 16, "Korean"},
    {17, 17, 17, "Latin American"},
    {18, 18, 18, "Netherlands/Dutch"},
    {19, 19, 19, "Norwegian"},
    {20, 20, 20, "Persian (Farsi)"},
    {21, 21, 21, "Poland"},
    {22, 22, 22, "Portuguese"},
    {23, 23, 23, "Russia"},
    {24, 24, 24, "Slovakia"},
    {25, 25, 25, "Spanish"},
    {26, 26, 26, "Swedish"},
    {27, 27, 27, "Swiss/French"},
    {28, 28, 28, "Swiss/German"},
    {29, 29, 29, "Switzerland"},
    {30, 30, 30, "Taiwan"},
    {31, 31, 31, "Turkish-Q"},
    {32, 32, 32, "UK"},
    {33, 33, 33, "US"},
    {34, 34, 34, "Yugoslavia"},
    {35, 35, 35, "Turkish-F"},
    {36, 255, 36, "Reserved"},
};

const SOptionListRows kDescriptorOptionLists[] = {
    {HidDescType, 8, kDescriptorTypeOptions},
    {HidDescCountry, 8, kCountryOptions},
};

// --- physical descriptors ---------------------------------------------------------------

const SFieldRow kPhysicalFields[] = {
    {HidPhysNumber, "bNumber", nullptr, "The number of physical descriptor sets.", 0, 8},
    {HidPhysLength, "bLength", nullptr, "The length of each descriptor set.", 8, 16},
    {HidPhysBias, "bPhysicalInfo-Bias", "Bias", "Bits 7..5 of bPhysicalInfo: which hand the set is meant for.", 29,
     3},
    {HidPhysPreference, "bPhysicalInfo-Preference", "Preference",
     "Bits 4..0 of bPhysicalInfo: how much this set is preferred; 0 for none.", 24, 5},
    {HidPhysDesignator, "dPhysical-bDesignator", "bDesignator",
     "The part of the body that works the control.", 32, 8},
    {HidPhysQualifier, "dPhysical-bFlags-Qualifier", "Qualifier",
     "Bits 7..5 of bFlags: which of a pair of body parts (right, left, both, either, center).", 45, 3},
    {HidPhysEffort, "dPhysical-bFlags-Effort", "Effort",
     "Bits 4..0 of bFlags: how easily the body part reaches the control; 0 is the easiest.", 40, 5},
    {HidPhysUnexpected, "Unexpected", nullptr, "Unexpected", 48, 8, kHIDClassVariableMax},
};

const SOptionRow kBiasOptions[] = {
    {0, 0, 0, "Not applicable"}, {1, 1, 1, "Right hand"},  {2, 2, 2, "Left hand"},
    {3, 3, 3, "Both hands"},     {4, 4, 4, "Either hand"}, {5, 7, 5, "Reserved"},
};

const SOptionRow kDesignatorOptions[] = {
    {0, 0, 0, "None"},
    {1, 1, 1, "Hand"},
    {2, 2, 2, "Eyeball"},
    {3, 3, 3, "Eyebrow"},
    {4, 4, 4, "Eyelid"},
    {5, 5, 5, "Ear"},
    {6, 6, 6, "Nose"},
    {7, 7, 7, "Mouth"},
    {8, 8, 8, "Upper lip"},
    {9, 9, 9, "Lower lip"},
    {10, 10, 10, "Jaw"},
    {11, 11, 11, "Neck"},
    {12, 12, 12, "Upper arm"},
    {13, 13, 13, "Elbow"},
    {14, 14, 14, "Forearm"},
    {15, 15, 15, "Wrist"},
    {16, 16, 16, "Palm"},
    {17, 17, 17, "Thumb"},
    {18, 18, 18, "Index finger"},
    {19, 19, 19, "Middle fingeR"},
    {20, 20, 20, "Ring finger"},
    {21, 21, 21, "Little fingeR"},
    {22, 22, 22, "Head"},
    {23, 23, 23, "Shoulder"},
    {24, 24, 24, "Hip"},
    {25, 25, 25, "Waist"},
    {26, 26, 26, "Thigh"},
    {27, 27, 27, "Knee"},
    {28, 28, 28, "Calf"},
    {29, 29, 29, "Ankle"},
    {30, 30, 30, "Foot"},
    {31, 31, 31, "Heel"},
    {32, 32, 32, "Ball of foot"},
    {33, 33, 33, "Big toe"},
    {34, 34, 34, "Second toe"},
    {35, 35, 35, "Third toe"},
    {36, 36, 36, "Fourth toe"},
    {37, 37, 37, "Little toe"},
    {38, 38, 38, "Brow"},
    {39, 39, 39, "Cheek"},
    {40, 255, 40, "Reserved"},
};

const SOptionRow kQualifierOptions[] = {
    {0, 0, 0, "Not applicable"}, {1, 1, 1, "Right"},  {2, 2, 2, "Left"},     {3, 3, 3, "Both"},
    {4, 4, 4, "Either"},         {5, 5, 5, "Center"}, {6, 7, 6, "Reserved"},
};

const SOptionListRows kPhysicalOptionLists[] = {
    {HidPhysBias, 8, kBiasOptions},
    {HidPhysDesignator, 8, kDesignatorOptions},
    {HidPhysQualifier, 8, kQualifierOptions},
};

} // namespace

std::span<const SFieldRow> HIDRequestFieldRows()
{
    return kRequestFields;
}

std::span<const SOptionListRows> HIDRequestOptionLists()
{
    return kRequestOptionLists;
}

const char* HIDRequestShortName(ULONGLONG code)
{
    for (const SOptionRow& row : kRequestCodeOptions)
        if (code >= row.low && code <= row.high)
            return row.abbr;
    return "";
}

std::span<const SFieldRow> HIDDescriptorFieldRows()
{
    return kDescriptorFields;
}

std::span<const SOptionListRows> HIDDescriptorOptionLists()
{
    return kDescriptorOptionLists;
}

std::span<const SFieldRow> HIDPhysicalFieldRows()
{
    return kPhysicalFields;
}

std::span<const SOptionListRows> HIDPhysicalOptionLists()
{
    return kPhysicalOptionLists;
}
