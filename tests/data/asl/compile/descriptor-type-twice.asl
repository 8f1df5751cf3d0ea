[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{ f = AddField(0, 8, "F", "f", "f"); }
End
[USB Descriptors]
Descriptor(2) { }
Descriptor(2) { }
End
