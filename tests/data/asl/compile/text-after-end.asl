[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{ }
End
more
