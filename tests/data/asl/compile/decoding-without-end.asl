[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{ }
