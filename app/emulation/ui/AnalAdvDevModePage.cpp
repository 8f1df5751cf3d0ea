/*
 * Shows the emulated device's descriptor tree, swaps in the editor pane for the selected kind, and
 * turns the page's commands into changes of the model. The tree control only mirrors CDevEmTree:
 * each structural change goes to m_model first, and syncTree then refills the control and selects
 * an item. That selection reaches onSelectionChanged, which lets the old pane store its edits,
 * hands the new pane its object and shows it. m_bTreeBuilt silences the tree's events while it is
 * refilled. Panes must let go of their objects through releasePanes before the document or the
 * model drops them.
 */
#include "app/emulation/ui/AnalAdvDevModePage.h"

#include "app/controls/CommandIds.h"
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmFormRules.h"
#include "app/emulation/ui/AnalAdvDevModeEndpointPane.h"
#include "app/emulation/ui/AnalAdvDevModePanes.h"
#include "app/emulation/ui/DevEmFrame.h"
#include "app/exerciser/DevEmCompiler.h"
#include "common/ResourceImages.h"
#include "platform/MessageBox.h"
#include "platform/wx/Text.h"

#include <wx/button.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

using namespace devemtree;

namespace {

// The tree's images, one a kind (the selected item shows the last).
const framlet::ImageResourceEntry kTreeImages[] = {
    {824, "devem-device.png"},    {821, "devem-qualifier.png"}, {820, "devem-other-speed.png"},
    {817, "devem-configuration.png"}, {819, "devem-interface.png"}, {816, "devem-alternate.png"},
    {818, "devem-endpoint.png"},  {822, "devem-selected.png"},
};
const framlet::ImageResourceRegistrar kTreeImagesRegistered(kTreeImages);

// The tree control owns this data and deletes it with its item, but the node belongs to the model.
// Items must therefore be cleared before their nodes go.
class CDevEmItemData : public wxTreeItemData
{
public:
    explicit CDevEmItemData(CDevEmTree::SNode* node) : node(node) {}
    CDevEmTree::SNode* node;
};

} // namespace

