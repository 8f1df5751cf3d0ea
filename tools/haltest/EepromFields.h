// The named fields of a board's serial EEPROM record, as the SEEPROM Fields
// dialog shows and changes them. Plain logic: boxes go through the
// platform's seam.
#pragma once

#include <string>

class CVantrel;

namespace brenlow {

struct SEepromFields
{
    std::string velDbVersion;  // 1087, "%04X"
    std::string tcpPort;       // 1084, "%04X", editable
    std::string udpPort;       // 1085, "%04X", editable
    std::string mcsVersion;    // 1082, "%04X", editable
    std::string productId;     // 1018, "%04X"
    std::string bankNumbers;   // 1083, "%X", editable
    std::string boardId;       // 1016, "%02X"
};

class CEepromFields
{
public:
    explicit CEepromFields(CVantrel& hal) : m_hal(hal) {}

    SEepromFields fields;

    // Reads the record afresh from the board (a box when that fails) and
    // fills the fields from what it then holds.
    void Open();
    // Stores the four editable fields, read as hexadecimal numbers, and
    // writes the record when it changed (a box when that fails).
    void Update();

private:
    CVantrel& m_hal;
};

} // namespace brenlow
