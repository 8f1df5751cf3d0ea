[ProductName = Other]
ProtocolName = "T"
End
[Decoding]
{ }
End
