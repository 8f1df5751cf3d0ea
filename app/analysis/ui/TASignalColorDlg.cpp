/*
 * Shows the timing diagram's colours as clickable previews and lets the user change them on a
 * private copy. The constructor measures the names, builds one control per shape id and starts the
 * blinking hint. No preview stores a colour: it reads the dialog's m_config each time it paints. A
 * click therefore runs from the control to onShape, through ChooseColor into m_config, and ends in
 * a refresh that makes the previews read the copy again. The caller fetches the result with
 * GetConfig.
 */
#include "app/analysis/ui/TASignalColorDlg.h"

#include "app/analysis/TAColours.h"

#include <wx/button.h>
#include <wx/colordlg.h>
#include <wx/dcclient.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/wrapsizer.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

wxColour signalColourOf(COLORREF c)
{
    return wxColour(GetRValue(c), GetGValue(c), GetBValue(c));
}

CTASignalColorDlg::Chooser& signalColourChooser()
{
    // Created on first use and shared by every instance of the dialog. While it is empty,
    // ChooseColor opens the toolkit's dialog.
    static CTASignalColorDlg::Chooser chooser;
    return chooser;
}

wxFont signalColourFont()
{
    return wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("Liberation Sans"));
}

} // namespace

// One preview: the shape in its colour with its name; a click chooses the
// colour.
class CTASignalColorDlg::CShape : public wxWindow
{
public:
    CShape(CTASignalColorDlg& dialog, wxWindow* parent, const tacolour::SShape& shape, const wxSize& size)
        : wxWindow(parent, shape.id, wxDefaultPosition, size), m_dialog(dialog), m_shape(shape)
    {
        // Tells the toolkit that onPaint covers the whole area itself, so the background is not
        // erased separately before each paint. That is why onPaint has to clear to white first.
        SetBackgroundStyle(wxBG_STYLE_PAINT);
        Bind(wxEVT_PAINT, &CShape::onPaint, this);
        Bind(wxEVT_LEFT_UP, [this](wxMouseEvent&) { m_dialog.onShape(m_shape.id); });
    }

private:
    void onPaint(wxPaintEvent&)
    {
        wxPaintDC dc(this);
        const wxSize size = GetClientSize();
        // Shapes number their colours from 1 and the configuration indexes them from 0, so colour
        // 1 is read at index 0. onShape uses the same shift.
        const wxColour colour = signalColourOf(m_dialog.m_config.GetColour(m_shape.colour - 1));
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        dc.SetPen(wxPen(colour));
        dc.SetBrush(*wxTRANSPARENT_BRUSH);
        dc.SetFont(signalColourFont());
        dc.SetTextForeground(colour);
        dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
        const int w = size.x, h = size.y;
        // Centres the text in the rectangle: a 30 pixel text in an 80 pixel width starts 25 pixels
        // in. A text wider than the rectangle gets a negative offset and sticks out equally on
        // both sides.
        auto label = [&](const wxString& text, const wxRect& rect) {
            const wxSize extent = dc.GetTextExtent(text);
            dc.DrawText(text, rect.x + (rect.width - extent.x) / 2, rect.y + (rect.height - extent.y) / 2);
        };
        switch (m_shape.shape) {
        case tacolour::EShape::Digital: {
            const auto wave = tacolour::SquareWave(w, h);
            for (size_t i = 1; i < wave.size(); ++i)
                dc.DrawLine(wave[i - 1].x, wave[i - 1].y, wave[i].x, wave[i].y);
            break;
        }
        case tacolour::EShape::LineState: {
            const int top = 2, bottom = h - 3;
            // The name decides which level lines appear: SE0 has no top line, SE1 has no bottom
            // line, and any other name gets both.
            const std::string name = m_shape.name;
            if (name != "SE0")
                dc.DrawLine(2, top, w - 2, top);
            if (name != "SE1")
                dc.DrawLine(2, bottom, w - 2, bottom);
            // DrawLine leaves out its end point, hence bottom + 1 to reach the bottom row. With w
            // = 80 the horizontals cover columns 2 to 77, and the right side is drawn at w - 3 =
            // 77 to meet them.
            dc.DrawLine(2, top, 2, bottom + 1);
            dc.DrawLine(w - 3, top, w - 3, bottom + 1);
            label(m_shape.name, wxRect(0, 0, w, h));
            break;
        }
        case tacolour::EShape::Band: {
            const auto band = tacolour::Band(0, w - 1, h);
            for (size_t i = 1; i < band.size(); ++i)
                dc.DrawLine(band[i - 1].x, band[i - 1].y, band[i].x, band[i].y);
            label(m_shape.name, wxRect(0, 0, w, h));
            break;
        }
        case tacolour::EShape::Packets: {
            const int fields = static_cast<int>(std::size(tacolour::kPacketFields));
            // The width left after the gaps is shared equally, and the remainder of the division
            // stays blank at the right. The minimum of 10 keeps a field drawable in a narrow
            // control, even if the row then runs past its edge.
            const int each = std::max((w - tacolour::kPacketFieldGap * (fields - 1)) / fields, 10);
            for (int i = 0; i < fields; ++i) {
                const int left = i * (each + tacolour::kPacketFieldGap);
                const auto band = tacolour::Band(left, left + each - 1, h);
                // Pointed at the right end only.
                dc.DrawLine(left, 2, left, h - 2);
                // Skips the first segment and the last two of the outline; with seven points it
                // would draw 1-2, 2-3 and 3-4. Writing k + 3 < size, not a subtraction, keeps the
                // unsigned arithmetic right for a short list.
                for (size_t k = 1; k + 3 < band.size(); ++k)
                    dc.DrawLine(band[k].x, band[k].y, band[k + 1].x, band[k + 1].y);
                dc.DrawLine(left, 2, left + each - 1 - tacolour::kBandTip, 2);
                dc.DrawLine(left, h - 2, left + tacolour::kBandTip, h - 2);
                // The pointed end is left out of the rectangle, so the text is centred in the
                // straight part.
                label(tacolour::kPacketFields[i], wxRect(left, 0, each - tacolour::kBandTip, h));
            }
            break;
        }
        case tacolour::EShape::Error: {
            dc.DrawLine(1, h - 10, 1, h);
            dc.DrawLine(1, h - 5, w - 1, h - 5);
            // The brush has been transparent so far, which would leave the arrowhead as an
            // outline. At a height of 26 the shaft lies at row 21 and the label is centred in the
            // 18 rows above the arrowhead.
            dc.SetBrush(wxBrush(colour));
            const wxPoint triangle[] = {{w - 8, h - 9}, {w - 1, h - 5}, {w - 8, h - 1}};
            dc.DrawPolygon(3, triangle);
            label(m_shape.name, wxRect(0, 0, w, h - 8));
            break;
        }
        }
    }

