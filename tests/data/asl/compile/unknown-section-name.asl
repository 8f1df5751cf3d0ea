[ProductName = QELT]
ProtocolName = "T"
End
[Decode]
{ }
End
