[ProductName = QELT]
ProtocolName = "T"
End
[Decoding]
{
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
if EOD then {
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
}
a = AddField(0, 8, "A", "a", "a");
}
End
