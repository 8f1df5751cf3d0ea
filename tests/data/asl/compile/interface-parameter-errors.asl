[ProductName = QELT]
ProtocolName = "T"
End
[USB Descriptors]
A = GetInterfaceClass
B = Foo;
Descriptor(1) { x = AddField(0, 8, "X", "x", "x"); }
End
