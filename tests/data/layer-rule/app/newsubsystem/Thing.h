#pragma once
// A folder that is not yet named in the layer order.
