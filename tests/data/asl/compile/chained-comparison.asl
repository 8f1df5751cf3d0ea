[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{
if 1 < 2 < 3 then { }
}
End
