/*
 * Supplies the constant texts and layouts for showing Bluetooth HCI packets: what a field means,
 * what its values are called, and which parameters a command carries in which order. Nothing is
 * decoded here; the tables sit in an unnamed namespace and the functions at the end lend them out
 * as spans, apart from one small lookup of a name by OCF. Field ids tie the tables together: a
 * command row lists ids, and the same ids select a field text and, for coded values, an option
 * list. The tables are constant, so the functions can be called in any order.
 */
#include "decoders/bluetooth/HCITexts.h"

#include "decoders/bluetooth/HCISpec.h"

namespace {

// Ids 27000 to 27280. Start bits are where a field lies in its packet
// without optional parts; a decoded field carries where it was read.
// Rows that share a text describe the same parameter.
const SFieldRow kHCIFields[] = {
    {27000, "OpCode-OCF", nullptr, "Opcode Command Field of a vendor-specific debug command.", 0, 10},
    {27001, "OpCode-OCF", nullptr, "Opcode Command Field: the command within its group (bits 0 to 9 of the opcode).", 0, 10},
    {27002, "OpCode-OGF", nullptr, "Opcode Group Field: the command group (bits 10 to 15 of the opcode).", 10, 6},
    {27003, "OpCode-OCF", nullptr, "Opcode Command Field: the command within its group (bits 0 to 9 of the opcode).", 0, 10},
    {27004, "OpCode-OGF", nullptr, "Opcode Group Field: the command group (bits 10 to 15 of the opcode).", 10, 6},
    {27005, "OpCode-OCF", nullptr, "Opcode Command Field: the command within its group (bits 0 to 9 of the opcode).", 0, 10},
    {27006, "OpCode-OGF", nullptr, "Opcode Group Field: the command group (bits 10 to 15 of the opcode).", 10, 6},
    {27007, "OpCode-OCF", nullptr, "Opcode Command Field: the command within its group (bits 0 to 9 of the opcode).", 0, 10},
    {27008, "OpCode-OGF", nullptr, "Opcode Group Field: the command group (bits 10 to 15 of the opcode).", 10, 6},
    {27009, "OpCode-OCF", nullptr, "Opcode Command Field: the command within its group (bits 0 to 9 of the opcode).", 0, 10},
    {27010, "OpCode-OGF", nullptr, "Opcode Group Field: the command group (bits 10 to 15 of the opcode).", 10, 6},
    {27011, "OpCode-OCF", nullptr, "Opcode Command Field: the command within its group (bits 0 to 9 of the opcode).", 0, 10},
    {27012, "OpCode-OGF", nullptr, "Opcode Group Field: the command group (bits 10 to 15 of the opcode).", 10, 6},
    {27013, "Total_Length", "Total-Length", "Length in bytes of all command parameters that follow.", 16, 8},
    {27014, "LAP", nullptr, "LAP from which the inquiry access code is derived (0x9E8B00-0x9E8B3F).", 24, 24},
    {27015, "Inquiry_Length", nullptr, "Maximum time of the inquiry before it is halted, in units of 1.28 s.", 48, 8},
    {27016, "Num_Responses", nullptr, "Number of responses after which the inquiry is halted; 0 = unlimited.", 56, 8},
    {27017, "Max_Period_Length", nullptr, "Maximum time between two consecutive inquiries, in units of 1.28 s.", 24, 16},
    {27018, "Min_Period_Length", nullptr, "Minimum time between two consecutive inquiries, in units of 1.28 s.", 24, 16},
    {27019, "BD_ADDR", nullptr, "BD_ADDR: the 48-bit Bluetooth device address of the device.", 24, 48},
    {27020, "Packet_Type", nullptr, "Packet types the link manager may use for the connection.", 24, 16},
    {27021, "Page_Scan_Repetition_Mode", "Page_Scan_Mode", "Page scan repetition mode of the remote device: R0, R1 or R2.", 24, 8},
    {27022, "Page_Scan_Mode", nullptr, "Page scan mode of the remote device: mandatory or optional I, II or III.", 24, 8},
    {27023, "Clock_Offset-ClockType", nullptr, "Clock offset bits 16 to 2 of CLKslave - CLKmaster.", 24, 15},
    {27024, "Clock_Offset-ValidFlag", nullptr, "Whether the clock offset is valid (bit 15 of Clock_Offset).", 24, 1},
    {27025, "Allow_Role_Switch", nullptr, "Whether the local device accepts a master-slave switch during connection setup.", 24, 8},
    {27026, "Connection_Handle", nullptr, "Connection_Handle: identifies the connection (0x0000-0x0EFF; 0x0F00-0x0FFF reserved).", 24, 16},
    {27027, "Reason", nullptr, "Reason for ending or rejecting the connection, an HCI error code.", 24, 8},
    {27028, "Role", nullptr, "Role the local device takes for the connection: become master or remain slave.", 24, 8},
    {27029, "Link_Key", nullptr, "The 128-bit link key.", 24, 128},
    {27030, "PIN_Code_Length", nullptr, "Length in bytes of the PIN code (0x01-0x10).", 24, 8},
    {27031, "PIN_Code", nullptr, "PIN code for the device, most significant byte first.", 24, 128},
    {27032, "Encryption_Enable", nullptr, "Link level encryption: 0x00 off, 0x01 on.", 24, 8},
    {27033, "Key_Flag", nullptr, "Which link keys are used: semi-permanent (0x00) or temporary (0x01).", 24, 8},
    {27034, "Hold_Mode_Max_Interval", nullptr, "Maximum hold time, in baseband slots.", 24, 16},
    {27035, "Hold_Mode_Min_Interval", nullptr, "Minimum hold time, in baseband slots.", 24, 16},
    {27036, "Sniff_Max_Interval", nullptr, "Maximum sniff interval, in baseband slots.", 24, 16},
    {27037, "Sniff_Min_Interval", nullptr, "Minimum sniff interval, in baseband slots.", 24, 16},
    {27038, "Sniff_Attempt", nullptr, "Number of baseband receive slots for a sniff attempt.", 24, 16},
    {27039, "Sniff_Timeout", nullptr, "Number of baseband receive slots for the sniff timeout.", 24, 16},
    {27040, "Beacon_Max_Interval", nullptr, "Maximum beacon interval in park mode, in baseband slots.", 24, 16},
    {27041, "Beacon_Min_Interval", nullptr, "Minimum beacon interval in park mode, in baseband slots.", 24, 16},
    {27042, "Flags", nullptr, "QoS flags, reserved for future use.", 24, 8},
    {27043, "Service_Type", nullptr, "QoS service type: no traffic, best effort or guaranteed.", 24, 8},
    {27044, "Token_Rate", nullptr, "QoS token rate in bytes per second.", 24, 32},
    {27045, "Peak_Bandwidth", nullptr, "QoS peak bandwidth in bytes per second.", 24, 32},
    {27046, "Latency", nullptr, "QoS latency in microseconds.", 24, 32},
    {27047, "Delay_Variation", nullptr, "QoS delay variation in microseconds.", 24, 32},
    {27048, "Link_Policy_Settings", nullptr, "Link modes the link manager may use: role switch, hold, sniff, park.", 24, 16},
    {27049, "Event_Mask", nullptr, "Bit mask of the events the host controller reports.", 24, 64},
    {27050, "Filter_Type", nullptr, "Filter type: clear all, inquiry result or connection setup.", 24, 8},
    {27051, "Inquiry_Result_Filter_Condition_Type", nullptr, "Condition type of an inquiry result filter.", 24, 8},
    {27052, "Connection_Setup_Filter_Condition_Type", nullptr, "Condition type of a connection setup filter.", 24, 8},
    {27053, "Condition", nullptr, "Filter condition, whose layout depends on the filter and condition types.", 24, 0},
    {27054, "Condition_Class_of_Device", nullptr, "Class of Device a filter condition asks for.", 24, 24},
    {27055, "Condition_Class_of_Device_Mask", nullptr, "Bits of the Class of Device that a filter condition compares.", 24, 24},
    {27056, "Condition_Auto_Accept_Flag", nullptr, "Whether connections that pass the filter are accepted automatically.", 24, 8},
    {27057, "PIN_Type", nullptr, "Whether the host supports variable or fixed PIN codes.", 24, 8},
    {27058, "Read_All_Flag", nullptr, "Read the stored link key of one device or all stored link keys.", 24, 8},
    {27059, "Num_Keys_To_Write", nullptr, "Number of link keys to write.", 24, 8},
    {27060, "Delete_All_Flag", nullptr, "Delete the stored link key of one device or all stored link keys.", 24, 8},
    {27061, "Name", nullptr, "User-friendly name of the device, a UTF-8 string of up to 248 bytes.", 24, 1984},
    {27062, "Conn_Accept_Timeout", nullptr, "Time after which a connection request is refused, in baseband slots.", 24, 16},
    {27063, "Page_Timeout", nullptr, "Time the local device waits for a page response, in baseband slots.", 24, 16},
    {27064, "Scan_Enable", nullptr, "Which of inquiry scan and page scan are enabled.", 24, 8},
    {27065, "Page_Scan_Interval", nullptr, "Time between consecutive page scans, in baseband slots.", 24, 16},
    {27066, "Page_Scan_Window", nullptr, "Duration of a page scan, in baseband slots.", 24, 16},
    {27067, "Inquiry_Scan_Interval", nullptr, "Time between consecutive inquiry scans, in baseband slots.", 24, 16},
    {27068, "Inquiry_Scan_Window", nullptr, "Duration of an inquiry scan, in baseband slots.", 24, 16},
    {27069, "Authentication_Enable", nullptr, "Whether authentication is required for all connections.", 24, 8},
    {27070, "Encryption_Mode", nullptr, "Encryption mode: off, point-to-point, or point-to-point and broadcast.", 24, 8},
    {27071, "Class_of_Device", nullptr, "Class of Device: the major and minor device class and the service classes.", 24, 24},
    {27072, "Voice_Setting", nullptr, "Voice settings of all SCO connections: coding, data format, air coding.", 24, 16},
    {27073, "Flush_Timeout", nullptr, "Time after which unsent ACL data is flushed, in units of 0.625 ms.", 24, 16},
    {27074, "Num_Broadcast_Retran", nullptr, "Number of retransmissions of broadcast packets.", 24, 8},
    {27075, "Hold_Mode_Activity", nullptr, "What the device does in hold mode: suspend page or inquiry scan, periodic inquiries.", 24, 8},
    {27076, "Type", nullptr, "Which transmit power level to read: current or maximum.", 24, 8},
    {27077, "SCO_Flow_Control_Enable", nullptr, "Whether Number Of Completed Packets events are sent for SCO handles.", 24, 8},
    {27078, "Flow_Control_Enable", nullptr, "Flow control from the host controller to the host: off, ACL, SCO or both.", 24, 8},
    {27079, "Host_ACL_Data_Packet_Length", nullptr, "Largest ACL data packet the host can take, in bytes.", 24, 16},
    {27080, "Host_SCO_Data_Packet_Length", nullptr, "Largest SCO data packet the host can take, in bytes.", 24, 8},
    {27081, "Host_Total_Num_ACL_Data_Packets", nullptr, "Number of ACL data packets the host can hold.", 24, 16},
    {27082, "Host_Total_Num_SCO_Data_Packets", nullptr, "Number of SCO data packets the host can hold.", 24, 16},
    {27083, "Number_Of_Handles", nullptr, "Number of connection handles whose completed packets follow.", 24, 8},
    {27084, "Host_Num_Of_Completed_Packets", nullptr, "Number of packets the host has completed for the handle since the last report.", 24, 16},
    {27085, "Link_Supervision_Timeout", nullptr, "Time without packets after which a link is lost, in baseband slots.", 24, 16},
    {27086, "Num_Current_IAC", nullptr, "Number of inquiry access codes in use.", 24, 8},
    {27087, "IAC_LAP", nullptr, "LAP of an inquiry access code the device scans for.", 24, 24},
    {27088, "Page_Scan_Period_Mode", nullptr, "Page scan period mode: P0, P1 or P2.", 24, 8},
    {27089, "Loopback_Mode", nullptr, "Loopback mode: none, local or remote.", 24, 8},
    {27090, "HCI Event", nullptr, "Event code of the HCI event.", 0, 8},
    {27091, "Parameter_Total_Length", "Total_Length", "Length in bytes of all event parameters that follow.", 8, 8},
    {27092, "Status", "Inquiry_Status", "Status of Inquiry: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27093, "Num_Responses", nullptr, "Number of responses in the Inquiry Result event.", 8, 8},
    {27094, "BD_ADDR", nullptr, "BD_ADDR: the 48-bit Bluetooth device address of the device.", 8, 48},
    {27095, "Page_Scan_Repetition_Mode", nullptr, "Page scan repetition mode of the remote device: R0, R1 or R2.", 8, 8},
    {27096, "Page_Scan_Period_Mode", nullptr, "Page scan period mode of the remote device.", 8, 8},
    {27097, "Page_Scan_Mode", nullptr, "Page scan mode of the remote device: mandatory or optional I, II or III.", 8, 8},
    {27098, "Class_of_Device", nullptr, "Class of Device: the major and minor device class and the service classes.", 8, 24},
    {27099, "Clock_Offset", nullptr, "Clock offset between the local and the remote device.", 8, 16},
    {27100, "Status", "Connection_Status", "Status of Connection: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27101, "Connection_Handle", nullptr, "Connection_Handle: identifies the connection (0x0000-0x0EFF; 0x0F00-0x0FFF reserved).", 8, 16},
    {27102, "Link_Type", nullptr, "Link type of the new connection: SCO or ACL.", 8, 8},
    {27103, "Encryption_Mode", nullptr, "Encryption mode of the new connection.", 8, 8},
    {27104, "Status", "Disconnection_Status", "Status of Disconnection: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27105, "Status", "Authentication_Status", "Status of Authentication: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27106, "Status", "Remote_Status", "Status of Remote: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27107, "Remote_Name", nullptr, "User-friendly name of the remote device.", 8, 1984},
    {27108, "Status", "Encryption_Status", "Status of Encryption: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27109, "Encryption_Enable", nullptr, "Link level encryption: 0x00 off, 0x01 on.", 8, 8},
    {27110, "Status", "ChangeConnection_Status", "Status of Change Connection: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27111, "Status", "MasterLinkKey_Status", "Status of Master Link Key: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27112, "Key_Flag", nullptr, "Which link keys are used: semi-permanent (0x00) or temporary (0x01).", 8, 8},
    {27113, "Status", "ReadRemoteSupported_Status", "Status of Read Remote Supported: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27114, "LMP_Features", nullptr, "Bit mask of the LMP features the remote device supports.", 8, 64},
    {27115, "Status", "ReadRemoteVersion_Status", "Status of Read Remote Version: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27116, "LMP_Version", nullptr, "LMP version of the remote device.", 8, 8},
    {27117, "Manufacturer_Name", nullptr, "Manufacturer of the remote device's Bluetooth hardware.", 8, 16},
    {27118, "LMP_Subversion", nullptr, "Subversion of the remote device's LMP implementation.", 8, 16},
    {27119, "Status", "QoSSetup_Status", "Status of Qo SSetup: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27120, "Flags", nullptr, "QoS flags, reserved for future use.", 8, 8},
    {27121, "Service_Type", nullptr, "QoS service type: no traffic, best effort or guaranteed.", 8, 8},
    {27122, "Token_Rate", nullptr, "QoS token rate in bytes per second.", 8, 32},
    {27123, "Peak_Bandwidth", nullptr, "QoS peak bandwidth in bytes per second.", 8, 32},
    {27124, "Latency", nullptr, "QoS latency in microseconds.", 8, 32},
    {27125, "Delay_Variation", nullptr, "QoS delay variation in microseconds.", 8, 32},
    {27126, "Num_HCI_Command_Packets", "Num_HCI_Command_Packets\t", "Number of HCI command packets the host may send now.", 8, 8},
    {27127, "Command_Opcode", nullptr, "Opcode of the command that caused this event.", 8, 16},
    {27128, "Return_Parameters", nullptr, "Return parameters of the completed command.", 8, 255},
    {27129, "Status", "CommandStatus_Status", "Status of Command Status: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27130, "Hardware_Code", nullptr, "Hardware-specific code of the hardware error.", 8, 8},
    {27131, "Status", "RoleChange_Status", "Status of Role Change: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27132, "New_Role", nullptr, "New role of the local device on the connection.", 8, 8},
    {27133, "Number_of_Handles", nullptr, "Number of connection handles in the Number Of Completed Packets event.", 8, 8},
    {27134, "HC_Num_Of_Completed_Packets", nullptr, "Number of packets completed for the handle since the last event.", 8, 16},
    {27135, "Status", "ModeChange_Status", "Status of Mode Change: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27136, "Current_Mode", nullptr, "Current mode of the connection: active, hold, sniff or park.", 8, 8},
    {27137, "Interval", nullptr, "Interval of the current mode, in baseband slots.", 8, 16},
    {27138, "Num_Keys", nullptr, "Number of link keys in the Return Link Keys event.", 8, 8},
    {27139, "Link_Key", nullptr, "The 128-bit link key.", 8, 128},
    {27140, "Key_Type", nullptr, "Type of the new link key: combination, local unit or remote unit key.", 8, 8},
    {27141, "HCI_Command_Packet", nullptr, "Opcode of the flushed command packet.", 8, 16},
    {27142, "LMP_Max_Slots", nullptr, "Maximum number of slots the remote device may use for baseband packets.", 8, 8},
    {27143, "Status", "ReadClockOffset_Status", "Status of Read Clock Offset: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27144, "Status", "ConnectionPacketTypeChanged_Status", "Status of Connection Packet Type Changed: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27145, "ACL Packet_Type", nullptr, "ACL packet types the connection uses.", 8, 16},
    {27146, "SCO Packet_Type", nullptr, "SCO packet types the connection uses.", 8, 16},
    {27147, "Status", "InqueryCancelStatus", "Status of Inquiry Cancel: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27148, "Status", "InqueryModeStatus", "Status of Inquiry Mode: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27149, "Status", "ExitPeriodicInquiryModeStatus", "Status of Exit Periodic Inquiry Mode: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27150, "Status", "LinkKeyRequestReplyStatus", "Status of Link Key Request Reply: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27151, "BD_ADDR", "BDADDR", "BD_ADDR: the 48-bit Bluetooth device address of the device.", 8, 48},
    {27152, "Status", "LinkKeyRequestNegativeReplyStatus", "Status of Link Key Request Negative Reply: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27153, "Status", "PINCodeRequestReplyStatus", "Status of PINCode Request Reply: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27154, "Status", "PINCodeRequestNegativeReplyStatus", "Status of PINCode Request Negative Reply: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27155, "Status", "RoleDiscoveryStatus", "Status of Role Discovery: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27156, "ConnectionHandle", nullptr, "Connection_Handle: identifies the connection (0x0000-0x0EFF; 0x0F00-0x0FFF reserved).", 8, 16},
    {27157, "CurrentRole", "RoleDiscoveryCurrentRole", "Current role of the local device on the connection.", 8, 8},
    {27158, "Status", "ReadLinkPolicySettingsStatus", "Status of Read Link Policy Settings: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27159, "LinkPolicySettings", "ReadLinkPolicySettings", "Link policy settings of the connection.", 8, 16},
    {27160, "Status", nullptr, "Status of Write Link Policy Settings: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27161, "Status", nullptr, "Status of Set Event Mask: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27162, "Status", "ResetStatus", "Status of Reset: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27163, "Status", "SetEventFilterStatus", "Status of Set Event Filter: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27164, "Status", "FlashStatus", "Status of Flash: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27165, "Status", "ReadPINTypeStatus", "Status of Read PINType: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27166, "ReadPINType", nullptr, "PIN type of the host: variable or fixed.", 8, 8},
    {27167, "Status", "WritePINTypeStatus", "Status of Write PINType: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27168, "Status", "CreateNewUnitKeyStatus", "Status of Create New Unit Key: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27169, "Status", "ReadStoredLinkKeyStatus", "Status of Read Stored Link Key: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27170, "ReadStoredLinkKeyMaxNumKeys", nullptr, "Maximum number of link keys the host controller can store.", 8, 16},
    {27171, "ReadStoredLinkKeyMinNumKeys", nullptr, "Number of link keys stored in the host controller.", 8, 16},
    {27172, "Status", "WriteStoredLinkKeyStatus", "Status of Write Stored Link Key: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27173, "WriteStoredLinkKeyNumKeysWritten", nullptr, "Number of link keys written.", 8, 8},
    {27174, "Status", "DeleteStoredLinkKeyStatus", "Status of Delete Stored Link Key: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27175, "DeleteStoredLinkKeyNumKeysDeleted", nullptr, "Number of link keys deleted.", 8, 16},
    {27176, "Status", "ChangeLocalNameStatus", "Status of Change Local Name: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27177, "Status", "ReadLocalNameStatus", "Status of Read Local Name: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27178, "Name", "ReadLocalNameName", "User-friendly name of the local device.", 8, 1984},
    {27179, "Status", "ReadConnectionAcceptTimeoutStatus", "Status of Read Connection Accept Timeout: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27180, "Timeout", "ReadConnectionAcceptTimeout", "Connection accept timeout, in baseband slots.", 8, 16},
    {27181, "Status", "WriteConnectionAcceptTimeoutStatus", "Status of Write Connection Accept Timeout: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27182, "Status", "ReadPageTimeoutStatus", "Status of Read Page Timeout: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27183, "ReadPageTimeout", nullptr, "Page timeout, in baseband slots.", 8, 16},
    {27184, "Status", "WritePageTimeoutStatus", "Status of Write Page Timeout: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27185, "Status", "ReadScanEnableStatus", "Status of Read Scan Enable: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27186, "ReadScanEnable", nullptr, "Scan enable setting: inquiry scan and page scan.", 8, 8},
    {27187, "Status", "WriteScanEnableStatus", "Status of Write Scan Enable: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27188, "Status", "ReadPageScanActivityStatus", "Status of Read Page Scan Activity: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27189, "Interval", "ReadPageScanActivityInterval", "Page scan interval, in baseband slots.", 8, 16},
    {27190, "Window", "ReadPageScanActivityWindow", "Page scan window, in baseband slots.", 8, 16},
    {27191, "Status", "WritePageScanActivityStatus", "Status of Write Page Scan Activity: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27192, "Status", "ReadInquiryScanActivityStatus", "Status of Read Inquiry Scan Activity: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27193, "Interval", "ReadInquiryScanActivityInterval", "Inquiry scan interval, in baseband slots.", 8, 16},
    {27194, "Window", "ReadInquiryScanActivityWindow", "Inquiry scan window, in baseband slots.", 8, 16},
    {27195, "Status", "WriteInquiryScanActivityStatus", "Status of Write Inquiry Scan Activity: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27196, "Status", "ReadAuthenticationEnableStatus", "Status of Read Authentication Enable: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27197, "AuthenticationEnable", "ReadAuthenticationEnable", "Authentication enable setting.", 8, 8},
    {27198, "Status", "WriteAuthenticationEnableStatus", "Status of Write Authentication Enable: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27199, "Status", "ReadEncryptionModeStatus", "Status of Read Encryption Mode: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27200, "EncryptionMode", "ReadEncryptionMode", "Encryption mode setting.", 8, 8},
    {27201, "Status", "WriteEncryptionModeStatus", "Status of Write Encryption Mode: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27202, "Status", "ReadClassofDeviceStatus", "Status of Read Classof Device: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27203, "ClassofDevice", "ReadClassofDevice", "Class of Device of the local device.", 8, 24},
    {27204, "Status", "WriteClassofDeviceStatus", "Status of Write Classof Device: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27205, "Status", "ReadVoiceSettingStatus", "Status of Read Voice Setting: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27206, "VoiceSetting", "ReadVoiceSetting", "Voice setting of the local device.", 8, 16},
    {27207, "Status", "WriteVoiceSettingStatus", "Status of Write Voice Setting: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27208, "Status", "ReadAutomaticFlushTimeoutStatus", "Status of Read Automatic Flush Timeout: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27209, "Timeout", "ReadAutomaticFlushTimeout", "Automatic flush timeout, in units of 0.625 ms.", 8, 16},
    {27210, "Status", "WriteAutomaticFlushTimeoutStatus", "Status of Write Automatic Flush Timeout: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27211, "Status", "ReadNumBroadcastRetransmissionsStatus", "Status of Read Num Broadcast Retransmissions: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27212, "NumBroadcastRetransmissions", "ReadNumBroadcastRetransmissions", "Number of broadcast retransmissions.", 8, 8},
    {27213, "Status", "WriteNumBroadcastRetransmissionsStatus", "Status of Write Num Broadcast Retransmissions: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27214, "Status", "ReadHoldModeActivityStatus", "Status of Read Hold Mode Activity: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27215, "HoldModeActivity", "ReadHoldModeActivity", "Hold mode activity setting.", 8, 8},
    {27216, "Status", "WriteHoldModeActivityStatus", "Status of Write Hold Mode Activity: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27217, "Status", "ReadTransmitPowerLevelStatus", "Status of Read Transmit Power Level: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27218, "TransmitPowerLevel", "ReadTransmitPowerLevel", "Transmit power level in dBm.", 8, 8},
    {27219, "Status", "ReadSCOFlowControlEnableStatus", "Status of Read SCOFlow Control Enable: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27220, "SCOFlowControlEnable", "ReadSCOFlowControlEnable", "SCO flow control enable setting.", 8, 8},
    {27221, "Status", "WriteSCOFlowControlEnableStatus", "Status of Write SCOFlow Control Enable: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27222, "Status", "SetHostControllerToHostFlowControlStatus", "Status of Set Host Controller To Host Flow Control: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27223, "Status", "HostBufferSizeStatus", "Status of Host Buffer Size: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27224, "Status", "ReadLinkSupervisionTimeoutStatus", "Status of Read Link Supervision Timeout: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27225, "Timeout", "ReadLinkSupervisionTimeout", "Link supervision timeout, in baseband slots.", 8, 16},
    {27226, "Status", "WriteLinkSupervisionTimeoutStatus", "Status of Write Link Supervision Timeout: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27227, "Status", "ReadNumberOfSupportedIACStatus", "Status of Read Number Of Supported IAC: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27228, "NumberOfSupportedIAC", "ReadNumberOfSupportedIAC", "Number of inquiry access codes the device can scan for at once.", 8, 8},
    {27229, "Status", "ReadCurrentIACLAPStatus", "Status of Read Current IACLAP: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27230, "NumCurrentIACLAP", "ReadCurrentIACLAP", "Number of current IACs and their LAPs.", 8, 24},
    {27231, "Status", "WriteCurrentIACLAPStatus", "Status of Write Current IACLAP: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27232, "Status", "ReadPageScanPeriodModeStatus", "Status of Read Page Scan Period Mode: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27233, "PageScanPeriodMode", "ReadPageScanPeriodMode", "Page scan period mode of the local device.", 8, 8},
    {27234, "Status", "WritePageScanPeriodModeStatus", "Status of Write Page Scan Period Mode: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27235, "Status", "ReadPageScanModeStatus", "Status of Read Page Scan Mode: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27236, "PageScanMode", "ReadPageScanMode", "Page scan mode of the local device.", 8, 8},
    {27237, "Status", "WritePageScanModeStatus", "Status of Write Page Scan Mode: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27238, "Status", "ReadLocalVersionInformationStatus", "Status of Read Local Version Information: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27239, "HCIVersion", "ReadLocalVersionInformationHCIVersion", "Version of the HCI specification the device follows.", 8, 8},
    {27240, "HCIRevision", "ReadLocalVersionInformationHCIRevision", "Revision of the HCI implementation.", 8, 16},
    {27241, "LMPVersion", "ReadLocalVersionInformationLMPVersion", "Version of the LMP specification the device follows.", 8, 8},
    {27242, "ManufacturerName", "ReadLocalVersionInformationManufacturerName", "Manufacturer of the device's Bluetooth hardware.", 8, 16},
    {27243, "LMPSubversion", "ReadLocalVersionInformationLMPSubversion", "Subversion of the LMP implementation.", 8, 16},
    {27244, "Status", "ReadLocalSupportedFeaturesStatus", "Status of Read Local Supported Features: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27245, "LMPFeatures", "ReadLocalSupportedFeaturesLMPFeatures", "Bit mask of the LMP features the local device supports.", 8, 64},
    {27246, "Status", "ReadBufferSizeStatus", "Status of Read Buffer Size: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27247, "HCACLDataPacketLength", "ReadBufferSizeHCACLDataPacketLength", "Largest ACL data packet the host controller can take, in bytes.", 8, 16},
    {27248, "HCSCODataPacketLength", "ReadBufferSizeHCSCODataPacketLength", "Largest SCO data packet the host controller can take, in bytes.", 8, 8},
    {27249, "HCTotalNumACLDataPackets", "ReadBufferSizeHCTotalNumACLDataPackets", "Number of ACL data packets the host controller can hold.", 8, 16},
    {27250, "HCTotalNumSCODataPackets", "ReadBufferSizeHCTotalNumSCODataPackets", "Number of SCO data packets the host controller can hold.", 8, 16},
    {27251, "Status", "ReadCountryCodeStatus", "Status of Read Country Code: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27252, "CountryCode", "ReadCountryCode", "Country code: North America and Europe, or France.", 8, 8},
    {27253, "Status", "ReadBDADDRStatus", "Status of Read BDADDR: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27254, "BD_ADDR", "ReadBDADDR", "BD_ADDR: the 48-bit Bluetooth device address of the device.", 8, 48},
    {27255, "Status", "ReadFailedContactCounterStatus", "Status of Read Failed Contact Counter: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27256, "ContactCounter", "ReadFailedContactCounterFailedContactCounte", "Number of consecutive failed contacts of the connection.", 8, 16},
    {27257, "Status", "ResetFailedContactCounterStatus", "Status of Reset Failed Contact Counter: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27258, "Status", "GetLinkQualityStatus", "Status of Get Link Quality: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27259, "LinkQuality", "GetLinkQualityLinkQuality", "Link quality of the connection, 0x00-0xFF.", 8, 8},
    {27260, "Status", "ReadRSSIStatus", "Status of Read RSSI: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27261, "RSSI", "ReadRSSI", "Received signal strength against the golden receive power range, in dB.", 8, 8},
    {27262, "Status", "ReadLoopbackModeStatus", "Status of Read Loopback Mode: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27263, "LoopbackMode", "ReadLoopbackModeLoopbackMode", "Loopback mode of the local device.", 8, 8},
    {27264, "Status", "WriteLoopbackModeStatus", "Status of Write Loopback Mode: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27265, "Status", "EnableDeviceUnderTestModeStatus", "Status of Enable Device Under Test Mode: 0x00 success, otherwise an HCI error code.", 8, 8},
    {27266, "Error Message Code", nullptr, "Error Message Code", 0, 8},
    {27267, "UnExpected", nullptr, "UnExpected Data Packet", 0, 65535},
    {27268, "Vendor Data", nullptr, "Vendor Data", 0, 65535},
    {27269, "BlueTooth Logo Testing Data", nullptr, "BlueTooth Logo Testing Data", 0, 65535},
    {27270, "Connection_Handle", nullptr, "Connection handle of the ACL data packet (0x0000-0x0EFF; 0x0F00-0x0FFF reserved).", 0, 12},
    {27271, "Packet_Boundary_Flag_HostToHost", nullptr, "Packet boundary flag: first or continuing fragment of a higher layer message.", 0, 2},
    {27272, "Packet_Boundary_Flag_HostToController", nullptr, "Broadcast flag from host to controller: point-to-point, active or piconet broadcast.", 0, 2},
    {27273, "Broadcast_Flag", nullptr, "Broadcast flag from controller to host: point-to-point, or received as a slave in or outside park mode.", 0, 2},
    {27274, "Data_Total_Length", nullptr, "Length of the data in bytes.", 0, 16},
    {27275, "ACL Data", nullptr, "HCI ACL Data", 0, 65535},
    {27276, "Connection_Handle", nullptr, "Connection handle of the SCO data packet (0x0000-0x0EFF; 0x0F00-0x0FFF reserved).", 0, 12},
    {27277, "Reserved", nullptr, "Reserved", 0, 4},
    {27278, "Data_Total_Length", nullptr, "Length of the SCO data in bytes.", 0, 8},
    {27279, "SCO Data", nullptr, "HCI SCO Data", 0, 65535},
    {27280, "OpCode-OCF", nullptr, "Opcode Command Field of a command of an unknown group (OGF 0 or 7 to 62).", 0, 10},
};

// One row spans 0x000 to 0x3FF, which is every value a 10-bit OCF can take, so a vendor command
// gets the same text whatever its number. OCF 0x001 and OCF 0x2A5 both read "Vendor Command". A
// name for a single vendor command would need this range split around it.
const SOptionRow kVendorOcfOptions[] = {
    {0x000, 0x3FF, 0, "Vendor Command"},
};

// An unknown group's OCF names no command.
const SOptionRow kUnknownGroupOcfOptions[] = {
    {0x000, 0x3FF, 0, "UnKnown"},
};

// Each entry ties a field id to its width in bits and its rows. The OCF of an unknown group
// travels with the vendor list although it belongs to another id, so both come out of
// HCIVendorOptionLists and neither appears in the lists of the known groups.
const SOptionListRows kVendorOptionLists[] = {
    {HCIVendorOcf, 10, kVendorOcfOptions},
    {HCIUnknownGroupOcf, 10, kUnknownGroupOcfOptions},
};

// The rows cover 0x00 to 0x3F without a gap or overlap, so each 6-bit OGF has a text. The OGF is
// the upper six bits of the opcode: 0x0C03 shifted right by 10 gives 3, the host controller and
// baseband group, and the low ten bits give OCF 3. Six option lists, for groups 1 to 6, share this
// table, so a change shows in all of them. The row 0x07 to 0x3E stands for groups 7 to 62.
const SOptionRow kOgfOptions[] = {
    {0x00, 0x00, 0, "UnKnown"},
    {0x01, 0x01, 1, "LINK CONTROL COMMANDS"},
    {0x02, 0x02, 2, "LINK POLICY COMMANDS"},
    {0x03, 0x03, 3, "HOST CONTROLLER and BASEBAND COMMANDS"},
    {0x04, 0x04, 4, "INFORMATION PARAMETERS"},
    {0x05, 0x05, 5, "STATUS PARAMETERS"},
    {0x06, 0x06, 6, "TESTING COMMANDS"},
    {0x07, 0x3E, 7, "UnKnown OGF"},
    {0x3F, 0x3F, 63, "Vendor-Specific debug command"},
};

// The command names, then "UnKnown" for every other OCF: its bounds cut to
// 10 bits are 0x000 and 0x3FF.
const SOptionRow kLinkOcfOptions[] = {
    {0x0001, 0x0001, 0x0001, "HCI_Inquiry"},
    {0x0002, 0x0002, 0x0002, "HCI_Inquiry_Cancel"},
    {0x0003, 0x0003, 0x0003, "HCI_Periodic_Inquiry_Mode"},
    {0x0004, 0x0004, 0x0004, "HCI_Exit_Periodic_Inquiry_Mode"},
    {0x0005, 0x0005, 0x0005, "HCI_Create_Connection"},
    {0x0006, 0x0006, 0x0006, "HCI_Disconnect"},
    {0x0007, 0x0007, 0x0007, "HCI_Add_SCO_Connection"},
    {0x0009, 0x0009, 0x0009, "HCI_Accept_Connection_Request"},
    {0x000A, 0x000A, 0x000A, "HCI_Reject_Connection_Request"},
    {0x000B, 0x000B, 0x000B, "HCI_Link_Key_Request_Reply"},
    {0x000C, 0x000C, 0x000C, "HCI_Link_Key_Request_Negative_Reply"},
    {0x000D, 0x000D, 0x000D, "HCI_PIN_Code_Request_Reply"},
    {0x000E, 0x000E, 0x000E, "HCI_PIN_Code_Request_Negative_Reply"},
    {0x000F, 0x000F, 0x000F, "HCI_Change_Connection_Packet_Type"},
    {0x0011, 0x0011, 0x0011, "HCI_Authentication_Requested"},
    {0x0013, 0x0013, 0x0013, "HCI_Set_Connection_Encryption"},
    {0x0015, 0x0015, 0x0015, "HCI_Change_Connection_Link_Key"},
    {0x0017, 0x0017, 0x0017, "HCI_Master_Link_Key"},
    {0x0019, 0x0019, 0x0019, "HCI_Remote_Name_Request"},
    {0x001B, 0x001B, 0x001B, "HCI_Read_Remote_Supported_Features"},
    {0x001D, 0x001D, 0x001D, "HCI_Read_Remote_Version_Information"},
    {0x001F, 0x001F, 0x001F, "HCI_Read_Clock_Offset"},
    {0x0400, 0xFFFF, 0, "UnKnown"},
};

// Each row is one bit of a 16-bit mask, not a numbered choice, and the sixteen rows account for
// bits 0 to 15. A command may set several at once: 0x00E0 is 0x0020, 0x0040 and 0x0080 together,
// so HV1, HV2 and HV3. The third column repeats the bit's value, not its position.
const SOptionRow kPacketTypeOptions[] = {
    {0x0001, 0x0001, 0x0001, "Reserved"}, {0x0002, 0x0002, 0x0002, "Reserved"},
    {0x0004, 0x0004, 0x0004, "Reserved"}, {0x0008, 0x0008, 0x0008, "Reserved"},
    {0x0010, 0x0010, 0x0010, "Reserved"}, {0x0020, 0x0020, 0x0020, "HV1"},
    {0x0040, 0x0040, 0x0040, "HV2"},      {0x0080, 0x0080, 0x0080, "HV3"},
    {0x0100, 0x0100, 0x0100, "Reserved"}, {0x0200, 0x0200, 0x0200, "Reserved"},
    {0x0400, 0x0400, 0x0400, "Reserved"}, {0x0800, 0x0800, 0x0800, "Reserved"},
    {0x1000, 0x1000, 0x1000, "Reserved"}, {0x2000, 0x2000, 0x2000, "Reserved"},
    {0x4000, 0x4000, 0x4000, "Reserved"}, {0x8000, 0x8000, 0x8000, "Reserved"},
};

// R0 to R2 say how often the remote device repeats its page scan, which decides how long it must
// be paged. The texts serve two link control commands, Create Connection and Remote Name Request,
// because both parameter lists name the same id.
const SOptionRow kPageScanRepetitionOptions[] = {
    {0, 0, 0, "Page_Scan_Repetition_Mode-R0"},
    {1, 1, 1, "Page_Scan_Repetition_Mode-R1"},
    {2, 2, 2, "Page_Scan_Repetition_Mode-R2"},
    {3, 3, 3, "Reserved"},
};

// This flag is the top bit of the two-byte Clock_Offset, and the other 15 bits hold the offset
// itself. With 0x8123 the flag is 1 and the offset part is 0x0123, so the offset counts. With
// 0x0123 the flag is 0 and the same offset is to be ignored.
const SOptionRow kClockOffsetValidOptions[] = {
    {0, 0, 0, "Clock_Offset_ValidFlag-InvalidClockOffset"},
    {1, 1, 1, "Clock_Offset_ValidFlag-ValidClockOffset"},
};

// 0 means the local device insists on being master, while 1 lets the remote device ask for a role
// switch during setup. The last row takes in 0x02 to 0xFF, so a whole byte is covered and no value
// is left without a text.
const SOptionRow kAllowRoleSwitchOptions[] = {
    {0, 0, 0, "Allow_Role_Switch-LocalDeviceWillBeMaster"},
    {1, 1, 1, "Allow_Role_Switch-LocalDeviceMayBeMaster"},
    {0x02, 0xFF, 2, "Reserved"},
};

// Holds the same codes as kErrorCodeOptions, but with shorter texts and a name that starts with
// "Reason-", for the parameter with which the host gives its reason. A code added to one table
// belongs in the other too. The wording can differ: 0x13 reads "User Ended Connection" here and
// starts with "Error: Other End Terminated Connection" there. 0x00 has no row, as it stands for
// success and is no reason.
const SOptionRow kReasonOptions[] = {
    {0x01, 0x01, 1, "Unknown HCI Command", "Reason-UnknownHCICommand"},
    {0x02, 0x02, 2, "No Connection", "Reason-NoConnection"},
    {0x03, 0x03, 3, "Hardware Failure", "Reason-HardwareFailure"},
    {0x04, 0x04, 4, "Page Timeout", "Reason-PageTimeout"},
    {0x05, 0x05, 5, "Authentication Failure", "Reason-AuthenticationFailure"},
    {0x06, 0x06, 6, "Key Missing", "Reason-KeyMissing"},
    {0x07, 0x07, 7, "Memory Full", "Reason-MemoryFull"},
    {0x08, 0x08, 8, "Connection Timeout", "Reason-ConnectionTimeout"},
    {0x09, 0x09, 9, "MaxNumber Of Connections", "Reason-MaxNumberOfConnections"},
    {0x0A, 0x0A, 10, "MaxNumber Of SCOConnections To A Device", "Reason-MaxNumberOfSCOConnectionsToADevice"},
    {0x0B, 0x0B, 11, "ACL Connection Already Exists", "Reason-ACLConnectionAlreadyExists"},
    {0x0C, 0x0C, 12, "Command Disallowed", "Reason-CommandDisallowed"},
    {0x0D, 0x0D, 13, "Host Rejected Due To Limited Resources", "Reason-HostRejectedDueToLimitedResources"},
    {0x0E, 0x0E, 14, "Host Rejected Due To Security Reasons", "Reason-HostRejectedDueToSecurityReasons"},
    {0x0F, 0x0F, 15, "Host Rejected Due To Remote Device Is Only Personal Device", "Reason-HostRejectedDueToRemoteDeviceIsOnlyPersonalDevice"},
    {0x10, 0x10, 16, "Host Timeout", "Reason-HostTimeout"},
    {0x11, 0x11, 17, "Unsupported Feature Or Parameter Value", "Reason-UnsupportedFeatureOrParameterValue"},
    {0x12, 0x12, 18, "Invalid HCI Command Parameters", "Reason-InvalidHCICommandParameters"},
    {0x13, 0x13, 19, "User Ended Connection", "Reason-UserEndedConnection"},
    {0x14, 0x14, 20, "Low Resources", "Reason-LowResources"},
    {0x15, 0x15, 21, "About To Power Off", "Reason-AboutToPowerOff"},
    {0x16, 0x16, 22, "Connection Terminated By Local Host", "Reason-ConnectionTerminatedByLocalHost"},
    {0x17, 0x17, 23, "Repeated Attempts", "Reason-RepeatedAttempts"},
    {0x18, 0x18, 24, "Pairing Not Allowed", "Reason-PairingNotAllowed"},
    {0x19, 0x19, 25, "Unknown LMP PDU", "Reason-UnknownLMPPDU"},
    {0x1A, 0x1A, 26, "Unsupported Remote Feature", "Reason-UnsupportedRemoteFeature"},
    {0x1B, 0x1B, 27, "SCO Offset Rejected", "Reason-SCOOffsetRejected"},
    {0x1C, 0x1C, 28, "SCO Interval Rejected", "Reason-SCOIntervalRejected"},
    {0x1D, 0x1D, 29, "SCO Air Mode Rejected", "Reason-SCOAirModeRejected"},
    {0x1E, 0x1E, 30, "Invalid LMP Parameters", "Reason-InvalidLMPParameters"},
    {0x1F, 0x1F, 31, "Unspecified Error", "Reason-UnspecifiedError"},
    {0x20, 0x20, 32, "Unsupported LMP Parameter Value", "Reason-UnsupportedLMPParameterValue"},
    {0x21, 0x21, 33, "Role Change Not Allowed", "Reason-RoleChangeNotAllowed"},
    {0x22, 0x22, 34, "LMP Response Timeout", "Reason-LMPResponseTimeout"},
    {0x23, 0x23, 35, "LMP Error Transaction Collision", "Reason-LMPErrorTransactionCollision"},
    {0x24, 0x24, 36, "LMP PDU Not Allowed", "Reason-LMPPDUNotAllowed"},
    {0x25, 0x25, 37, "Encryption Mode Not Acceptable", "Reason-EncryptionModeNotAcceptable"},
    {0x26, 0x26, 38, "Unit Key Used", "Reason-UnitKeyUsed"},
    {0x27, 0x27, 39, "QoS is Not Supported", "Reason-QoSisNotSupported"},
    {0x28, 0x28, 40, "Instant Passed", "Reason-InstantPassed"},
    {0x29, 0x29, 41, "Pairing With Unit Key Not Supported", "Reason-PairingWithUnitKeyNotSupported"},
};
// Texts for a failed status. 0x00 has no row because it means success, as the status fields in
// kHCIFields say, so a caller has to deal with success before it looks here. From 0x01 up to 0xFF
// nothing is left out, since the last row takes all codes from 0x2A on: 0x08 gives "Error:
// Connection Timeout" and 0x50 gives "Error: Reserved". The table belongs to no option list and is
// lent out by HCIErrorCodeOptions.
const SOptionRow kErrorCodeOptions[] = {
    {0x01, 0x01, 1, "Error: Unknown HCI Command"},
    {0x02, 0x02, 2, "Error: No Connection"},
    {0x03, 0x03, 3, "Error: Hardware Failure"},
    {0x04, 0x04, 4, "Error: Page Timeout"},
    {0x05, 0x05, 5, "Error: Authentication Failure"},
    {0x06, 0x06, 6, "Error: Key Missing"},
    {0x07, 0x07, 7, "Error: Memory Full"},
    {0x08, 0x08, 8, "Error: Connection Timeout"},
    {0x09, 0x09, 9, "Error: MaxNumber Of Connections"},
    {0x0A, 0x0A, 10, "Error: MaxNumber Of SCO Connections To A Device"},
    {0x0B, 0x0B, 11, "Error: ACL Connection Already Exists"},
    {0x0C, 0x0C, 12, "Error: Command Disallowed"},
    {0x0D, 0x0D, 13, "Error: Host Rejected Due To Limited Resources"},
    {0x0E, 0x0E, 14, "Error: Host Rejected Due To Security Reasons"},
    {0x0F, 0x0F, 15, "Error: Host Rejected Due To Remote Device Is Only A Personal Device"},
    {0x10, 0x10, 16, "Error: Host Timeout"},
    {0x11, 0x11, 17, "Error: Unsupported Feature Or Parameter Value"},
    {0x12, 0x12, 18, "Error: Invalid HCI Command Parameters"},
    {0x13, 0x13, 19, "Error: Other End Terminated Connection User Ended Connection"},
    {0x14, 0x14, 20, "Error: Other End Terminated Connection Low Resources"},
    {0x15, 0x15, 21, "Error: Other End Terminated Connection About To Power Off"},
    {0x16, 0x16, 22, "Error: Connection Terminated by Local Host"},
    {0x17, 0x17, 23, "Error: Repeated Attempts"},
    {0x18, 0x18, 24, "Error: Pairing Not Allowed"},
    {0x19, 0x19, 25, "Error: Unknown LMP PDU"},
    {0x1A, 0x1A, 26, "Error: Unsupported Remote Feature"},
    {0x1B, 0x1B, 27, "Error: SCOOffset Rejected"},
    {0x1C, 0x1C, 28, "Error: SCO Interval Rejected"},
    {0x1D, 0x1D, 29, "Error: SCO Air Mode Rejected"},
    {0x1E, 0x1E, 30, "Error: Invalid LMP Parameters"},
    {0x1F, 0x1F, 31, "Error: Unspecified Error"},
    {0x20, 0x20, 32, "Error: Unsupported LMP Parameter Value"},
    {0x21, 0x21, 33, "Error: Role Change Not Allowed"},
    {0x22, 0x22, 34, "Error: LMPResponse Timeout"},
    {0x23, 0x23, 35, "Error: LMPError Transaction Collision"},
    {0x24, 0x24, 36, "Error: LMP PDU Not Allowed"},
    {0x25, 0x25, 37, "Error: Encryption Mode Not Acceptable"},
    {0x26, 0x26, 38, "Error: Unit Key Used"},
    {0x27, 0x27, 39, "Error: QoS Is Not Supported"},
    {0x28, 0x28, 40, "Error: Instant Passed"},
    {0x29, 0x29, 41, "Error: Pairing With Unit Key Not Supported"},
    {0x2A, 0xFF, 42, "Error: Reserved"},
};

// The role is the one the local device takes, seen from the host that sends the command. The same
// two texts serve Accept Connection Request in group 1 and Switch Role in group 2, so wording that
// fits just one of them would mislead in the other.
const SOptionRow kRoleOptions[] = {
    {0, 0, 0, "Become Master For This Connection", "Role-BecomeMasterForThisConnection"},
    {1, 1, 1, "Remain Slave For This Connection", "Role-RemainSlaveForThisConnection"},
};

// Switches encryption on or off for a link that already exists, so its command also carries a
// connection handle. kEncryptionModeOptions is another matter: that setting applies to the device
// and has a third choice for broadcast packets.
const SOptionRow kEncryptionEnableOptions[] = {
    {0, 0, 0, "Turn Link Level Encryption OFF", "Encryption_Enable-TurnLinkLevelEncryptionOFF"},
    {1, 1, 1, "Turn Link Level Encryption ON", "Encryption_Enable-TurnLinkLevelEncryptionON"},
};

// Tells whether the devices go back to their own semi-permanent link keys (0) or use the temporary
// key (1). It is the sole parameter of Master Link Key, which carries neither an address nor a
// handle, so the choice is not tied to one link.
const SOptionRow kKeyFlagOptions[] = {
    {0, 0, 0, "Use Semi Permanent Link Keys", "Key_Flag-UseSemiPermanentLinkKeys"},
    {1, 1, 1, "Use Temporary Link Key", "Key_Flag-UseTemporaryLinkKey"},
};

// Covers the whole byte: 0 to 3 are named and 0x04 to 0xFF are reserved. The list is registered
// with the link control group, yet Write Page Scan Mode in group 3 reads the same id, so these
// texts serve that command as well.
const SOptionRow kPageScanModeOptions[] = {
    {0, 0, 0, "Mandatory Page Scan Mode", "Page_Scan_Mode-MandatoryPageScanMode"},
    {1, 1, 1, "Optional Page Scan Mode_I", "Page_Scan_Mode-OptionalPageScanMode_I"},
    {2, 2, 2, "Optional Page Scan Mode_II", "Page_Scan_Mode-OptionalPageScanMode_II"},
    {3, 3, 3, "Optional Page Scan Mode_III", "Page_Scan_Mode-OptionalPageScanMode_III"},
    {0x04, 0xFF, 4, "Reserved"},
};

// Covers the whole byte, with 0x03 to 0xFF reserved. The parameter belongs to QoS Setup in group
// 2, although its list is registered with the link control lists below. The names join their parts
// with a double underscore, unlike the single hyphen of the tables above, so neither form can be
// assumed when a name is searched for.
const SOptionRow kServiceTypeOptions[] = {
    {0, 0, 0, "No Traffic", "Service_Type__NoTraffic"},
    {1, 1, 1, "Best Effort", "Service_Type__BestEffort"},
    {2, 2, 2, "Guaranteed", "Service_Type__Guaranteed"},
    {0x03, 0xFF, 3, "Reserved", "Service_Type__Reserved"},
};

// Ties each coded field to its width and rows. An id is registered once, even when commands of
// other groups read it: HCIRole, HCIPageScanMode and HCIServiceType stand here but also serve
// groups 2 and 3. A caller that loads just the lists of its own group would therefore miss some
// texts. Fields with free values, such as HCILap or HCIBdAddr, have no entry.
const SOptionListRows kLinkControlOptionLists[] = {
    {HCILinkOgf, 6, kOgfOptions},
    {HCILinkOcf, 10, kLinkOcfOptions},
    {HCIPacketTypeField, 16, kPacketTypeOptions},
    {HCIPageScanRepetitionMode, 8, kPageScanRepetitionOptions},
    {HCIClockOffsetValidFlag, 8, kClockOffsetValidOptions},
    {HCIAllowRoleSwitch, 8, kAllowRoleSwitchOptions},
    {HCIReason, 8, kReasonOptions},
    {HCIRole, 8, kRoleOptions},
    {HCIEncryptionEnable, 8, kEncryptionEnableOptions},
    {HCIKeyFlag, 8, kKeyFlagOptions},
    {HCIPageScanMode, 8, kPageScanModeOptions},
    {HCIServiceType, 8, kServiceTypeOptions},
};

// These two bits follow the 12-bit handle in the first 16 bits of an ACL data packet. With 0x2001
// the handle is 0x001 and bits 12 and 13 hold 2, so the packet starts a higher layer message.
// Value 1 marks a later piece, which makes sense only after a packet with value 2 on the same
// handle.
const SOptionRow kBoundaryFlagOptions[] = {
    {0, 0, 0, "Reserved"},
    {1, 1, 1, "ContinuingFragmentPacketOfHigherLayerMessage"},
    {2, 2, 2, "FirstPacketOfHigherLayerMessage"},
    {3, 3, 0, "Reserved"},
};

// For packets sent by the host. The flag lies in bits 14 and 15 of the ACL header's first 16 bits:
// 0x4001 has 1 there and reads as an active broadcast, while 0x2001 has 0 and is point-to-point.
// Four rows cover all values of the two bits.
const SOptionRow kHostBroadcastOptions[] = {
    {0, 0, 0, "NoBroadcastOnlyPointToPoint"},
    {1, 1, 1, "ActiveBroadcast"},
    {2, 2, 2, "PiconetBroadcast"},
    {3, 3, 3, "Reserved"},
};

// The same two bits as in kHostBroadcastOptions, but for packets the controller sends to the host,
// where 1 and 2 tell how a slave received a broadcast. The value alone cannot tell the tables
// apart, so the packet's direction must be known before one is chosen.
const SOptionRow kControllerBroadcastOptions[] = {
    {0, 0, 0, "PointToPoint"},
    {1, 1, 1, "PacketReceivedAsSlaveNotInParkModE"},
    {2, 2, 2, "PacketReceivedAsSlaveInParkMode\t"},
    {3, 3, 3, "Reserved"},
};

// The boundary flag and both readings of the broadcast flag, each 2 bits wide. Two ids share one
// place in the packet so that each direction can have its own texts. The handle and the data
// length are plain numbers and need no list.
const SOptionListRows kDataPacketOptionLists[] = {
    {HCIAclBoundaryFlag, 2, kBoundaryFlagOptions},
    {HCIAclHostBroadcastFlag, 2, kHostBroadcastOptions},
    {HCIAclControllerBroadcastFlag, 2, kControllerBroadcastOptions},
};

// The link control commands' parameters, in the order read.
constexpr WORD kHCIInquiry[] = {HCILap, HCIInquiryLength, HCINumResponses};
// The two period lengths come before the LAP, so this is kHCIInquiry with a prefix. By the field
// widths that makes 2 + 2 + 3 + 1 + 1 = 9 bytes. Both periods count in units of 1.28 s: a maximum
// of 0x0010 is 20.48 s.
constexpr WORD kPeriodicInquiry[] = {HCIMaxPeriodLength, HCIMinPeriodLength, HCILap, HCIInquiryLength,
                                     HCINumResponses};
// The two clock offset ids share one two-byte parameter, 15 bits and then 1 bit. They must stay
// next to each other and in this order, or the fields after them start at the wrong bit. The whole
// list is 6 + 2 + 1 + 1 + 2 + 1 = 13 bytes.
constexpr WORD kCreateConnection[] = {HCIBdAddr,         HCIPacketTypeField,      HCIPageScanRepetitionMode,
                                      HCIPageScanMode,   HCIClockOffsetClockType, HCIClockOffsetValidFlag,
                                      HCIAllowRoleSwitch};
// Two bytes of handle and one of reason, used by Disconnect. The order is that of the packet, so
// exchanging the ids would read the reason from the low byte of the handle.
constexpr WORD kHandleReason[] = {HCIConnectionHandle, HCIReason};
// Four bytes, shared by Add SCO Connection and Change Connection Packet Type. What the handle
// means differs between the two, which is why the handle text stands in each command row and not
// with this list.
constexpr WORD kHandlePacketType[] = {HCIConnectionHandle, HCIPacketTypeField};
// Accept Connection Request: the address picks the waiting request, since no connection handle
// exists for it yet. Six bytes of address and one of role make seven.
constexpr WORD kAddressRole[] = {HCIBdAddr, HCIRole};
// Reject Connection Request. It has the same shape as kAddressRole, but its last byte is an error
// code and not a role, so the two lists cannot be merged.
constexpr WORD kAddressReason[] = {HCIBdAddr, HCIReason};
// The key is a fixed 16 bytes, so the reply is 6 + 16 = 22 bytes long. A host without a key does
// not send an empty one but answers with the negative reply, whose list is kAddress.
constexpr WORD kAddressLinkKey[] = {HCIBdAddr, HCILinkKey};
// Serves both negative replies, for the link key and for the PIN code. The address is all they
// carry, as the command itself is the answer.
constexpr WORD kAddress[] = {HCIBdAddr};
// The length comes before the code because the PIN field keeps its 16 bytes whatever the length
// says. With a length of 4, the first four bytes are the PIN and the other twelve do not count.
// The parameters thus take 6 + 1 + 16 = 23 bytes each time.
constexpr WORD kPinCodeReply[] = {HCIBdAddr, HCIPinCodeLength, HCIPinCode};
// The most widely shared list: commands of groups 1, 2, 3 and 5 use it when a two-byte handle is
// all they need. Adding an id here would change the layout of every one of them, so a command that
// gains a parameter needs a list of its own.
constexpr WORD kHandle[] = {HCIConnectionHandle};
// Set Connection Encryption: two bytes of handle, then one byte that switches encryption on or
// off, three in all.
constexpr WORD kHandleEncryption[] = {HCIConnectionHandle, HCIEncryptionEnable};
// Master Link Key takes this one byte and nothing that names a device, so its command row has no
// text for an address or a handle.
constexpr WORD kKeyFlag[] = {HCIKeyFlag};
// The address and the paging parameters of kCreateConnection, without packet types and role
// switch: 6 + 1 + 1 + 2 = 10 bytes. The device may have to be paged just to ask for its name,
// hence the scan modes and the clock offset. Here too the 15-bit offset must stand directly before
// its flag.
constexpr WORD kRemoteName[] = {HCIBdAddr, HCIPageScanRepetitionMode, HCIPageScanMode, HCIClockOffsetClockType,
                                HCIClockOffsetValidFlag};

// Connection handles are 0x0000-0x0EFF; the rest is reserved.
#define HCI_HANDLE_RANGE " Range: 0x0000-0x0EFF (0x0F00-0x0FFF reserved)."

// One row per command of group 1: OCF, request name, parameters in packet order, then the id of
// the parameter that gets a text of its own, and that text. The id is one from the parameter list,
// or 0 with a null text when there is nothing to add, so the pointer must be checked before use.
// The OCFs are the same as in kLinkOcfOptions, and a new command needs a row in both. An OCF
// without a row, such as 0x0008, reads "UnKnown" there.
const SHCILinkCommand kLinkCommands[] = {
    {0x0001, "HCI_Inquiry", kHCIInquiry, 0, nullptr},
    {0x0002, "HCI_Inquiry_Cancel", {}, 0, nullptr},
    {0x0003, "HCI_Periodic_Inquiry_Mode", kPeriodicInquiry, 0, nullptr},
    {0x0004, "HCI_Exit_Periodic_Inquiry_Mode", {}, 0, nullptr},
    {0x0005, "HCI_Create_Connection", kCreateConnection, HCIBdAddr, "BD_ADDR of the device to be connected."},
    {0x0006, "HCI_Disconnect", kHandleReason, HCIConnectionHandle,
     "Connection handle of the connection to be disconnected." HCI_HANDLE_RANGE},
    {0x0007, "HCI_Add_SCO_Connection", kHandlePacketType, HCIConnectionHandle,
     "Connection handle of the ACL connection over which the SCO connection is created." HCI_HANDLE_RANGE},
    {0x0009, "HCI_Accept_Connection_Request", kAddressRole, HCIBdAddr,
     "BD_ADDR of the device to be connected, whose request is accepted."},
    {0x000A, "HCI_Reject_Connection_Request", kAddressReason, HCIBdAddr,
     "BD_ADDR of the device whose connection request is rejected."},
    {0x000B, "HCI_Link_Key_Request_Reply", kAddressLinkKey, HCIBdAddr,
     "BD_ADDR of the device the link key is for."},
    {0x000C, "HCI_Link_Key_Request_Negative_Reply", kAddress, HCIBdAddr,
     "BD_ADDR of the device the link key was asked for; the host has none."},
    {0x000D, "HCI_PIN_Code_Request_Reply", kPinCodeReply, HCIBdAddr, "BD_ADDR of the device the PIN code is for."},
    {0x000E, "HCI_PIN_Code_Request_Negative_Reply", kAddress, HCIBdAddr,
     "BD_ADDR of the device whose PIN code request this command answers."},
    {0x000F, "HCI_Change_Connection_Packet_Type", kHandlePacketType, HCIConnectionHandle,
     "Connection handle of the voice or data connection, as returned when it was created." HCI_HANDLE_RANGE},
    {0x0011, "HCI_Authentication_Requested", kHandle, HCIConnectionHandle,
     "Connection handle: authentication is asked for all handles to the same remote device." HCI_HANDLE_RANGE},
    {0x0013, "HCI_Set_Connection_Encryption", kHandleEncryption, HCIConnectionHandle,
     "Connection handle: link encryption on or off for all handles to the same remote device." HCI_HANDLE_RANGE},
    {0x0015, "HCI_Change_Connection_Link_Key", kHandle, HCIConnectionHandle,
     "Connection handle that identifies the connection whose link key changes." HCI_HANDLE_RANGE},
    {0x0017, "HCI_Master_Link_Key", kKeyFlag, 0, nullptr},
    {0x0019, "HCI_Remote_Name_Request", kRemoteName, HCIBdAddr, "BD_ADDR of the device whose name is requested."},
    {0x001B, "HCI_Read_Remote_Supported_Features", kHandle, HCIConnectionHandle,
     "Connection handle of the remote device whose LMP features are read." HCI_HANDLE_RANGE},
    {0x001D, "HCI_Read_Remote_Version_Information", kHandle, HCIConnectionHandle,
     "Connection handle of the remote device whose version information is read." HCI_HANDLE_RANGE},
    {0x001F, "HCI_Read_Clock_Offset", kHandle, HCIConnectionHandle,
     "Connection handle of the remote device whose clock offset is read." HCI_HANDLE_RANGE},
};

#undef HCI_HANDLE_RANGE

// --- Link policy (OGF 2) ---------------------------------------------------------------

const SOptionRow kPolicyOcfOptions[] = {
    {0x001, 0x001, 1, "HCI Hold Mode"},
    {0x003, 0x003, 3, "HCI Sniff Mode"},
    {0x004, 0x004, 4, "HCI Exit Sniff Mode"},
    {0x005, 0x005, 5, "HCI Park Mode"},
    {0x006, 0x006, 6, "HCI Exit Park Mode"},
    {0x007, 0x007, 7, "HCI QoS Setup"},
    {0x009, 0x009, 9, "HCI Role Discovery"},
    {0x00B, 0x00B, 11, "HCI Switch Role"},
    {0x00C, 0x00C, 12, "HCI Read Link Policy Settings"},
    {0x00D, 0x00D, 13, "HCI Write Link Policy Settings"},
    {0x0400, 0xFFFF, 0, "UnKnown"},
};

// Apart from the first row, each is one bit of a mask, and settings add up: 0x0005 is 0x0001 and
// 0x0004, so role switch and sniff mode are both allowed. 0x0000 cannot be a bit and means that
// none of the modes is allowed.
const SOptionRow kLinkPolicySettingsOptions[] = {
    {0x0000, 0x0000, 0, "Disable All LM Modes Default"},
    {0x0001, 0x0001, 1, "Enable Master Slave Switch"},
    {0x0002, 0x0002, 2, "Enable Hold Mode"},
    {0x0004, 0x0004, 4, "Enable Sniff Mode"},
    {0x0008, 0x0008, 8, "Enable Park Mode"},
    {0x0010, 0x0010, 16, "Reserved For Future Use"},
};

// Just the opcode parts and the policy mask are listed for this group. The role of Switch Role and
// the service type of QoS Setup get their texts from kLinkControlOptionLists, where those ids are
// registered.
const SOptionListRows kPolicyOptionLists[] = {
    {HCIPolicyOgf, 6, kOgfOptions},
    {HCIPolicyOcf, 10, kPolicyOcfOptions},
    {HCILinkPolicySettings, 16, kLinkPolicySettingsOptions},
};

// The maximum interval comes before the minimum, which is easy to turn round when editing. Both
// count baseband slots of 0.625 ms, so 0x0320, which is 800 slots, is half a second.
constexpr WORD kHoldMode[] = {HCIConnectionHandle, HCIHoldModeMaxInterval, HCIHoldModeMinInterval};
// Five two-byte values, ten bytes in all. The two intervals count baseband slots, while attempt
// and timeout count receive slots. Since all five are equally wide, a wrong order here would not
// disturb the length, just put values under the wrong labels.
constexpr WORD kSniffMode[] = {HCIConnectionHandle, HCISniffMaxInterval, HCISniffMinInterval, HCISniffAttempt,
                               HCISniffTimeout};
// Laid out like kHoldMode, but with beacon ids, so that the values are shown as beacon intervals.
// Reusing the hold list would read the right bytes and label them wrongly.
constexpr WORD kParkMode[] = {HCIConnectionHandle, HCIBeaconMaxInterval, HCIBeaconMinInterval};
// One byte each for flags and service type, then four values of four bytes: with the handle 2 + 1
// + 1 + 16 = 20 bytes. The rates are in bytes per second, the latency and delay variation in
// microseconds.
constexpr WORD kQosSetup[] = {HCIConnectionHandle, HCIFlags,   HCIServiceType,   HCITokenRate,
                              HCIPeakBandwidth,    HCILatency, HCIDelayVariation};
// The command names the other device by address and not by handle, so its row in kPolicyCommands
// describes HCIBdAddr. The ids equal those of kAddressRole, and the role byte is read with the
// same texts.
constexpr WORD kSwitchRole[] = {HCIBdAddr, HCIRole};
// Handle and mask, four bytes. The matching read command sends kHandle alone, as the mask comes
// back in its answer.
constexpr WORD kWritePolicy[] = {HCIConnectionHandle, HCILinkPolicySettings};

// A macro and not a constant, because the compiler joins neighbouring string literals only when
// they are literals. It has no leading blank, unlike HCI_HANDLE_RANGE, so the text before it must
// bring its own. It is used by the tables of groups 2, 3 and 5 and must stay defined until the
// last of them.
#define HCI_GROUP_HANDLE_RANGE "Range: 0x0000-0x0EFF (0x0F00 - 0x0FFF Reserved for future use)"
// The general sentence for the handle in group 2, ending in a full stop without a blank. Rows join
// it to the range with a " " literal in between. It is undefined again after this group, so later
// tables have to write out their own sentence.
#define HCI_POLICY_HANDLE "Connection handle that identifies a connection."

// One row per command of group 2, with the same OCFs as kPolicyOcfOptions. Names here have
// underscores and the option texts have blanks, so a search for one form does not find the other.
// Each row but Switch Role describes a connection handle. As an example, opcode 0x0803 is OGF 2
// and OCF 3, Sniff Mode, and its ten parameter bytes are read through kSniffMode.
const SHCICommand kPolicyCommands[] = {
    {0x0001, "HCI_Hold_Mode", kHoldMode, HCIConnectionHandle, HCI_POLICY_HANDLE " " HCI_GROUP_HANDLE_RANGE},
    {0x0003, "HCI_Sniff_Mode", kSniffMode, HCIConnectionHandle, HCI_POLICY_HANDLE " " HCI_GROUP_HANDLE_RANGE},
    {0x0004, "HCI_Exit_Sniff_Mode", kHandle, HCIConnectionHandle, HCI_POLICY_HANDLE " " HCI_GROUP_HANDLE_RANGE},
    {0x0005, "HCI_Park_Mode", kParkMode, HCIConnectionHandle, HCI_POLICY_HANDLE " " HCI_GROUP_HANDLE_RANGE},
    // Stored as it was always shown: no blank between the two sentences.
    {0x0006, "HCI_Exit_Park_Mode", kHandle, HCIConnectionHandle, HCI_POLICY_HANDLE HCI_GROUP_HANDLE_RANGE},
    {0x0007, "HCI_QoS_Setup", kQosSetup, HCIConnectionHandle,
     "Connection handle of the connection the QoS set-up is for. " HCI_GROUP_HANDLE_RANGE},
    {0x0009, "HCI_Role_Discovery", kHandle, HCIConnectionHandle, HCI_POLICY_HANDLE " " HCI_GROUP_HANDLE_RANGE},
    {0x000B, "HCI_Switch_Role", kSwitchRole, HCIBdAddr,
     "BD_ADDR of the connected device with which the role switch is to be performed."},
    {0x000C, "HCI_Read_Link_Policy_Settings", kHandle, HCIConnectionHandle,
     HCI_POLICY_HANDLE " " HCI_GROUP_HANDLE_RANGE},
    {0x000D, "HCI_Write_Link_Policy_Settings", kWritePolicy, HCIConnectionHandle,
     HCI_POLICY_HANDLE " " HCI_GROUP_HANDLE_RANGE},
};

#undef HCI_POLICY_HANDLE

// --- Host controller and baseband (OGF 3) ----------------------------------------------

// The command names with blanks for underscores; 0x0035 without the tab its
// request name has.
const SOptionRow kHostOcfOptions[] = {
    {0x0001, 0x0001, 0x0001, "Set Event Mask", "Set_Event_Mask"},
    {0x0003, 0x0003, 0x0003, "Reset", "Reset"},
    {0x0005, 0x0005, 0x0005, "Set Event Filter", "Set_Event_Filter"},
    {0x0008, 0x0008, 0x0008, "Flush", "Flush"},
    {0x0009, 0x0009, 0x0009, "Read PIN Type", "Read_PIN_Type"},
    {0x000A, 0x000A, 0x000A, "Write PIN Type", "Write_PIN_Type"},
    {0x000B, 0x000B, 0x000B, "Create New Unit Key", "Create_New_Unit_Key"},
    {0x000D, 0x000D, 0x000D, "Read Stored Link Key", "Read_Stored_Link_Key"},
    {0x0011, 0x0011, 0x0011, "Write Stored Link Key", "Write_Stored_Link_Key"},
    {0x0012, 0x0012, 0x0012, "Delete Stored Link Key", "Delete_Stored_Link_Key"},
    {0x0013, 0x0013, 0x0013, "Change Local Name", "Change_Local_Name"},
    {0x0014, 0x0014, 0x0014, "Read Local Name", "Read_Local_Name"},
    {0x0015, 0x0015, 0x0015, "Read Connection Accept Timeout", "Read_Connection_Accept_Timeout"},
    {0x0016, 0x0016, 0x0016, "Write Connection Accept Timeout", "Write_Connection_Accept_Timeout"},
    {0x0017, 0x0017, 0x0017, "Read Page Timeout", "Read_Page_Timeout"},
    {0x0018, 0x0018, 0x0018, "Write Page Timeout", "Write_Page_Timeout"},
    {0x0019, 0x0019, 0x0019, "Read Scan Enable", "Read_Scan_Enable"},
    {0x001A, 0x001A, 0x001A, "Write Scan Enable", "Write_Scan_Enable"},
    {0x001B, 0x001B, 0x001B, "Read Page Scan Activity", "Read_Page_Scan_Activity"},
    {0x001C, 0x001C, 0x001C, "Write Page Scan Activity", "Write_Page_Scan_Activity"},
    {0x001D, 0x001D, 0x001D, "Read Inquiry Scan Activity", "Read_Inquiry_Scan_Activity"},
    {0x001E, 0x001E, 0x001E, "Write Inquiry Scan Activity", "Write_Inquiry_Scan_Activity"},
    {0x001F, 0x001F, 0x001F, "Read Authentication Enable", "Read_Authentication_Enable"},
    {0x0020, 0x0020, 0x0020, "Write Authentication Enable", "Write_Authentication_Enable"},
    {0x0021, 0x0021, 0x0021, "Read Encryption Mode", "Read_Encryption_Mode"},
    {0x0022, 0x0022, 0x0022, "Write Encryption Mode", "Write_Encryption_Mode"},
    {0x0023, 0x0023, 0x0023, "Read Class of Device", "Read_Class_of_Device"},
    {0x0024, 0x0024, 0x0024, "Write Class of Device", "Write_Class_of_Device"},
    {0x0025, 0x0025, 0x0025, "Read Voice Setting", "Read_Voice_Setting"},
    {0x0026, 0x0026, 0x0026, "Write Voice Setting", "Write_Voice_Setting"},
    {0x0027, 0x0027, 0x0027, "Read Automatic Flush Timeout", "Read_Automatic_Flush_Timeout"},
    {0x0028, 0x0028, 0x0028, "Write Automatic Flush Timeout", "Write_Automatic_Flush_Timeout"},
    {0x0029, 0x0029, 0x0029, "Read Num Broadcast Retransmissions", "Read_Num_Broadcast_Retransmissions"},
    {0x002A, 0x002A, 0x002A, "Write Num Broadcast Retransmissions", "Write_Num_Broadcast_Retransmissions"},
    {0x002B, 0x002B, 0x002B, "Read Hold Mode Activity", "Read_Hold_Mode_Activity"},
    {0x002C, 0x002C, 0x002C, "Write Hold Mode Activity", "Write_Hold_Mode_Activity"},
    {0x002D, 0x002D, 0x002D, "Read Transmit Power Level", "Read_Transmit_Power_Level"},
    {0x002E, 0x002E, 0x002E, "Read SCO Flow Control Enable", "Read_SCO_Flow_Control_Enable"},
    {0x002F, 0x002F, 0x002F, "Write SCO Flow Control Enable", "Write_SCO_Flow_Control_Enable"},
    {0x0031, 0x0031, 0x0031, "Set Host Controller To Host Flow Control", "Set_Host_Controller_To_Host_Flow_Control"},
    {0x0033, 0x0033, 0x0033, "Host_Buffer Size", "Host_Buffer_Size"},
    {0x0035, 0x0035, 0x0035, "Host Number Of Completed Packets", "Host_Number_Of_Completed_Packets"},
    {0x0036, 0x0036, 0x0036, "Read Link Supervision Timeout", "Read_Link_Supervision_Timeout"},
    {0x0037, 0x0037, 0x0037, "Write Link Supervision Timeout", "Write_Link_Supervision_Timeout"},
    {0x0038, 0x0038, 0x0038, "Read Number Of Supported IAC", "Read_Number_Of_Supported_IAC"},
    {0x0039, 0x0039, 0x0039, "Read Current IAC LAP", "Read_Current_IAC_LAP"},
    {0x003A, 0x003A, 0x003A, "Write Current IAC LAP", "Write_Current_IAC_LAP"},
    {0x003B, 0x003B, 0x003B, "Read Page Scan Period Mode", "Read_Page_Scan_Period_Mode"},
    {0x003C, 0x003C, 0x003C, "Write Page Scan Period Mode", "Write_Page_Scan_Period_Mode"},
    {0x003D, 0x003D, 0x003D, "Read Page Scan Mode", "Read_Page_Scan_Mode"},
    {0x003E, 0x003E, 0x003E, "Write Page Scan Mode", "Write_Page_Scan_Mode"},
    {0x0400, 0xFFFF, 0, "UnKnown"},
};

// Bits of a 64-bit mask: bit 0 is event code 0x01, so the event with code n has bit n - 1. Inquiry
// Complete is 0x1, and Read Clock Offset Complete, code 0x1C, is bit 27 or 0x8000000. The third
// column is a running number and not the value. A mask of 0x30 asks for two events, 0x10 and 0x20.
// The upper rows need bounds of 64 bits; a narrower type would not compile with these braces. The
// default 0xFFFFFFFF sets bits 0 to 31 and stays below the reserved range.
const SOptionRow kEventMaskOptions[] = {
    {0x0, 0x0, 1, "No Events Specified", "NoEventsSpecified"},
    {0x1, 0x1, 2, "Inquiry Complete Event", "InquiryCompleteEvent"},
    {0x2, 0x2, 3, "Inquiry Result Event", "InquiryResultEvent"},
    {0x4, 0x4, 4, "Connection Complete Event", "ConnectionCompleteEvent"},
    {0x8, 0x8, 5, "Connection Request Event", "ConnectionRequestEvent"},
    {0x10, 0x10, 6, "Disconnection Complete Event", "DisconnectionCompleteEvent"},
    {0x20, 0x20, 7, "Authentication Complete Event", "AuthenticationCompleteEvent"},
    {0x40, 0x40, 8, "Remote Name RequestComplete Event", "RemoteNameRequestCompleteEvent"},
    {0x80, 0x80, 9, "Encryption Change Event", "EncryptionChangeEvent"},
    {0x100, 0x100, 10, "Change Connection Link Key Complete Event", "ChangeConnectionLinkKeyCompleteEvent"},
    {0x200, 0x200, 11, "Master Link Key Complete Event", "MasterLinkKeyCompleteEvent"},
    {0x400, 0x400, 12, "Read Remote Supported Features Complete event", "ReadRemoteSupportedFeaturesCompleteevent"},
    {0x800, 0x800, 13, "Read Remote Version Information Completev ente", "ReadRemoteVersionInformationCompletevente"},
    {0x1000, 0x1000, 14, "QoSSetup Complete event", "QoSSetupCompleteevent"},
    {0x2000, 0x2000, 15, "Command Complete Event", "CommandCompleteEvent"},
    {0x4000, 0x4000, 16, "Command Status Event", "CommandStatusEvent"},
    {0x8000, 0x8000, 17, "Hardware Error event", "HardwareErrorevent"},
    {0x10000, 0x10000, 18, "Flush Occurred Event", "FlushOccurredEvent"},
    {0x20000, 0x20000, 19, "Role Change Event", "RoleChangeEvent"},
    {0x40000, 0x40000, 20, "Number Of Completed Packets Event", "NumberOfCompletedPacketsEvent"},
    {0x80000, 0x80000, 21, "Mode Change Event", "ModeChangeEvent"},
    {0x100000, 0x100000, 22, "Return Link Keys Event", "ReturnLinkKeysEvent"},
    {0x200000, 0x200000, 23, "PIN Code Request Event", "PINCodeRequestEvent"},
    {0x400000, 0x400000, 24, "Link Key Request event", "LinkKeyRequestevent"},
    {0x800000, 0x800000, 25, "Link Key Notification Event", "LinkKeyNotificationEvent"},
    {0x1000000, 0x1000000, 26, "Loopback Command Event", "LoopbackCommandEvent"},
    {0x2000000, 0x2000000, 27, "DataBufferOverflow Event", "DataBufferOverflowEvent"},
    {0x4000000, 0x4000000, 28, "Max Slots Change Event", "MaxSlotsChangeEvent"},
    {0x8000000, 0x8000000, 29, "Read Clock Offset Complete Event", "ReadClockOffsetCompleteEvent"},
    {0x10000000, 0x10000000, 30, "Connection Packet Type Changed Event", "ConnectionPacketTypeChangedEvent"},
    {0x20000000, 0x20000000, 31, "QoS Violation Event", "QoSViolationEvent"},
    {0x40000000, 0x40000000, 32, "Page Scan Mode Change Event", "PageScanModeChangeEvent"},
    {0x80000000, 0x80000000, 33, "Page Scan Repetition Mode Change Event", "PageScanRepetitionModeChangeEvent"},
    {0x100000000, 0x8000000000000000, 34, "Reserved"},
    {0xFFFFFFFF, 0xFFFFFFFF, 35, "Default"},
};

// The filter type decides what follows it in the packet. Type 0 clears the filters and needs
// nothing more, type 1 is followed by a condition type from kInquiryConditionOptions, and type 2
// by one from kConnectionConditionOptions. The two have the same numbers but different meanings.
const SOptionRow kFilterTypeOptions[] = {
    {0x00, 0x00, 0, "Clear All Filters", "Filter_Type__ClearAllFilters"},
    {0x01, 0x01, 1, "Inquiry Result", "Filter_Type__InquiryResult"},
    {0x02, 0x02, 2, "Connection Setup", "Filter_Type__ConnectionSetup"},
    {0xFF, 0xFF, 3, "Reserved", "Filter_Type__Reserved"},
};

// Applies after filter type 1. The value also fixes the condition's length: 0 has none, 1 brings a
// class of device and its mask, 3 + 3 bytes, and 2 brings a 6-byte address. The lengths of 1 and 2
// are equal, so just this value tells them apart.
const SOptionRow kInquiryConditionOptions[] = {
    {0x00, 0x00, 0, "New Device Responded", "Inquiry_Result_Filter_Condition_Type__NewDeviceResponded"},
    {0x01, 0x01, 1, "a Device With Specific Class Of Device Responded To The Inquiry Process",
     "Inquiry_Result_Filter_Condition_Type__aDeviceWithSpecificClassOfDeviceRespondedToTheInquiryProcess"},
    {0x02, 0x02, 2, "a Device With Specific BD_ADDR Responded To The Inquiry Process",
     "Inquiry_Result_Filter_Condition_Type__aDeviceWithSpecificBD_ADDRRespondedToTheInquiryProcess"},
    {0x03, 0xFF, 3, "Reserved", "Inquiry_Result_Filter_Condition_Type__Reserved"},
};

// Applies after filter type 2. The numbers match kInquiryConditionOptions, but here each named
// condition ends with an auto-accept byte. Types 1 and 2 therefore have 7 condition bytes, and
// even type 0, which lets all devices through, has one.
const SOptionRow kConnectionConditionOptions[] = {
    {0x00, 0x00, 0, "Allow Connections From All Devices",
     "Connection_Setup_Filter_Condition_Type__AllowConnectionsFromAllDevices"},
    {0x01, 0x01, 1, "Allow Connections From Device With Specific Class Of Device",
     "Connection_Setup_Filter_Condition_Type__AllowConnectionsFromDeviceWithSpecificClassOfDevice"},
    {0x02, 0x02, 2, "Allow Connections From Device With Specific BD_ADDR",
     "Connection_Setup_Filter_Condition_Type__AllowConnectionsFromDeviceWithSpecificBD_ADDR"},
    {0x03, 0xFF, 3, "Reserved", "Connection_Setup_Filter_Condition_Type__Reserved"},
};

// The auto-accept texts sit on the class of device field, as they always
// have (their names carry its name); the auto-accept flag has none.
const SOptionRow kConditionClassOptions[] = {
    {0x00, 0x00, 0, "AutoAccept Off", "Condition_Class_of_Device__AutoAcceptOff"},
    {0x01, 0x01, 1, "AutoAccept On", "Condition_Class_of_Device__AutoAcceptOn"},
    {0x02, 0x02, 2, "AutoAccept Role On", "Condition_Class_of_Device__AutoAcceptRoleOn"},
    {0x03, 0xFF, 3, "Reserved", "Condition_Class_of_Device__Reserved"},
};

// Says whether the host can supply a PIN that varies or has one fixed PIN. Just these two values
// have rows, so a byte from 0x02 on finds no text in this table.
const SOptionRow kPinTypeOptions[] = {
    {0x00, 0x00, 0, "Variable PIN", "PIN_Type__VariablePIN"},
    {0x01, 0x01, 1, "Fixed PIN", "PIN_Type__FixedPIN"},
};

// The flag stands after the address in the packet, and the address is there for both values. With
// 1 all keys are asked for and the address does not select anything. 0x02 to 0xFF are reserved, so
// the byte is fully covered.
const SOptionRow kReadAllFlagOptions[] = {
    {0x00, 0x00, 0, "Return Link Key For Specified BD_ADDR", "Read_All_Flag__ReturnLinkKeyForSpecifiedBD_ADDR"},
    {0x01, 0x01, 1, "Return All Stored Link Keys", "Read_All_Flag__ReturnAllStoredLinkKeys"},
    {0x02, 0xFF, 2, "Reserved", "Read_All_Flag__Reserved"},
};

// Same shape as kReadAllFlagOptions: the address comes first and matters just when the flag is 0.
// The tables stay apart because their texts name opposite actions, and showing "return" for a
// command that deletes would mislead badly.
const SOptionRow kDeleteAllFlagOptions[] = {
    {0x00, 0x00, 0, "Delete Only The Link Key For Specified BD_ADDR",
     "Delete_All_Flag__DeleteOnlyTheLinkKeyForSpecifiedBD_ADDR"},
    {0x01, 0x01, 1, "Delete All Stored Link Keys", "Delete_All_Flag__DeleteAllStoredLinkKeys"},
    {0x02, 0xFF, 2, "Reserved For Future Use", "Delete_All_Flag__ReservedForFutureUse"},
};

// In effect two bits: 0x01 is inquiry scan, which makes the device discoverable, and 0x02 is page
// scan, which makes it connectable. 0x03 is both together. Since each combination has its own row,
// the value can be matched as a plain number, and 0x04 to 0xFF are reserved.
const SOptionRow kScanEnableOptions[] = {
    {0x00, 0x00, 0, "No Scans Enabled_Default", "Scan_Enable__NoScansEnabled_Default"},
    {0x01, 0x01, 1, "Inquiry Scan Enabled_PageScanDisabled", "Scan_Enable__InquiryScanEnabled_PageScanDisabled"},
    {0x02, 0x02, 2, "Inquiry Scan Disabled Page Scan Enabled", "Scan_Enable__InquiryScanDisabledPageScanEnabled"},
    {0x03, 0x03, 3, "Inquiry Scan Enabled Page Scan Enabled", "Scan_Enable__InquiryScanEnabledPageScanEnabled"},
    {0x04, 0xFF, 4, "Reserved", "Scan_Enable__Reserved"},
};

// A setting for the whole device, as its command has no handle, in contrast to
// kEncryptionEnableOptions, which works on one link. Value 2 adds broadcast packets to what value
// 1 encrypts. All values from 0x03 on are reserved.
const SOptionRow kEncryptionModeOptions[] = {
    {0x00, 0x00, 0, "Encryption Disabled_Default", "Encryption_Mode__EncryptionDisabled_Default"},
    {0x01, 0x01, 1, "Encryption Only For Point To Point Packets",
     "Encryption_Mode__EncryptionOnlyForPointToPointPackets"},
    {0x02, 0x02, 2, "Encryption For Both Point To Point And Broadcast Packets",
     "Encryption_Mode__EncryptionForBothPointToPointAndBroadcastPackets"},
    {0x03, 0xFF, 3, "Reserved", "Encryption_Mode__Reserved"},
};

// Values 0x01, 0x02 and 0x04 are bits of a mask: 0x03 would suspend page scan and inquiry scan
// together. The third column goes on counting instead, so 0x04 has 3 there and the two numbers
// must not be mixed up. 0x00 means that the power state stays as it is.
const SOptionRow kHoldModeActivityOptions[] = {
    {0x00, 0x00, 0, "Maintain Current Power State_Default", "Hold_Mode_Activity__MaintainCurrentPowerState_Default"},
    {0x01, 0x01, 1, "Suspend Page Scan", "Hold_Mode_Activity__SuspendPageScan"},
    {0x02, 0x02, 2, "Suspend Inquiry Scan", "Hold_Mode_Activity__SuspendInquiryScan"},
    {0x04, 0x04, 3, "Suspend Periodic Inquiries", "Hold_Mode_Activity__SuspendPeriodicInquiries"},
    {0x08, 0xFF, 4, "Reserved", "Hold_Mode_Activity__Reserved"},
};

// Chooses between the level in use now and the highest one. It follows the connection handle, as
// the level belongs to a connection, so it is the third parameter byte of Read Transmit Power
// Level.
const SOptionRow kPowerLevelTypeOptions[] = {
    {0x00, 0x00, 0, "Read Current Transmit Power Level", "Type__ReadCurrentTransmitPowerLevel"},
    {0x01, 0x01, 1, "Read Maximum Transmit Power Level", "Type__ReadMaximumTransmitPowerLevel"},
    {0x02, 0xFF, 2, "Reserved", "Type__Reserved"},
};

// Concerns the reports about SCO packets that the controller sends back to the host.
// kFlowControlOptions is about the opposite flow, data from the controller to the host, so the two
// tables must not be taken for each other.
const SOptionRow kScoFlowControlOptions[] = {
    {0x00, 0x00, 0, "SCO Flow Control Disabled", "SCO_Flow_Control_Enable__SCOFlowControlDisabled"},
    {0x01, 0x01, 1, "SCO Flow Control Enabled", "SCO_Flow_Control_Enable__SCOFlowControlEnabled"},
};

// The low two bits work separately: 0x01 is ACL, 0x02 is SCO and 0x03 both. The long literals are
// split to keep the lines short, and the compiler joins them without adding anything. Some splits
// fall inside a word, such as "ToHo" and "st", so a blank or a comma at the break would change the
// text or shift it to another member.
const SOptionRow kFlowControlOptions[] = {
    {0x00, 0x00, 0, "Flow Control Off InDirectionFromHostControllerToHost",
     "Flow_Control_Enable__FlowControlOffInDirectionFromHostControllerToHost"},
    {0x01, 0x01, 1,
     "Flow Control On For HCI ACL Data Packets And Off For HCI SCO DataPackets In Direction From Host Controller To "
     "Host",
     "Flow_Control_Enable__FlowControlOnForHCIACLDataPacketsAndOffForHCISCODataPacketsInDirectionFromHostControllerTo"
     "Host"},
    {0x02, 0x02, 2,
     "Flow Control Off For HCI ACL Data Packets And On For HCI SCODataPackets In Direction From Host Controller To "
     "Host",
     "Flow_Control_Enable__FlowControlOffForHCIACLDataPacketsAndOnForHCISCODataPacketsInDirectionFromHostControllerTo"
     "Host"},
    {0x03, 0x03, 3,
     "Flow Control On Both For HCI ACL Data Packets And HCI SCO Data Packets In Direction From Host Controller To Host",
     "Flow_Control_Enable__FlowControlOnBothForHCIACLDataPacketsAndHCISCODataPacketsInDirectionFromHostControllerToHo"
     "st"},
    {0x04, 0xFF, 4, "Reserved", "Flow_Control_Enable__Reserved"},
};

// P0, P1 and P2 are the three named modes, and 0x03 to 0xFF are reserved, so a whole byte is
// covered. These rows are about the period mode; the repetition modes R0 to R2 have their own
// table, although both count from 0 to 2.
const SOptionRow kPageScanPeriodModeOptions[] = {
    {0x00, 0x00, 0, "P0", "Page_Scan_Period_Mode__P0"},
    {0x01, 0x01, 1, "P1", "Page_Scan_Period_Mode__P1"},
    {0x02, 0x02, 2, "P2", "Page_Scan_Period_Mode__P2"},
    {0x03, 0xFF, 3, "Reserved", "Page_Scan_Period_Mode__Reserved"},
};

// The mode belongs to Write Loopback Mode in group 6, yet its list is registered with the host
// control lists and not with the testing ones. 0x01 sends the host's own data back to it, while
// 0x02 sends back what arrives from the remote device.
const SOptionRow kLoopbackModeOptions[] = {
    {0x00, 0x00, 0, "No Loopback Mode Enabled_Defaul", "NoLoopbackModeEnabled_Defaul"},
    {0x01, 0x01, 1, "Enable Local Loopback", "EnableLocalLoopback"},
    {0x02, 0x02, 2, "Enable Remote Loopback", "EnableRemoteLoopback"},
    {0x03, 0xFF, 3, "Reserved"},
};

// Here 1 applies to all connections, since the command has no handle. To authenticate a single
// link the host sends Authentication Requested from group 1 instead. The names carry no field
// prefix, unlike most tables of this group, and the reserved row has no separate name.
const SOptionRow kHCIAuthenticationEnableOptions[] = {
    {0x00, 0x00, 0, "Authentication Disabled_Default", "AuthenticationDisabled_Default"},
    {0x01, 0x01, 1, "Authentication Enabled For All Connectio", "AuthenticationEnabledForAllConnectio"},
    {0x02, 0xFF, 2, "Reserved"},
};

// The input coding (bits 8 and 9); the mu sign is the Windows-1252 byte B5.
const SOptionRow kVoiceSettingOptions[] = {
    {0x000, 0x0FF, 0, "Input Coding: Linear", "Voice_Setting__InputCodingLinear"},
    {0x100, 0x1FF, 1, "Input Coding: \xB5-law Input Coding", "Voice_Setting__InputCodingUlawInputCoding"},
    {0x200, 0x2FF, 2, "Input Coding: A-law Input Coding", "Voice_Setting__InputCodingAlawInputCoding"},
    {0x300, 0x3FF, 3, "Reserved for Future Use", "Voice_Setting__Reserved"},
};

// The width tells how many bits of a value the rows are meant for. Voice_Setting is a two-byte
// parameter but is listed with 10 bits, which fits its rows that end at 0x3FF, and the event mask
// needs the full 64. HCILoopbackMode stands here for group 6. HCIPageScanMode, used by this group
// too, is registered with the link control lists and so is not repeated.
const SOptionListRows kHostControlOptionLists[] = {
    {HCIHostOgf, 6, kOgfOptions},
    {HCIHostOcf, 10, kHostOcfOptions},
    {HCIEventMask, 64, kEventMaskOptions},
    {HCIFilterType, 8, kFilterTypeOptions},
    {HCIInquiryResultFilterConditionType, 8, kInquiryConditionOptions},
    {HCIConnectionSetupFilterConditionType, 8, kConnectionConditionOptions},
    {HCIConditionClassOfDevice, 8, kConditionClassOptions},
    {HCIPINType, 8, kPinTypeOptions},
    {HCIReadAllFlag, 8, kReadAllFlagOptions},
    {HCIDeleteAllFlag, 8, kDeleteAllFlagOptions},
    {HCIScanEnable, 8, kScanEnableOptions},
    {HCIEncryptionMode, 8, kEncryptionModeOptions},
    {HCIHoldModeActivity, 8, kHoldModeActivityOptions},
    {HCIPowerLevelType, 8, kPowerLevelTypeOptions},
    {HCISCOFlowControlEnable, 8, kScoFlowControlOptions},
    {HCIFlowControlEnable, 8, kFlowControlOptions},
    {HCIPageScanPeriodMode, 8, kPageScanPeriodModeOptions},
    {HCILoopbackMode, 8, kLoopbackModeOptions},
    {HCIAuthenticationEnable, 8, kHCIAuthenticationEnableOptions},
    {HCIVoiceSetting, 10, kVoiceSettingOptions},
};

// The count first, then one entry (the counted lists) or the filter type
// (Set_Event_Filter).
constexpr WORD kEventMask[] = {HCIEventMask};
// Holds just the first byte. The rest depends on that byte, so it cannot be listed as fixed ids;
// the command row carries HCIParameterLayout::EventFilter to say so.
constexpr WORD kEventFilter[] = {HCIFilterType};
// One byte. The matching read command, 0x0009, has an empty list, because the type comes back in
// its answer and not in the command.
constexpr WORD kPinType[] = {HCIPINType};
// Seven bytes: the address, then the flag that says whether the address counts at all. Both are
// sent even when all keys are asked for.
constexpr WORD kHCIReadStoredLinkKey[] = {HCIBdAddr, HCIReadAllFlag};
// The first id is the count and is read once; the address and key after it form one entry and
// repeat. One key takes 1 + 22 = 23 bytes, two take 1 + 2 * 22 = 45. A count of 0 means that no
// entry follows.
constexpr WORD kHCIWriteStoredLinkKey[] = {HCINumKeysToWrite, HCIBdAddr, HCILinkKey};
// Seven bytes in the same order as the read command's list, but with another flag id, so that the
// flag is described as deleting and not as reading.
constexpr WORD kHCIDeleteStoredLinkKey[] = {HCIBdAddr, HCIDeleteAllFlag};
// The name field is 248 bytes or 1984 bits wide. A shorter name ends at its first zero byte, and
// the bytes after it are no part of the name.
constexpr WORD kLocalName[] = {HCIName};
// Two bytes that count slots of 0.625 ms: 0x1FA0 is 8096 slots, or 5.06 s, after which a
// connection request is refused.
constexpr WORD kConnAcceptTimeout[] = {HCIConnAcceptTimeout};
// The same unit and width as the accept timeout, but it limits how long the local device waits for
// an answer to its own paging. 0x2000 is 8192 slots, or 5.12 s.
constexpr WORD kPageTimeout[] = {HCIPageTimeout};
// One byte, read with kScanEnableOptions. It switches the scans on or off, while their timing
// comes from the two activity commands whose lists follow.
constexpr WORD kScanEnable[] = {HCIScanEnable};
// Interval first, then window, both in slots of 0.625 ms. 0x0800 and 0x0012 mean 11.25 ms of
// scanning in each 1.28 s. The window lies within the interval, so it cannot be the larger of the
// two.
constexpr WORD kPageScanActivity[] = {HCIPageScanInterval, HCIPageScanWindow};
// The same two values for inquiry scan. They have their own ids, so the fields are labelled apart
// from those of the page scan: an interval of 0x1000 is 4096 slots, or 2.56 s.
constexpr WORD kInquiryScanActivity[] = {HCIInquiryScanInterval, HCIInquiryScanWindow};
// One byte, without a handle, so it changes the device's setting for connections and not the state
// of one link.
constexpr WORD kAuthenticationEnable[] = {HCIAuthenticationEnable};
// One byte, read with kEncryptionModeOptions. It must not be exchanged with HCIEncryptionEnable,
// which is as wide but accepts other values.
constexpr WORD kEncryptionMode[] = {HCIEncryptionMode};
// Three bytes sent with the lowest first: 04 01 5A in the packet is the class 0x5A0104.
constexpr WORD kClassOfDevice[] = {HCIClassOfDevice};
constexpr WORD kVoiceSetting[] = {HCIVoiceSetting};
// Handle, then the timeout in units of 0.625 ms, so 0x0010 is 10 ms. The read command for the same
// setting uses kHandle, since it sends no value.
constexpr WORD kHandleFlushTimeout[] = {HCIConnectionHandle, HCIFlushTimeout};
// One byte. Broadcast packets are not acknowledged, so they are sent again a fixed number of
// times; 2 means three transmissions in all.
constexpr WORD kBroadcastRetransmissions[] = {HCINumBroadcastRetran};
// One byte of mask bits. The command sends no handle, so the choice holds for the device and not
// for one connection in hold mode.
constexpr WORD kHoldModeActivity[] = {HCIHoldModeActivity};
// Three bytes: the handle, then whether the current or the maximum level is wanted. This read
// command carries a choice as well as a handle, so kHandle would leave its last byte unread.
constexpr WORD kTransmitPowerLevel[] = {HCIConnectionHandle, HCIPowerLevelType};
// One byte, 0 or 1, about completed-packet reports for SCO handles.
constexpr WORD kScoFlowControl[] = {HCISCOFlowControlEnable};
// One byte with values 0 to 3. It concerns data on its way to the host, whose room for such data
// is announced through kHostBufferSize.
constexpr WORD kFlowControl[] = {HCIFlowControlEnable};
// Both packet lengths come first, then both packet counts. The SCO length is just one byte while
// the other three values have two, so the list makes 2 + 1 + 2 + 2 = 7 bytes, and treating them
// all as two bytes would shift the counts.
constexpr WORD kHostBufferSize[] = {HCIHostACLDataPacketLength, HCIHostSCODataPacketLength,
                                    HCIHostTotalNumACLDataPackets, HCIHostTotalNumSCODataPackets};
// The number of handles is read once, then a handle and its packet count repeat for each. Two
// handles take 1 + 2 * 4 = 9 bytes. Each pair stays together; the packet does not hold all handles
// first and all counts after them.
constexpr WORD kCompletedPackets[] = {HCINumberOfHandles, HCIConnectionHandle, HCIHostNumOfCompletedPackets};
// Handle, then the time without packets after which the link counts as lost. In slots of 0.625 ms,
// 0x7D00 is 32000 slots, or 20 s.
constexpr WORD kHandleSupervisionTimeout[] = {HCIConnectionHandle, HCILinkSupervisionTimeout};
// A count, then one three-byte LAP for each access code. Two codes take 1 + 2 * 3 = 7 bytes. There
// is no address or handle to describe, which is why the command row passes 0 and a null text
// before its layout.
constexpr WORD kCurrentIacLap[] = {HCINumCurrentIAC, HCIIACLAP};
// One byte, read with kPageScanPeriodModeOptions.
constexpr WORD kPageScanPeriodMode[] = {HCIPageScanPeriodMode};
// One byte. It names the id that Create Connection also reads, so its texts come from
// kPageScanModeOptions among the link control lists.
constexpr WORD kPageScanMode[] = {HCIPageScanMode};

// A short name for the layout of the three commands that start with a count: Write Stored Link
// Key, Host Number Of Completed Packets and Write Current IAC LAP. It marks that the ids after the
// first repeat as often as the count says.
constexpr auto kCounted = HCIParameterLayout::CountedList;

// One row per command of group 3, with the same OCFs as kHostOcfOptions, so a new command needs a
// row in both. Rows that stop early leave the text and layout at their defaults, and an empty list
// means the command carries no parameters. A row with a special layout must fill the members
// before it, as 0x003A does with 0 and nullptr. Set Event Filter describes HCIBdAddr although its
// list lacks that id, because an address appears only with some conditions.
const SHCICommand kHostCommands[] = {
    {0x0001, "Set_Event_Mask", kEventMask},
    {0x0003, "Reset", {}},
    {0x0005, "Set_Event_Filter", kEventFilter, HCIBdAddr,
     "BD_ADDR of the device of interest: the filter passes its inquiry results or connection requests.",
     HCIParameterLayout::EventFilter},
    {0x0008, "Flush", kHandle, HCIConnectionHandle,
     "Connection handle of the connection whose buffered data is flushed. " HCI_GROUP_HANDLE_RANGE},
    {0x0009, "Read_PIN_Type", {}},
    {0x000A, "Write_PIN_Type", kPinType},
    {0x000B, "Create_New_Unit_Key", {}},
    {0x000D, "Read_Stored_Link_Key", kHCIReadStoredLinkKey, HCIBdAddr,
     "BD_ADDR of the device whose stored link key is to be read."},
    {0x0011, "Write_Stored_Link_Key", kHCIWriteStoredLinkKey, HCIBdAddr,
     "BD_ADDR of the device the link key that follows belongs to.", kCounted},
    {0x0012, "Delete_Stored_Link_Key", kHCIDeleteStoredLinkKey, HCIBdAddr,
     "BD_ADDR of the device whose stored link key is to be deleted."},
    {0x0013, "Change_Local_Name", kLocalName},
    {0x0014, "Read_Local_Name", {}},
    {0x0015, "Read_Connection_Accept_Timeout", {}},
    {0x0016, "Write_Connection_Accept_Timeout", kConnAcceptTimeout},
    {0x0017, "Read_Page_Timeout", {}},
    {0x0018, "Write_Page_Timeout", kPageTimeout},
    {0x0019, "Read_Scan_Enable", {}},
    {0x001A, "Write_Scan_Enable", kScanEnable},
    {0x001B, "Read_Page_Scan_Activity", {}},
    {0x001C, "Write_Page_Scan_Activity", kPageScanActivity},
    {0x001D, "Read_Inquiry_Scan_Activity", {}},
    {0x001E, "Write_Inquiry_Scan_Activity", kInquiryScanActivity},
    {0x001F, "Read_Authentication_Enable", {}},
    {0x0020, "Write_Authentication_Enable", kAuthenticationEnable},
    {0x0021, "Read_Encryption_Mode", {}},
    {0x0022, "Write_Encryption_Mode", kEncryptionMode},
    {0x0023, "Read_Class_of_Device", {}},
    {0x0024, "Write_Class_of_Device", kClassOfDevice},
    {0x0025, "Read_Voice_Setting", {}},
    {0x0026, "Write_Voice_Setting", kVoiceSetting},
    {0x0027, "Read_Automatic_Flush_Timeout", kHandle, HCIConnectionHandle,
     "Connection handle of the connection whose flush time-out is read. " HCI_GROUP_HANDLE_RANGE},
    {0x0028, "Write_Automatic_Flush_Timeout", kHandleFlushTimeout, HCIConnectionHandle,
     "Connection handle of the connection whose flush time-out is written. " HCI_GROUP_HANDLE_RANGE},
    {0x0029, "Read_Num_Broadcast_Retransmissions", {}},
    {0x002A, "Write_Num_Broadcast_Retransmissions", kBroadcastRetransmissions},
    {0x002B, "Read_Hold_Mode_Activity", {}},
    {0x002C, "Write_Hold_Mode_Activity", kHoldModeActivity},
    {0x002D, "Read_Transmit_Power_Level", kTransmitPowerLevel, HCIConnectionHandle,
     "Connection handle of the connection whose transmit power level setting is read. " HCI_GROUP_HANDLE_RANGE},
    {0x002E, "Read_SCO_Flow_Control_Enable", {}},
    {0x002F, "Write_SCO_Flow_Control_Enable", kScoFlowControl},
    {0x0031, "Set_Host_Controller_To_Host_Flow_Control", kFlowControl},
    {0x0033, "Host_Buffer_Size", kHostBufferSize},
    // The request name ends in a tab, as it always has; the option has none.
    {0x0035, "Host_Number_Of_Completed_Packets\t", kCompletedPackets, HCIConnectionHandle,
     "Connection Handle. " HCI_GROUP_HANDLE_RANGE, kCounted},
    {0x0036, "Read_Link_Supervision_Timeout", kHandle, HCIConnectionHandle,
     "Connection handle of the connection whose link supervision time-out is read. " HCI_GROUP_HANDLE_RANGE},
    {0x0037, "Write_Link_Supervision_Timeout", kHandleSupervisionTimeout, HCIConnectionHandle,
     "Connection handle of the connection whose link supervision time-out is written. " HCI_GROUP_HANDLE_RANGE},
    {0x0038, "Read_Number_Of_Supported_IAC", {}},
    {0x0039, "Read_Current_IAC_LAP", {}},
    {0x003A, "Write_Current_IAC_LAP", kCurrentIacLap, 0, nullptr, kCounted},
    {0x003B, "Read_Page_Scan_Period_Mode", {}},
    {0x003C, "Write_Page_Scan_Period_Mode", kPageScanPeriodMode},
    {0x003D, "Read_Page_Scan_Mode", {}},
    {0x003E, "Write_Page_Scan_Mode", kPageScanMode},
};

// --- Informational parameters (OGF 4) --------------------------------------------------

const SOptionRow kInformationOcfOptions[] = {
    {0x001, 0x001, 1, "HCI Read Local Version Information", "HCI_Read_Local_Version_Information"},
    {0x003, 0x003, 3, "HCI Read Local Supported Features", "HCI_Read_Local_Supported_Features"},
    {0x005, 0x005, 5, "HCI Read Buffer Size", "HCI_Read_Buffer_Size"},
    {0x007, 0x007, 7, "HCI Read Country Code", "HCI_Read_Country_Code"},
    {0x009, 0x009, 9, "HCI Read BD_ADDR", "HCI_Read_BD_ADDR"},
    {0x0400, 0xFFFF, 0, "UnKnown"},
};

// The two opcode parts are the only coded fields this group sends; its commands have no
// parameters. The OCF rows are listed with 10 bits, the width to which the last row's bounds are
// cut, and the OGF rows with 6.
const SOptionListRows kInformationOptionLists[] = {
    {HCIInformationOgf, 6, kOgfOptions},
    {HCIInformationOcf, 10, kInformationOcfOptions},
};

// Each command of group 4 just asks, so all parameter lists are empty and what is of interest
// comes back in the answer. HCIInformationCommandName searches this table as well, and the name
// stored here is what it returns, so a changed name shows up in both ways of reading it.
const SHCICommand kInformationCommands[] = {
    {0x0001, "HCI_Read_Local_Version_Information", {}},
    {0x0003, "HCI_Read_Local_Supported_Features", {}},
    {0x0005, "HCI_Read_Buffer_Size", {}},
    {0x0007, "HCI_Read_Country_Code", {}},
    {0x0009, "HCI_Read_BD_Address", {}},
};

// --- Status parameters (OGF 5) ---------------------------------------------------------

const SOptionRow kStatusOcfOptions[] = {
    {0x001, 0x001, 1, "HCI Read Failed Contact Counter", "StatusParameters-HCI_Read_Failed_Contact_Counter"},
    {0x002, 0x002, 2, "HCI Reset Failed Contact Counter", "StatusParameters-HCI_Reset_Failed_Contact_Counter"},
    {0x003, 0x003, 3, "HCI Get Link Quality", "StatusParameters-HCI_Get_Link_Quality"},
    {0x005, 0x005, 5, "HCI Read RSSI", "StatusParameters-HCI_Read_RSSI"},
    {0x0400, 0xFFFF, 0, "UnKnown"},
};

// Just the opcode parts again: the group's commands carry a connection handle, which is a number
// without named values. The OCF texts have names that start with "StatusParameters-", so they
// cannot clash with equal texts of another group.
const SOptionListRows kStatusOptionLists[] = {
    {HCIStatusOgf, 6, kOgfOptions},
    {HCIStatusOcf, 10, kStatusOcfOptions},
};

// All four commands ask about one connection or reset its counter, so they share kHandle and
// differ in the text for the handle. Each text ends in a blank before the range macro, which has
// none of its own. For opcode 0x1405 the OGF is 5 and the OCF 5, so the handle is described as the
// one whose RSSI is read.
const SHCICommand kStatusCommands[] = {
    {0x0001, "HCI_Read_Failed_Contact_Counter", kHandle, HCIConnectionHandle,
     "Connection handle of the connection whose failed contact counter is to be read. " HCI_GROUP_HANDLE_RANGE},
    {0x0002, "HCI_Reset_Failed_Contact_Counter", kHandle, HCIConnectionHandle,
     "Connection handle of the connection whose failed contact counter is to be reset. " HCI_GROUP_HANDLE_RANGE},
    {0x0003, "HCI_Get_Link_Quality", kHandle, HCIConnectionHandle,
     "Connection handle of the connection whose link quality is to be read. " HCI_GROUP_HANDLE_RANGE},
    {0x0005, "HCI_Read_RSSI", kHandle, HCIConnectionHandle,
     "Connection handle of the connection whose RSSI is to be read. " HCI_GROUP_HANDLE_RANGE},
};

#undef HCI_GROUP_HANDLE_RANGE

// --- Testing (OGF 6) -------------------------------------------------------------------

const SOptionRow kTestingOcfOptions[] = {
    {0x001, 0x001, 1, "HCI Read Loopback Mode", "TestingCommands-HCI_Read_Loopback_Mode"},
    {0x002, 0x002, 2, "HCI Write Loopback Mode", "TestingCommands-HCI_Write_Loopback_Mode"},
    {0x003, 0x003, 3, "HCI Enable Device Under Test Mode", "TestingCommands-HCI_Enable_Device_Under_Test_Mode"},
    {0x0400, 0xFFFF, 0, "UnKnown"},
};

// Only the opcode parts. The loopback mode that this group also shows is registered in
// kHostControlOptionLists, so those lists are needed for its texts as well.
const SOptionListRows kTestingOptionLists[] = {
    {HCITestingOgf, 6, kOgfOptions},
    {HCITestingOcf, 10, kTestingOcfOptions},
};

// The single parameter of the group, one byte, read with kLoopbackModeOptions.
constexpr WORD kLoopbackMode[] = {HCILoopbackMode};

// Only the write command carries a parameter; the read command gets the mode in its answer, and
// the test mode command is complete without one. Opcode 0x1802 is OGF 6 and OCF 2, so its one byte
// is the new loopback mode.
const SHCICommand kTestingCommands[] = {
    {0x0001, "HCI_Read_Loopback_Mode", {}},
    {0x0002, "HCI_Write_Loopback_Mode", kLoopbackMode},
    {0x0003, "HCI_Enable_Device_Under_Test_Mode", {}},
};

// Brings groups 2 to 6 together, each with its OGF, the ids under which its two opcode parts are
// shown, its naming choice and its commands. The OCF id stands before the OGF id, in the order of
// the bits: OCF in bits 0 to 9, OGF above. Swapped ids would still compile, as both are plain ids.
// Group 1 is not here; it has its own row type and HCILinkCommands. The naming choice holds for a
// whole group, so a command that needs another cannot set it in its own row.
const SHCICommandGroup kCommandGroups[] = {
    {2, HCIPolicyOcf, HCIPolicyOgf, HCIRequestNaming::AfterOcf, kPolicyCommands},
    {3, HCIHostOcf, HCIHostOgf, HCIRequestNaming::AfterOcf, kHostCommands},
    {4, HCIInformationOcf, HCIInformationOgf, HCIRequestNaming::BeforeReading, kInformationCommands},
    {5, HCIStatusOcf, HCIStatusOgf, HCIRequestNaming::WithParameters, kStatusCommands},
    {6, HCITestingOcf, HCITestingOgf, HCIRequestNaming::AfterOcf, kTestingCommands},
};

} // namespace

// Lends out the field texts for ids 27000 to 27280. The result is a view and not a copy, so there
// is nothing to free, and it stays valid as long as the program runs.
std::span<const SFieldRow> HCIFieldRows()
{
    // The array turns into a span that knows its own length, so rows can be added to the table
    // without a count to keep in step. The same holds for the functions below.
    return kHCIFields;
}

// Has the lists for vendor commands and also for commands of unknown groups. Both are needed for
// opcodes that no command table describes, where the OCF gets a general text instead of a name.
std::span<const SOptionListRows> HCIVendorOptionLists()
{
    return kVendorOptionLists;
}

// Lists for group 1 and for some fields that other groups share, such as the role and the service
// type. They are therefore needed to show commands of groups 2 and 3 too.
std::span<const SOptionListRows> HCILinkControlOptionLists()
{
    return kLinkControlOptionLists;
}

// Lists for the flags of ACL data packets. Both broadcast tables are in it under separate ids, and
// the caller chooses the id by the packet's direction.
std::span<const SOptionListRows> HCIDataPacketOptionLists()
{
    return kDataPacketOptionLists;
}

// Gives bare rows and not an option list, so no field id or width comes with them. A caller that
// wants them for a status field has to bring both itself, with 8 bits being the width of those
// fields.
std::span<const SOptionRow> HCIErrorCodeOptions()
{
    return kErrorCodeOptions;
}

// The commands of group 1 only, in their own row type, which has no layout member: each parameter
// list there is read once from start to end. The other known groups come from HCICommandGroups.
std::span<const SHCILinkCommand> HCILinkCommands()
{
    return kLinkCommands;
}

// Finds the request name of a group 4 command by its OCF, without a walk through kCommandGroups.
// It expects the 10-bit OCF and not the whole opcode: 0x0005 gives "HCI_Read_Buffer_Size", while
// the opcode 0x1005 would match nothing. The name is a string literal, so it must not be freed and
// stays valid.
const char* HCIInformationCommandName(WORD ocf)
{
    // A plain search from the top is enough for five rows. The first match wins, so a second row
    // with the same OCF would never be reached.
    for (const SHCICommand& command : kInformationCommands)
        if (command.ocf == ocf)
            return command.name;
    // An OCF without a row, such as 0x0002, ends here. The caller must check for null before it
    // uses the name as a string.
    return nullptr;
}

// The tables for groups 2 to 6, in rising order of OGF. Group 1, the vendor group and unknown
// groups have no entry, so a search by OGF can come up empty and has to allow for that.
std::span<const SHCICommandGroup> HCICommandGroups()
{
    // The entries refer to the command tables above them, so the span gives access to the commands
    // and their parameter lists without another call.
    return kCommandGroups;
}

// Lists for the opcode parts of group 2 and for the policy mask. Its role and service type fields
// also need HCILinkControlOptionLists.
std::span<const SOptionListRows> HCIPolicyOptionLists()
{
    return kPolicyOptionLists;
}

// The largest set of lists, for group 3. It includes the loopback mode of group 6, so testing
// commands depend on it as well.
std::span<const SOptionListRows> HCIHostControlOptionLists()
{
    return kHostControlOptionLists;
}

// Texts for the opcode parts of group 4. These OCF texts use blanks, while
// HCIInformationCommandName gives the request names with underscores, so the two are not
// interchangeable in comparisons.
std::span<const SOptionListRows> HCIInformationOptionLists()
{
    return kInformationOptionLists;
}

// Texts for the opcode parts of group 5. An OCF the group lacks, such as 0x004, falls to the last
// row and reads "UnKnown".
std::span<const SOptionListRows> HCIStatusOptionLists()
{
    return kStatusOptionLists;
}

// Texts for the opcode parts of group 6 alone. A caller that also shows the mode of Write Loopback
// Mode needs HCIHostControlOptionLists besides.
std::span<const SOptionListRows> HCITestingOptionLists()
{
    return kTestingOptionLists;
}
