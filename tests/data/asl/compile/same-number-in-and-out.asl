[ProductName = QELT]
ProtocolName = "T"
ProtocolTransferRequirement
{
Endpoint = EP1 { EndpointNumber = 1 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP2 { EndpointNumber = 1 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP3 { EndpointNumber = 1 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
}
ProtocolTransferDefinition { ProtocolCommand = EP1 }
End
[Decoding]
{ }
End
