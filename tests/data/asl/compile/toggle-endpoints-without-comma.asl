[ProductName = QELT]
ProtocolName = "T"
ProtocolTransferRequirement
{
Endpoint = EP1 { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
}
ProtocolTransferDefinition { ProtocolCommand = EP1 ToggleEndpoints = 1 2 }
End
[Decoding]
{ }
End
