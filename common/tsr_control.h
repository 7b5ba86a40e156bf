#pragma once
// The resident monitor's control interface on the multiplex interrupt 2Fh:
// AH = its identifier, AL = the function.
#include <cstdint>

#include "pc/crt/crt.h"

constexpr uint8_t MUX_CHECK = 0;       // AL = FFh, AH = id, DX and CX = the signature
constexpr uint8_t MUX_UNLOAD = 1;
constexpr uint8_t MUX_SUSPEND = 2;     // AX = 1 suspended, 0 refused (a cycle is under way)
constexpr uint8_t MUX_RESUME = 3;
constexpr uint8_t MUX_GET_PORT = 4;    // AX = port index
constexpr uint8_t MUX_GET_MACRO = 5;   // DX:AX = the macro area
constexpr uint8_t MUX_GET_STATUS = 6;  // DX:AX = the status record, BX = 0; BX = FFFFh before the first poll
constexpr uint8_t MUX_MONITOR_ENDS = 7;  // gridward's real-time monitor has ended; the resident ignores it

// MUX_GET_STATUS's BX while the resident has no status record yet.
constexpr uint16_t mux_no_status = 0xFFFF;

constexpr uint8_t mux_first_id = 0xC0, mux_last_id = 0xFE;
// The two words that tell the monitor from another owner of an identifier.
constexpr uint16_t mux_signature_dx = 0x5A47;  // "GZ"
constexpr uint16_t mux_signature_cx = 0x5754;  // "TW"

// One request to the monitor under identifier `mux_id`: the registers it answers with.
crt::regs mux_request(uint8_t mux_id, uint8_t function);

// Scans the identifiers C0h to FEh with MUX_CHECK; the monitor's identifier, or
// 0 when it is not resident.
uint8_t find_resident_monitor();
