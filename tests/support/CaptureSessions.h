// Scripted USB sessions for the capture builder, shared by the capture tests
// and the benchmarks.
#pragma once

#include "support/CaptureBuilder.h"

namespace capture_test {

// A session of a few hundred packets on two ports. Port 1: a full-speed
// device is connected, reset and enumerated (SOFs, GET_DESCRIPTOR with a
// NAKed status stage, SET_ADDRESS, which is the trigger item, a data packet
// with a CRC16 error and a token with a CRC5 error), low-speed traffic
// behind a hub (PRE), a truncated and two oversized packets, suspend and
// resume, OTG and connect events and a record the decoder skips; then a
// reset with chirps to high speed, microframe SOFs, a bulk OUT with PING
// and NYET, split transactions (a bulk IN through the hub's transaction
// translator and an isochronous OUT in three parts) and trailer runs of
// several shapes; a last reset and a disconnect. Port 2, at the same time:
// a second high-speed link with a 200-record trailer run and a run of
// keep-alives. The script declares the transactions, split transactions
// and transfers a USB engineer knows the session to hold (the builder's
// expected grouping). Finish() has been called when it returns.
void ScriptMixedSession(CCaptureBuilder& b);

// The example trace of the program: a high-speed device is connected,
// reset and enumerated (GET_DESCRIPTOR device and configuration,
// SET_ADDRESS, SET_CONFIGURATION), then bulk OUT and IN traffic with PING
// and NAKs, interrupt IN polls answered NAK and then with data, and a bulk
// IN split transaction through a hub to a full-speed device. Finish() has
// been called when it returns.
void ScriptExampleSession(CCaptureBuilder& b);

// A high-speed device connected, reset and enumerated: GET_DESCRIPTOR at
// address 0, SET_ADDRESS, GET_DESCRIPTOR at the new address, which is the
// last item. Finish() has been called when it returns.
void ScriptEnumerationSession(CCaptureBuilder& b);

// Mixed traffic for the benchmarks on port 1 only (full-speed control
// transfers, high-speed bulk with PING and NYET and with trailer runs,
// split transactions, SOFs, isochronous data, events), as many records as
// fit in maxRecords. Deterministic for a seed. Finish() has been called
// when it returns.
void ScriptTraffic(CCaptureBuilder& b, size_t maxRecords, unsigned seed);

// Low- and full-speed traffic as a real capture of a device firmware
// download shows it, on port 1 only, as many records as fit in maxRecords:
// a SOF every millisecond, 64-byte bulk OUT data packets (some NAKed),
// a busy host polling IN endpoints that NAK, now and then a control
// transfer, and a low-speed device polled behind a hub (PRE). About 4.3
// records a packet. Deterministic for a seed; Finish() has been called
// when it returns.
void ScriptFullSpeedTraffic(CCaptureBuilder& b, size_t maxRecords, unsigned seed);

// A high-speed bus with a hub, as a real capture of a desk's devices shows
// it, on port 1 only, as many records as fit in maxRecords: a SOF every
// microframe; a full-speed mouse and keyboard polled through the hub's
// transaction translator (start and complete splits, NYET until the
// answer), a full-speed headset's isochronous OUT through it every
// millisecond, a high-speed disk answering bulk INs with NAK and short data
// and taking command blocks after PING, and now and then a control read of
// the hub at high speed or of the mouse through splits. When stall is set,
// the page also holds, about half way, an IN that device 0x2A answers with
// STALL and the only OUT payload 5E A7 C4 11 (to device 5). About 4.5
// records a packet. Deterministic for a seed; Finish() has been called when
// it returns.
void ScriptHubTraffic(CCaptureBuilder& b, size_t maxRecords, unsigned seed, bool stall = false);

} // namespace capture_test
