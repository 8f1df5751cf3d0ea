[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{
if EOD then { }
if (1 = 1) or (0 = 1) then { }
if 1 then { }
}
End
