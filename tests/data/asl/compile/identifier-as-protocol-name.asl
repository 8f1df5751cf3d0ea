[ProductName = QELT]
ProtocolName = Demo
ProtocolTransferRequirement
{ garbage ( here }
End
[Decoding]
{ }
End
