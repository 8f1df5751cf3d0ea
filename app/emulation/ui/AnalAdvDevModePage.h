// CAnalAdvDevModePage: the "Device Structure" page, the first page of every
// device-emulation sheet. The emulated device is shown as a tree of
// descriptors (CDevEmTree: device, configurations, interfaces, alternate
// settings, endpoints); &Add, &Delete and the tree's context menu change it
// within the board's limits, &Expand\Collapse folds every item, and the
// editor pane of the selected item's kind is shown beside the tree. Compile
// writes the device into the board (the advanced and OTG windows compile
// and switch it on through their activation). The page's Activate Device,
// Load, Save, Default Device and Close buttons are the window's own
// commands: their events go up to the window.
#pragma once

#include "app/emulation/DevEmTree.h"
#include "app/emulation/ui/AnalAdvDevModeSheet.h"

#include <array>
#include <functional>
#include <map>
#include <wx/treectrl.h>

class CAnalAdvDevModeDoc;
class CDevEmPane;
class wxButton;
class wxImageList;

class CAnalAdvDevModePage : public CDevEmPage
{
public:
    enum : int
    {
        ID_TREE = 2939,
        ID_PLACEHOLDER = 2943,
        ID_ADD = 1001,
        ID_DELETE = 1002,
        ID_EXPAND = 1003,
        ID_ADD_ENTRY = 1013,
        ID_COMPILE = 2996,
        // The window's commands (their events reach the window).
        ID_ACTIVATE = 2999,
        ID_LOAD = 33468,
        ID_SAVE = 33459,
        ID_DEFAULT_DEVICE = 1119,
        ID_CLOSE = 1
    };
    static constexpr const char* kTitle = "Device Structure";
    // The tree's images by item kind, as resource numbers.
    static constexpr std::array<unsigned, devemtree::kKindCount> kImageIds = {824, 821, 820, 817,
                                                                              819, 816, 818, 822};

    CAnalAdvDevModePage(wxWindow* parent, CAnalAdvDevModeDoc* doc);
    ~CAnalAdvDevModePage() override;

    // Shows the document's devices again.
    void OnSetActive() override;
    // The tree again from the document.
    void OnApply() override;
    void OnActivationCaption(const wxString& caption, bool enabled) override;
    // The panes and the tree let go of the document's objects; the page
    // shows nothing until the tree is built again.
    void OnRelease() override;

    // The tree from the document's devices, every item expanded.
    void RebuildTree();
    // The document's devices replaced by the default device of a speed code
    // (0 high, 1 full, 2 low, 3 a high-speed device and its full-speed half).
    void BuildDefaultTree(int speed);
    // The descriptors' counts and lengths; the endpoint total.
    int UpdateDescriptorCounts();
    void SetActivated(bool on) { m_bActivated = on; }

    // The commands.
    void AddItem();
    void DeleteItem();
    void ToggleExpand();
    // The Compile button: the window's step when it set one, else Compile.
    void OnCompileButton();
    // Writes the device into the board with the easy kind's compile,
    // leaving it switched off.
    void Compile();
    // The kinds whose compile switches the device on have their window do
    // it (its caption, status pane and current setting follow); null:
    // Compile alone.
    void SetCompileStep(std::function<void()> step) { m_compileStep = std::move(step); }

    CAnalAdvDevModeDoc* GetDocument() const { return m_pDoc; }
    CDevEmTree& GetModel() { return m_model; }
    wxTreeCtrl* GetTreeCtrl() const { return m_pTree; }
    wxButton* GetButton(int id) const;
    // The pane of an item kind (none for kinds without one).
    CDevEmPane* GetPane(int kind) const { return m_panes[static_cast<size_t>(kind)]; }
    CDevEmTree::SNode* GetSelectedNode() const;
    wxTreeItemId ItemOf(const CDevEmTree::SNode* node) const;
    // The item's text from its node's label.
    void ShowLabel(const CDevEmTree::SNode* node);
    // The context menu of an item (what a right click opens), filled as
    // for that item.
    std::unique_ptr<wxMenu> MakeContextMenu(const CDevEmTree::SNode* node) const;

private:
    void syncTree(const CDevEmTree::SNode* select);
    void addItems(const wxTreeItemId& parent, CDevEmTree::SNode* node);
    void onSelectionChanged();
    void onItemMenu(wxTreeEvent& event);
    // The selected item's menu at a point of the tree (at the item for
    // wxDefaultPosition).
    void showContextMenu(wxPoint treePoint);
    void onExpanded(wxTreeEvent& event, bool expanded);
    // Every pane hidden and let go of its object (before objects go); the
    // shown pane first keeps its edits when its object is still there.
    void releasePanes(bool keepEdits);

    CAnalAdvDevModeDoc* m_pDoc;
    CDevEmTree m_model;
    wxTreeCtrl* m_pTree = nullptr;
    wxPanel* m_pPlaceholder = nullptr;
    std::unique_ptr<wxImageList> m_images;
    std::array<CDevEmPane*, devemtree::kKindCount> m_panes{};
    std::map<const CDevEmTree::SNode*, wxTreeItemId> m_items;
    bool m_bTreeBuilt = true;
    bool m_bActivated = false;
    bool m_bMenuShown = false;
    std::function<void()> m_compileStep;
};
