#include "decoders/usbclass/HIDReportTexts.h"

#include "decoders/usbclass/HIDReportSpec.h"

namespace {

// A field whose length a prefix decides: 0 to 65535 bits.
constexpr DWORD kVariableMax = 65535;

const SFieldRow kFields[] = {
    {HidReportSize, "bSize", nullptr, "Numeric expression specifying size of data: 0 = 0 bytes, 1 = 1 byte, 2 = 2 bytes, 3 = 4 bytes.", 0, 2},
    {HidReportType, "bType", nullptr,
     "Numeric expression identifying type of item where: 0 = Main, 1 = Global, 2 = Local, 3 = Reserved.", 2, 2},
    {HidReportMainTag, "Main bTag", nullptr,
     "Numeric expression specifying the function of the Main item: Input, Output, Feature, Collection or End "
     "Collection.",
     4, 4},
    {HidReportGlobalTag, "Global bTag", nullptr, "Global bTag", 4, 4},
    {HidReportLocalTag, "Local bTag", nullptr, "Local bTag", 4, 4},
    {HidReportReserved, "Reserved", nullptr, "Reserved", 4, 4},
    {HidReportData, "Data", nullptr, "The item's data: 0, 1, 2 or 4 bytes for a short item, bDataSize bytes for a long item.",
     8, 8, kVariableMax},
    {HidReportLongDataSize, "bDataSize", nullptr, "Size of the long item's data in bytes.", 8, 8},
    {HidReportLongItemTag, "bLongItemTag", nullptr, "Long item tag; the values 0xF0 to 0xFF are vendor defined.", 16, 8},
    {HidReportUsagePage, "Usage page", nullptr,
     "Unsigned integer specifying the current Usage Page. Since a usage are 32 bit values, Usage Page items can be "
     "used to conserve space in a report descriptor by setting the high order 16 bits of a subsequent usages.",
     8, 8, kVariableMax},
    {HidReportUsageGenericDesktop, "Usage Generic Desktop Controls", nullptr, "Usage Generic Desktop Controls", 8, 8,
     kVariableMax},
    {HidReportUsageSimulation, "Usage Simulation Controls", nullptr, "Usage Simulation Controls", 8, 8, kVariableMax},
    {HidReportUsageVr, "Usage VR Controls", nullptr, "Usage VR Controls", 8, 8, kVariableMax},
    {HidReportUsageSport, "Usage Sport Controls", nullptr, "Usage Sport Controls", 8, 8, kVariableMax},
    {HidReportUsageGame, "Usage Game Controls", nullptr, "Usage Game Controls", 8, 8, kVariableMax},
    {HidReportUsageGenericDevice, "Usage Generic Device Controls", nullptr, "Usage Generic Device Controls", 8, 8,
     kVariableMax},
    {HidReportUsageKeyboard, "Usage Keyboard/Keypad", nullptr, "Usage Keyboard/Keypad", 8, 8, kVariableMax},
    {HidReportUsageLeds, "Usage LEDs", nullptr, "Usage LEDs", 8, 8, kVariableMax},
    {HidReportUsageButton, "Usage Button", nullptr, "Usage Button", 8, 8, kVariableMax},
    {HidReportUsageOrdinal, "Usage Ordinal", nullptr, "Usage Ordinal", 8, 8, kVariableMax},
    {HidReportUsageTelephony, "Usage Telephony", nullptr, "Usage Telephony", 8, 8, kVariableMax},
    {HidReportUsageConsumer, "Usage Consumer", nullptr, "Usage Consumer", 8, 8, kVariableMax},
    {HidReportUsageDigitizer, "Usage Digitizer", nullptr, "Usage Digitizer", 8, 8, kVariableMax},
    {HidReportUsageAlphanumeric, "Usage Alphanumeric Display", nullptr, "Usage Alphanumeric Display", 8, 8,
     kVariableMax},
    {HidReportUsageMedical, "Usage Medical Instruments", nullptr, "Usage Medical Instruments", 8, 8, kVariableMax},
    {HidReportUnexpected, "Unexpected", nullptr, "Unexpected", 16, 8, kVariableMax},
};

const SOptionRow kTypeOptions[] = {
    {0, 0, 0, "Main", "Main items are used to either define or group certain types of data fields within a Report descriptor."},
    {1, 1, 1, "Global", "Global items describe rather than define data from a control."},
    {2, 2, 2, "Local", "Local item tags define characteristics of controls."},
    {3, 3, 3, "Reserved"},
};

constexpr const char* kCollectionText =
    "A Collection item identifies a relationship between two or more data (Input, Output, or Feature).";

// In list order: the reserved low tags first.
const SOptionRow kMainTagOptions[] = {
    {0, 7, 5, "Reserved"},
    {8, 8, 0, "Input", "Refers to the data from one or more similar controls on a device."},
    {9, 9, 1, "Output", "Refers to the data to one or more similar controls on a device such as setting the position "
                        "of a single or multiple-axis motor."},
    {11, 11, 2, "Feature", "Describes device input and output not intended for consumption by the end user."},
    {10, 10, 3, "Collection", kCollectionText},
    {12, 12, 4, "End Collection", kCollectionText},
    {13, 15, 5, "Reserved"},
};

const SOptionRow kGlobalTagOptions[] = {
    {0, 0, 0, "Usage Page", "Unsigned integer specifying the current Usage Page."},
    {1, 1, 1, "Logical Minimum", "Extent value in logical units. This is the minimum value that a variable or array "
                                 "item will report."},
    {2, 2, 2, "Logical Maximum", "Extent value in logical units. This is the maximum value that a variable or array "
                                 "item will report."},
    {3, 3, 3, "Physical Minimum", "Minimum value for the physical extent of a variable item."},
    {4, 4, 4, "Physical Maximum", "Maximum value for the physical extent of a variable item."},
    {5, 5, 5, "Unit Exponent", "Value of the unit exponent in base 10."},
    {6, 6, 6, "Unit", "Unit values."},
    {7, 7, 7, "Report Size", "Unsigned integer specifying the size of the report fields in bits."},
    {8, 8, 8, "Report ID", "Unsigned value that specifies the Report ID."},
    {9, 9, 9, "Report Count", "Unsigned integer specifying the number of data fields for the item."},
    {10, 10, 10, "Push", "Places a copy of the global item state table on the stack."},
    {11, 11, 11, "Pop", "Replaces the item state table with the top structure from the stack."},
    {12, 15, 12, "Reserved", "Range reserved for future use."},
};

// "Designator Minimum " ends in a blank, the reserved tags' name in a full
// stop; tag 9 is not named.
const SOptionRow kLocalTagOptions[] = {
    {0, 0, 0, "Usage", "Usage index for an item usage; represents a suggested usage for the item or collection."},
    {1, 1, 1, "Usage Minimum", "Defines the starting usage associated with an array or bitmap."},
    {2, 2, 2, "Usage Maximum", "Defines the ending usage associated with an array or bitmap."},
    {3, 3, 3, "Designator Index", "Determines the body part used for a control. Index points to a designator in the "
                                  "Physical descriptor."},
    {4, 4, 4, "Designator Minimum ", "Defines the index of the starting designator associated with an array or bitmap."},
    {5, 5, 5, "Designator Maximum", "Defines the index of the ending designator associated with an array or bitmap."},
    {6, 6, 6, "String Index", "String index for a String descriptor; allows a string to be associated with a "
                              "particular item or control."},
    {7, 7, 7, "String Minimum", "Specifies the first string index when assigning a group of sequential strings to "
                                "controls in an array or bitmap."},
    {8, 8, 8, "String Maximum", "Specifies the last string index when assigning a group of sequential strings to "
                                "controls in an array or bitmap."},
    {10, 10, 9, "Delimiter", "Defines the beginning or end of a set of local items."},
    {11, 15, 10, "Reserved", "Reserved."},
};

const SOptionRow kUsagePageOptions[] = {
    {0x00, 0x00, 0, "Undefined"},
    {0x01, 0x01, 1, "Generic Desktop Controls"},
    {0x02, 0x02, 2, "Simulation Controls"},
    {0x03, 0x03, 3, "VR Controls"},
    {0x04, 0x04, 4, "Sport Controls"},
    {0x05, 0x05, 5, "Game Controls"},
    {0x06, 0x06, 6, "Generic Device Controls"},
    {0x07, 0x07, 7, "Keyboard/Keypad"},
    {0x08, 0x08, 8, "LEDs"},
    {0x09, 0x09, 9, "Button"},
    {0x0A, 0x0A, 10, "Ordinal"},
    {0x0B, 0x0B, 11, "Telephony"},
    {0x0C, 0x0C, 12, "Consumer"},
    {0x0D, 0x0D, 13, "Digitizer"},
    {0x0E, 0x0E, 14, "Reserved"},
    {0x0F, 0x0F, 15, "PID Page"},
    {0x10, 0x10, 16, "Unicode"},
    {0x11, 0x13, 14, "Reserved"},
    {0x14, 0x14, 17, "Alphanumeric Display"},
    {0x15, 0x3F, 14, "Reserved"},
    {0x40, 0x40, 18, "Medical Instruments"},
    {0x41, 0x7F, 14, "Reserved"},
    {0x80, 0x83, 19, "Monitor pages"},
    {0x84, 0x87, 20, "Power pages"},
    {0x88, 0x8B, 14, "Reserved"},
    {0x8C, 0x8C, 21, "Bar Code Scanner page"},
    {0x8D, 0x8D, 22, "Scale page"},
    {0x8E, 0x8E, 23, "Magnetic Stripe Reading (MSR) Devices"},
    {0x8F, 0x8F, 24, "Reserved Point of Sale pages"},
    {0x90, 0x90, 25, "Camera Control Page"},
    {0x91, 0x91, 26, "Arcade Page"},
    {0x92, 0xFEFF, 14, "Reserved"},
    {0xFF00, 0xFFFF, 27, "Vendor-defined"},
};

// Generic desktop controls (page 0x01). "Motion Wakeup " ends in a blank.
const SOptionRow kGenericDesktopOptions[] = {
    {0x00, 0x00, 0, "Undefined"},
    {0x01, 0x01, 1, "Pointer"},
    {0x02, 0x02, 2, "Mouse"},
    {0x03, 0x03, 3, "Reserved"},
    {0x04, 0x04, 4, "Joystick"},
    {0x05, 0x05, 5, "Game Pad"},
    {0x06, 0x06, 6, "Keyboard"},
    {0x07, 0x07, 7, "Keypad"},
    {0x08, 0x08, 8, "Multi-axis Controller"},
    {0x09, 0x2F, 3, "Reserved"},
    {0x30, 0x30, 9, "X"},
    {0x31, 0x31, 10, "Y"},
    {0x32, 0x32, 11, "Z"},
    {0x33, 0x33, 12, "Rx"},
    {0x34, 0x34, 13, "Ry"},
    {0x35, 0x35, 14, "Rz"},
    {0x36, 0x36, 15, "Slider"},
    {0x37, 0x37, 16, "Dial"},
    {0x38, 0x38, 17, "Wheel"},
    {0x39, 0x39, 18, "Hat switch"},
    {0x3A, 0x3A, 19, "Counted Buffer"},
    {0x3B, 0x3B, 20, "Byte Count"},
    {0x3C, 0x3C, 21, "Motion Wakeup "},
    {0x3D, 0x3D, 22, "Start"},
    {0x3E, 0x3E, 23, "Select"},
    {0x3F, 0x3F, 3, "Reserved"},
    {0x40, 0x40, 24, "Vx"},
    {0x41, 0x41, 25, "Vy"},
    {0x42, 0x42, 26, "Vz"},
    {0x43, 0x43, 27, "Vbrx"},
    {0x44, 0x44, 28, "Vbry"},
    {0x45, 0x45, 29, "Vbrz"},
    {0x46, 0x46, 30, "Vno"},
    {0x47, 0x47, 31, "Feature Notification"},
    {0x48, 0x7F, 3, "Reserved"},
    {0x80, 0x80, 32, "System Control"},
    {0x81, 0x81, 33, "System Power Down"},
    {0x82, 0x82, 34, "System Sleep"},
    {0x83, 0x83, 35, "System Wake Up"},
    {0x84, 0x84, 36, "System Context Menu"},
    {0x85, 0x85, 37, "System Main Menu"},
    {0x86, 0x86, 38, "System App Menu"},
    {0x87, 0x87, 39, "System Menu Help"},
    {0x88, 0x88, 40, "System Menu Exit"},
    {0x89, 0x89, 41, "System Menu Select"},
    {0x8A, 0x8A, 42, "System Menu Right"},
    {0x8B, 0x8B, 43, "System Menu Left"},
    {0x8C, 0x8C, 44, "System Menu Up"},
    {0x8D, 0x8D, 45, "System Menu Down"},
    {0x8E, 0x8E, 46, "System Cold Restart"},
    {0x8F, 0x8F, 47, "System Warm Restart"},
    {0x90, 0x90, 48, "D-pad Up"},
    {0x91, 0x91, 49, "D-pad Down"},
    {0x92, 0x92, 50, "D-pad Right"},
    {0x93, 0x93, 51, "D-pad Left"},
    {0x94, 0x9F, 3, "Reserved"},
    {0xA0, 0xA0, 52, "System Dock"},
    {0xA1, 0xA1, 53, "System Undock"},
    {0xA2, 0xA2, 54, "System Setup"},
    {0xA3, 0xA3, 55, "System Break"},
    {0xA4, 0xA4, 56, "System Debugger Break"},
    {0xA5, 0xA5, 57, "Application Break"},
    {0xA6, 0xA6, 58, "Application Debugger Break"},
    {0xA7, 0xA7, 59, "System Speaker Mute"},
    {0xA8, 0xA8, 60, "System Hibernate"},
    {0xA9, 0xAF, 3, "Reserved"},
    {0xB0, 0xB0, 61, "System Display Invert"},
    {0xB1, 0xB1, 62, "System Display Internal"},
    {0xB2, 0xB2, 63, "System Display External"},
    {0xB3, 0xB3, 64, "System Display Both"},
    {0xB4, 0xB4, 65, "System Display Dual"},
    {0xB5, 0xB5, 66, "System Display Toggle Int/Ext"},
    {0xB6, 0xB6, 67, "System Display Swap Primary/Secondary"},
    {0xB7, 0xB7, 68, "System Display LCD Autoscale"},
    {0xB8, 0xFFFF, 3, "Reserved"},
};

// Simulation controls (page 0x02). "Anti_Torque Control" has its
// underscore.
const SOptionRow kSimulationOptions[] = {
    {0x00, 0x00, 0, "Undefined"},
    {0x01, 0x01, 1, "Flight Simulation Device"},
    {0x02, 0x02, 2, "Automobile Simulation Device"},
    {0x03, 0x03, 3, "Tank Simulation Device"},
    {0x04, 0x04, 4, "Spaceship Simulation Device"},
    {0x05, 0x05, 5, "Submarine Simulation Device"},
    {0x06, 0x06, 6, "Sailing Simulation Device"},
    {0x07, 0x07, 7, "Motorcycle Simulation Device"},
    {0x08, 0x08, 8, "Sports Simulation Device"},
    {0x09, 0x09, 9, "Airplane Simulation Device"},
    {0x0A, 0x0A, 10, "Helicopter Simulation Device"},
    {0x0B, 0x0B, 11, "Magic Carpet Simulation Device"},
    {0x0C, 0x0C, 12, "Bicycle Simulation Device"},
    {0x0D, 0x1F, 13, "Reserved"},
    {0x20, 0x20, 14, "Flight Control Stick"},
    {0x21, 0x21, 15, "Flight Stick"},
    {0x22, 0x22, 16, "Cyclic Control"},
    {0x23, 0x23, 17, "Cyclic Trim"},
    {0x24, 0x24, 18, "Flight Yoke"},
    {0x25, 0x25, 19, "Track Control"},
    {0x26, 0xAF, 13, "Reserved"},
    {0xB0, 0xB0, 20, "Aileron"},
    {0xB1, 0xB1, 21, "Aileron Trim"},
    {0xB2, 0xB2, 22, "Anti_Torque Control"},
    {0xB3, 0xB3, 23, "Autopilot Enable"},
    {0xB4, 0xB4, 24, "Chaff Release"},
    {0xB5, 0xB5, 25, "Collective Control"},
    {0xB6, 0xB6, 26, "Dive Brake"},
    {0xB7, 0xB7, 27, "Electronic Countermeasures"},
    {0xB8, 0xB8, 28, "Elevator"},
    {0xB9, 0xB9, 29, "Elevator Trim"},
    {0xBA, 0xBA, 30, "Rudder"},
    {0xBB, 0xBB, 31, "Throttle"},
    {0xBC, 0xBC, 32, "Flight Communications"},
    {0xBD, 0xBD, 33, "Flare Release"},
    {0xBE, 0xBE, 34, "Landing Gear"},
    {0xBF, 0xBF, 35, "Toe Brake"},
    {0xC0, 0xC0, 36, "Trigger"},
    {0xC1, 0xC1, 37, "Weapons Arm"},
    {0xC2, 0xC2, 38, "Weapons Select"},
    {0xC3, 0xC3, 39, "Wing Flaps"},
    {0xC4, 0xC4, 40, "Accelerator"},
    {0xC5, 0xC5, 41, "Brake"},
    {0xC6, 0xC6, 42, "Clutch"},
    {0xC7, 0xC7, 43, "Shifter"},
    {0xC8, 0xC8, 44, "Steering"},
    {0xC9, 0xC9, 45, "Turret Direction"},
    {0xCA, 0xCA, 46, "Barrel Elevation"},
    {0xCB, 0xCB, 47, "Dive Plane"},
    {0xCC, 0xCC, 48, "Ballast"},
    {0xCD, 0xCD, 49, "Bicycle Crank"},
    {0xCE, 0xCE, 50, "Handle Bars"},
    {0xCF, 0xCF, 51, "Front Brake"},
    {0xD0, 0xD0, 52, "Rear Brake"},
    {0xD1, 0xFFFF, 13, "Reserved"},
};

// Usage page bounds and usage bounds take the whole bytes their numbers
// have; the type's bounds are 2 bits, the tags' 4.
const SOptionListRows kOptionLists[] = {
    {HidReportType, 2, kTypeOptions},
    {HidReportMainTag, 4, kMainTagOptions},
    {HidReportGlobalTag, 4, kGlobalTagOptions},
    {HidReportLocalTag, 4, kLocalTagOptions},
    {HidReportUsagePage, SOptionListRows::TextWidth, kUsagePageOptions},
    {HidReportUsageGenericDesktop, SOptionListRows::TextWidth, kGenericDesktopOptions},
    {HidReportUsageSimulation, SOptionListRows::TextWidth, kSimulationOptions},
};

} // namespace

std::span<const SFieldRow> HIDReportFieldRows()
{
    return kFields;
}

std::span<const SOptionListRows> HIDReportOptionLists()
{
    return kOptionLists;
}
