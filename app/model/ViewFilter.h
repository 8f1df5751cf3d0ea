// What the display settings ask of the view's filter when they lay out and
// draw rows: whether it hides a packet field and whether it hides a bus
// event. The filter settings (CSplitsFilterData, app/capture) implement it.
#pragma once

#include "platform/Types.h"

class IViewFilter
{
public:
    // Whether a packet field (0 to 27) is hidden.
    virtual BOOL HidesField(int id) const = 0;
    // Whether a bus event is hidden.
    virtual BOOL HidesBusEvent(int code) const = 0;

protected:
    ~IViewFilter() = default;
};
