[ProductName = QELT]
ProtocolName = "T"
End
[USB Descriptors]
; Descriptor(1) { }
End