// doc must not be null, since the model is built on a reference to it. The tree starts empty and
// is filled by the first RebuildTree, for instance from OnSetActive.
CAnalAdvDevModePage::CAnalAdvDevModePage(wxWindow* parent, CAnalAdvDevModeDoc* doc)
    : CDevEmPage(parent), m_pDoc(doc), m_model(*doc)
{
    auto* top = new wxBoxSizer(wxHORIZONTAL);

    // The tree in its group, its three buttons below.
    auto* left = new wxBoxSizer(wxVERTICAL);
    auto* group = new wxStaticBoxSizer(wxVERTICAL, this, "Descriptors");
    m_pTree = new wxTreeCtrl(group->GetStaticBox(), ID_TREE, wxDefaultPosition, wxSize(250, 260),
                             wxTR_HAS_BUTTONS | wxTR_LINES_AT_ROOT | wxTR_HIDE_ROOT | wxTR_SINGLE);
    m_pTree->SetForegroundColour(wxColour(0, 0, 100));
    m_pTree->SetFont(wxFont(wxFontInfo(9).FaceName("Arial").Bold()));
    m_images = std::make_unique<wxImageList>(20, 20, true, devemtree::kKindCount);
    for (unsigned id : kImageIds) {
        // An image that fails to load is replaced by a blank one of the same size. Skipping it
        // would shift the later images, and items pick their image by kind as an index.
        wxBitmap bitmap = framlet::LoadBitmapResource(id, wxSize(20, 20));
        if (!bitmap.IsOk())
            bitmap = wxBitmap(20, 20);
        m_images->Add(bitmap);
    }
    // SetImageList does not take ownership, so m_images keeps the list for the page.
    m_pTree->SetImageList(m_images.get());
    group->Add(m_pTree, 1, wxEXPAND | wxALL, 4);
    left->Add(group, 1, wxEXPAND | wxALL, 5);
    auto* treeButtons = new wxBoxSizer(wxHORIZONTAL);
    for (const auto& [id, label] : {std::pair{ID_ADD, "&Add Configuration"}, std::pair{ID_DELETE, "&Delete"},
                                    std::pair{ID_EXPAND, "&Expand\\Collapse"}})
        treeButtons->Add(new wxButton(this, id, label), 0, wxALL, 3);
    left->Add(treeButtons, 0, wxLEFT | wxRIGHT | wxBOTTOM, 3);
    top->Add(left, 0, wxEXPAND);

    // The editor panes take the placeholder's place, one shown at a time.
    m_pPlaceholder = new wxPanel(this, ID_PLACEHOLDER);
    auto* paneSizer = new wxBoxSizer(wxVERTICAL);
    auto* device = new CAnalAdvDevModeDevicePane(m_pPlaceholder, this, doc);
    auto* configuration = new CAnalAdvDevModeConfigPane(m_pPlaceholder, this, doc);
    auto* itf = new CAnalAdvDevModeInterfacePane(m_pPlaceholder, this, doc);
    auto* alternate = new CAnalAdvDevModeAltPane(m_pPlaceholder, this, doc);
    // The slot is the node's kind, which is how onSelectionChanged finds the pane. A kind without
    // a pane leaves its slot null, hence the null checks in the loops over m_panes.
    m_panes[kDevice] = device;
    m_panes[kConfiguration] = configuration;
    m_panes[kInterface] = itf;
    m_panes[kAlternate] = alternate;
    m_panes[kEndpoint] = new CAnalAdvDevModeEndpointPane(m_pPlaceholder, this, doc);
    m_panes[kQualifier] = new CAnalAdvDevModeQualifierPane(m_pPlaceholder, this, doc);
    m_panes[kOtherSpeed] = new CAnalAdvDevModeOtherSpeedPane(m_pPlaceholder, this, doc);
    for (CDevEmPane* pane : m_panes)
        if (pane) {
            // All panes share one sizer. Hidden windows take no room in it, so the pane that is
            // shown fills the whole placeholder.
            paneSizer->Add(pane, 1, wxEXPAND);
            pane->Hide();
        }
    m_pPlaceholder->SetSizer(paneSizer);
    top->Add(m_pPlaceholder, 1, wxEXPAND | wxALL, 5);

    // The compile step and the window's commands.
    auto* right = new wxBoxSizer(wxVERTICAL);
    // Zero means emulation is on. Without a frame the value is 1, so the page starts as not
    // activated.
    const int frameOff = devemframe::Get() ? devemframe::Get()->GetEmulationOff() : 1;
    m_bActivated = frameOff == 0;
    const std::pair<int, const char*> commands[] = {
        {ID_COMPILE, "Compile"},     {ID_ACTIVATE, devemform::InitialCaption(frameOff)},
        {ID_LOAD, "&Load ..."},      {ID_SAVE, "&Save ..."},
        {ID_DEFAULT_DEVICE, "De&fault Device"}, {ID_CLOSE, "&Close"},
    };
    for (const auto& [id, label] : commands) {
        // The ids have to be mapped the same way as in GetButton, or the button would not be found
        // again.
        const int wxid = id == ID_COMPILE || id == ID_CLOSE ? id : commandids::WxId(id);
        right->Add(new wxButton(this, wxid, label), 0, wxEXPAND | wxALL, 3);
    }
    top->Add(right, 0, wxALL, 5);
    SetSizer(top);

    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { AddItem(); }, ID_ADD);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { DeleteItem(); }, ID_DELETE);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { ToggleExpand(); }, ID_EXPAND);
    Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { OnCompileButton(); }, ID_COMPILE);
    // Delete and Expand use one id for both button and menu entry, told apart by the event type.
    // The Add entry of the menu has an id of its own.
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { AddItem(); }, ID_ADD_ENTRY);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { DeleteItem(); }, ID_DELETE);
    Bind(wxEVT_MENU, [this](wxCommandEvent&) { ToggleExpand(); }, ID_EXPAND);
    m_pTree->Bind(wxEVT_TREE_SEL_CHANGED, [this](wxTreeEvent&) { onSelectionChanged(); });
    m_pTree->Bind(wxEVT_TREE_ITEM_MENU, &CAnalAdvDevModePage::onItemMenu, this);
    // Shift+F10 (and the Menu key where the tree leaves it) opens the
    // selected item's menu at the item.
    m_pTree->Bind(wxEVT_CONTEXT_MENU, [this](wxContextMenuEvent& event) {
        // A request with a position comes from the mouse, which the item menu event above already
        // serves. Only a keyboard request, which has no position, is handled here.
        if (event.GetPosition() != wxDefaultPosition) {
            event.Skip();
            return;
        }
        showContextMenu(wxDefaultPosition);
    });
    m_pTree->Bind(wxEVT_TREE_ITEM_EXPANDED, [this](wxTreeEvent& e) { onExpanded(e, true); });
    m_pTree->Bind(wxEVT_TREE_ITEM_COLLAPSED, [this](wxTreeEvent& e) { onExpanded(e, false); });
}

