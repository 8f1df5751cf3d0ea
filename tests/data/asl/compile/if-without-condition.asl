[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{
if then { }
}
End
