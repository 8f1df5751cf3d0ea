[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
junk junk
DefineOptions F = ("a", 1); EndOptions
{ }
End