CAnalAdvDevModePage::~CAnalAdvDevModePage()
{
    // The items go before the nodes they point at.
    m_bTreeBuilt = false;
    m_pTree->DeleteAllItems();
}

// Returns null when no window has the id or when it is not a button, so callers that cannot be
// sure of the id must check.
wxButton* CAnalAdvDevModePage::GetButton(int id) const
{
    const int wxid = id == ID_ADD || id == ID_DELETE || id == ID_EXPAND || id == ID_COMPILE || id == ID_CLOSE
                         ? id
                         : commandids::WxId(id);
    return dynamic_cast<wxButton*>(FindWindow(wxid));
}

void CAnalAdvDevModePage::OnActivationCaption(const wxString& caption, bool enabled)
{
    if (wxButton* button = GetButton(ID_ACTIVATE)) {
        if (button->GetLabel() != caption)
            button->SetLabel(caption);
        button->Enable(enabled);
    }
    // The caption names what a click would do next: if it offers to deactivate, the device is on
    // now.
    m_bActivated = platform::wx::FromWx(caption) == devemform::kDeactivateCaption;
}

void CAnalAdvDevModePage::OnRelease()
{
    releasePanes(false);
    m_bTreeBuilt = false;
    m_pTree->DeleteAllItems();
    m_items.clear();
}

void CAnalAdvDevModePage::OnSetActive()
{
    // The document's devices may have changed while another page was shown.
    RebuildTree();
}

void CAnalAdvDevModePage::OnApply()
{
    RebuildTree();
}

void CAnalAdvDevModePage::releasePanes(bool keepEdits)
{
    for (CDevEmPane* pane : m_panes)
        if (pane) {
            // IsShown is the pane's own flag and stays true while another page covers this one.
            // The edits must be stored before SetObject(nullptr), because OnHidePane writes into
            // the object.
            if (keepEdits && pane->IsShown())
                pane->OnHidePane();
            pane->Hide();
            pane->SetObject(nullptr);
        }
}

void CAnalAdvDevModePage::RebuildTree()
{
    // The document may have replaced its devices: the panes' objects may be
    // gone.
    releasePanes(false);
    m_model.Rebuild();
    syncTree(nullptr);
}

void CAnalAdvDevModePage::BuildDefaultTree(int speed)
{
    // The old device is still there at this point, so the shown pane can store its edits into it
    // before the model builds the new one.
    releasePanes(true);
    m_model.BuildDefault(speed);
    syncTree(nullptr);
}

int CAnalAdvDevModePage::UpdateDescriptorCounts()
{
    return m_model.UpdateDescriptorCounts();
}

// Adds the node and, by recursion, everything below it. m_items records the way back from node to
// item, which ItemOf, ShowLabel and syncTree rely on.
void CAnalAdvDevModePage::addItems(const wxTreeItemId& parent, CDevEmTree::SNode* node)
{
    const wxTreeItemId item = m_pTree->AppendItem(parent, platform::wx::ToWx(node->label), node->kind, kUnknown,
                                                  new CDevEmItemData(node));
    m_items[node] = item;
    for (const auto& child : node->children)
        addItems(item, child.get());
}

// Refills the control from the model and selects the given node, or the first device for null. The
// node must still belong to the model.
void CAnalAdvDevModePage::syncTree(const CDevEmTree::SNode* select)
{
    // Deleting and expanding items below sends events. With the flag down they neither overwrite
    // the nodes' expanded state nor switch panes.
    m_bTreeBuilt = false;
    m_pTree->DeleteAllItems();
    m_items.clear();
    const wxTreeItemId root = m_pTree->AddRoot("");
    for (const auto& device : m_model.Roots())
        addItems(root, device.get());
    // Expanded from the leaves up, so that a collapsed parent stays folded.
    std::vector<CDevEmTree::SNode*> order;
    for (const auto& device : m_model.Roots())
        order.push_back(device.get());
    for (size_t i = 0; i < order.size(); ++i)
        for (const auto& child : order[i]->children)
            order.push_back(child.get());
    for (auto at = order.rbegin(); at != order.rend(); ++at)
        if ((*at)->expanded && !(*at)->children.empty())
            m_pTree->Expand(m_items[*at]);
    m_bTreeBuilt = true;
    if (!select && !m_model.Roots().empty())
        select = m_model.Roots().front().get();
    if (select && m_items.count(select)) {
        // Selecting an item that is selected already may send no event, so the pane is brought up
        // by a direct call.
        if (m_pTree->GetSelection() == m_items[select])
            onSelectionChanged();
        else
            m_pTree->SelectItem(m_items[select]);
    } else {
        onSelectionChanged();
    }
}

