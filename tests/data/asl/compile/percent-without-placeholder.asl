[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{
a = AddField(0, 8, "100%", "50%s", "x%");
}
End
