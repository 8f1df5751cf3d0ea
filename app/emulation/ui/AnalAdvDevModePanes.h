// The editor panes of the Device Structure page, one per item kind, shown
// beside the tree for the selected item: the device pane (mode, address,
// speed, vendor and product identifiers, device class descriptor), the
// configuration pane (configuration value, class descriptor), the
// interface pane (interface number) and the alternate-setting pane (class
// descriptor). Each opens the descriptor dialog on its descriptor. The
// panes edit the document's descriptor objects directly and mark the
// document modified while its tree is ready (not while the page fills
// them).
#pragma once

#include "platform/CString.h"

#include <functional>
#include <memory>
#include <vector>
#include <wx/panel.h>

class CAnalAdvDevModeDoc;
class CAnalAdvDevModePage;
class CNumericEdit;
class CObject;
class CUSBDesAlt;
class CUSBDesCfg;
class CUSBDesInt;
class CUSBDev;
class wxButton;
class wxCheckBox;
class wxChoice;
class wxRadioButton;
class wxStaticBox;
class wxSizer;
class wxStaticText;

class CDevEmPane : public wxPanel
{
public:
    CDevEmPane(wxWindow* parent, CAnalAdvDevModePage* page, CAnalAdvDevModeDoc* doc);
    // The object the pane edits; false (and the pane then edits nothing)
    // for none or an object of another kind.
    virtual bool SetObject(CObject* object) = 0;
    // The controls from the object.
    virtual void RefreshControls() = 0;
    // The page hides the pane (another item is selected).
    virtual void OnHidePane() {}

protected:
    // Marks the document modified unless the page is filling the pane.
    void markModified();
    // The pane's controls changed in size: the page makes room, then the
    // pane lays them out.
    void relayout();
    // Opens the descriptor dialog on a descriptor; true after OK.
    bool editDescriptor(CObject* descriptor);

    CAnalAdvDevModePage* m_pPage;
    CAnalAdvDevModeDoc* m_pDoc;
};

// The check box and hexadecimal edit of an optional class descriptor: the
// edit is enabled exactly when the box is checked; either change lets the
// page count the bytes again.
class CClassDescriptorRow
{
public:
    struct SAccess
    {
        std::function<bool()> enabled;
        std::function<void(bool)> enable;
        std::function<CString()> text;
        std::function<void(const CString&)> setText;
    };
    CClassDescriptorRow(CDevEmPane* pane, int checkId, int editId, const char* label,
                        std::function<void()> changed);
    void Attach(SAccess access) { m_access = std::move(access); }
    void Refresh();
    wxCheckBox* GetCheck() const { return m_pCheck; }
    CNumericEdit* GetEdit() const { return m_pEdit; }

private:
    wxCheckBox* m_pCheck;
    CNumericEdit* m_pEdit;
    SAccess m_access;
    std::function<void()> m_changed;
};

class CAnalAdvDevModeDevicePane : public CDevEmPane
{
public:
    enum : int
    {
        ID_CLASS_CHECK = 3016,
        ID_CLASS_EDIT = 1000,
        ID_VENDOR = 2947,
        ID_PRODUCT = 2948,
        ID_ADDRESS = 2945,
        ID_ADDRESS_LABEL = 2951,
        ID_SPEED = 2946,
        ID_MODE = 2944,
        ID_DEVICE_DESCRIPTOR = 2950,
        // The OTG section (OTG dual-role projects only).
        ID_OTG_GROUP = 3057,
        ID_PERIPHERAL_ONLY = 3055,
        ID_DUAL_ROLE = 3056,
        ID_HNP = 3058,
        ID_SRP_A = 2735,
        ID_OTG_DESCRIPTOR = 2952,
        ID_A_DEVICE_GROUP = 3068,
        ID_RESPOND_TO = 3066,
        ID_DATA_LINE_PULSING = 3064,
        ID_VBUS_PULSING = 3065,
        ID_B_DEVICE_GROUP = 3069,
        ID_SRP_B = 3059
    };
    CAnalAdvDevModeDevicePane(wxWindow* parent, CAnalAdvDevModePage* page, CAnalAdvDevModeDoc* doc);
    bool SetObject(CObject* object) override;
    void RefreshControls() override;
    void OnHidePane() override;

    CUSBDev* GetDevice() const { return m_pDevice; }
    wxChoice* GetSpeedChoice() const { return m_pSpeed; }
    wxChoice* GetModeChoice() const { return m_pMode; }
    CNumericEdit* GetAddressEdit() const { return m_pAddress; }
    CNumericEdit* GetVendorEdit() const { return m_pVendor; }
    wxButton* GetDescriptorButton() const { return m_pDescriptorButton; }
    // An OTG section control by its identifier.
    wxWindow* GetOtgControl(int id) const { return FindWindow(id); }

private:
    void buildOtgSection(wxSizer* top);
    void refreshOtgSection();
    void fillSpeeds();
    void selectSpeed();
    void onMode();
    void onSpeed();
    void onAddress();
    void storeIds();
    void twinCopy();