// Keeps the user's folding in the node, from where the next syncTree restores it.
void CAnalAdvDevModePage::onExpanded(wxTreeEvent& event, bool expanded)
{
    if (!m_bTreeBuilt)
        return;
    if (auto* data = dynamic_cast<CDevEmItemData*>(m_pTree->GetItemData(event.GetItem())))
        data->node->expanded = expanded;
}

// Null when nothing is selected or the item carries no data, as with the hidden root.
CDevEmTree::SNode* CAnalAdvDevModePage::GetSelectedNode() const
{
    const wxTreeItemId item = m_pTree->GetSelection();
    if (!item.IsOk())
        return nullptr;
    auto* data = dynamic_cast<CDevEmItemData*>(m_pTree->GetItemData(item));
    return data ? data->node : nullptr;
}

// An unknown node gives an invalid item, so the result needs an IsOk check where the node may not
// be in the tree.
wxTreeItemId CAnalAdvDevModePage::ItemOf(const CDevEmTree::SNode* node) const
{
    const auto at = m_items.find(node);
    return at == m_items.end() ? wxTreeItemId() : at->second;
}

void CAnalAdvDevModePage::ShowLabel(const CDevEmTree::SNode* node)
{
    const wxTreeItemId item = ItemOf(node);
    if (item.IsOk())
        m_pTree->SetItemText(item, platform::wx::ToWx(node->label));
}

// Stores the old pane's edits, then shows the pane for the selected node. It also runs by direct
// call from syncTree when no selection event is to be expected.
void CAnalAdvDevModePage::onSelectionChanged()
{
    if (!m_bTreeBuilt || !m_pDoc->GetFirstDevice())
        return;
    // While the document's tree is not ready, CDevEmPane::markModified does nothing, so swapping
    // panes does not mark the document as changed.
    m_pDoc->SetTreeReady(FALSE);
    for (CDevEmPane* pane : m_panes)
        if (pane && pane->IsShown()) {
            pane->OnHidePane();
            pane->Hide();
        }
    CDevEmTree::SNode* node = GetSelectedNode();
    wxButton* add = GetButton(ID_ADD);
    if (node) {
        // A pane refuses an object of another type by returning false and then stays hidden. The
        // controls are filled before Show, so the previous object's values do not appear.
        if (CDevEmPane* pane = m_panes[static_cast<size_t>(node->kind)]; pane && pane->SetObject(node->object)) {
            pane->RefreshControls();
            pane->Show();
        }
        if (const char* text = AddButtonText(node->kind)) {
            add->SetLabel(text);
            add->Enable();
        } else {
            add->Disable();
        }
    }
    m_pPlaceholder->Layout();
    Layout();
    m_pDoc->SetTreeReady(TRUE);
}

void CAnalAdvDevModePage::AddItem()
{
    CDevEmTree::SNode* node = GetSelectedNode();
    if (!node)
        return;
    // There are three outcomes: a message explains a refusal, a null node without a message means
    // nothing was added, and otherwise the tree is synced.
    const CDevEmTree::SResult result = m_model.AddItem(node);
    if (!result.message.IsEmpty()) {
        AfxMessageBox(result.message.c_str(), MB_OK);
        return;
    }
    if (!result.node)
        return;
    syncTree(node);
    // The parent stays selected, so several children can be added in a row. The new item may lie
    // under a folded one, and EnsureVisible opens the items above it.
    m_pTree->EnsureVisible(ItemOf(result.node));
    m_pDoc->SetModifiedFlag(TRUE);
}

