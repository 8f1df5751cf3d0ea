[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
ValidRanges
R = (1 2);
S = (3, 4);
EndValidRanges
{ }
End
