[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{ f = AddField(0, 8, "F", "f", "f"); }
End
[USB Descriptors]
Cls = GetInterfaceClass;
cls = GetInterfaceSubClass;
Sub = GetInterfaceSubClass;
Descriptor(0x24) { a = AddField(0, ValueOf(Cls), "A", "a", "a"); }
End
