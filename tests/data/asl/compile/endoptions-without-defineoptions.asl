[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
EndOptions
{ }
End
