#pragma once
// Waits to move to its room.
class CCurveView : public wxView
{
};
