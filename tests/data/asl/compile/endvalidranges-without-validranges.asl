[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
DefineOptions F = ("a", 1); EndOptions
R = (1, 2); EndValidRanges
{ }
End
