[ProductName = QELT]
ProtocolName = "T"
ProtocolTransferRequirement
{
Endpoint = EP1 { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
}
ProtocolTransferDefinition { ProtocolCommand = EP1 ProtocolData = EP1, ep1 }
End
[Decoding]
{ }
End
