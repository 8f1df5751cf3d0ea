[ProductName = QELT]
ProtocolName = "T"
End
