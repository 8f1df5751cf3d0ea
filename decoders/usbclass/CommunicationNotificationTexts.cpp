#include "decoders/usbclass/CommunicationNotificationTexts.h"

#include "decoders/usbclass/CommunicationNotificationSpec.h"

namespace {

const SFieldRow kCommunicationNotificationFields[] = {
    {NotifyDirection, "bmRequestType-Direction", "Direction",
     "Direction Field in bmRequestType;Data xfer direction",
     7, 1},
    {NotifyType, "bmRequestType-Type", "Type",
     "Type Field in bmRequestType",
     5, 2},
    {NotifyRecipient, "bmRequestType-Recipient", "Recipient",
     "Recipient Field in bmRequestType",
     0, 5},
    {NotifyCode, "bNotification", "bNotification",
     "Defines the Communication Interface Class notification that\n the device uses to notify the host of interface,or\n endpoint events.",
     8, 8},
    {NotifyValue, "wValue", "wValue",
     "Word size field that varies according to notification.",
     16, 16},
    {NotifyCallIndex, "wValue", "Call Index ",
     "Call Index;The high-order byte of the wValue field \nwill contain the call index.",
     24, 8},
    {NotifyCallStateChange, "wValue", "Call State Change Value",
     "Call State Change Value;\n The lower-order byte will contain the call state change value.",
     16, 8},
    {NotifyLineStateChange, "wValue", "Line State Change",
     "Line State Change Value;\nSome line state changes may provide extra information,\n and this information would be provided in \nthe attached extra Line State data structure.",
     16, 16},
    {NotifyNetworkConnection, "wValue", "wValue",
     "wValue",
     16, 16},
    {NotifyHookState, "wValue", "wValue",
     "wValue",
     16, 16},
    {NotifyInterface, "wIndex", "Interface",
     "wIndex-Interface;Word size field \nthat varies according to request-typically used to pass an index or offset.",
     32, 16},
    {NotifyLength, "wLength", "wLength",
     "Number of bytes to transfer if there is a data phase.",
     48, 16},
    {NotifyDataLength, "wLength", "Length of Data",
     "Length of Data",
     48, 16},
    {NotifyRxCarrier, "UART State-bRXCarrier", "UART State-bRXCarrier",
     "State of receiver carrier detection mechanism of device.\n This signal corresponds to V.24 signal 109 and \n RS-232 signal DCD.",
     64, 1},
    {NotifyTxCarrier, "UART State-bTXCarrier", "UART State-bTXCarrier",
     "State of transmision carrier. This signal corresponds to \nV.24 signal 106 and RS-232 signal DSR.",
     65, 1},
    {NotifyBreak, "UART State_bBreak", "UART State_bBreak",
     "State of break detection mechanism of the device.",
     66, 1},
    {NotifyRingSignal, "UART State-bRingSignal", "UART State-bRingSignal",
     "State of ring signal detection of the device.",
     67, 1},
    {NotifyFraming, "UART State-bFraming", "UART State-bFraming",
     "A framing error has occured.",
     68, 1},
    {NotifyParity, "UART State-bParity", "UART State-bParity",
     "A Parity  error has occured.",
     69, 1},
    {NotifyOverRun, "UART State-OverRun", "UART State-OverRun",
     "Received data has been discarded due to overrun in the device.",
     70, 1},
    {NotifyUartReserved, "UART State_Reserved", "UART State_Reserved",
     "Reserved",
     71, 9},
    {NotifyStructure, "VariableLengthStructure", "Variable-Length Structure",
     "Variable-Length Structure",
     64, 8, 65535},
    {NotifyLineStateStructure, "VariableLengthLineStatestructure.", "Variable-Length Line State structure.",
     "Variable-Length Line State structure.",
     64, 8, 65535},
    {NotifyUpstreamRate, "ConnectionSpeedChange-USBitRate", "ConnectionSpeedChange-USBitRate",
     "Contains the upstream bit rate,in bits per second.",
     64, 32},
    {NotifyDownstreamRate, "ConnectionSpeedChange-DSBitRate", "ConnectionSpeedChange-DSBitRate",
     "Contains the downstream bit rate,in bits per second.",
     96, 32},
    {NotifyRingback, "Ringback", "Ringback",
     "Ringback,with an extra byte of data provided\n to describe the type of ringback signaling.",
     64, 8},
    {NotifyConnection, "Connection", "Connected",
     "Connected,with an extra byte of data provided\n to describe the type of connection.",
     64, 8},
    {NotifyRingingPattern, "IncomingCall-Ringing Pattern.", "Ringing Pattern.",
     "Indicates the ringing pattern.",
     64, 8},
    {NotifyCallTimeSize, "IncomingCall-Incoming call time.", "Incoming call time.",
     "Size of string(next n bytes)which \ncontains the time of the incoming call as delivered via Caller ID.",
     72, 8},
    {NotifyCallingNumberSize, "IncomingCall-Calling party phone number.", "Calling party phone number.",
     "Size of string(next n bytes)which \ncontains the phone number of calling party as delivered via Caller ID.",
     80, 8},
    {NotifyCallingNameSize, "IncomingCall-calling party name.", "calling party name.",
     "Size of string(next n bytes)which \ncontains the name of calling party as delivered via Caller ID.",
     88, 8},
};

const SOptionRow kNotificationOptions[] = {
    {0, 0, 0, "NETWORK_CONNECTION",
     "This notification allows the device to notify the host about \nnetwork connection status."},
    {1, 1, 1, "RESPONSE_AVAILABLE",
     "This notification allows the device to notify the host that \n a response is available.This response can be retrieved with\n a subsequence GetEncapsulatedResponse request."},
    {2, 7, 2, "RESERVED"},
    {10, 31, 2, "RESERVED"},
    {33, 39, 2, "RESERVED"},
    {43, 255, 2, "RESERVED"},
    {8, 8, 8, "AUX_JACK_HOOK_STATE",
     "This notification indicates the loop has changed on \nthe auxiliary phone interface of the USB device .The secondary or \n downstream device,which is connected to the auxiliary phone interface,\n has changed hook states."},
    {9, 9, 9, "RING_DETECT",
     "This notification indicates ring voltage on the POTS\n line interface of the USB device."},
    {32, 32, 32, "SERIAL_STATE", "This notification sends asynchronous notification of\n UART status."},
    {40, 40, 40, "CALL_STATE_CHANGE",
     "This notification indentifies that a change has occurred\n to the state of a call on the line corresponding to the interface \nor union for the line."},
    {41, 41, 41, "LINE_STATE_CHANGE",
     "This notification indentifies that a change has occurred\n to the state of the line corresponding to the interface or master \n interface of a union sending the notification message."},
    {42, 42, 42, "CONNECTION_SPEED_CHANGE",
     "This notification allows the device to inform the\n host-networking driver that a change in either the upstream\nor the downstream bit rate of the connection has occured. "},
};

const SOptionRow kHookStateOptions[] = {
    {0, 0, 0, "On hook"},
    {1, 1, 1, "Off hook"},
};

const SOptionRow kNetworkConnectionOptions[] = {
    {0, 0, 0, "Disconnect"},
    {1, 1, 1, "Connect"},
};

const SOptionRow kCallStateChangeOptions[] = {
    {0, 0, 0, "Reserved"},
    {1, 1, 1, "Call has become idle."},
    {2, 2, 2, "Dialing."},
    {3, 3, 3, "Ringback", "Ringback,with an extra byte of data provided\n to describe the type of ringback signaling."},
    {4, 4, 4, "Connected", "Connected,with an extra byte of data provided\n to describe the type of connection."},
    {5, 5, 5, "Incoming Call", "Incoming Call,with the following extra bytes of data\n(minimum of 4 extra bytes)."},
    {6, 255, 0, "Reserved"},
};

const SOptionRow kCommunicationNotificationLineStateChangeOptions[] = {
    {0, 0, 0, "Line has become idle."},
    {1, 1, 1, "Line connected to hold position."},
    {2, 2, 2, "Hook-switch has gone off hook."},
    {3, 3, 3, "Hook-switch has gone on hook"},
};

const SOptionRow kRingbackOptions[] = {
    {0, 0, 0, "Normal."},
    {1, 1, 1, "Busy."},
    {2, 2, 2, "Fast busy."},
    {3, 254, 3, "Reserved for future use."},
    {255, 255, 4, "Unknown ringback type."},
};

const SOptionRow kConnectionOptions[] = {
    {0, 0, 0, "Voice connection"},
    {1, 1, 1, "answering machine connection"},
    {2, 2, 2, "Fax machine connection"},
    {3, 3, 3, "Data modern connection"},
    {4, 254, 4, "Reserved for future use."},
    {255, 255, 5, "Unknown connection type."},
};

const SOptionRow kRingingPatternOptions[] = {
    {0, 0, 0, "Ringing pattern 1(normal pattern)"},
    {1, 1, 1, "Ringing pattern 2"},
    {2, 2, 2, "Ringing pattern 3"},
    {3, 3, 3, "Ringing pattern 4"},
    {4, 254, 4, "Reserved for future use."},
};

const SOptionRow kCommunicationNotificationDirectionOptions[] = {
    {0, 0, 0, "Host to device"},
    {1, 1, 1, "Device to host"},
};

const SOptionRow kCommunicationNotificationTypeOptions[] = {
    {0, 0, 0, "Standard"},
    {1, 1, 1, "Class"},
    {2, 2, 2, "Vendor"},
    {3, 3, 3, "Reserved"},
};

const SOptionRow kCommunicationNotificationRecipientOptions[] = {
    {0, 0, 0, "Device"},
    {1, 1, 1, "Interface"},
    {2, 2, 2, "Endpoint"},
    {3, 3, 3, "Other"},
    {4, 31, 4, "Reserved"},
};

// Field id, width of the bounds, rows; in the order the spec appends them.
const SOptionListRows kCommunicationNotificationOptionLists[] = {
    {NotifyCode, 8, kNotificationOptions},
    {NotifyHookState, 16, kHookStateOptions},
    {NotifyNetworkConnection, 16, kNetworkConnectionOptions},
    {NotifyCallStateChange, 8, kCallStateChangeOptions},
    {NotifyLineStateChange, 16, kCommunicationNotificationLineStateChangeOptions},
    {NotifyRingback, 8, kRingbackOptions},
    {NotifyConnection, 8, kConnectionOptions},
    {NotifyRingingPattern, 8, kRingingPatternOptions},
    {NotifyDirection, 1, kCommunicationNotificationDirectionOptions},
    {NotifyType, 2, kCommunicationNotificationTypeOptions},
    {NotifyRecipient, 5, kCommunicationNotificationRecipientOptions},
};

} // namespace

std::span<const SFieldRow> CommunicationNotificationFieldRows()
{
    return kCommunicationNotificationFields;
}

std::span<const SOptionListRows> CommunicationNotificationOptionLists()
{
    return kCommunicationNotificationOptionLists;
}
