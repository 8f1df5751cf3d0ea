[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
DefineOptions
F1 = ("zero", 0; "one", 1; "both", 0-1);
EndOptions
{
F1 = AddField(0, 8, "F1", "d", "a");
}
End
