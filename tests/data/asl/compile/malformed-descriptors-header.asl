[ProductName = QELT]
ProtocolName = "T"
End
[USB Descriptor]
Descriptor(1) { }
End
