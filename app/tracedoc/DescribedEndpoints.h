// The endpoints a trace's devices describe: the endpoint descriptors of the
// configuration descriptors they answered GET_DESCRIPTOR with, so that an
// endpoint's type is taken from the device rather than guessed from its
// traffic.
#pragma once

#include "app/hld/EndpointAssignment.h"

#include <vector>

class CTraceEngine;
class CTraceInventory;

// Walks the trace's pages in order through every answered standard
// GET_DESCRIPTOR(Configuration) on endpoint 0. The walk ends early once
// every data endpoint the inventory lists is described (without an
// inventory it reads the whole trace).
std::vector<hldassign::SDescribedEndpoint> DescribedEndpointsOfTrace(CTraceEngine& engine,
                                                                     const CTraceInventory* inventory);