void CAnalAdvDevModePage::DeleteItem()
{
    CDevEmTree::SNode* node = GetSelectedNode();
    if (!node || !m_pDoc->GetFirstDevice())
        return;
    const CString refusal = m_model.DeleteRefusal(node);
    if (!refusal.IsEmpty()) {
        AfxMessageBox(refusal.c_str(), MB_OK);
        return;
    }
    if (AfxMessageBox(m_model.DeleteQuestion(node).c_str(), MB_YESNO) != IDYES)
        return;
    // Read before the deletion, after which node is gone. For a top item the parent is null and
    // syncTree falls back to the first device.
    CDevEmTree::SNode* parent = node->parent;
    // The panes let go of the object before it goes.
    releasePanes(true);
    m_model.DeleteItem(node);
    syncTree(parent);
    m_pDoc->SetModifiedFlag(TRUE);
}

void CAnalAdvDevModePage::ToggleExpand()
{
    const CDevEmTree::SNode* selected = GetSelectedNode();
    m_model.ToggleExpandAll();
    // A folded tree shows the selection on its device.
    if (m_model.GetExpandMode() == 1 && selected)
        selected = CDevEmTree::Above(const_cast<CDevEmTree::SNode*>(selected), kDevice);
    syncTree(selected);
}

void CAnalAdvDevModePage::OnCompileButton()
{
    if (m_compileStep)
        m_compileStep();
    else
        Compile();
}

void CAnalAdvDevModePage::Compile()
{
    IDevEmFrame* frame = devemframe::Get();
    CUSBDev* device = m_pDoc->GetFirstDevice();
    if (!frame || !device)
        return;
    // Set before the compiler is given the document, so that the device it compiles carries the
    // document's emulation kind.
    device->SetOtgDeviceType(static_cast<DWORD>(m_pDoc->GetEmulationKind()));
    // The device is written into the board and left switched off.
    CDevEmCompiler compiler(frame->GetEmulationHardware(), frame->GetEmulationHost());
    compiler.SetSource(m_pDoc);
    // A device the board cannot hold was named by the compiler already.
    if (!compiler.Compile(FALSE) && compiler.GetRefusal().IsEmpty())
        AfxMessageBox(devemform::kCompileFailed, MB_OK | MB_ICONEXCLAMATION);
}

std::unique_ptr<wxMenu> CAnalAdvDevModePage::MakeContextMenu(const CDevEmTree::SNode* node) const
{
    auto menu = std::make_unique<wxMenu>();
    if (const char* entry = node ? AddEntryText(node->kind) : nullptr) {
        // The submenu passes to the menu with AppendSubMenu, so it needs no owner here. A null
        // node, or a kind with no entry text, gets a menu without &Add.
        auto* add = new wxMenu();
        add->Append(ID_ADD_ENTRY, entry);
        menu->AppendSubMenu(add, "&Add");
    }
    menu->Append(ID_DELETE, "&Delete");
    menu->Append(ID_EXPAND, "&Expand\\Collapse");
    return menu;
}

void CAnalAdvDevModePage::onItemMenu(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    // The menu's commands act on the selected node, so the item under the pointer has to be
    // selected before the menu opens.
    if (item.IsOk() && item != m_pTree->GetSelection())
        m_pTree->SelectItem(item);
    showContextMenu(event.GetPoint());
}

void CAnalAdvDevModePage::showContextMenu(wxPoint treePoint)
{
    // One menu at a time: a key may reach the tree both as a key and as
    // a context-menu request.
    if (m_bMenuShown)
        return;
    // From the keyboard the menu opens at the selected item.
    if (treePoint == wxDefaultPosition) {
        wxRect rect;
        const wxTreeItemId item = m_pTree->GetSelection();
        // GetBoundingRect fails for an item scrolled out of view, and the menu then opens near the
        // tree's corner. Otherwise it opens at the left edge of the text, halfway down: a
        // rectangle at y 40 with height 18 gives y 49.
        if (item.IsOk() && m_pTree->GetBoundingRect(item, rect, true))
            treePoint = wxPoint(rect.x, rect.y + rect.height / 2);
        else
            treePoint = wxPoint(5, 5);
    }
    std::unique_ptr<wxMenu> menu = MakeContextMenu(GetSelectedNode());
    m_bMenuShown = true;
    // The menu pops up on the page, where its commands are bound, so the point is converted from
    // tree to page coordinates. PopupMenu returns once the menu is closed, so the flag covers the
    // whole time it is open.
    PopupMenu(menu.get(), ScreenToClient(m_pTree->ClientToScreen(treePoint)));
    m_bMenuShown = false;
}
