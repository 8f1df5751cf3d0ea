/*
 * Holds the constant tables that describe Bluetooth HCI events and hands them out through the
 * accessors at the end. An event code leads to a row with the event's name and its field ids in
 * order; for Command Complete that row has no ids, and the return-parameter tables supply them by
 * command group and command code. The option tables name field values and are tied to the layouts
 * by field id alone, so an id changed in one place must be changed in the other. The tables are
 * static and constant, so what the accessors return stays valid and needs no lock.
 */
#include "decoders/bluetooth/HCIEventTexts.h"

#include "decoders/bluetooth/HCISpec.h"

namespace {

// --- Event layouts ------------------------------------------------------------------------

constexpr WORD kInquiryComplete[] = {27092};
// The event's row marks this layout as Records. HCI opens this event with a count, and the ids
// after 27093 describe one responding device.
constexpr WORD kInquiryResult[] = {27093, 27094, 27095, 27096, 27097, 27098, 27099};
// 27100 is the status of this event alone and has its own success text in kEventSuccessOptions.
// The other ids recur or have their own list: 27102 is named by the link type options here and in
// kConnectionRequest, so both events show the same names.
constexpr WORD kConnectionComplete[] = {27100, 27101, 27094, 27102, 27103};
// No status opens this layout, so kEventSuccessOptions has no entry for it. The class of device,
// 27098, is the id the inquiry result uses too.
constexpr WORD kConnectionRequest[] = {27094, 27098, 27102};
// The reason is a shared id with a named constant; no table here lists options for it.
constexpr WORD kDisconnectionComplete[] = {27104, 27101, HCIReason};
constexpr WORD kAuthenticationComplete[] = {27105, 27101};
constexpr WORD kRemoteNameRequestComplete[] = {27106, 27094, 27107};
// 27109 says whether encryption is on or off. It is kept apart from 27103 of the connection event,
// whose options name an encryption mode, because one id can carry only one list per table.
constexpr WORD kEncryptionChange[] = {27108, 27101, 27109};
constexpr WORD kChangeConnectionLinkKeyComplete[] = {27110, 27101};
// 27112 is named by kEventKeyFlagOptions, which tells a semi-permanent key from a temporary one.
constexpr WORD kMasterLinkKeyComplete[] = {27111, 27101, 27112};
constexpr WORD kReadRemoteSupportedFeaturesComplete[] = {27113, 27101, 27114};
constexpr WORD kReadRemoteVersionInformationComplete[] = {27115, 27101, 27116, 27117, 27118};
// Of these ids only the status and the service type, 27121, have named values; the rest have no
// entry in the event option tables.
constexpr WORD kQosSetupComplete[] = {27119, 27101, 27120, 27121, 27122, 27123, 27124, 27125};
// HCI also puts the command's opcode into this event. It is not among these ids, and the row
// carries the layout kind CommandStatus instead of the default one.
constexpr WORD kCommandStatus[] = {27129, HCINumCommandPackets};
constexpr WORD kHardwareError[] = {27130};
// Used by both Flush Occurred (0x11) and QoS Violation (0x1E), so an id added here appears in both
// events.
constexpr WORD kHandleOnly[] = {27101};
// 27132 takes its names from kEventNewRoleOptions, which describe the role now held for the
// address in 27094.
constexpr WORD kRoleChange[] = {27131, 27094, 27132};
// A Records layout: 27133 comes first as the count, then a connection handle and its number of
// completed packets for each entry.
constexpr WORD kNumberOfCompletedPackets[] = {27133, 27101, 27134};
// 27136 is named by kEventCurrentModeOptions; the interval after it, 27137, is a plain number
// without options.
constexpr WORD kModeChange[] = {27135, 27101, 27136, 27137};
// A Records layout again: a count, then an address and a link key for each entry.
constexpr WORD kReturnLinkKeys[] = {27138, 27094, 27139};
// Used by both PIN Code Request (0x16) and Link Key Request (0x17); a field meant for one of them
// needs a new array.
constexpr WORD kAddressOnly[] = {27094};
// Reuses the address and key ids of kReturnLinkKeys and adds 27140, whose options name the kind of
// key.
constexpr WORD kLinkKeyNotification[] = {27094, 27139, 27140};
constexpr WORD kLoopbackCommand[] = {27141};
constexpr WORD kDataBufferOverflow[] = {27102};
constexpr WORD kMaxSlotsChange[] = {27101, 27142};
// The clock offset is the same id, 27099, that closes an inquiry result record, so both events
// present it alike.
constexpr WORD kReadClockOffsetComplete[] = {27143, 27101, 27099};
// 27145 has 16-bit options, one for each packet type bit; see kEventAclPacketTypeOptions.
constexpr WORD kConnectionPacketTypeChanged[] = {27144, 27101, 27145};
// 27097 comes from the inquiry result layout, so its value names come from
// kEventPageScanModeOptions without a further list. The next layout reuses 27095 in the same way.
constexpr WORD kPageScanModeChange[] = {27094, 27097};
constexpr WORD kPageScanRepetitionModeChange[] = {27094, 27095};

// Each row gives the event code, the name, the field ids and, where the event is not a plain
// sequence, a layout kind; a row without one takes the default of the struct. Codes run from 0x01
// to 0x20 without a gap, so code 0x05 is at index 4. Codes 0xFE and 0xFF have names in
// kEventCodeOptions but no row here, so a lookup must allow for finding none.
const SHCIEvent kEvents[] = {
    {0x01, "InquiryCompleteEvent", kInquiryComplete},
    {0x02, "InquiryResultEvent", kInquiryResult, HCIEventLayout::Records},
    {0x03, "ConnectionCompleteEvent", kConnectionComplete},
    {0x04, "ConnectionRequestEvent", kConnectionRequest},
    {0x05, "DisconnectionCompleteEvent", kDisconnectionComplete},
    {0x06, "AuthenticationCompleteEvent", kAuthenticationComplete},
    {0x07, "RemoteNameRequestCompleteEvent", kRemoteNameRequestComplete},
    {0x08, "EncryptionChangeEvent", kEncryptionChange},
    {0x09, "ChangeConnectionLinkKeyCompleteEvent", kChangeConnectionLinkKeyComplete},
    {0x0A, "MasterLinkKeyCompleteEvent", kMasterLinkKeyComplete},
    {0x0B, "ReadRemoteSupportedFeaturesCompleteEvent", kReadRemoteSupportedFeaturesComplete},
    {0x0C, "ReadRemoteVersionInformationCompleteEvent", kReadRemoteVersionInformationComplete},
    {0x0D, "QoSSetupCompleteEvent", kQosSetupComplete},
    {0x0E, "CommandCompleteEvent", {}, HCIEventLayout::CommandComplete},
    {0x0F, "Command Status Event", kCommandStatus, HCIEventLayout::CommandStatus},
    {0x10, "HardwareErrorEvent", kHardwareError},
    {0x11, "FlushOccurredEvent", kHandleOnly},
    {0x12, "RoleChangeEvent", kRoleChange},
    {0x13, "NumberOfCompletedPacketsEvent", kNumberOfCompletedPackets, HCIEventLayout::Records},
    {0x14, "ModeChangeEvent", kModeChange},
    {0x15, "ReturnLinkKeysEvent", kReturnLinkKeys, HCIEventLayout::Records},
    {0x16, "PINCodeRequestEvent", kAddressOnly},
    {0x17, "LinkKeyRequestEvent", kAddressOnly},
    {0x18, "LinkKeyNotificationEvent", kLinkKeyNotification},
    // Only the looped command's opcode is a field; the rest is "UnExpected".
    {0x19, "LoopbackCommandEvent", kLoopbackCommand},
    {0x1A, "DataBufferOverflowEvent", kDataBufferOverflow},
    {0x1B, "MaxSlotsChangeEvent", kMaxSlotsChange},
    {0x1C, "ReadClockOffsetCompleteEvent", kReadClockOffsetComplete},
    {0x1D, "ConnectionPacketTypeChangedEvent", kConnectionPacketTypeChanged},
    {0x1E, "QoSViolationEvent", kHandleOnly},
    {0x1F, "PageScanModeChangeEvent", kPageScanModeChange},
    {0x20, "PageScanRepetitionModeChangeEvent", kPageScanRepetitionModeChange},
};

// --- Return parameters ------------------------------------------------------------------------

#define HCI_STATUS_ONLY(id) constexpr WORD kStatus##id[] = {id};
// Each use defines an array with the id in both its name and its content: 27147 gives
// kStatus27147[] = {27147}. These serve the commands whose completion returns a status and nothing
// more. The id must be a plain number, since it is pasted into the name.
HCI_STATUS_ONLY(27147)
HCI_STATUS_ONLY(27148)
HCI_STATUS_ONLY(27149)
HCI_STATUS_ONLY(27161)
HCI_STATUS_ONLY(27162)
HCI_STATUS_ONLY(27163)
HCI_STATUS_ONLY(27167)
HCI_STATUS_ONLY(27168)
HCI_STATUS_ONLY(27176)
HCI_STATUS_ONLY(27181)
HCI_STATUS_ONLY(27184)
HCI_STATUS_ONLY(27187)
HCI_STATUS_ONLY(27191)
HCI_STATUS_ONLY(27195)
HCI_STATUS_ONLY(27198)
HCI_STATUS_ONLY(27201)
HCI_STATUS_ONLY(27204)
HCI_STATUS_ONLY(27207)
HCI_STATUS_ONLY(27213)
HCI_STATUS_ONLY(27216)
HCI_STATUS_ONLY(27221)
HCI_STATUS_ONLY(27222)
HCI_STATUS_ONLY(27223)
HCI_STATUS_ONLY(27231)
HCI_STATUS_ONLY(27234)
HCI_STATUS_ONLY(27237)
HCI_STATUS_ONLY(27264)
HCI_STATUS_ONLY(27265)
#undef HCI_STATUS_ONLY

constexpr WORD kLinkKeyRequestReply[] = {27150, 27151};
// The four reply commands each have their own status id but share 27151 for the device address.
// The separate status ids let kReturnSuccessOptions give each command its own success
// abbreviation.
constexpr WORD kLinkKeyRequestNegativeReply[] = {27152, 27151};
constexpr WORD kPinCodeRequestReply[] = {27153, 27151};
constexpr WORD kPinCodeRequestNegativeReply[] = {27154, 27151};

// One text shared by the fifteen rows below that have no field ids. HCI answers these commands
// with Command Status and later events instead of Command Complete. Editing the text changes the
// name in each of those rows; a command that needs its own name must have it written in its row.
#define HCI_LINK_STATUS_EVENT "HCI_Read_Clock_Offset Command Complete Event"
// The first column is the command code within group 1 and is the key of the row. Codes have gaps,
// so a position does not give the code: 0x08 is missing and 0x09 sits at index 7.
const SHCIReturnParameters kLinkControlReturns[] = {
    {0x01, HCI_LINK_STATUS_EVENT, {}},
    {0x02, "HCI_Inquiry_Cancel Command Complete Event", kStatus27147},
    {0x03, "HCI_Periodic_Inquiry_Mode Command Complete Event", kStatus27148},
    {0x04, "HCI_Exit_Periodic_Inquiry_Mode Command Complete Event", kStatus27149},
    {0x05, HCI_LINK_STATUS_EVENT, {}},
    {0x06, HCI_LINK_STATUS_EVENT, {}},
    {0x07, HCI_LINK_STATUS_EVENT, {}},
    {0x09, HCI_LINK_STATUS_EVENT, {}},
    {0x0A, HCI_LINK_STATUS_EVENT, {}},
    {0x0B, "HCI_Link_Key_Request_Reply Command Complete Event", kLinkKeyRequestReply},
    {0x0C, "HCI_Link_Key_Request_Negative_Reply Command Complete Event", kLinkKeyRequestNegativeReply},
    {0x0D, "HCI_PIN_Code_Request_Reply Command Complete Event", kPinCodeRequestReply},
    {0x0E, "HCI_PIN_Code_Request_Negative_Reply Command Complete Event", kPinCodeRequestNegativeReply},
    {0x0F, HCI_LINK_STATUS_EVENT, {}},
    {0x11, HCI_LINK_STATUS_EVENT, {}},
    {0x13, HCI_LINK_STATUS_EVENT, {}},
    {0x15, HCI_LINK_STATUS_EVENT, {}},
    {0x17, HCI_LINK_STATUS_EVENT, {}},
    {0x19, HCI_LINK_STATUS_EVENT, {}},
    {0x1B, HCI_LINK_STATUS_EVENT, {}},
    {0x1D, HCI_LINK_STATUS_EVENT, {}},
    {0x1F, HCI_LINK_STATUS_EVENT, {}},
};
#undef HCI_LINK_STATUS_EVENT

// 27156 is the connection handle of return parameters and recurs in the groups below; events use
// 27101 for theirs. 27157 takes its names from kCurrentRoleOptions.
constexpr WORD kRoleDiscovery[] = {27155, 27156, 27157};
// 27159 is a 16-bit setting, which is why its option list is built with 16-bit bounds.
constexpr WORD kReadLinkPolicySettings[] = {27158, 27156, 27159};
// The answer to a write confirms the status and the handle but does not repeat the written
// setting.
constexpr WORD kWriteLinkPolicySettings[] = {27160, 27156};

// The same arrangement as in the link control group: seven policy rows without field ids share
// this name.
#define HCI_POLICY_STATUS_EVENT "HCI_Switch_Role Command Complete Event"
// Keyed by the command code within group 2, again with gaps: 0x02, 0x08 and 0x0A have no row, so
// 0x09 is at index 6.
const SHCIReturnParameters kLinkPolicyReturns[] = {
    {0x01, HCI_POLICY_STATUS_EVENT, {}},
    {0x03, HCI_POLICY_STATUS_EVENT, {}},
    {0x04, HCI_POLICY_STATUS_EVENT, {}},
    {0x05, HCI_POLICY_STATUS_EVENT, {}},
    {0x06, HCI_POLICY_STATUS_EVENT, {}},
    {0x07, HCI_POLICY_STATUS_EVENT, {}},
    {0x09, "HCI_Role_Discovery Command Complete Event", kRoleDiscovery},
    {0x0B, HCI_POLICY_STATUS_EVENT, {}},
    {0x0C, "HCI_Read_Link_Policy_Settings Command Complete Event", kReadLinkPolicySettings},
    {0x0D, "HCI_Write_Link_Policy_Settings Command Complete Event", kWriteLinkPolicySettings},
};
#undef HCI_POLICY_STATUS_EVENT

// Flush acts on one connection, so its answer carries the handle after the status, unlike the
// status-only commands around it in the table.
constexpr WORD kFlush[] = {27164, 27156};
constexpr WORD kReadPinType[] = {27165, 27166};
// Only counts follow the status. In HCI the keys themselves arrive separately, in Return Link Keys
// events (0x15), whose layout is kReturnLinkKeys.
constexpr WORD kHCIEventReadStoredLinkKey[] = {27169, 27170, 27171};
// The second id is the number of keys written; the next layout does the same for keys deleted.
// Each count has its own id, so the two can be named apart.
constexpr WORD kHCIEventWriteStoredLinkKey[] = {27172, 27173};
constexpr WORD kHCIEventDeleteStoredLinkKey[] = {27174, 27175};
constexpr WORD kReadLocalName[] = {27177, 27178};
constexpr WORD kReadConnectionAcceptTimeout[] = {27179, 27180};
constexpr WORD kReadPageTimeout[] = {27182, 27183};
// 27186 takes its names from kReadScanEnableOptions; the matching write, 0x1A, returns a status
// only.
constexpr WORD kReadScanEnable[] = {27185, 27186};
// HCI sends the scan interval before the scan window, and the ids must keep that order because
// neither value identifies itself. Inquiry scan has its own pair of ids in the next layout.
constexpr WORD kReadPageScanActivity[] = {27188, 27189, 27190};
constexpr WORD kReadInquiryScanActivity[] = {27192, 27193, 27194};
constexpr WORD kReadAuthenticationEnable[] = {27196, 27197};
constexpr WORD kReadEncryptionMode[] = {27199, 27200};
constexpr WORD kReadClassOfDevice[] = {27202, 27203};
// The voice setting is read into the command parameter's field, whose list
// names its bits.
constexpr WORD kReadVoiceSetting[] = {27205, HCIVoiceSetting};
// This timeout belongs to one connection, so the handle stands between status and value. The write
// below returns the handle as well, where a write of a controller-wide setting returns a status
// only.
constexpr WORD kReadAutomaticFlushTimeout[] = {27208, 27156, 27209};
constexpr WORD kWriteAutomaticFlushTimeout[] = {27210, 27156};
constexpr WORD kReadNumBroadcastRetransmissions[] = {27211, 27212};
constexpr WORD kReadHoldModeActivity[] = {27214, 27215};
// Also a value of one connection, so the handle precedes the level. The level has no option list.
constexpr WORD kReadTransmitPowerLevel[] = {27217, 27156, 27218};
constexpr WORD kReadScoFlowControlEnable[] = {27219, 27220};
// Read and write follow the pattern of the automatic flush timeout: both return the handle, and
// only the read returns the value.
constexpr WORD kReadLinkSupervisionTimeout[] = {27224, 27156, 27225};
constexpr WORD kWriteLinkSupervisionTimeout[] = {27226, 27156};
constexpr WORD kReadNumberOfSupportedIac[] = {27227, 27228};
// The count and the first LAP's first two bytes, as one field.
constexpr WORD kReadCurrentIacLap[] = {27229, 27230};
// 27233 and the mode in the next layout, 27236, have option lists of their own, apart from those
// of the event fields 27096 and 27097.
constexpr WORD kReadPageScanPeriodMode[] = {27232, 27233};
constexpr WORD kReadPageScanMode[] = {27235, 27236};

// Keyed by the command code within group 3. Reads have a layout with their value, while most
// writes point to one of the kStatus arrays; the writes of a single connection's timeout add its
// handle. A new row needs a field layout here and, for its status id, an entry in
// kReturnSuccessOptions, or its success goes unnamed. Row 0x35 has a name but no field ids.
const SHCIReturnParameters kHostControllerReturns[] = {
    {0x01, "Set_Event_Mask Command Complete Event", kStatus27161},
    {0x03, "Reset Command Complete Event", kStatus27162},
    {0x05, "Set_Event_Filter Command Complete Event", kStatus27163},
    {0x08, "Flush Command Complete Event", kFlush},
    {0x09, "Read_PIN_Type Command Complete Event", kReadPinType},
    {0x0A, "Write_PIN_Type Command Complete Event", kStatus27167},
    {0x0B, "Create_New_Unit_Key Command Complete Event", kStatus27168},
    {0x0D, "Read_Stored_Link_Key Command Complete Event", kHCIEventReadStoredLinkKey},
    {0x11, "Write_Stored_Link_Key Command Complete Event", kHCIEventWriteStoredLinkKey},
    {0x12, "Delete_Stored_Link_Key Command Complete Event", kHCIEventDeleteStoredLinkKey},
    {0x13, "Change_Local_Name Command Complete Event", kStatus27176},
    {0x14, "Read_Local_Name Command Complete Event", kReadLocalName},
    {0x15, "Read_Connection_Accept_Timeout Command Complete Event", kReadConnectionAcceptTimeout},
    {0x16, "Write_Connection_Accept_Timeout Command Complete Event", kStatus27181},
    {0x17, "Read_Page_Timeout Command Complete Event", kReadPageTimeout},
    {0x18, "Write_Page_Timeout Command Complete Event", kStatus27184},
    {0x19, "Read_Scan_Enable Command Complete Event", kReadScanEnable},
    {0x1A, "Write_Scan_Enable Command Complete Event", kStatus27187},
    {0x1B, "Read_Page_Scan_Activity Command Complete Event", kReadPageScanActivity},
    {0x1C, "Write_Page_Scan_Activity Command Complete Event", kStatus27191},
    {0x1D, "Read_Inquiry_Scan_Activity Command Complete Event", kReadInquiryScanActivity},
    {0x1E, "Write_Inquiry_Scan_Activity Command Complete Event", kStatus27195},
    {0x1F, "Read_Authentication_Enable Command Complete Event", kReadAuthenticationEnable},
    {0x20, "Write_Authentication_Enable Command Complete Event", kStatus27198},
    {0x21, "Read_Encryption_Mode Command Complete Event", kReadEncryptionMode},
    {0x22, "Write_Encryption_Mode Command Complete Event", kStatus27201},
    {0x23, "Read_Class_of_Device Command Complete Event", kReadClassOfDevice},
    {0x24, "Write_Class_of_Device Command Complete Event", kStatus27204},
    {0x25, "Read_Voice_Setting Command Complete Event", kReadVoiceSetting},
    {0x26, "Write_Voice_Setting Command Complete Event", kStatus27207},
    {0x27, "Read_Automatic_Flush_Timeout Command Complete Event", kReadAutomaticFlushTimeout},
    {0x28, "Write_Automatic_Flush_Timeout Command Complete Event", kWriteAutomaticFlushTimeout},
    {0x29, "Read_Num_Broadcast_Retransmissions Command Complete Event", kReadNumBroadcastRetransmissions},
    {0x2A, "Write_Num_Broadcast_Retransmissions Command Complete Event", kStatus27213},
    {0x2B, "Read_Hold_Mode_Activity Command Complete Event", kReadHoldModeActivity},
    {0x2C, "Write_Hold_Mode_Activity Command Complete Event", kStatus27216},
    {0x2D, "Read_Transmit_Power_Level Command Complete Event", kReadTransmitPowerLevel},
    {0x2E, "Read_SCO_Flow_Control_Enable Command Complete Event", kReadScoFlowControlEnable},
    {0x2F, "Write_SCO_Flow_Control_Enable Command Complete Event", kStatus27221},
    {0x31, "Set_Host_Controller_To_Host_Flow_Control Command Complete Event", kStatus27222},
    {0x33, "Host_Buffer_Size Command Complete Event", kStatus27223},
    // A tab before the blank, as this name has always been shown.
    {0x35, "Host_Number_Of_Completed_Packets\t Command Complete Event", {}},
    {0x36, "Read_Link_Supervision_Timeout Command Complete Event", kReadLinkSupervisionTimeout},
    {0x37, "Write_Link_Supervision_Timeout Command Complete Event", kWriteLinkSupervisionTimeout},
    {0x38, "Read_Number_Of_Supported_IAC Command Complete Event", kReadNumberOfSupportedIac},
    {0x39, "Read_Current_IAC_LAP Command Complete Event", kReadCurrentIacLap},
    {0x3A, "Write_Current_IAC_LAP Command Complete Event", kStatus27231},
    {0x3B, "Read_Page_Scan_Period_Mode Command Complete Event", kReadPageScanPeriodMode},
    {0x3C, "Write_Page_Scan_Period_Mode Command Complete Event", kStatus27234},
    {0x3D, "Read_Page_Scan_Mode Command Complete Event", kReadPageScanMode},
    {0x3E, "Write_Page_Scan_Mode Command Complete Event", kStatus27237},
};

// Of the ids after the status only 27239, the HCI version, has named values; the other version
// numbers and the manufacturer have no options.
constexpr WORD kReadLocalVersionInformation[] = {27238, 27239, 27240, 27241, 27242, 27243};
constexpr WORD kReadLocalSupportedFeatures[] = {27244, 27245};
// HCI sends both packet lengths first, ACL before SCO, and then both packet totals in the same
// order. Swapping ids here would label a length as a total.
constexpr WORD kReadBufferSize[] = {27246, 27247, 27248, 27249, 27250};
// 27252 takes its names from kCountryCodeOptions.
constexpr WORD kReadCountryCode[] = {27251, 27252};
constexpr WORD kReadBdAddress[] = {27253, 27254};

// Group 4 uses odd codes only, so 0x09 is at index 4. Its full opcode is 0x1009: the group 4
// shifted left by 10 bits, plus 9.
const SHCIReturnParameters kInformationReturns[] = {
    {0x01, "HCI_Read_Local_Version_Information Command Complete Event", kReadLocalVersionInformation},
    {0x03, "HCI_Read_Local_Supported_Features Command Complete Event", kReadLocalSupportedFeatures},
    {0x05, "HCI_Read_Buffer_Size Command Complete Event", kReadBufferSize},
    {0x07, "HCI_Read_Country_Code Command Complete Event", kReadCountryCode},
    {0x09, "HCI_Read_BD_Address Command Complete Event", kReadBdAddress},
};

// The counter belongs to one connection, so the handle precedes it. The reset in the next layout
// returns the handle but no counter.
constexpr WORD kReadFailedContactCounter[] = {27255, 27156, 27256};
constexpr WORD kResetFailedContactCounter[] = {27257, 27156};
// Quality and, in the next layout, RSSI are measured for a connection, which the handle
// identifies. Neither value has an option list.
constexpr WORD kGetLinkQuality[] = {27258, 27156, 27259};
constexpr WORD kReadRssi[] = {27260, 27156, 27261};

// Keyed by the command code within group 5. Opcode 0x1405 splits into group 5 and code 0x05 and so
// reaches the RSSI row, at index 3 because 0x04 has no row.
const SHCIReturnParameters kStatusReturns[] = {
    {0x01, "HCI_Read_Failed_Contact_Counter Command Complete Event", kReadFailedContactCounter},
    {0x02, "HCI_Reset_Failed_Contact_Counter Command Complete Event", kResetFailedContactCounter},
    {0x03, "HCI_Get_Link_Quality Command Complete Event", kGetLinkQuality},
    {0x05, "HCI_Read_RSSI Command Complete Event", kReadRssi},
};

// 27263 takes its names from kLoopbackModeReturnOptions.
constexpr WORD kReadLoopbackMode[] = {27262, 27263};

// Group 6: only the read returns a value; the other two commands return a status.
const SHCIReturnParameters kTestingReturns[] = {
    {0x01, "HCI_Read_Loopback_Mode Command Complete Event", kReadLoopbackMode},
    {0x02, "HCI_Write_Loopback_Mode Command Complete Event", kStatus27264},
    {0x03, "HCI_Enable_Device_Under_Test_Mode Command Complete Event", kStatus27265},
};

// An HCI opcode holds the group in its upper 6 bits and the command code in its lower 10, and the
// tables are split the same way. For Reset, 0x0C03, the shift by 10 gives group 3 and the rest
// gives code 0x03, which leads to kStatus27162. Codes repeat between groups, so the group must be
// matched first; groups other than 1 to 6 have no row.
const SHCIReturnGroup kReturnGroups[] = {
    {1, kLinkControlReturns}, {2, kLinkPolicyReturns}, {3, kHostControllerReturns},
    {4, kInformationReturns}, {5, kStatusReturns},     {6, kTestingReturns},
};

// --- Event option lists -----------------------------------------------------------------------

const SOptionRow kEventCodeOptions[] = {
    {0x01, 0x01, 1, "Inquiry Complete Event", "InquiryCompleteEvent"},
    {0x02, 0x02, 2, "Inquiry Result Event", "InquiryResultEvent"},
    {0x03, 0x03, 3, "Connection Complete Event", "ConnectionCompleteEvent"},
    {0x04, 0x04, 4, "Connection Request Event", "ConnectionRequestEvent"},
    {0x05, 0x05, 5, "Disconnection Complete Event", "DisconnectionCompleteEvent"},
    {0x06, 0x06, 6, "Authentication Complete Event", "AuthenticationCompleteEvent"},
    {0x07, 0x07, 7, "Remote Name Request Complete Event", "RemoteNameRequestCompleteEvent"},
    {0x08, 0x08, 8, "Encryption Change Event", "EncryptionChangeEvent"},
    {0x09, 0x09, 9, "Change Connection Link Key Complete Event", "ChangeConnectionLinkKeyCompleteEvent"},
    {0x0A, 0x0A, 10, "Master Link Key Complete Event", "MasterLinkKeyCompleteEvent"},
    {0x0B, 0x0B, 11, "Read Remote Supported Features Complete Event", "ReadRemoteSupportedFeaturesCompleteEvent"},
    {0x0C, 0x0C, 12, "Read Remote Version Information Complete Event", "ReadRemoteVersionInformationCompleteEvent"},
    {0x0D, 0x0D, 13, "QoS Setup Complete Event", "QoSSetupCompleteEvent"},
    {0x0E, 0x0E, 14, "Command Complete Event", "CommandCompleteEvent"},
    {0x0F, 0x0F, 15, "Command Status Event", "CommandStatusEvent"},
    {0x10, 0x10, 16, "Hardware Error Event", "HardwareErrorEvent"},
    {0x11, 0x11, 17, "Flush Occurred Event", "FlushOccurredEvent"},
    {0x12, 0x12, 18, "Role Change Event", "RoleChangeEvent"},
    {0x13, 0x13, 19, "Number Of Completed Packets Event", "NumberOfCompletedPacketsEvent"},
    {0x14, 0x14, 20, "Mode Change Event", "ModeChangeEvent"},
    {0x15, 0x15, 21, "Return Link Keys Event", "ReturnLinkKeysEvent"},
    {0x16, 0x16, 22, "PIN Code Request Event", "PINCodeRequestEvent"},
    {0x17, 0x17, 23, "Link Key Request Event", "LinkKeyRequestEvent"},
    {0x18, 0x18, 24, "Link Key Notification Event", "LinkKeyNotificationEvent"},
    {0x19, 0x19, 25, "Loopback Command Event", "LoopbackCommandEvent"},
    {0x1A, 0x1A, 26, "Data Buffer Overflow Event", "DataBufferOverflowEvent"},
    {0x1B, 0x1B, 27, "Max Slots Change Event", "MaxSlotsChangeEvent"},
    {0x1C, 0x1C, 28, "Read Clock Offset Complete Event", "ReadClockOffsetCompleteEvent"},
    {0x1D, 0x1D, 29, "Connection Packet Type Changed Event", "ConnectionPacketTypeChangedEvent"},
    {0x1E, 0x1E, 30, "QoS Violation Event", "QoSViolationEvent"},
    {0x1F, 0x1F, 31, "Page Scan Mode Change Event", "PageScanModeChangeEvent"},
    {0x20, 0x20, 32, "Page Scan Repetition Mode Change Event", "PageScanRepetitionModeChangeEvent"},
    {0x00, 0x00, 0, "UnKnown"},
    {0x21, 0xFD, 33, "UnKnown"},
    {0xFE, 0xFE, 254, "Bluetooth Logo Testing"},
    {0xFF, 0xFF, 255, "Vendor Event"},
};

// Eight bits hold the largest bound, 0xFF. The rows name each of the 256 codes exactly once: 0x01
// to 0x20 singly, 0x00 and the range 0x21 to 0xFD as unknown, then 0xFE and 0xFF. A new event code
// must be cut out of the unknown range, or two rows would match it.
const SOptionListRows kEventCodeList = {HCIEventCode, 8, kEventCodeOptions};

// One entry for each event status id: the field, the abbreviation and the name of its success
// value. Only success differs from event to event, so these entries carry no bounds and are not
// full option rows. Events that open without a status, such as Connection Request, have none.
const SHCISuccessOption kEventSuccessOptions[] = {
    {27092, "Inquiry Command Completed Successfully", "InquiryCommandCompletedSuccessfully"},
    {27100, "Connection Successfully Completed", "ConnectionSuccessfullyCompleted"},
    {27104, "Disconnection Has Occurred", "DisconnectionHasOccurred"},
    {27105, "Authentication Request Successfully Completed", "AuthenticationRequestSuccessfullyCompleted"},
    {27106, "Command Successed", "Remote_Name_RequestCommandSuccessed"},
    {27108, "Encryption Change Has Occurred", "EncryptionChangeHasOccurred"},
    {27110, "command succeede", "Change_Connection_Link_Keycommandsucceede"},
    {27111, "command succeeded", "Master_Link_Keycommandsucceeded"},
    {27113, "Features Command Successed", "Read_Remote_Supported_FeaturesCommandSuccessed"},
    {27115, "Information Command Succeeded", "Read_Remote_Version_InformationCommandSucceeded"},
    {27119, "Command Succeeded", "QoS_SetupCommandSucceeded"},
    {27129, "Command Currently In Pending", "CommandCurrentlyInPending"},
    {27131, "Role change Has Occurred", "RolechangeHasOccurred"},
    {27135, "A Mode Change Has Occurred", "AModeChangeHasOccurred"},
    {27143, "Command Successed", "Read_Clock_OffsetCommandSuccessed"},
    {27144, "Connection Packet Type changed Successfully", "ConnectionPacketTypechangedSuccessfully"},
};

// Rows with a single text use it as abbreviation and name alike. The last row closes the byte, so
// 3 and 0xFF are both shown as reserved and no value goes unnamed.
const SOptionRow kEventPageScanRepetitionOptions[] = {
    {0, 0, 0, "R0"}, {1, 1, 1, "R1"}, {2, 2, 2, "R2"}, {3, 0xFF, 3, "Reserved"}};
const SOptionRow kEventPageScanPeriodOptions[] = {
    {0, 0, 0, "P0"}, {1, 1, 1, "P1"}, {2, 2, 2, "P2"}, {3, 0xFF, 3, "Reserved"}};
// Here the short form is the spaced text and the name is the run-together one, as in the event
// tables generally. The rows again cover the whole byte.
const SOptionRow kEventPageScanModeOptions[] = {
    {0, 0, 0, "Mandatory Page Scan Mode", "MandatoryPageScanMode"},
    {1, 1, 1, "Optional Page Scan Mode I", "OptionalPageScanMode_I"},
    {2, 2, 2, "Optional Page Scan Mode II", "OptionalPageScanMode_II"},
    {3, 3, 3, "Optional Page Scan Mode III", "OptionalPageScanMode_III"},
    {4, 0xFF, 4, "Reserved"},
};
// Serves 27102 in the connection events. Data Buffer Overflow uses the same field but needs
// different texts; see kBufferOverflowLinkTypeOptions.
const SOptionRow kEventLinkTypeOptions[] = {
    {0, 0, 0, "SCO Connection Voice Channels", "SCOConnection_VoiceChannels"},
    {1, 1, 1, "ACL Connection Data Channels", "ACLConnection_DataChannels"},
    {2, 0xFF, 2, "Reserved"},
};
// Names the mode of a new connection, field 27103, and covers the whole byte through its reserved
// range.
const SOptionRow kEventEncryptionModeOptions[] = {
    {0, 0, 0, "Encryption Disabled", "EncryptionDisabled"},
    {1, 1, 1, "Encryption Only For Point To Point Packets", "EncryptionOnlyForPointToPointPackets"},
    {2, 2, 2, "Encryption For Both Point To Point And Broadcast Packets",
     "EncryptionForBothPointToPointAndBroadcastPackets"},
    {3, 0xFF, 3, "Reserved"},
};
// Only 0 and 1 have rows, with no reserved range, so a value such as 2 matches no option.
const SOptionRow kEventEncryptionEnableOptions[] = {
    {0, 0, 0, "Link Level Encryption Is OFF", "LinkLevelEncryptionIsOFF"},
    {1, 1, 1, "Link Level Encryption Is ON", "LinkLevelEncryptionIsON"},
};
const SOptionRow kEventKeyFlagOptions[] = {
    {0, 0, 0, "Using Semi Permanent Link Key", "UsingSemiPermanentLinkKey"},
    {1, 1, 1, "UsingTemporary Link Key", "UsingTemporaryLinkKey"},
};
// Serves 27121 of the QoS setup event; values from 3 up fall into the reserved range.
const SOptionRow kEventServiceTypeOptions[] = {
    {0, 0, 0, "No Traffic Available", "NoTrafficAvailable"},
    {1, 1, 1, "Best Effort Available", "BestEffortAvailable"},
    {2, 2, 2, "Guaranteed Available", "GuaranteedAvailable"},
    {3, 0xFF, 3, "Reserved"},
};
const SOptionRow kEventNewRoleOptions[] = {
    {0, 0, 0, "Currently Master For Specified BD_ADDR", "CurrentlyMasterForSpecifiedBD_ADDR"},
    {1, 1, 1, "Currently Slave For Specified BD_ADDR", "CurrentlySlaveForSpecifiedBD_ADDR"},
};
// Four modes in the two lowest bits' range, 0 to 3; from 4 on the value is reserved.
const SOptionRow kEventCurrentModeOptions[] = {
    {0, 0, 0, "Active Mode", "ActiveMode"}, {1, 1, 1, "Hold Mode", "HoldMode"},
    {2, 2, 2, "Sniff Mode", "SniffMode"},   {3, 3, 3, "Park Mode", "ParkMode"},
    {4, 0xFF, 4, "Reserved"},
};
const SOptionRow kEventKeyTypeOptions[] = {
    {0, 0, 0, "Combination Key", "CombinationKey"},
    {1, 1, 1, "Local Unit Key", "LocalUnitKey"},
    {2, 2, 2, "Remote Unit Key", "RemoteUnitKey"},
    {3, 0xFF, 3, "Reserved"},
};
// One option per bit; a value with several bits set matches none.
const SOptionRow kEventAclPacketTypeOptions[] = {
    {0x0001, 0x0001, 0x0001, "Reserved", "Reserved0"}, {0x0002, 0x0002, 0x0002, "Reserved", "Reserved1"},
    {0x0004, 0x0004, 0x0004, "Reserved", "Reserved2"}, {0x0008, 0x0008, 0x0008, "DM1"},
    {0x0010, 0x0010, 0x0010, "DH1"},                   {0x0020, 0x0020, 0x0020, "Reserved", "Reserved3"},
    {0x0040, 0x0040, 0x0040, "Reserved", "Reserved4"}, {0x0080, 0x0080, 0x0080, "Reserved", "Reserved5"},
    {0x0100, 0x0100, 0x0100, "Reserved", "Reserved6"}, {0x0200, 0x0200, 0x0200, "Reserved", "Reserved7"},
    {0x0400, 0x0400, 0x0400, "DM3"},                   {0x0800, 0x0800, 0x0800, "DH3"},
    {0x1000, 0x1000, 0x1000, "Reserved", "Reserved8"}, {0x2000, 0x2000, 0x2000, "Reserved", "Reserved9"},
    {0x4000, 0x4000, 0x4000, "DM5"},                   {0x8000, 0x8000, 0x8000, "DH5"},
};
// As with the ACL types, each of the 16 bits has a row and its option number is the bit's value,
// up to 0x8000, which still fits a WORD. The reserved bits share an abbreviation, so the numbered
// names Reserved0 to Reserved12 keep them apart.
const SOptionRow kEventScoPacketTypeOptions[] = {
    {0x0001, 0x0001, 0x0001, "Reserved", "Reserved0"},  {0x0002, 0x0002, 0x0002, "Reserved", "Reserved1"},
    {0x0004, 0x0004, 0x0004, "Reserved", "Reserved2"},  {0x0008, 0x0008, 0x0008, "Reserved", "Reserved3"},
    {0x0010, 0x0010, 0x0010, "Reserved", "Reserved4"},  {0x0020, 0x0020, 0x0020, "HV1"},
    {0x0040, 0x0040, 0x0040, "HV2"},                    {0x0080, 0x0080, 0x0080, "HV3"},
    {0x0100, 0x0100, 0x0100, "Reserved", "Reserved5"},  {0x0200, 0x0200, 0x0200, "Reserved", "Reserved6"},
    {0x0400, 0x0400, 0x0400, "Reserved", "Reserved7"},  {0x0800, 0x0800, 0x0800, "Reserved", "Reserved8"},
    {0x1000, 0x1000, 0x1000, "Reserved", "Reserved9"},  {0x2000, 0x2000, 0x2000, "Reserved", "Reserved10"},
    {0x4000, 0x4000, 0x4000, "Reserved", "Reserved11"}, {0x8000, 0x8000, 0x8000, "Reserved", "Reserved12"},
};

// Joins each field id to its rows and the width of its bounds. The packet type lists need 16 bits
// because their bounds reach 0x8000; 8 bits hold the others, whose bounds end at 0xFF or lower. An
// id appears once here, which keeps a field from getting two competing lists.
const SOptionListRows kEventParameterLists[] = {
    {27095, 8, kEventPageScanRepetitionOptions},
    {27096, 8, kEventPageScanPeriodOptions},
    {27097, 8, kEventPageScanModeOptions},
    {27102, 8, kEventLinkTypeOptions},
    {27103, 8, kEventEncryptionModeOptions},
    {27109, 8, kEventEncryptionEnableOptions},
    {27112, 8, kEventKeyFlagOptions},
    {27121, 8, kEventServiceTypeOptions},
    {27132, 8, kEventNewRoleOptions},
    {27136, 8, kEventCurrentModeOptions},
    {27140, 8, kEventKeyTypeOptions},
    {27145, 16, kEventAclPacketTypeOptions},
    {27146, 16, kEventScoPacketTypeOptions},
};

// These rows describe the same field as kEventLinkTypeOptions, 27102, with texts for an overflow.
// They are therefore left out of kEventParameterLists and handed out by an accessor of their own.
const SOptionRow kBufferOverflowLinkTypeOptions[] = {
    {0, 0, 0, "SCO Buffer Overflow Voice Channels", "SCOBufferOverflow_VoiceChannels"},
    {1, 1, 1, "ACL Buffer Overflow Data Channels", "ACLBufferOverflow_DataChannels"},
    {2, 0xFF, 2, "Reserved"},
};

// --- Return-parameter option lists ------------------------------------------------------------

// The abbreviation of each is the field's (two status fields abbreviated
// only "Status" take their command's name) and "__succeeded".
#define HCI_SUCCEEDED(id, prefix) {id, prefix "__succeeded", "succeeded"}
// Holds an entry for the first id of each return layout above, the kStatus arrays included. The
// macro joins adjacent string literals: "ResetStatus" becomes the abbreviation
// "ResetStatus__succeeded", with the name "succeeded". The prefix keeps abbreviations distinct
// although the names are all equal.
const SHCISuccessOption kReturnSuccessOptions[] = {
    HCI_SUCCEEDED(27147, "InqueryCancelStatus"),
    HCI_SUCCEEDED(27148, "InqueryModeStatus"),
    HCI_SUCCEEDED(27149, "ExitPeriodicInquiryModeStatus"),
    HCI_SUCCEEDED(27150, "LinkKeyRequestReplyStatus"),
    HCI_SUCCEEDED(27152, "LinkKeyRequestNegativeReplyStatus"),
    HCI_SUCCEEDED(27153, "PINCodeRequestReplyStatus"),
    HCI_SUCCEEDED(27154, "PINCodeRequestNegativeReplyStatus"),
    HCI_SUCCEEDED(27155, "RoleDiscoveryStatus"),
    HCI_SUCCEEDED(27158, "ReadLinkPolicySettingsStatus"),
    HCI_SUCCEEDED(27160, "WriteLinkPolicySettingsStatus"),
    HCI_SUCCEEDED(27161, "SetEventMaskStatus"),
    HCI_SUCCEEDED(27162, "ResetStatus"),
    HCI_SUCCEEDED(27163, "SetEventFilterStatus"),
    HCI_SUCCEEDED(27164, "FlashStatus"),
    HCI_SUCCEEDED(27165, "ReadPINTypeStatus"),
    HCI_SUCCEEDED(27167, "WritePINTypeStatus"),
    HCI_SUCCEEDED(27168, "CreateNewUnitKeyStatus"),
    HCI_SUCCEEDED(27169, "ReadStoredLinkKeyStatus"),
    HCI_SUCCEEDED(27172, "WriteStoredLinkKeyStatus"),
    HCI_SUCCEEDED(27174, "DeleteStoredLinkKeyStatus"),
    HCI_SUCCEEDED(27176, "ChangeLocalNameStatus"),
    HCI_SUCCEEDED(27177, "ReadLocalNameStatus"),
    HCI_SUCCEEDED(27179, "ReadConnectionAcceptTimeoutStatus"),
    HCI_SUCCEEDED(27181, "WriteConnectionAcceptTimeoutStatus"),
    HCI_SUCCEEDED(27182, "ReadPageTimeoutStatus"),
    HCI_SUCCEEDED(27184, "WritePageTimeoutStatus"),
    HCI_SUCCEEDED(27185, "ReadScanEnableStatus"),
    HCI_SUCCEEDED(27187, "WriteScanEnableStatus"),
    HCI_SUCCEEDED(27188, "ReadPageScanActivityStatus"),
    HCI_SUCCEEDED(27191, "WritePageScanActivityStatus"),
    HCI_SUCCEEDED(27192, "ReadInquiryScanActivityStatus"),
    HCI_SUCCEEDED(27195, "WriteInquiryScanActivityStatus"),
    HCI_SUCCEEDED(27196, "ReadAuthenticationEnableStatus"),
    HCI_SUCCEEDED(27198, "WriteAuthenticationEnableStatus"),
    HCI_SUCCEEDED(27199, "ReadEncryptionModeStatus"),
    HCI_SUCCEEDED(27201, "WriteEncryptionModeStatus"),
    HCI_SUCCEEDED(27202, "ReadClassofDeviceStatus"),
    HCI_SUCCEEDED(27204, "WriteClassofDeviceStatus"),
    HCI_SUCCEEDED(27205, "ReadVoiceSettingStatus"),
    HCI_SUCCEEDED(27207, "WriteVoiceSettingStatus"),
    HCI_SUCCEEDED(27208, "ReadAutomaticFlushTimeoutStatus"),
    HCI_SUCCEEDED(27210, "WriteAutomaticFlushTimeoutStatus"),
    HCI_SUCCEEDED(27211, "ReadNumBroadcastRetransmissionsStatus"),
    HCI_SUCCEEDED(27213, "WriteNumBroadcastRetransmissionsStatus"),
    HCI_SUCCEEDED(27214, "ReadHoldModeActivityStatus"),
    HCI_SUCCEEDED(27216, "WriteHoldModeActivityStatus"),
    HCI_SUCCEEDED(27217, "ReadTransmitPowerLevelStatus"),
    HCI_SUCCEEDED(27219, "ReadSCOFlowControlEnableStatus"),
    HCI_SUCCEEDED(27221, "WriteSCOFlowControlEnableStatus"),
    HCI_SUCCEEDED(27222, "SetHostControllerToHostFlowControlStatus"),
    HCI_SUCCEEDED(27223, "HostBufferSizeStatus"),
    HCI_SUCCEEDED(27224, "ReadLinkSupervisionTimeoutStatus"),
    HCI_SUCCEEDED(27226, "WriteLinkSupervisionTimeoutStatus"),
    HCI_SUCCEEDED(27227, "ReadNumberOfSupportedIACStatus"),
    HCI_SUCCEEDED(27229, "ReadCurrentIACLAPStatus"),
    HCI_SUCCEEDED(27231, "WriteCurrentIACLAPStatus"),
    HCI_SUCCEEDED(27232, "ReadPageScanPeriodModeStatus"),
    HCI_SUCCEEDED(27234, "WritePageScanPeriodModeStatus"),
    HCI_SUCCEEDED(27235, "ReadPageScanModeStatus"),
    HCI_SUCCEEDED(27237, "WritePageScanModeStatus"),
    HCI_SUCCEEDED(27238, "ReadLocalVersionInformationStatus"),
    HCI_SUCCEEDED(27244, "ReadLocalSupportedFeaturesStatus"),
    HCI_SUCCEEDED(27246, "ReadBufferSizeStatus"),
    HCI_SUCCEEDED(27251, "ReadCountryCodeStatus"),
    HCI_SUCCEEDED(27253, "ReadBDADDRStatus"),
    HCI_SUCCEEDED(27255, "ReadFailedContactCounterStatus"),
    HCI_SUCCEEDED(27257, "ResetFailedContactCounterStatus"),
    HCI_SUCCEEDED(27258, "GetLinkQualityStatus"),
    HCI_SUCCEEDED(27260, "ReadRSSIStatus"),
    HCI_SUCCEEDED(27262, "ReadLoopbackModeStatus"),
    HCI_SUCCEEDED(27264, "WriteLoopbackModeStatus"),
    HCI_SUCCEEDED(27265, "EnableDeviceUnderTestModeStatus"),
};
#undef HCI_SUCCEEDED

// Any value but 0 counts as slave, so 0x05 is shown like 0x01. In this and the following lists the
// abbreviation carries a prefix for its field and the name is the bare text, the reverse of the
// spaced abbreviations in the event lists.
const SOptionRow kCurrentRoleOptions[] = {
    {0x00, 0x00, 0, "RoleDiscoveryCurrentRole__Master", "Master"},
    {0x01, 0xFF, 1, "RoleDiscoveryCurrentRole__Slave", "Slave"},
};
// The third column numbers the rows and is not the value: 0x04 has number 3 and 0x8000 has number
// 5. Each mode is one bit, and a combination such as 0x0005 matches no row.
const SOptionRow kLinkPolicySettingsReturnOptions[] = {
    {0x00, 0x00, 0, "ReadLinkPolicySettings__DisableAllLMModes", "DisableAllLMModes"},
    {0x01, 0x01, 1, "ReadLinkPolicySettings__EnableMasterSlaveSwitch", "EnableMasterSlaveSwitch"},
    {0x02, 0x02, 2, "ReadLinkPolicySettings__EnableHoldMode", "EnableHoldMode"},
    {0x04, 0x04, 3, "ReadLinkPolicySettings__EnableSniffMode", "EnableSniffMode"},
    {0x08, 0x08, 4, "ReadLinkPolicySettings__EnableParkMode", "EnableParkMode"},
    {0x8000, 0x8000, 5, "ReadLinkPolicySettings__Reserved", "Reserved"},
};
const SOptionRow kReadPinTypeOptions[] = {
    {0x00, 0x00, 0, "ReadPINType__VariablePIN", "VariablePIN"},
    {0x01, 0x01, 1, "ReadPINType__FixedPIN", "FixedPIN"},
};
// The two scans are separate bits, and their combination has its own row: 0x01 and 0x02 together
// give 0x03, both enabled.
const SOptionRow kReadScanEnableOptions[] = {
    {0x00, 0x00, 0, "ReadScanEnable__NoScansEnabled", "NoScansEnabled"},
    {0x01, 0x01, 1, "ReadScanEnable__InquiryScanEnabledPageScanDisabled", "InquiryScanEnabledPageScanDisabled"},
    {0x02, 0x02, 2, "ReadScanEnable__InquiryScanDisabledPageScanEnabled", "InquiryScanDisabledPageScanEnabled"},
    {0x03, 0x03, 3, "ReadScanEnable__InquiryScanEnabledPageScanEnabled", "InquiryScanEnabledPageScanEnabled"},
    {0xFF, 0xFF, 4, "ReadScanEnable__Reserved", "Reserved"},
};
// The reserved row is a range from 0x02, so together the three rows name the whole byte.
const SOptionRow kHCIEventAuthenticationEnableOptions[] = {
    {0x00, 0x00, 0, "ReadAuthenticationEnable__disabled", "disabled"},
    {0x01, 0x01, 1, "ReadAuthenticationEnable__enabled", "enabled"},
    {0x02, 0xFF, 2, "ReadAuthenticationEnable__Reserved", "Reserved"},
};
// The values mean the same as in kEventEncryptionModeOptions, but 27200 is a different field with
// its own abbreviations, so a change of wording has to be made in both lists.
const SOptionRow kEncryptionModeReturnOptions[] = {
    {0x00, 0x00, 0, "ReadEncryptionMode__disabled", "disabled"},
    {0x01, 0x01, 1, "ReadEncryptionMode__OnlyForPointToPointPackets", "OnlyForPointToPointPackets"},
    {0x02, 0x02, 2, "ReadEncryptionMode__ForBothPointToPointAndBroadcastPackets",
     "ForBothPointToPointAndBroadcastPackets"},
    {0x03, 0xFF, 3, "ReadEncryptionMode__Reserved", "Reserved"},
};
// Single-bit values again with running numbers: 0x04 has number 3. Two activities suspended
// together, such as 0x03, match no row.
const SOptionRow kHoldModeActivityReturnOptions[] = {
    {0x00, 0x00, 0, "ReadHoldModeActivity__MaintainCurrentPowerState", "MaintainCurrentPowerState"},
    {0x01, 0x01, 1, "ReadHoldModeActivity__SuspendPageScan", "SuspendPageScan"},
    {0x02, 0x02, 2, "ReadHoldModeActivity__SuspendInquiryScan", "SuspendInquiryScan"},
    {0x04, 0x04, 3, "ReadHoldModeActivity__SuspendPeriodicInquiries", "SuspendPeriodicInquiries"},
    {0xFF, 0xFF, 4, "ReadHoldModeActivity__Reserved", "Reserved"},
};
const SOptionRow kScoFlowControlEnableOptions[] = {
    {0x00, 0x00, 0, "ReadSCOFlowControlEnable__Disabled", "Disabled"},
    {0x01, 0x01, 1, "ReadSCOFlowControlEnable__Enabled", "Enabled"},
};
// The names P0 to P2 are those of the event list for 27096; the prefix in the abbreviation tells
// which field they come from.
const SOptionRow kPageScanPeriodModeReturnOptions[] = {
    {0x00, 0x00, 0, "ReadPageScanPeriodMode__P0", "P0"},
    {0x01, 0x01, 1, "ReadPageScanPeriodMode__P1", "P1"},
    {0x02, 0x02, 2, "ReadPageScanPeriodMode__P2", "P2"},
    {0xFF, 0xFF, 3, "ReadPageScanPeriodMode__Reserved", "Reserved"},
};
const SOptionRow kPageScanModeReturnOptions[] = {
    {0x00, 0x00, 0, "ReadPageScanMode__Mandatory", "Mandatory"},
    {0x01, 0x01, 1, "ReadPageScanMode__Optional_I", "Optional_I"},
    {0x02, 0x02, 2, "ReadPageScanMode__Optional_II", "Optional_II"},
    {0x03, 0x03, 3, "ReadPageScanMode__Optional_III", "Optional_III"},
    {0xFF, 0xFF, 4, "ReadPageScanMode__Reserved", "Reserved"},
};
// Row numbers run 0, 1, 2 while the bounds jump from 0x01 to 0xFF, so an option must be found by
// its bounds and not by its number.
const SOptionRow kHciVersionOptions[] = {
    {0x00, 0x00, 0, "ReadLocalVersionInformationHCIVersion__BluetoothHCISpecification1_0_B",
     "BluetoothHCISpecification1_0_B"},
    {0x01, 0x01, 1, "ReadLocalVersionInformationHCIVersion__BluetoothHCISpecification1_1",
     "BluetoothHCISpecification1_1"},
    {0xFF, 0xFF, 2, "ReadLocalVersionInformationHCIVersion__Reserved", "Reserved"},
};
const SOptionRow kCountryCodeOptions[] = {
    {0x00, 0x00, 0, "ReadCountryCode__NorthAmericaAndEuropeAndJapan", "NorthAmericaAndEuropeAndJapan"},
    {0x01, 0x01, 1, "ReadCountryCode__France", "France"},
    {0x04, 0xFF, 2, "ReadCountryCode__Reserved", "Reserved"},
};
// The prefix repeats "LoopbackMode" because it joins the command's name and the field's name.
const SOptionRow kLoopbackModeReturnOptions[] = {
    {0x00, 0x00, 0, "ReadLoopbackModeLoopbackMode__NoLoopbackModeEnabled_Default", "NoLoopbackModeEnabled_Default"},
    {0x01, 0x01, 1, "ReadLoopbackModeLoopbackMode__EnableLocalLoopback", "EnableLocalLoopback"},
    {0x02, 0x02, 2, "ReadLoopbackModeLoopbackMode__EnableRemoteLoopback", "EnableRemoteLoopback"},
    {0xFF, 0xFF, 3, "ReadLoopbackModeLoopbackMode__Reserved", "Reserved"},
};

// Links the return fields with named values to their rows. Ids that are only numbers, such as
// 27156, have no entry, and the status ids are served by kReturnSuccessOptions. The voice setting
// is absent because its layout uses the command parameter's field.
const SOptionListRows kReturnParameterLists[] = {
    {27157, 8, kCurrentRoleOptions},
    // 16-bit bounds: its "Reserved" is 0x8000.
    {27159, 16, kLinkPolicySettingsReturnOptions},
    {27166, 8, kReadPinTypeOptions},
    {27186, 8, kReadScanEnableOptions},
    {27197, 8, kHCIEventAuthenticationEnableOptions},
    {27200, 8, kEncryptionModeReturnOptions},
    {27215, 8, kHoldModeActivityReturnOptions},
    {27220, 8, kScoFlowControlEnableOptions},
    {27233, 8, kPageScanPeriodModeReturnOptions},
    {27236, 8, kPageScanModeReturnOptions},
    {27239, 8, kHciVersionOptions},
    {27252, 8, kCountryCodeOptions},
    {27263, 8, kLoopbackModeReturnOptions},
};

} // namespace

