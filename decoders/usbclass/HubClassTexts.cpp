#include "decoders/usbclass/HubClassTexts.h"

#include "decoders/usbclass/HubClassSpec.h"

namespace {

// The abbreviation of every field is its name. Byte 0x92 is the
// right single quotation mark.
const SFieldRow kHubClassFields[] = {
    {HubRecipient, "bmRequestType-Recipient", nullptr,
     "Recipient Field in bmRequestType",
     0, 5},
    {HubType, "bmRequestType-Type", nullptr,
     "Type Field in bmRequestType",
     5, 2},
    {HubDirection, "bmRequestType-Direction", nullptr,
     "Direction Field in bmRequestType;Data xfer direction",
     7, 1},
    {HubRequest, "bRequest", nullptr,
     "This field specifies the particular request.",
     8, 8},
    {HubValueWord, "wValue", nullptr,
     "Word-sized field that varies according to request",
     16, 16},
    {HubValue, "wValue", nullptr,
     "The contents of this field vary according to the request.",
     16, 16},
    {HubTtEndpoint, "End Ponit Number", nullptr,
     "A four-bit value between 0H and FH, inclusive, associated with an endpoint on a USB device.",
     16, 4},
    {HubTtDeviceAddress, "Device Address", nullptr,
     "A seven-bit value representing the address of a device on the USB.",
     20, 7},
    {HubTtEndpointType, "End Ponit Type", nullptr,
     "End Ponit Type",
     27, 2},
    {HubTtReserved, "Reserved", nullptr,
     "Reserved Must set to zero",
     29, 2},
    {HubTtDirection, "Direction", nullptr,
     "The direction of data transfer on the USB. The direction can be either IN or OUT. IN refers to transfers to the host; OUT refers to transfers from the host.",
     31, 1},
    {HubIndex, "wIndex", nullptr,
     "Word-sized field that varies according to request; typically used to pass an index or offset",
     8, 16},
    {HubPort, "wIndex-Port", nullptr,
     "Point of access to or from a system or circuit. For the USB, the point where a USB device is attached.",
     8, 8},
    {HubSelector, "wIndex-Selector", nullptr,
     "Port Selector state",
     8, 8},
    {HubLength, "wLength", nullptr,
     "Number of bytes to transfer if there is a Data stage",
     8, 16},
    {HubData, "Data", nullptr,
     "Data payload",
     8, 255},
    {HubLocalPower, "LocalPowerStatus", nullptr,
     "Self-powered hubs have a local power supply that furnishes power to any non-removable functions and to all downstream facing ports",
     8, 1},
    {HubOverCurrent, "Over Current Status", nullptr,
     "Over-current condition exists on the hub or the port",
     65, 1},
    {HubStatusReserved, "Reserved Status", nullptr,
     "Reserved for Status",
     8, 14},
    {HubLocalPowerChange, "Local Power Changed", nullptr,
     "Self-powered hubs have a local power supply that furnishes power to any non-removable functions and to all downstream facing ports",
     8, 1},
    {HubOverCurrentChange, "Over Current Changed", nullptr,
     "Over-current condition exists on the hub or the port",
     8, 1},
    {HubChangeReserved, "ReservedChanged", nullptr,
     "Reserved for Changed",
     8, 14},
    {HubPortConnection, "PortStatus-Port connection", nullptr,
     "This field reflects whether or not a device is currently connected to this port.",
     8, 1},
    {HubPortEnable, "PortStatus-Port enable", nullptr,
     "Ports can be enabled by the USB System Software only. Ports can be disabled by either a fault condition (disconnect event or other fault condition) or by the USB System Software.",
     8, 1},
    {HubPortSuspend, "PortStatus-Port suspend", nullptr,
     "This field indicates whether or not the device on this port is suspended. Setting this field causes the device to suspend by not propagating bus traffic downstream. This field may be reset by a request or by resume signaling from the device attached to the port.",
     8, 1},
    {HubPortOverCurrent, "PortStatus-Port over current", nullptr,
     "If the hub reports over-current conditions on a per-port basis, this field will indicate that the current drain on the port exceeds the specified maximum. For more details,",
     8, 1},
    {HubPortReset, "PortStatus-Port reset", nullptr,
     "This field is set when the host wishes to reset the attached device. It remains set until the reset signaling is turned off by the hub.",
     8, 1},
    {HubPortStatusReserved, "PortStatus-Port reserved", nullptr,
     "Reserved",
     8, 3},
    {HubPortPower, "PortStatus-Port power", nullptr,
     "This field reflects a port\x92" "s logical, power control state. Because hubs can implement different methods of port power switching, this field may or may not represent whether power is applied to the port. The device descriptor reports the type of power switching implemented by the hub.",
     8, 1},
    {HubPortLowSpeed, "PortStatus-Port low speed", nullptr,
     "This is relevant only if a device is attached. 0 = Full-speed or High-speed device attached to this port (determined by bit 10).",
     8, 1},
    {HubPortHighSpeed, "PortStatus-Port high speed", nullptr,
     "This is relevant only if a device is attached.",
     8, 1},
    {HubPortTest, "PortStatus-Port test", nullptr,
     "This field reflects the status of the port's test mode. Software uses the SetPortFeature() and ClearPortFeature() requests to manipulate the port test mode.",
     8, 1},
    {HubPortIndicator, "PortStatus-Port indicator", nullptr,
     "This field is set to reflect software control of the port indicator.",
     8, 1},
    {HubPortStatusHighReserved, "PortStatus-Port reserved", nullptr,
     "Reserved",
     8, 3},
    {HubPortConnectionChange, "PortChange-C_Port connection", nullptr,
     "Indicates a change has occurred in the port\x92" "s Current Connect Status.",
     8, 1},
    {HubPortEnableChange, "PortChange-C_Port enabled", nullptr,
     "This field is set to one when a port is disabled because of a Port_Error condition",
     8, 1},
    {HubPortSuspendChange, "PortChange-C_Port suspend", nullptr,
     "This field indicates a change in the host-visible suspend state of the attached device. It indicates the device has transitioned out of the Suspend state. This field is set only when the entire resume process has completed. That is, the hub has ceased signaling resume on this port.",
     8, 1},
    {HubPortOverCurrentChange, "PortChange-C_Port over current", nullptr,
     "This field applies only to hubs that report over-current conditions on a per-port basis (as reported in the hub descriptor).",
     8, 1},
    {HubPortResetChange, "PortChange-C_Port reset", nullptr,
     "This field is set when reset processing on this port is complete.",
     8, 1},
    {HubPortChangeReserved, "PortChange-C_Port reserved", nullptr,
     "Reserved",
     8, 11},
    {HubDescLength, "DescLen", nullptr,
     "Number of bytes in this descriptor, including this byte",
     8, 8},
    {HubDescType, "DescriptorType", nullptr,
     "Descriptor Type, value: 29H for hub descriptor",
     8, 8},
    {HubPortCount, "NBRPorts", nullptr,
     "Number of downstream facing ports that this hub supports",
     8, 8},
    {HubPowerSwitching, "HubCharactristics-Logical pwr", nullptr,
     "Used only on 1.0 compliant hubs that implement no power switching",
     8, 2},
    {HubCompound, "HubCharactristics-Compound device", nullptr,
     "Hub is not part of a compound device. Hub is part of a compound device.",
     8, 1},
    {HubOverCurrentMode, "HubCharactristics-Over current protection mode", nullptr,
     "The hub reports over-current as a summation of all ports\x92" " current draw, without a breakdown of individual port over-current status. 01: Individual Port Over-current Protection. The hub reports over-current on a per-port basis. Each port has an over-current status. 1X: No Over-current Protection. This option is allowed only for bus-powered hubs that do not implement over-current protection.",
     8, 2},
    {HubTtThinkTime, "HubCharactristics-TT Think time", nullptr,
     "00: TT requires at most 8 FS bit times of inter transaction gap on a full-/low-speed downstream bus. 01: TT requires at most 16 FS bit times. 10: TT requires at most 24 FS bit times. 11: TT requires at most 32 FS bit times.",
     8, 2},
    {HubPortIndicators, "HubCharactristics-Port indicator soppurt", nullptr,
     "Port Indicators are controls the indicators",
     8, 1},
    {HubCharacteristicsReserved, "HubCharactristics-Reserved", nullptr,
     "Reserved",
     8, 8},
    {HubPowerOnToGood, "Pwr On 2 Pwr Good", nullptr,
     "Time (in 2 ms intervals) from the time the power-on sequence begins on a port until power is good on that port. The USB System Software uses this value to determine how long to wait before accessing a powered-on port.",
     8, 8},
    {HubControllerCurrent, "Hub Conter Current", nullptr,
     "Maximum current requirements of the Hub Controller electronics in mA.",
     8, 8},
    {HubRemovableReserved, "Device Removable-Reserved", nullptr,
     "Reserved for future",
     8, 1},
    {HubRemovable, "Device Removable-Ports", nullptr,
     "Indicates if a port has a removable device attached. This field is reported on byte-granularity. Within a byte, if no port exists for a given location, the field representing the port characteristics returns 0.",
     8, 1},
    {HubPowerMask, "Port Pwr Ctrl Mask", nullptr,
     "This field exists for reasons of compatibility with software written for 1.0 compliant devices. All bits in this field should be set to 1B. This field has one bit for each port on the hub with additional pad bits, if necessary, to make the number of bits in the field an integer multiple of 8.",
     8, 1},
    {HubPowerMaskReserved, "Port Pwr Ctrl Mask-Reserved", nullptr,
     "Reserved for future",
     8, 1},
    {HubTtReturnFlag, "Return Flag", nullptr,
     "This request returns the internal state of the transaction translator in a vendor specific format.",
     8, 32},
    {HubTtState, "Specific State", nullptr,
     "Implementation dependent",
     8, 255},
};

const SOptionRow kHubClassRecipientOptions[] = {
    {0, 0, 0, "Device"},
    {1, 1, 1, "Interface"},
    {2, 2, 2, "EndPoint"},
    {3, 3, 3, "Other"},
    {4, 31, 4, "Reserved"},
};

const SOptionRow kHubClassTypeOptions[] = {
    {0, 0, 0, "Standard"},
    {1, 1, 1, "Class"},
    {2, 2, 2, "Vendor"},
    {3, 3, 3, "Reserved"},
};

const SOptionRow kHubClassDirectionOptions[] = {
    {0, 0, 0, "Transfer Host To Device"},
    {1, 1, 1, "Transfer Device To Host"},
};

const SOptionRow kHubClassRequestOptions[] = {
    {0, 0, 0, "GET_STATUS"},
    {1, 1, 1, "CLEAR_FEATURE"},
    {2, 2, 2, "RESERVED_FOR_GET_STATE"},
    {3, 3, 3, "SET_FEATURE"},
    {4, 5, 4, "RESERVED_FOR_FEATURE"},
    {6, 6, 6, "GET_DESCRIPTOR"},
    {7, 7, 7, "SET_DESCRIPTOR"},
    {8, 8, 8, "CLEAR_TT_BUFFER"},
    {9, 9, 9, "RESET_TT"},
    {10, 10, 10, "GET_TT_STATE"},
    {11, 11, 11, "STOP_TT"},
    {12, 255, 12, "UNKNOWN"},
};

// The port feature selectors. Every request reads its wValue as this
// field, so they name the wValue of requests without a selector too, and a
// hub feature shows the port feature of its value.
const SOptionRow kHubClassFeatureSelectorOptions[] = {
    {0, 0, 0, "Port connection"},
    {1, 1, 1, "Port enable"},
    {2, 2, 2, "Port suspend"},
    {3, 3, 3, "Port over current"},
    {4, 4, 4, "Port reset"},
    {8, 8, 8, "Port power"},
    {9, 9, 9, "Port low speed"},
    {16, 16, 16, "C_Port connection"},
    {17, 17, 17, "C_Port enable"},
    {18, 18, 18, "C_Port suspend"},
    {19, 19, 19, "C_Port over current"},
    {20, 20, 20, "C_Port reset"},
    {21, 21, 21, "Port test"},
    {22, 22, 22, "Port indicator"},
};

const SOptionRow kTtDirectionOptions[] = {
    {0, 0, 0, "Out"},
    {1, 1, 1, "In"},
};

// The status and change bits.
const SOptionRow kLocalPowerOptions[] = {
    {0, 0, 0, "Good"},
    {1, 1, 1, "Lost"},
};

const SOptionRow kOverCurrentOptions[] = {
    {0, 0, 0, "NoExists"},
    {1, 1, 1, "Exists"},
};

const SOptionRow kChangeOptions[] = {
    {0, 0, 0, "No Changed"},
    {1, 1, 1, "Changed"},
};

const SOptionRow kPortConnectionOptions[] = {
    {0, 0, 0, "No present"},
    {1, 1, 1, "Present"},
};

const SOptionRow kPortEnableOptions[] = {
    {0, 0, 0, "Disabled"},
    {1, 1, 1, "Enabled"},
};

const SOptionRow kPortSuspendOptions[] = {
    {0, 0, 0, "Not suspended"},
    {1, 1, 1, "Suspended"},
};

const SOptionRow kPortOverCurrentOptions[] = {
    {0, 0, 0, "No over current"},
    {1, 1, 1, "Over current exist"},
};

const SOptionRow kPortResetOptions[] = {
    {0, 0, 0, "Not asserted"},
    {1, 1, 1, "Tasserted"},
};

const SOptionRow kPortPowerOptions[] = {
    {0, 0, 0, "Power off"},
    {1, 1, 1, "No power off"},
};

const SOptionRow kPortLowSpeedOptions[] = {
    {0, 0, 0, "Full speed device attached"},
    {1, 1, 1, "Low speed device attached"},
};

const SOptionRow kPortHighSpeedOptions[] = {
    {0, 0, 0, "Full speed attached"},
    {1, 1, 1, "High speed attached"},
};

const SOptionRow kPortTestOptions[] = {
    {0, 0, 0, "Not test mode"},
    {1, 1, 1, "Test mode"},
};

const SOptionRow kPortIndicatorOptions[] = {
    {0, 0, 0, "Default colors"},
    {1, 1, 1, "Controlled color"},
};

const SOptionRow kPortEnableChangeOptions[] = {
    {0, 0, 0, "Enabled"},
    {1, 1, 1, "disabled"},
};

const SOptionRow kPortOverCurrentChangeOptions[] = {
    {0, 0, 0, "No Over Current"},
    {1, 1, 1, "Over Current"},
};

// The hub's characteristics. A last option over 0 to 3 names the values 2
// and 3 (the first option whose range holds a value is the one taken).
const SOptionRow kPowerSwitchingOptions[] = {
    {0, 0, 0, "General Power", "Hub Charactrestics-Logical Pwr-General Pwr"},
    {1, 1, 1, "Individual Power", "Hub Charactrestics-Logical Pwr-Individual Pwr"},
    {0, 3, 2, "Reserved", "Hub Charactrestics-Reserved"},
};

const SOptionRow kCompoundOptions[] = {
    {0, 0, 0, "Hub Not Supported Device", "Hub Charactrestics-Compound Device-Hub Not Supported Device"},
    {1, 1, 1, "Hub Supported Device", "Hub Charactrestics-Compound Device-Hub Supported Device"},
};

const SOptionRow kOverCurrentModeOptions[] = {
    {0, 0, 0, "Over Current Protection Mode", "Hub Charactrestics-Over Current Protection Mode"},
    {1, 1, 1, "Individual Over Current Protection Mode",
     "HubCharactrestics-Over Current Protection Mode-Individual Over Current Protection Mode"},
    {0, 3, 2, "No Over Current Protection Mode",
     "HubCharactrestics-Over Current Protection Mode-No Over Current Protection Mode"},
};

const SOptionRow kTtThinkTimeOptions[] = {
    {0, 0, 0, "TT Requires At Most 8 FS", "Hub Charactrestics-TT Think Time-TT Requires At Most 8 FS"},
    {1, 1, 1, "TT Requires At Most 16 FS", "Hub Charactrestics-TT Think Time-TT Requires At Most 16 FS"},
    {2, 2, 2, "TT Requires At Most 24 FS", "Hub Charactrestics-TT Think Time-TT Requires At Most 24 FS"},
    {3, 3, 3, "TT Requires At Most 32 FS", "Hub Charactrestics-TT Think Time-TT Requires At Most 32 FS"},
};

const SOptionRow kPortIndicatorsOptions[] = {
    {0, 0, 0, "Not Supported", "Hub Charactrestics-Port Indicator-Not Supported"},
    {1, 1, 1, "Supported", "Hub Charactrestics-Port Indicator-Supported"},
};

// The port bitmaps, per port.
const SOptionRow kRemovableOptions[] = {
    {0, 0, 0, "Removable"},
    {1, 1, 1, "Not Removable"},
};

const SOptionRow kPowerMaskOptions[] = {
    {0, 0, 0, "UnMask"},
    {1, 1, 1, "Mask"},
};

// Field id, width of the bounds, rows; in the order the spec appends them.
const SOptionListRows kHubClassOptionLists[] = {
    {HubRecipient, 5, kHubClassRecipientOptions},
    {HubType, 2, kHubClassTypeOptions},
    {HubDirection, 2, kHubClassDirectionOptions},
    {HubRequest, 8, kHubClassRequestOptions},
    {HubValue, 16, kHubClassFeatureSelectorOptions},
    {HubTtDirection, 1, kTtDirectionOptions},
    {HubLocalPower, 1, kLocalPowerOptions},
    {HubOverCurrent, 1, kOverCurrentOptions},
    {HubLocalPowerChange, 1, kChangeOptions},
    {HubOverCurrentChange, 1, kChangeOptions},
    {HubPortConnection, 1, kPortConnectionOptions},
    {HubPortEnable, 1, kPortEnableOptions},
    {HubPortSuspend, 1, kPortSuspendOptions},
    {HubPortOverCurrent, 1, kPortOverCurrentOptions},
    {HubPortReset, 1, kPortResetOptions},
    {HubPortPower, 1, kPortPowerOptions},
    {HubPortLowSpeed, 1, kPortLowSpeedOptions},
    {HubPortHighSpeed, 1, kPortHighSpeedOptions},
    {HubPortTest, 1, kPortTestOptions},
    {HubPortIndicator, 1, kPortIndicatorOptions},
    {HubPortConnectionChange, 1, kChangeOptions},
    {HubPortEnableChange, 1, kPortEnableChangeOptions},
    {HubPortSuspendChange, 1, kChangeOptions},
    {HubPortOverCurrentChange, 1, kPortOverCurrentChangeOptions},
    {HubPortResetChange, 1, kChangeOptions},
    {HubPowerSwitching, 2, kPowerSwitchingOptions},
    {HubCompound, 1, kCompoundOptions},
    {HubOverCurrentMode, 2, kOverCurrentModeOptions},
    {HubTtThinkTime, 2, kTtThinkTimeOptions},
    {HubPortIndicators, 1, kPortIndicatorsOptions},
    {HubRemovable, 1, kRemovableOptions},
    {HubPowerMask, 1, kPowerMaskOptions},
};

} // namespace

std::span<const SFieldRow> HubClassFieldRows()
{
    return kHubClassFields;
}

std::span<const SOptionListRows> HubClassOptionLists()
{
    return kHubClassOptionLists;
}
