// The two grids of the endpoint and interpretation assignment dialog: the
// device grid (device mode: the ZUV check, the address, BreakOnNoneInt) and
// the endpoint grid (endpoint mode: label, type, maximum packet size,
// interrupt detection). Whole rows are selected; in endpoint mode Ctrl and
// Shift add rows. The grid checks what is typed into a cell before it is
// stored, and asks its owner first when an endpoint that a script uses would
// change.
#pragma once

#include "platform/CString.h"

#include <functional>
#include <vector>
#include <wx/grid.h>

namespace endpointgrid {

constexpr const char* kInvalidMaxPacketSize = "Defined Max Packet Size is invalid.\rMax Packet Size must be between 0 to 1025.";
constexpr const char* kErrorCaption = "Error";

// A typed maximum packet size: digits only, 1 to 1024; -1 when refused
// (an empty text counts as 0).
int ParseMaxPacketSize(const CString& text);

} // namespace endpointgrid

class CEndpointGridCtrl : public wxGrid
{
public:
    enum Mode
    {
        EndpointMode = 0,
        DeviceMode = 1,
    };
    static constexpr int kTypeColumn = 1;
    static constexpr int kSizeColumn = 2;

    // The owner's answer before a type or size of an endpoint row changes:
    // 0 a script's assignment used it and was removed, 1 refused, 2 unused.
    using ChangeGuard = std::function<int(int row)>;

    CEndpointGridCtrl(wxWindow* parent, int id, const wxSize& size);

    void SetMode(int mode) { m_mode = mode; }
    int GetMode() const { return m_mode; }
    void SetChangeGuard(ChangeGuard guard) { m_guard = std::move(guard); }

    // The selected rows, each once, the last selected first.
    std::vector<int> GetSelectedRowsLastFirst() const;

private:
    void onCellChanging(wxGridEvent& event);
    void onEditorShown(wxGridEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onLeftDown(wxMouseEvent& event);
    void onMotion(wxMouseEvent& event);
    void onLeftUp(wxMouseEvent& event);
    int rowAt(const wxPoint& client) const;

    int m_mode = EndpointMode;
    ChangeGuard m_guard;
    bool m_dragging = false;
    int m_pressRow = -1;
    int m_dragRow = -1;
};
