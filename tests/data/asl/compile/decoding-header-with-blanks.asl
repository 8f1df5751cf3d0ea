[ProductName = QELT]
ProtocolName = "T"
End
[ decoding ]
{ }
End
