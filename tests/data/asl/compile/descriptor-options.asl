[ProductName = QELT]
ProtocolName = "T"
End
[USB Descriptors]
DefineOptions
T = ("iface", 4);
EndOptions
ValidRanges
L = (2, 9);
EndValidRanges
Descriptor(4) { T = AddField(8, 8, "T", "t", "t"); }
End
