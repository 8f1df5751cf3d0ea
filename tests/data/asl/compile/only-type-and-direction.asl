[ProductName = QELT]
ProtocolName = "T"
ProtocolTransferRequirement
{
Endpoint = EP1 { EndpointType = Interrupt Direction = Out }
}
ProtocolTransferDefinition { ProtocolCommand = EP1 }
End
[Decoding]
{ }
End
