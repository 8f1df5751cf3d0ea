[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
DefineOptions
A = ("x", 1 "y", 2);
B = ("p", 1-2 "q", 3);
C = ("k", 4);
EndOptions
{ }
End
