[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{
if not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not not EOD then { }
}
End
