#include "decoders/usbclass/CommunicationClassTexts.h"

#include "decoders/usbclass/CommunicationClassSpec.h"

namespace {

// Variable fields have length 8 and take 0 to 65535 bits.
const SFieldRow kCommunicationClassFields[] = {
    {CdcDirection, "bmRequestType-Direction", "Direction",
     "Direction Field in bmRequestType;Data xfer direction",
     7, 1},
    {CdcType, "bmRequestType-Type", "Type",
     "Type Field in bmRequestType",
     5, 2},
    {CdcRecipient, "bmRequestType-Recipient", "Recipient",
     "Recipient Field in bmRequestType",
     0, 5},
    {CdcRequest, "bRequest", "bRequest",
     "Specific Request",
     8, 8},
    {CdcValue, "wValue", "wValue",
     "Word size field that varies according to request.",
     16, 16},
    {CdcFeatureSelector, "wValue", "Feature Selector",
     "Feature Selector;The value returned indicates the number of matching frames with the specified request that have occurred. ",
     16, 16},
    {CdcAuxLineState, "wValue", "wValue",
     "Disconnect/Connect;State selector values in the wValue field are used to \ninstruct the device to connect or disconnect the secondary phone jack \nfrom the POTS circuit or CODEC, depending on hook state.",
     16, 16},
    {CdcRelayConfiguration, "wValue", "Relay Confiquration",
     "Relay Confiquration;\nThe wValue will instruct the device to configure the necessary relays for going off-hook,\n on-hook, or into a snooping state for receiving caller ID data.",
     16, 16},
    {CdcPulseSetup, "wValue", "Enable/Disable",
     "Enable/Disable;If wValue field contains the value FFFFh,\n the request is being sent to disengage the holding circuit after the dialing sequence has been completed.\n Any other value in the wValue field is meant to prepare the device for a pulse-dialing cycle.",
     16, 16},
    {CdcIndex, "wIndex", "wIndex",
     "wIndex",
     32, 16},
    {CdcInterface, "wIndex", "Interface",
     "Interface;",
     32, 16},
    {CdcLength, "wLength", "wLength",
     "Number of bytes to transfer if there is a data phase.",
     48, 16},
    {CdcStructureSize, "wLength", "Size of Structure",
     "Size of Structure;Number of bytes to transfer if there is a data phase.",
     48, 16},
    {CdcData, "Data", "Data",
     "Response or Data if any exists.",
     64, 8, 65535},
    {CdcEncapsulatedCommand, "Control protocol-based command", "Control protocol-based command",
     "a command in the format of the supported control protocol of the Communication Class interface.",
     64, 8, 65535},
    {CdcEncapsulatedResponse, "Protocol dependent data", "Protocol dependent data",
     "a response in the format of the supported control protocol of the Communication Class interface.",
     64, 8, 65535},
    {CdcRingerExists, "Existance Status", "Existance Status",
     "Existance Status of a ringer",
     95, 1},
    {CdcRingerReserved, "Reserved", "Reserved",
     "Reset to zero",
     80, 15},
    {CdcRingerVolume, "Volume Setting", "Volume Setting",
     "Volume Setting of the ringer",
     72, 8},
    {CdcRingerPattern, "Pattern Type Selection", "Pattern Type Selection",
     "This corresponds to an internal ringer pattern or sound supported within the device,\n which could be a distinctive ringing type pattern \n or a sound effect type ring like a chirping sound,siren sound,etc.",
     64, 8},
    {CdcIdleSetting, "Idle Setting for Abstract State Selector", "Idle Setting ",
     "Idle Setting ",
     64, 1},
    {CdcDataMultiplexed, "Data Multiplexed State for Abstract State Selector", "Data Multiplexed State",
     "Data Multiplexed State ",
     65, 1},
    {CdcAbstractStateReserved, "Reserved", "Reserved",
     "Reset to zero",
     66, 14},
    {CdcCountryCode, "Country Code", "Country Code",
     "Country Code in hexadecimal format as defined in ISO 3166,\n release date as specified in offset 3 of the Country Selection Functional Descriptor.",
     64, 16},
    {CdcDteRate, "dwDTERate", "dwDTERate",
     "Data terminal rate,in bits per second.",
     64, 32},
    {CdcCharFormat, "bCharFormat", "bCharFormat",
     "Stop bits",
     98, 8},
    {CdcParityType, "bPartiyType", "bPartiyType",
     "Parity",
     106, 8},
    {CdcDataBits, "bDataBits", "bDataBits",
     "Data bits",
     114, 8},
    {CdcCurrentOperationMode, "Operation Mode", "Operation Mode",
     "The returned operation mode value describes the current operation mode of the device.",
     64, 16},
    {CdcOperationMode, "wValue", "Operation Mode",
     "Specifies the mode of operation to be used.",
     16, 16},
    {CdcLineStateChange, "wValue", "Line State Change",
     "Line State Change",
     16, 16},
    {CdcLineStatusLength, "wLength", "wLength",
     "Size of the structure,in bytes.",
     64, 16},
    {CdcRingerBitmap, "dwRingerBitmap", "dwRingerBitmap",
     "Ringer Configuration bitmap for this line.",
     80, 32},
    {CdcLineState, "dwLineState", "dwLineState",
     "Define current state of the line.",
     112, 32},
    {CdcCallState, "dwCallState", "dwCallState",
     "Define current state of first call on the line.",
     144, 32},
    {CdcLineStateIndex, "dwLineState-Index", "Index",
     "Index of active call on this line.",
     112, 8},
    {CdcLineStateReserved, "dwLineState-Reserved", "Reserved",
     "Reset to zero",
     120, 23},
    {CdcLineActive, "dwLineState-Actice Flag", "Actice Flag",
     "Actice Flag",
     143, 1},
    {CdcCallStateValue, "dwCallState-Call State Value", "Call State Value",
     "Call State Value",
     144, 8},
    {CdcCallStateChange, "dwCallState-Call State Change Value", "Call State Change Value",
     "Call State Change Value",
     152, 8},
    {CdcCallStateReserved, "dwCallState-Reserved", "Reset to zero",
     "Reset to zero",
     160, 15},
    {CdcCallActive, "dwCallState-Active Flag", "Active Flag",
     "Active Flag",
     175, 1},
    {CdcDialingString, "Dialing String", "Dialing String",
     "Dialing String",
     64, 8, 65535},
    {CdcUnitParameter, "Unit Parameter", "Unit Parameter",
     "Unit Parameter",
     16, 16},
    {CdcEntityId, "wValue", "bEntityId",
     "Unit Id",
     64, 8},
    {CdcParameterIndex, "wValue", "bParameterIndex",
     "A zero based value indicating unit parameter index",
     72, 8},
    {CdcProfile, "Profile Information", "Profile Information",
     "Profile Information according to CAPI.",
     64, 64},
    {CdcFilterNumber, "wValue", "Filter number",
     "Filter number",
     16, 16},
    {CdcMulticastAddresses, "Multicast Addresses", "Multicast Addresses",
     "A list of N 48 bit Multicast Addresses.",
     64, 8, 65535},
    {CdcMaskSize, "MaskSize", "MaskSize",
     "Contains the size (in bytes)of the Mask",
     64, 16},
    {CdcMask, "Mask", "Mask",
     "Each byte of Mask contains 8 masking bits,\nwhere each one of them represents whether or not the associated byte \n of the Pattern should be compared with what is seen on the \n media by networking device.",
     80, 8},
    {CdcPattern, "Pattern", "Pattern",
     "This is a string of bytes to perform pattern matching on,\nstaring from offset 0 of the Ethernet frame(the Destination Address)",
     88, 8, 65535},
    {CdcPatternActive, "Pattern Active Boolean", "Pattern Active Boolean",
     "Pattern Active Boolean",
     64, 16},
    {CdcPacketPromiscuous, "wValue", "PACKET_TYPE_PROMISCUOUS",
     "PACKET TYPE PROMISCUOUS",
     16, 1},
    {CdcPacketAllMulticast, "wValue", "PACKET_TYPE_ALL_MULTICAST",
     "PACKET TYPE ALL_MULTICAST",
     17, 1},
    {CdcPacketDirected, "wValue", "PACKET_TYPE_DIRECTED",
     "PACKET TYPE DIRECTED",
     18, 1},
    {CdcPacketBroadcast, "wValue", "PACKET_TYPE_BROADCAST",
     "PACKET TYPEBROADCAST",
     19, 1},
    {CdcPacketMulticast, "wValue", "PACKET_TYPE_MULTICAST",
     "PACKETTYPEMULTICAST",
     20, 1},
    {CdcPacketFilterReserved, "wValue", "RESERVED",
     "RESERVED",
     21, 11},
    {CdcEthernetStatistic, "wValue", "Feature Selector",
     "The value returned indicates the number of matching frames\n with the specified statistic that have occured since the device \nhas been powered on or reset.",
     16, 16},
    {CdcAtmDataFormat, "wValue", "Data Fomat",
     "This request is used to set the data format selected by\n the host in wValue field.",
     16, 16},
    {CdcAtmDeviceStatistic, "wValue", "Feature Selector",
     "The value returned indicates the number of cells matching \n the specified statistic that have occured since the device \nhas been powered on or reset, or since the SET_INTERFACE\n request has been received.",
     16, 16},
    {CdcAtmVcStatistic, "wValue", "Feature Selector",
     "The request is used to retrieve the ATM device statistics\n based on the feature selector for a pre-selected VPI/VCI as \n stipulated in latest preceeding SetATMDefaultVC request.",
     16, 16},
    {CdcPulseCycles, "wValue", "Cycles",
     "Contain the number of make/break pulse cycles to generate.",
     16, 16},
    {CdcPulseTiming, "wValue", "Timing",
     "Specifies the break time period in the high byte and the make time period in low byte(in miliseconds).",
     16, 16},
    {CdcRings, "wValue", "Number of rings",
     "Number of ring signals to generate on a secondary phone jack of the service.",
     16, 16},
    {CdcBreakDuration, "wValue", "Duration of Break",
     "Contains the length of time,in miliseconds,of the break signal.",
     16, 16},
    {CdcPresentStatus, "wValue", "Present Status",
     "Indicates to DCE if DTE is present or not.This signal corresponds to V.24 signal 108/2 and RS-232 signal DTR.",
     16, 1},
    {CdcCarrierActivity, "wValue", "Carrier Activity",
     "Carrier control for half duplex modems.This signal corresponds to V.24 signal 105 and RS-232 signal RTS.",
     17, 1},
    {CdcControlLineReserved, "Reserved", "Reserved",
     "Reset to Zero",
     18, 14},
    {CdcVpiVci, "VPI and VCI", "VPI and VCI",
     "1-byte VPI followed by 2-byte VCI Value",
     64, 24},
};

// The named values. Bounds of 8 and 16 bits in hexadecimal, narrower ones
// in decimal; a row without a name is named by its abbreviation.
const SOptionRow kCommunicationClassRequestOptions[] = {
    {0x00, 0x00, 0, "SEND_ENCAPSULATED_COMMAND",
     "This request is used to issue a command in the format \nof the supported control protocol of the Communication Class interface."},
    {0x01, 0x01, 1, "GET_ENCAPSULATED_RESPONSE",
     "This request is used to request a response in the format \nof the supported control protocol of the Communication Class interface."},
    {0x02, 0x02, 2, "SET_COMM_FEATURE",
     "This request controls the setting for a particular \ncommunication feature of a particular target."},
    {0x03, 0x03, 3, "GET_COMM_FEATURE",
     "This request returns the current setting for the \ncommunication feature as selected."},
    {0x04, 0x04, 4, "CLEAR_COMM_FEATURE",
     "This request controls the setting for a particular \ncommunication feature of a particular target,\nsetting the selected feature to its default state\n The validity of the feature selectors depends upon the \n target type of the request."},
    {0x05, 0x0F, 5, "RESERVED"},
    {0x16, 0x1F, 5, "RESERVED"},
    {0x24, 0x2F, 5, "RESERVED"},
    {0x3B, 0x3F, 5, "RESERVED"},
    {0x45, 0x4F, 5, "RESERVED"},
    {0x54, 0xFF, 5, "RESERVED"},
    {0x10, 0x10, 16, "SET_AUX_LINE_STATE",
     "This request is used to connect or disconnect a \n secondary jack to POTS circuit or CODEC,\ndepending on hook state."},
    {0x11, 0x11, 17, "SET_HOOK_STATE",
     "This request is used to set the necessary  POTS\n line relay code for on-hook,off-hook,and caller ID states."},
    {0x12, 0x12, 18, "PULSE_SETUP", "This request is used to prepare for a pulse-dialing cycle."},
    {0x13, 0x13, 19, "SEND_PULSE",
     "This request is used to generate a specified\n number of make/break pulse cycles."},
    {0x14, 0x14, 20, "SET_PULSE_TIME",
     "This request sets the timing of the make\n and break periods for pulse dialing."},
    {0x15, 0x15, 21, "RING_AUX_JACK", "This request is used to generate\n a ring signal on a secondary phone jack."},
    {0x20, 0x20, 32, "SET_LINE_CODING",
     "This request allows the host\n to specify typical asynchronous line-character\n formatting properties."},
    {0x21, 0x21, 33, "GET_LINE_CODING",
     "This request allows the host\n to find out the currently configured line coding."},
    {0x22, 0x22, 34, "SET_CONTROL_LINE_STATE", "This request generates RS-232/V.24 style contorl signal."},
    {0x23, 0x23, 35, "SEND_BREAK",
     "This request sends special carrier modulation\n the genarates an RS-232 style break."},
    {0x30, 0x30, 48, "SET_RINGER_PARMS", "This request configures the ringer\n for the communication device."},
    {0x31, 0x31, 49, "GET_RINGER_PARMS",
     "This request returns the ringer capabilities of\n the device and the current status of the device's ringer."},
    {0x32, 0x32, 50, "SET_OPERATION_PARMS", "Set the operational mode for the device."},
    {0x33, 0x33, 51, "GET_OPERATION_PARMS", "This request gets the current operational \nmode for the device."},
    {0x34, 0x34, 52, "SET_LINE_PARMS", "This request is used to change the state of line."},
    {0x35, 0x35, 53, "GET_LINE_PARMS",
     "This request is used to report the state \n of line that corresponds to the interface or master interface \nof a union to which the command was sent."},
    {0x36, 0x36, 54, "DIAL_DIGITS", "This request dials the DTMF digits over\n the specified line."},
    {0x37, 0x37, 55, "SET_UNIT_PARAMETER",
     "This request sets the value of a parameter belonging to \na Unit identified by Unit Parameter Structure."},
    {0x38, 0x38, 56, "GET_UNIT_PARAMETER",
     "This request returns the current value of a parameter\n belonging to a Unit identified by Unit Parameter Structure."},
    {0x39, 0x39, 57, "CLEAR_UNIT_PARAMETER",
     "This request restores the default value of a parameter\n belonging to a Unit identified by Unit Parameter Structure."},
    {0x3A, 0x3A, 58, "GET_PROFILE", "This request the profile information."},
    {0x40, 0x40, 64, "SET_ETHERNET_MULTICAST_FILTERS",
     "This request sets the Ethernet device multicast\n filters as specified in the sequential list of 48 bit \nEthernet multicast addresses."},
    {0x41, 0x41, 65, "SET_ETHERNET_POWER_MANAGEMENT_PATTERN_FILTER",
     "This request sets up the specified Ethernet power management\n pattern filter as described in the data structure."},
    {0x42, 0x42, 66, "GET_ETHERNET_POWER_MANAGEMENT_PATTERN_FILTER",
     "This request retrieves the status of the specified\n Ethernet power management pattern filter as described in\n the data structure."},
    {0x43, 0x43, 67, "SET_ETHERNET_PACKET_FILTER",
     "This request is used to configure device\n Ethernet packet filter setting."},
    {0x44, 0x44, 68, "GET_ETHERNET_STATISTIC",
     "This request is used to retrieve a statistic\n based on the feature selector."},
    {0x50, 0x50, 80, "SET_ATM_DATA_FORMAT",
     "This request is used to set the data format selected by the host in the wValue field."},
    {0x51, 0x51, 81, "GET_ATM_DEVICE_STATISTICS",
     "This request is used to retrieve the device statistic\n based on the feature selector."},
    {0x52, 0x52, 82, "SET_ATM_DEFAULT_VC",
     "This request is used to pre-select the VPI/VCI value for subsequent GetATMVCStatistics request. "},
    {0x53, 0x53, 83, "GET_ATM_VC_STATISTICS",
     "This request is used to retrived the ATM device\n statistic based on the feature selector for a pre-selected VPI/VCI\n as stipulated in latest preceding SetATMDefaultVC request."},
};

const SOptionRow kCommunicationClassFeatureSelectorOptions[] = {
    {0x00, 0x00, 0, "RESERVED", "WVALUE-FEATURESELECTOR:RESERVED"},
    {0x03, 0xFF, 0, "RESERVED", "WVALUE-FEATURESELECTOR:RESERVED"},
    {0x01, 0x01, 1, "ABSTRACT_STATE", "WVALUE-FEATURESELECTOR:ABSTRACT_STATE"},
    {0x02, 0x02, 2, "COUNTRY_SETTING", "WVALUE-FEATURESELECTOR:COUNTRY_SETTING"},
};

const SOptionRow kIdleSettingOptions[] = {
    {0, 0, 1, "accept/offer data", "The endpoints in this interface will continue to accept/offer data"},
    {1, 1, 2, "not accept or offer data",
     "All of endpoints in this interface will not accept the data from host or offer data to the host"},
};

const SOptionRow kDataMultiplexedOptions[] = {
    {0, 0, 1, "Disable Multiplexing", "Disable Multiplexing "},
    {1, 1, 2, "Enable Multiplexing", "Enable Multiplexing of call managment commands on a data class."},
};

const SOptionRow kCharFormatOptions[] = {
    {0x00, 0x00, 1, "1 Stop bit"},
    {0x01, 0x01, 2, "1.5 Stop bits"},
    {0x02, 0x02, 3, "2 Stop bits"},
};

const SOptionRow kParityTypeOptions[] = {
    {0x00, 0x00, 1, "None"},
    {0x01, 0x01, 2, "Odd"},
    {0x02, 0x02, 3, "Even"},
    {0x03, 0x03, 4, "Mark"},
    {0x04, 0x04, 5, "Space"},
};

const SOptionRow kRingerExistsOptions[] = {
    {0, 0, 1, "A ringer does not exists.",
     "A ringer does not exists for the addressed element (i.e. device or line) ."},
    {1, 1, 2, "A ringer exists."},
};

const SOptionRow kRingerVolumeOptions[] = {
    {0, 0, 1, "Ringer Volume off."},
    {1, 1, 2, "Maximum Ringer Volume."},
};

const SOptionRow kCurrentOperationModeOptions[] = {
    {0x0000, 0x0000, 1, "Simple Mode",
     "Communication device operates in standalone fashion, and sends no status information to the host and accept only SetOperationMode command from the host."},
    {0x0001, 0x0001, 2, "Standalone Mode",
     "Communication device operates in standalone fashion, but sends complete status information to the host and will accept any command from the host."},
    {0x0002, 0x0002, 3, "Host Centric Mode",
     "Communication device is completely controlled by computer but will not perform any communication functions without host control."},
};

const SOptionRow kOperationModeOptions[] = {
    {0x0000, 0x0000, 1, "Simple Mode",
     "Communication device operates in standalone fashion, and sends no status information to the host and accept only SetOperationMode command from the host."},
    {0x0001, 0x0001, 2, "Standalone Mode",
     "Communication device operates in standalone fashion, but sends complete status information to the host and will accept any command from the host."},
    {0x0002, 0x0002, 3, "Host Centric Mode",
     "Communication device is completely controlled by computer but will not perform any communication functions without host control."},
};

const SOptionRow kAuxLineStateOptions[] = {
    {0x0000, 0x0000, 1, "Disconnect"},
    {0x0001, 0x0001, 2, "Connect"},
};

const SOptionRow kRelayConfigurationOptions[] = {
    {0x0000, 0x0000, 1, "ON_HOOK"},
    {0x0001, 0x0001, 2, "OFF_HOOK"},
    {0x0002, 0x0002, 3, "SNOOPING"},
};

const SOptionRow kCommunicationClassLineStateChangeOptions[] = {
    {0x0000, 0x0000, 1, "Drop the active call.", "Drop the active call on the line."},
    {0x0001, 0x0001, 2, "Start a new call.", "Start a new call on the line."},
    {0x0002, 0x0002, 3, "Apply ringing.", "Apply ringing to the line."},
    {0x0003, 0x0003, 4, "Remove ringing.", "Remove ringing from the line."},
    {0x0004, 0x0004, 5, "Switch to a specific call.", "Switch to a specific call on the line."},
};

const SOptionRow kLineActiveOptions[] = {
    {0, 0, 1, "No activity", "No activity on line"},
    {1, 1, 2, "Active", "Line is active"},
};

const SOptionRow kCallStateValueOptions[] = {
    {0x00, 0x00, 1, "idle.", "Call is idle."},
    {0x01, 0x01, 2, "Typical dial tone."},
    {0x02, 0x02, 3, "Interrupted dial tone."},
    {0x03, 0x03, 4, "Dilaing in progress."},
    {0x04, 0x04, 5, "Ringback."},
    {0x05, 0x05, 6, "Connected."},
    {0x06, 0x06, 7, "Incoming call."},
};

const SOptionRow kPacketPromiscuousOptions[] = {
    {0, 0, 1, "Disabled", "Disbled"},
    {1, 1, 2, "forwarded up to host.", "All frames received by the network device are forwarded up to the host."},
};

const SOptionRow kPacketAllMulticastOptions[] = {
    {0, 0, 1, "Disabled", "Disbled"},
    {1, 1, 2, "forwarde up to host.",
     "All multicast packets received by the network device are forwarded up to the host."},
};

const SOptionRow kPacketDirectedOptions[] = {
    {0, 0, 1, "Disabled", "Disbled"},
    {1, 1, 2, "Directed Packets", "All Packets received containing a destination address ."},
};

const SOptionRow kPacketBroadcastOptions[] = {
    {0, 0, 1, "Disabled", "Disbled"},
    {1, 1, 2, "forwarde up to host.",
     "All broadcast packets received by the network device are forwarded up to the host."},
};

const SOptionRow kPacketMulticastOptions[] = {
    {0, 0, 1, "Disabled", "Disbled"},
    {1, 1, 2, "forwarde up to host.",
     "All multicast packets received by the network device are forwarded up to the host."},
};

const SOptionRow kAtmVcStatisticOptions[] = {
    {0x00, 0x00, 1, "Reserved for future use."},
    {0x01, 0x01, 2, "VC_US_CELLS_SENT"},
    {0x02, 0x02, 3, "VC_DS_CELLS_RECEIVED"},
    {0x03, 0xFF, 1, "Reserved for future use."},
};

const SOptionRow kAtmDeviceStatisticOptions[] = {
    {0x00, 0x00, 1, "Reserved for future use."},
    {0x01, 0x01, 2, "The number of sent items."},
    {0x02, 0x02, 3, "The number of recieved items."},
    {0x03, 0x03, 4,
     "Number of cells that have been recieved downstream from the WAN link by the ATM layer and discarded due to congestion on the USB link."},
    {0x04, 0x04, 5,
     "Number of cells that have been recieved downstream from the WAN link by the ATM layer and discarded due to AAL5 CRC errors."},
    {0x05, 0x05, 6,
     "Number of cells that have been recieved downstream from the WAN link by the ATM layer and discarded due to AAL5 CRC errors in the cell header."},
    {0x06, 0x06, 7,
     "Number of cells that have been recieved downstream from the WAN link by the ATM layer and discarded due to AAL5 CRC errors in the cell header and successfully."},
    {0x07, 0xFF, 1, "Reserved for future use."},
};

const SOptionRow kEthernetStatisticOptions[] = {
    {0x00, 0x00, 1, "Reserved "},
    {0x01, 0x01, 2, "Frames transmitted without errors"},
    {0x02, 0x02, 3, "Frames transmitted recieved without errors."},
    {0x03, 0x03, 4, "Frames not transmitted,or transmitted with errors"},
    {0x04, 0x04, 5, "Frames receive with errors"},
    {0x05, 0x05, 6, "Frames missed,no buffers"},
    {0x06, 0x06, 7, "Directed bytes transmitted without errors"},
    {0x07, 0x07, 8, "Directed frames transmitted without errors"},
    {0x08, 0x08, 9, "Multicast bytes transmitted without errors"},
    {0x09, 0x09, 10, "Multicast frames transmitted without errors"},
    {0x0A, 0x0A, 11, "BroadCast bytes transmitted without errors"},
    {0x0B, 0x0B, 12, "BroadCast frames transmitted without errors"},
    {0x0C, 0x0C, 13, "Directed bytes recieved without errors"},
    {0x0D, 0x0D, 14, "Directed frames recieved without errors"},
    {0x0E, 0x0E, 15, "Multicast bytes recieved without errors"},
    {0x0F, 0x0F, 16, "Multicast frames recieved without errors"},
    {0x10, 0x10, 17, "BroadCast bytes recieved without errors"},
    {0x11, 0x11, 18, "BroadCast frames recieved without errors"},
    {0x12, 0x12, 19, "Frame recieved with CRC or FCS error"},
    {0x13, 0x13, 20, "Length of transmit queue"},
    {0x14, 0x14, 21, "Frame recieved with alignment error"},
    {0x15, 0x15, 22, "Frame transmitted with one collision"},
    {0x16, 0x16, 23, "Frame transmitted with more than one collision"},
    {0x17, 0x17, 24, "Frame transmitted after deferral"},
    {0x18, 0x18, 25, "Frame not transmitted due to collision"},
    {0x19, 0x19, 26, "Frame not received due to overrun"},
    {0x1A, 0x1A, 27, "Frame not transmitted due to underrun"},
    {0x1B, 0x1B, 28, "Frame transmitted with heartbeat failure"},
    {0x1C, 0x1C, 29, "Times carrier sense signal lost during transmission"},
    {0x1D, 0x1D, 30, "Late collisions detected"},
    {0x1E, 0xFF, 1, "Reserved "},
};

const SOptionRow kAtmDataFormatOptions[] = {
    {0x0001, 0x0001, 1, "Type 1 format:concatenate ATM cells."},
    {0x0002, 0x0002, 2, "Type 2 format:ATM header template + concatenated ATM cell payloads."},
    {0x0003, 0x0003, 3, "Type 3 format:AAL 5 SDU."},
};

const SOptionRow kCarrierActivityOptions[] = {
    {0, 0, 1, "Deactive carrier."},
    {1, 1, 2, "Active carrier"},
};

const SOptionRow kPresentStatusOptions[] = {
    {0, 0, 1, "Not Present."},
    {1, 1, 2, "Present"},
};

const SOptionRow kCommunicationClassDirectionOptions[] = {
    {0, 0, 1, "Host to device"},
    {1, 1, 2, "Device to host"},
};

const SOptionRow kCommunicationClassTypeOptions[] = {
    {0, 0, 1, "Standard"},
    {1, 1, 2, "Class"},
    {2, 2, 3, "Vendor"},
    {3, 3, 4, "Reserved"},
};

const SOptionRow kCommunicationClassRecipientOptions[] = {
    {0, 0, 1, "Device"},
    {1, 1, 2, "Interface"},
    {2, 2, 3, "Endpoint"},
    {3, 3, 4, "Other"},
    {4, 31, 5, "Reserved"},
};

const SOptionRow kPulseSetupOptions[] = {
    {0x0000, 0xFFFE, 1, "prepare the device", "This value meant to prepare the device for a pulse-dialing cycle."},
    {0xFFFF, 0xFFFF, 2, "disengage the holding circuit",
     "The request is being sent to disengage the holding circuit after the dialing sequence has been complete."},
};

// Field id, width of the bounds, rows.
const SOptionListRows kCommunicationClassOptionLists[] = {
    {CdcRequest, 8, kCommunicationClassRequestOptions},
    {CdcFeatureSelector, 8, kCommunicationClassFeatureSelectorOptions},
    {CdcIdleSetting, 1, kIdleSettingOptions},
    {CdcDataMultiplexed, 1, kDataMultiplexedOptions},
    {CdcCharFormat, 8, kCharFormatOptions},
    {CdcParityType, 8, kParityTypeOptions},
    {CdcRingerExists, 1, kRingerExistsOptions},
    {CdcRingerVolume, 1, kRingerVolumeOptions},
    {CdcCurrentOperationMode, 16, kCurrentOperationModeOptions},
    {CdcOperationMode, 16, kOperationModeOptions},
    {CdcAuxLineState, 16, kAuxLineStateOptions},
    {CdcRelayConfiguration, 16, kRelayConfigurationOptions},
    {CdcLineStateChange, 16, kCommunicationClassLineStateChangeOptions},
    {CdcLineActive, 1, kLineActiveOptions},
    {CdcCallStateValue, 8, kCallStateValueOptions},
    {CdcPacketPromiscuous, 1, kPacketPromiscuousOptions},
    {CdcPacketAllMulticast, 1, kPacketAllMulticastOptions},
    {CdcPacketDirected, 1, kPacketDirectedOptions},
    {CdcPacketBroadcast, 1, kPacketBroadcastOptions},
    {CdcPacketMulticast, 1, kPacketMulticastOptions},
    {CdcAtmVcStatistic, 8, kAtmVcStatisticOptions},
    {CdcAtmDeviceStatistic, 8, kAtmDeviceStatisticOptions},
    {CdcEthernetStatistic, 8, kEthernetStatisticOptions},
    {CdcAtmDataFormat, 16, kAtmDataFormatOptions},
    {CdcCarrierActivity, 1, kCarrierActivityOptions},
    {CdcPresentStatus, 1, kPresentStatusOptions},
    {CdcDirection, 1, kCommunicationClassDirectionOptions},
    {CdcType, 2, kCommunicationClassTypeOptions},
    {CdcRecipient, 5, kCommunicationClassRecipientOptions},
    {CdcPulseSetup, 16, kPulseSetupOptions},
};

} // namespace

std::span<const SFieldRow> CommunicationClassFieldRows()
{
    return kCommunicationClassFields;
}

std::span<const SOptionListRows> CommunicationClassOptionLists()
{
    return kCommunicationClassOptionLists;
}