    CTASignalColorDlg& m_dialog;
    tacolour::SShape m_shape;
};

CTASignalColorDlg::CTASignalColorDlg(const CTAViewerConfig& config, wxWindow* parent)
    : wxDialog(parent, IDD, "Signals Color")
{
    // Edits go to this copy, so Cancel has nothing to undo.
    m_config = config;
    auto* frame = new wxPanel(this, ID_BACKGROUND);
    frame->SetBackgroundColour(*wxWHITE);
    auto* grid = new wxFlexGridSizer(2, 6, 8);
    // The bands and the packet fields are as wide as their names need.
    wxClientDC measure(frame);
    // Must be the font that onPaint uses, or the measured widths would not fit the drawn names.
    measure.SetFont(signalColourFont());
    int widestBand = 0, widestField = 0;
    for (const tacolour::SShape& shape : tacolour::Shapes())
        if (shape.shape == tacolour::EShape::Band)
            widestBand = std::max(widestBand, measure.GetTextExtent(shape.name).x);
    for (const char* field : tacolour::kPacketFields)
        widestField = std::max(widestField, measure.GetTextExtent(field).x);
    const int bandWidth = tacolour::BandWidthFor(widestBand, 80);
    const int packetsWidth = tacolour::PacketsWidthFor(widestField, 300);
    for (const tacolour::SGroup& group : tacolour::Groups()) {
        grid->Add(new wxStaticText(frame, wxID_ANY, group.label), 0, wxALIGN_CENTER_VERTICAL);
        auto* row = new wxWrapSizer(wxHORIZONTAL);
        for (int id : group.ids) {
            // Each id listed in a group must be known to FindShape, since the result is used
            // directly.
            const tacolour::SShape* shape = tacolour::FindShape(id);
            const bool wide = shape->shape == tacolour::EShape::Packets || shape->shape == tacolour::EShape::Digital;
            const int width = wide ? packetsWidth : shape->shape == tacolour::EShape::Band ? bandWidth : 80;
            auto* control =
                new CShape(*this, frame, *shape, wxSize(width, shape->shape == tacolour::EShape::Error ? 26 : 18));
            // The map only refers to the control, which the panel owns. The shape's id serves as
            // both window id and key, so ids must be unique for every control to be found and
            // refreshed.
            m_shapes[id] = control;
            row->Add(control, 0, wxALL, 2);
        }
        grid->Add(row, 1, wxEXPAND);
    }
    auto* inner = new wxBoxSizer(wxVERTICAL);
    inner->Add(grid, 1, wxEXPAND | wxALL, 8);
    frame->SetSizer(inner);

    m_pHint = new wxStaticText(this, ID_HINT, tacolour::kHint);
    m_pHint->SetForegroundColour(wxColour(0, 0, 255));
    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(m_pHint, 1, wxALIGN_CENTER_VERTICAL | wxLEFT, 6);
    buttons->Add(new wxButton(this, ID_DEFAULT_COLORS, "&Default Colors"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_OK, "OK"), 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(frame, 1, wxEXPAND | wxALL, 6);
    top->Add(buttons, 0, wxEXPAND | wxALL, 4);
    SetSizerAndFit(top);

    Bind(wxEVT_BUTTON, &CTASignalColorDlg::onDefaultColors, this, ID_DEFAULT_COLORS);
    // The hint blinks: hidden and shown in turn.
    m_blink.SetOwner(this);
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
        // The label itself holds the blink state: empty becomes the hint and the hint becomes
        // empty. At 700 ms a step, a full cycle takes 1.4 seconds.
        const wxString text = m_pHint->GetLabel().IsEmpty() ? wxString(tacolour::kHint) : wxString();
        m_pHint->SetLabel(text);
    });
    m_blink.Start(kBlinkMilliseconds);
}