    CUSBDev* m_pDevice = nullptr;
    wxChoice* m_pMode = nullptr;
    wxChoice* m_pSpeed = nullptr;
    wxStaticText* m_pAddressLabel = nullptr;
    CNumericEdit* m_pAddress = nullptr;
    CNumericEdit* m_pVendor = nullptr;
    CNumericEdit* m_pProduct = nullptr;
    wxButton* m_pDescriptorButton = nullptr;
    std::unique_ptr<CClassDescriptorRow> m_classRow;
    // The OTG section, hidden in the other kinds, and its A-device group.
    wxSizer* m_pOtgSizer = nullptr;
    wxSizer* m_pADeviceSizer = nullptr;
    std::vector<wxWindow*> m_aDeviceWindows;
    bool m_bPair = false;
};

class CAnalAdvDevModeConfigPane : public CDevEmPane
{
public:
    enum : int
    {
        ID_CLASS_EDIT = 1000,
        ID_CLASS_CHECK = 3016,
        ID_VALUE = 2953,
        ID_DESCRIPTOR = 2973
    };
    CAnalAdvDevModeConfigPane(wxWindow* parent, CAnalAdvDevModePage* page, CAnalAdvDevModeDoc* doc);
    bool SetObject(CObject* object) override;
    void RefreshControls() override;
    CNumericEdit* GetValueEdit() const { return m_pValue; }

private:
    void onValue();

    CUSBDesCfg* m_pConfiguration = nullptr;
    CNumericEdit* m_pValue = nullptr;
    std::unique_ptr<CClassDescriptorRow> m_classRow;
};

class CAnalAdvDevModeInterfacePane : public CDevEmPane
{
public:
    enum : int
    {
        ID_INDEX = 2954
    };
    CAnalAdvDevModeInterfacePane(wxWindow* parent, CAnalAdvDevModePage* page, CAnalAdvDevModeDoc* doc);
    bool SetObject(CObject* object) override;
    void RefreshControls() override;
    void OnHidePane() override;
    wxChoice* GetIndexChoice() const { return m_pIndex; }

private:
    void onIndex();

    CUSBDesInt* m_pInterface = nullptr;
    wxChoice* m_pIndex = nullptr;
};

class CAnalAdvDevModeAltPane : public CDevEmPane
{
public:
    enum : int
    {
        ID_CLASS_EDIT = 3025,
        ID_CLASS_CHECK = 3024,
        ID_DESCRIPTOR = 2974
    };
    CAnalAdvDevModeAltPane(wxWindow* parent, CAnalAdvDevModePage* page, CAnalAdvDevModeDoc* doc);
    bool SetObject(CObject* object) override;
    void RefreshControls() override;
    CClassDescriptorRow& GetClassRow() { return *m_classRow; }

private:
    CUSBDesAlt* m_pAlternate = nullptr;
    std::unique_ptr<CClassDescriptorRow> m_classRow;
};

// The panes of a device qualifier and of an other-speed configuration: each
// holds its descriptor and opens the descriptor dialog on it. The tree has
// no items of these kinds, so the page keeps them without showing them.
class CDevEmDescriptorPane : public CDevEmPane
{
public:
    CDevEmDescriptorPane(wxWindow* parent, CAnalAdvDevModePage* page, CAnalAdvDevModeDoc* doc, int buttonId,
                         const char* label);
    void RefreshControls() override {}
    CObject* GetDescriptor() const { return m_pDescriptor; }
    wxButton* GetDescriptorButton() const { return m_pButton; }

protected:
    CObject* m_pDescriptor = nullptr;
    wxButton* m_pButton = nullptr;
};

class CAnalAdvDevModeQualifierPane : public CDevEmDescriptorPane
{
public:
    enum : int
    {
        ID_DESCRIPTOR = 2976
    };
    CAnalAdvDevModeQualifierPane(wxWindow* parent, CAnalAdvDevModePage* page, CAnalAdvDevModeDoc* doc);
    bool SetObject(CObject* object) override;
};

class CAnalAdvDevModeOtherSpeedPane : public CDevEmDescriptorPane
{
public:
    enum : int
    {
        ID_DESCRIPTOR = 2977
    };
    CAnalAdvDevModeOtherSpeedPane(wxWindow* parent, CAnalAdvDevModePage* page, CAnalAdvDevModeDoc* doc);
    bool SetObject(CObject* object) override;
};
