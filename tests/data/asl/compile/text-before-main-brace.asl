[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
DefineOptions F = ("a", 1); EndOptions
junk
{ }
End
