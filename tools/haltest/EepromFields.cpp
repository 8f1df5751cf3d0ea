/*
 * Moves the serial EEPROM record of a board to and from text fields. Open loads the record and
 * formats its values as hexadecimal; Update parses the editable texts, sets them in the record and
 * saves it. Both fetch the record from the board object anew, and failures are reported in a
 * message box.
 */
#include "tools/haltest/EepromFields.h"

#include "tools/haltest/HexText.h"

#include "hal/Vantrel.h"
#include "hal/ZEMEEPROM.h"
#include "platform/MessageBox.h"

namespace brenlow {

void CEepromFields::Open()
{
    CZEMEEPROM* record = m_hal.GetEEPROM();
    if (!record || record->LoadEEPROM(1) == 0)
        AfxMessageBox("Error in load SEEPROM");
    // Only a missing record ends here. After a failed load the fields are still filled, from
    // whatever the record object holds.
    if (!record)
        return;
    fields.velDbVersion = Format("%04X", record->GetVelDbVersion());
    fields.tcpPort = Format("%04X", record->GetTcpPorts());
    fields.udpPort = Format("%04X", record->GetUdpPorts());
    fields.mcsVersion = Format("%04X", record->GetMcsVersion());
    fields.productId = Format("%04X", record->GetProductId());
    fields.bankNumbers = Format("%X", record->GetMemoryBankNumbers());
    fields.boardId = Format("%02X", record->GetBoardId());
}

void CEepromFields::Update()
{
    CZEMEEPROM* record = m_hal.GetEEPROM();
    if (!record) {
        AfxMessageBox("Error in save SEEPROM");
        return;
    }
    // The casts keep the low bits of a longer entry: "12345" is stored as 0x2345 in a WORD. An
    // empty field stores 0.
    record->SetMcsVersion(static_cast<WORD>(ReadHexNumber(fields.mcsVersion)));
    record->SetUdpPorts(static_cast<WORD>(ReadHexNumber(fields.udpPort)));
    record->SetTcpPorts(static_cast<WORD>(ReadHexNumber(fields.tcpPort)));
    record->SetMemoryBankNumbers(static_cast<BYTE>(ReadHexNumber(fields.bankNumbers)));
    if (record->SaveEEPROM(0) == 0)
        AfxMessageBox("Error in save SEEPROM");
}

} // namespace brenlow
