[ProductName = QELT]
ProtocolName = "T"
ProtocolTransferRequirement
{
Endpoint = EP1 { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
USBControlTransfer { ControlRequest = 0x06, 9 ControlType = Vendor }
}
ProtocolTransferDefinition { ProtocolCommand = USBControlTransfer }
End
[Decoding]
{ }
End
