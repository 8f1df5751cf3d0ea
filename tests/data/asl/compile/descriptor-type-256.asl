[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{ f = AddField(0, 8, "F", "f", "f"); }
End
[USB Descriptors]
Descriptor(256) { }
End
