/*=============================*/ 
/*  Probe*/   
/*=============================*/ 
 
/*=============================*/ 
/* Protocol Extraction Section */ 
/*=============================*/ 
[ProductName = QELT] 
ProtocolName = " Probe "  
ProtocolTransferRequirement 
{ 
	USBControlTransfer 
	{ 
		ControlType = Class 
	} 
	Endpoint = Endpoint1 
	{ 
		EndpointNumber =1 
		EndpointType =Bulk 
		MaximumPacketSize =64 
		Direction =In 
	} 
	Endpoint = Status 
	{ 
		EndpointNumber =2 
		EndpointType =Bulk 
		MaximumPacketSize =64 
		Direction =In 
	} 
 
} 
ProtocolTransferDefinition 
{ 
	ProtocolCommand = USBControlTransfer 
} 
End 
 
/*=============================*/ 
/*==== Decoding Section ======*/ 
[Decoding] 
/*==== DefineOptions block ====*/ 
DefineOptions 
Kind = ( 
"Idle" , 0x0); 
 
EndOptions 
/*==== ValidRanges block ===*/ 
ValidRanges 
Kind = (0x0 , 0x3); 
 
EndValidRanges 
 
/*========= Main Block ===========*/ 
{ 
Kind = AddField(0 , 8 , "Kind" , "the kind" , "KD");
 
} 
End