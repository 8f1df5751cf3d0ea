// CUSBDeviceViewFormView: the window of a device scan (.sdv). On the left
// the device tree (the exerciser, hubs with their ports, devices), on the
// right the descriptor tree of the device selected on the left, a splitter
// bar between them that the user drags to share the width out (halves at
// the start and after each resize), at the right edge the tall FIND
// DEVICES button that starts a new search. File >
// Print (while the view is active) prints the descriptor tree. The view
// reaches the program through the IDeviceViewHost its maker hands it.
#pragma once

#include "app/descriptors/DescriptorTreeText.h"
#include "app/descriptors/ui/DeviceViewHost.h"

#include <wx/docview.h>
#include <wx/panel.h>
#include <wx/print.h>
#include <wx/treectrl.h>

#include <memory>

class CSplitterBar;
class CUSBDev;
class CUSBDeviceViewDoc;
class wxButton;

// The descriptor tree: one leaf per descriptor field, dark blue, Arial.
class CDescriptorTreeCtrl : public wxTreeCtrl
{
public:
    CDescriptorTreeCtrl(wxWindow* parent, wxWindowID id);
    void SetTreeFont();
    // Empties the tree and fills it with the device's descriptors (nothing
    // for no device); every branch expanded.
    void ShowDevice(CUSBDev* device);
    // Empties the tree and writes one item.
    void ShowNote(const wxString& text);
    // The visible items in screen order with their depth.
    std::vector<devview::STreeLine> GetVisibleLines() const;
};

// The device tree: item data 0 the exerciser, a device's address, 500 an
// empty port.
class CDeviceTreeCtrl : public wxTreeCtrl
{
public:
    CDeviceTreeCtrl(wxWindow* parent, wxWindowID id);
    void Init();
    // Empties the tree; for a device, the "Exerciser" root with the device
    // below it. 1 when something was shown.
    int ShowTree(CUSBDev* device);
    unsigned GetItemValue(const wxTreeItemId& item) const;

private:
    void addItem(const wxTreeItemId& parent, const devview::STreeItem& item);
};

class CUSBDeviceViewFormView : public wxView
{
    wxDECLARE_DYNAMIC_CLASS(CUSBDeviceViewFormView);

public:
    enum : int
    {
        ID_DEVICE_TREE = 2678,
        ID_DESCRIPTOR_TREE = 2679,
        ID_FIND_DEVICES = 1098,
        ID_SPLITTER = 998
    };
    static constexpr const char* kFindCaption = " F\nI\nN\nD\n\nD\nE\nV\nI\nC\nE\nS";

    CUSBDeviceViewFormView();
    ~CUSBDeviceViewFormView() override;

    // The program around the view; given before the view is created
    // (OnCreate), by the template that makes it.
    void SetHost(std::unique_ptr<IDeviceViewHost> host);

    bool OnCreate(wxDocument* doc, long flags) override;
    void OnDraw(wxDC*) override {}
    void OnUpdate(wxView* sender, wxObject* hint) override;
    bool OnClose(bool deleteWindow) override;
    void OnActivateView(bool activate, wxView* activeView, wxView* deactiveView) override;
    // The window's tab shows the document's title (a new scan's type name,
    // a saved scan's file name).
    void OnChangeFilename() override;
    wxPrintout* OnCreatePrintout() override;

    CUSBDeviceViewDoc* GetScanDocument() const;
    wxPanel* GetPanel() const { return m_pPanel; }
    CDeviceTreeCtrl* GetDeviceTree() const { return m_pDeviceTree; }
    CDescriptorTreeCtrl* GetDescriptorTree() const { return m_pDescriptorTree; }
    wxButton* GetFindButton() const { return m_pFindButton; }
    CSplitterBar* GetSplitter() const { return m_pSplitter; }

    // The search: the scan bit set, the trees emptied, the scanner's search
    // and configuration reads, the device tree refilled; the document is
    // modified whatever the outcome.
    void OnFindDevices();
    void OnSelChangedDeviceTree(const wxTreeItemId& item);
    void OnFilePrint();
    // Places the controls for a client area of that size: the trees share
    // the width left of the button in halves, the splitter between them.
    void LayoutControls(int width, int height);

private:
    void showScan();
    void installPrintItem(bool install);

    wxPanel* m_pPanel = nullptr;
    CDeviceTreeCtrl* m_pDeviceTree = nullptr;
    CDescriptorTreeCtrl* m_pDescriptorTree = nullptr;
    wxButton* m_pFindButton = nullptr;
    CSplitterBar* m_pSplitter = nullptr;
    std::unique_ptr<IDeviceViewHost> m_pViewHost;
    std::unique_ptr<IProjectScanHost> m_pHost;
    bool m_bInitialised = false;
    wxMenuItem* m_pPrintItem = nullptr;
};

// The printout of a descriptor tree: a title (the selected device), then 55
// lines a page, each page headed by the program's header and numbered
// "Page n of m" within the printed range.
class CDescriptorTreePrintout : public wxPrintout
{
public:
    CDescriptorTreePrintout(const wxString& title, std::vector<devview::STreeLine> lines, int indent,
                            int pageCount);

    bool OnBeginDocument(int startPage, int endPage) override;
    void GetPageInfo(int* minPage, int* maxPage, int* pageFrom, int* pageTo) override;
    bool HasPage(int page) override;
    bool OnPrintPage(int page) override;

private:
    wxString m_title;
    std::vector<devview::STreeLine> m_lines;
    int m_nIndent;
    int m_nPageCount;
    int m_nFrom = 1;
    int m_nTo = 1;
};
