[ProductName = QELT]
ProtocolName = "T"
ProtocolTransferRequirement
{
Endpoint = EP1 { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
USBControlTransfer { ControlType = Vendor ControlRequest = 256 }
}
ProtocolTransferDefinition { ProtocolCommand = EP1 }
End
[Decoding]
{ }
End
