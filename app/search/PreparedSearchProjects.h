// The prepared projects of the board's memory search, written by the
// program itself (resources/SystemData holds what it writes; the
// installation ships them and start-up copies them to the user's
// system-data folder):
//
// - "Filtering/Filter" + three digits + ".acp" (and "HSFilter001",
//   "HSFilter010", "HSFilter011"): slots 0 to 3 the IN, OUT, SETUP and PING
//   tokens, 4 any data packet, 5 SPLIT, 6 any handshake, 7 SOF; state 0
//   stores what the digits leave shown (non-split transactions hidden: the
//   splits, non-data packets hidden: the data packets, both: both) and
//   raises the trigger. "Filter001.acp" also serves the device-and-endpoint
//   search (slots 0 to 2 take the device and endpoint).
// - "ULD Search/UDD_HS.acp", "UDD_FS.acp": slots 0 to 3 the four tokens of
//   one device and endpoint; any of them ends the scan.
// - "ULD Search/ULD_{HS,FS}_{IN,OUT}.acp": slot 0 the token of the
//   direction to address A, endpoint A; slot 1 the same to the second party
//   (endpoint B); slot 2 SETUP to A; slots 3 and 4 the token of the other
//   direction to A, endpoint A and to the second party, endpoint B; at high
//   speed slot 7 PING to the second party. Any of them ends the scan.
// - "Search.acp": a new project, overwritten by every board search.
#pragma once

#include "platform/Types.h"

#include <string>
#include <vector>

namespace hwsearch {

// The files written, relative to the system-data folder.
std::vector<std::string> PreparedProjectFiles();
// Writes every prepared project under systemDataDir (ending with '/'),
// making the two folders; FALSE when one cannot be written.
BOOL WritePreparedProjects(const std::string& systemDataDir);

} // namespace hwsearch
