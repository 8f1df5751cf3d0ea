/*
 * Runs the search settings dialog as a thin layer over m_form, which holds the state while the
 * dialog is open. The controls are created once from the form's lists; after that each recognised
 * click is written into the form and the whole form is copied back to the controls. The search
 * criteria are written when OK is accepted, so leaving by Cancel drops the edits.
 */
#include "app/analysis/ui/TASearchDlg.h"

#include "app/analysis/TADocument.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace {

// What a search from each start point covers, forward and backward: the
// dialog's picture of the start point in words.
const char* searchStartExplained(DWORD start, DWORD direction)
{
    // Rows follow the order of the start-point radio buttons, columns are forward and backward:
    // start 2 with a nonzero direction gives "From the X cursor to the start". A start of 5 or
    // more gives an empty text.
    static const char* const texts[5][2] = {
        {"From the first sample to the end", "From the last sample to the start"},
        {"From the trigger cursor to the end", "From the trigger cursor to the start"},
        {"From the X cursor to the end", "From the X cursor to the start"},
        {"From the Y cursor to the end", "From the Y cursor to the start"},
        {"From the last match to the end", "From the last match to the start"},
    };
    return start < 5 ? texts[start][direction ? 1 : 0] : "";
}

} // namespace

CTASearchDlg::CTASearchDlg(CTASearchCriteria& criteria, const CTAReportData& report, wxWindow* parent)
    : wxDialog(parent, IDD, "Search"), m_criteria(criteria), m_report(report), m_form(criteria, report, false)
{
    // The controls must exist before show, which indexes them by the form's lists. The search
    // pointer is not offered until SetSearchPointerValid says so.
    build();
    show();
}

// The new form starts from m_criteria, so choices made in the dialog but not yet confirmed are
// lost. The check boxes are not built again, so the new form's lists must be no longer than those
// build saw.
void CTASearchDlg::SetSearchPointerValid(bool valid)
{
    // The form is built again: the start point depends on the offer.
    m_form = CTASearchForm(m_criteria, m_report, valid);
    show();
}

wxCheckBox* CTASearchDlg::GetItemBox(int list, int item) const
{
    // An index outside the lists, or past the end of the chosen list, gives null.
    if (list < 0 || list >= CTASearchForm::kLists || item < 0 || item >= static_cast<int>(m_items[list].size()))
        return nullptr;
    return m_items[list][static_cast<size_t>(item)];
}

namespace {

// What a group's frame takes beside its title: the corners and the gaps
// around the title.
constexpr int kSearchGroupTitleMargin = 28;

} // namespace

void CTASearchDlg::build()
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* settings = new wxBoxSizer(wxHORIZONTAL);

    auto* direction = new wxStaticBoxSizer(wxVERTICAL, this, "Direction");
    // wxRB_GROUP opens a new group and the Backward button joins it, which keeps the direction
    // apart from the start points.
    m_direction[0] = new wxRadioButton(direction->GetStaticBox(), ID_FORWARD, "&Forward", wxDefaultPosition,
                                       wxDefaultSize, wxRB_GROUP);
    m_direction[1] = new wxRadioButton(direction->GetStaticBox(), ID_BACKWARD, "&Backward");
    direction->Add(m_direction[0], 0, wxALL, 2);
    direction->Add(m_direction[1], 0, wxALL, 2);
    settings->Add(direction, 0, wxALL, 4);

    auto* speed = new wxStaticBoxSizer(wxVERTICAL, this, "Bus Speed");
    const char* speedLabels[CTASearchForm::kSpeedBoxes] = {"F&ull", "&High", "&Low"};
    for (int box = 0; box < CTASearchForm::kSpeedBoxes; ++box) {
        // onItem gets the box index back by subtracting ID_FULL, so the three speed ids must be
        // consecutive.
        m_speeds[box] = new wxCheckBox(speed->GetStaticBox(), ID_FULL + box, speedLabels[box]);
        speed->Add(m_speeds[box], 0, wxALL, 2);
    }
    settings->Add(speed, 0, wxALL, 4);

    auto* from = new wxStaticBoxSizer(wxVERTICAL, this, "Search From");
    const char* startLabels[5] = {"&Start of Samples", "&Trig-Pointer", "&X-Pointer", "&Y-Pointer", "Sear&ch-Pointer"};
    for (int i = 0; i < 5; ++i) {
        m_start[i] = new wxRadioButton(from->GetStaticBox(), ID_START + i, startLabels[i], wxDefaultPosition,
                                       wxDefaultSize, i == 0 ? wxRB_GROUP : 0);
        from->Add(m_start[i], 0, wxALL, 2);
    }
    m_pStartText = new wxStaticText(from->GetStaticBox(), ID_START_TEXT, "", wxDefaultPosition, wxSize(230, -1));
    from->Add(m_pStartText, 0, wxALL, 2);
    settings->Add(from, 0, wxALL, 4);
    top->Add(settings);

    auto* lists = new wxBoxSizer(wxHORIZONTAL);
    const char* titles[CTASearchForm::kLists] = {"Packets", "Packet Fields", "Errors", "Events"};
    for (int list = 0; list < CTASearchForm::kLists; ++list) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, titles[list]);
        m_checkAll[list] = new wxCheckBox(box->GetStaticBox(), ID_CHECK_ALL + list, "Check All");
        box->Add(m_checkAll[list], 0, wxALL, 2);
        const auto& items = m_form.Items(list);
        for (size_t i = 0; i < items.size(); ++i) {
            // The id packs list and item, 20 ids to a list: item 3 of list 2 gets ID_ITEM + 43,
            // and onItem recovers 43 / 20 = 2 and 43 % 20 = 3. A list with more than 20 items
            // would run into the ids of the next one.
            auto* item = new wxCheckBox(box->GetStaticBox(), ID_ITEM + 20 * list + static_cast<int>(i),
                                        wxString::FromUTF8(items[i].text));
            m_items[list].push_back(item);
            box->Add(item, 0, wxLEFT | wxRIGHT, 6);
        }
        lists->Add(box, 1, wxEXPAND | wxALL, 4);
    }
    top->Add(lists, 1, wxEXPAND);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(new wxButton(this, ID_RESET_ALL, "&Reset All"), 0, wxALL, 4);
    buttons->AddStretchSpacer();
    m_pOk = new wxButton(this, wxID_OK, "&OK");
    buttons->Add(m_pOk, 0, wxALL, 4);
    buttons->Add(new wxButton(this, wxID_CANCEL, "Cancel"), 0, wxALL, 4);
    top->Add(buttons, 0, wxEXPAND | wxALL, 4);
    // A group as narrow as its boxes cuts its title ("Bus Speed"): each
    // group is at least as wide as its title and the frame's corners.
    for (wxStaticBoxSizer* group : {direction, speed, from})
        group->SetMinSize(wxSize(group->GetStaticBox()->GetTextExtent(group->GetStaticBox()->GetLabel()).x +
                                     kSearchGroupTitleMargin,
                                 -1));
    SetSizerAndFit(top);

    // Command events travel up from the boxes to the dialog, so one handler serves all of them and
    // tells them apart by id.
    Bind(wxEVT_CHECKBOX, &CTASearchDlg::onItem, this);
    Bind(wxEVT_RADIOBUTTON, &CTASearchDlg::onItem, this);
    Bind(
        wxEVT_BUTTON,
        [this](wxCommandEvent&) {
            // Only the form is reset; the criteria keep their old values unless OK follows.
            m_form.ResetAll();
            show();
        },
        ID_RESET_ALL);
    Bind(wxEVT_BUTTON, &CTASearchDlg::onOk, this, wxID_OK);
}