// The span views the static table and copies nothing, so a caller may keep it, and the field id
// arrays its rows refer to, for the life of the program.
std::span<const SHCIEvent> HCIEvents()
{
    return kEvents;
}

// Lookup takes two steps: find the group, then the command code among that group's rows. Either
// step can find nothing.
std::span<const SHCIReturnGroup> HCIReturnParameterGroups()
{
    return kReturnGroups;
}

// A single list, already complete with field id and width, so it can go to NewOptionList as it
// stands.
const SOptionListRows& HCIEventCodeOptionList()
{
    return kEventCodeList;
}

// These entries hold no value or width, so a caller has to supply the success value when it makes
// options of them.
std::span<const SHCISuccessOption> HCIEventSuccessOptions()
{
    return kEventSuccessOptions;
}

// Each element can be passed to NewOptionList, which makes a new list on every call and leaves it
// to the caller.
std::span<const SOptionListRows> HCIEventParameterOptionLists()
{
    return kEventParameterLists;
}

// Kept apart from the event successes because the texts follow another pattern, though the entries
// have the same type and are used alike.
std::span<const SHCISuccessOption> HCIReturnSuccessOptions()
{
    return kReturnSuccessOptions;
}

// Like the event parameter lists, each element is ready for NewOptionList. The ids of the two
// tables do not overlap.
std::span<const SOptionListRows> HCIReturnParameterOptionLists()
{
    return kReturnParameterLists;
}

// Returns bare rows without a field id or width. A caller that wants a list from them must put
// both into an SOptionListRows first; the bounds, up to 0xFF, need 8 bits.
std::span<const SOptionRow> HCIBufferOverflowLinkTypeOptions()
{
    return kBufferOverflowLinkTypeOptions;
}
