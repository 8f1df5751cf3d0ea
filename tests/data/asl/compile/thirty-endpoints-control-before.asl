[ProductName = QELT]
ProtocolName = "T"
ProtocolTransferRequirement
{
USBControlTransfer { ControlType = Class }
Endpoint = EP1 { EndpointNumber = 1 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP2 { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP3 { EndpointNumber = 3 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP4 { EndpointNumber = 4 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP5 { EndpointNumber = 5 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP6 { EndpointNumber = 6 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP7 { EndpointNumber = 7 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP8 { EndpointNumber = 8 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP9 { EndpointNumber = 9 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP10 { EndpointNumber = 10 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP11 { EndpointNumber = 11 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP12 { EndpointNumber = 12 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP13 { EndpointNumber = 13 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP14 { EndpointNumber = 14 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP15 { EndpointNumber = 15 EndpointType = Bulk MaximumPacketSize = 64 Direction = In }
Endpoint = EP16 { EndpointNumber = 1 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP17 { EndpointNumber = 2 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP18 { EndpointNumber = 3 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP19 { EndpointNumber = 4 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP20 { EndpointNumber = 5 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP21 { EndpointNumber = 6 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP22 { EndpointNumber = 7 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP23 { EndpointNumber = 8 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP24 { EndpointNumber = 9 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP25 { EndpointNumber = 10 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP26 { EndpointNumber = 11 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP27 { EndpointNumber = 12 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP28 { EndpointNumber = 13 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP29 { EndpointNumber = 14 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
Endpoint = EP30 { EndpointNumber = 15 EndpointType = Bulk MaximumPacketSize = 64 Direction = Out }
}
ProtocolTransferDefinition { ProtocolCommand = EP1 }
End
[Decoding]
{ }
End
