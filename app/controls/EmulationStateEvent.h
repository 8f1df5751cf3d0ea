// The event the main frame sends to every view of the device-emulation and
// OTG dual-role documents whenever it brings the device menu in line with
// the emulated device's state: the views then show that state themselves.
#pragma once

#include <wx/event.h>

wxDECLARE_EVENT(EVT_EMULATION_STATE, wxCommandEvent);