wxWindow* CTASignalColorDlg::GetShape(int id) const
{
    // An id without a preview gives null.
    const auto at = m_shapes.find(id);
    return at == m_shapes.end() ? nullptr : at->second;
}

void CTASignalColorDlg::SetChooser(Chooser chooser)
{
    // Replaces the chooser for all dialogs; an empty function brings the toolkit's dialog back.
    signalColourChooser() = std::move(chooser);
}

bool CTASignalColorDlg::ChooseColor(wxWindow* parent, COLORREF& colour)
{
    // An installed chooser answers in place of the dialog, with the same contract: colour goes in
    // as the starting value and comes back changed on TRUE.
    if (signalColourChooser())
        return signalColourChooser()(parent, colour);
    wxColourData data;
    data.SetChooseFull(true);
    data.SetColour(signalColourOf(colour));
    wxColourDialog dialog(parent, &data);
    // Cancel returns before colour is written, so the caller's value stays as it was.
    if (dialog.ShowModal() != wxID_OK)
        return false;
    const wxColour chosen = dialog.GetColourData().GetColour();
    colour = RGB(chosen.Red(), chosen.Green(), chosen.Blue());
    return true;
}

void CTASignalColorDlg::onShape(int id)
{
    const tacolour::SShape* shape = tacolour::FindShape(id);
    if (!shape)
        return;
    // Loading the present colour first makes the chooser open on it.
    COLORREF colour = m_config.GetColour(shape->colour - 1);
    if (!ChooseColor(this, colour))
        return;
    m_config.SetColour(shape->colour - 1, colour);
    Refresh();
    // Marking the controls for repaint is enough, since they look their colours up again when
    // painting.
    for (auto& [shapeId, control] : m_shapes)
        control->Refresh();
}

void CTASignalColorDlg::onDefaultColors(wxCommandEvent&)
{
    // Resets just the dialog's copy; the caller's configuration is not touched here.
    m_config.SetDefaultColors();
    for (auto& [shapeId, control] : m_shapes)
        control->Refresh();
}