// Copies the form to the controls. SetValue on check boxes and radio buttons sends no command
// event, so this does not call onItem again.
void CTASearchDlg::show()
{
    for (int box = 0; box < CTASearchForm::kSpeedBoxes; ++box) {
        m_speeds[box]->SetValue(m_form.SpeedChecked(box));
        m_speeds[box]->Enable(m_form.SpeedEnabled(box));
    }
    m_direction[m_form.Direction() ? 1 : 0]->SetValue(true);
    m_start[4]->Enable(m_form.SearchPointerOffered());
    if (m_form.StartPoint() < 5)
        m_start[m_form.StartPoint()]->SetValue(true);
    // The caption comes from the form and replaces the label given in build.
    m_start[0]->SetLabel(m_form.FirstStartCaption());
    m_pStartText->SetLabel(searchStartExplained(m_form.StartPoint(), m_form.Direction()));
    for (int list = 0; list < CTASearchForm::kLists; ++list) {
        m_checkAll[list]->SetValue(m_form.CheckAll(list));
        const auto& items = m_form.Items(list);
        for (size_t i = 0; i < items.size(); ++i) {
            // Box i stands for item i because build appended the boxes in the form's order.
            m_items[list][i]->SetValue(items[i].checked);
            m_items[list][i]->Enable(items[i].enabled);
        }
    }
    m_pOk->Enable(m_form.OkEnabled());
}

void CTASearchDlg::onItem(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == ID_FORWARD || id == ID_BACKWARD)
        m_form.SetDirection(id == ID_BACKWARD ? CTASearchCriteria::Backward : CTASearchCriteria::Forward);
    else if (id >= ID_FULL && id <= ID_LOW)
        m_form.SetSpeed(id - ID_FULL, event.IsChecked());
    else if (id >= ID_START && id < ID_START + 5)
        m_form.SetStartPoint(static_cast<DWORD>(id - ID_START));
    else if (id >= ID_CHECK_ALL && id < ID_CHECK_ALL + static_cast<int>(CTASearchForm::kLists))
        m_form.SetCheckAll(id - ID_CHECK_ALL, event.IsChecked());
    else if (id >= ID_ITEM && id < ID_ITEM + 20 * static_cast<int>(CTASearchForm::kLists))
        m_form.SetItem((id - ID_ITEM) / 20, (id - ID_ITEM) % 20, event.IsChecked());
    else {
        // An id that belongs to none of the ranges is passed on to other handlers, and the form
        // stays unchanged.
        event.Skip();
        return;
    }
    // Everything is shown again, not just the clicked control, because labels, enabled states and
    // the OK button are also read from the form.
    show();
}

void CTASearchDlg::onOk(wxCommandEvent&)
{
    // While the form refuses OK, nothing is applied and the dialog stays open.
    if (!m_form.OkEnabled())
        return;
    // Applied before the modal loop ends, so the criteria are already updated when ShowModal
    // returns wxID_OK.
    m_form.Apply(m_criteria);
    EndModal(wxID_OK);
}
