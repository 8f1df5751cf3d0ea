#include "app/controls/EmulationStateEvent.h"

wxDEFINE_EVENT(EVT_EMULATION_STATE, wxCommandEvent);
