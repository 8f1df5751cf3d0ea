[ProductName = QELT]
ProtocolName = "T"
ProtocolTransferRequirement
{
Endpoint = EP1 { EndpointNumber = 1 EndpointType = Bulk MaximumPacketSize = 1025 Direction = In }
}
ProtocolTransferDefinition { ProtocolCommand = EP1 }
End
[Decoding]
{ }
End
