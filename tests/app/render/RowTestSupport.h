// Scripted stand-ins for what a trace row borrows from its window, so that
// rows lay out, answer tips and edit without a display; and packets built
// from the bytes they put on the bus.
#pragma once

#include "app/model/DisplaySettings.h"
#include "app/model/USBPacket.h"
#include "app/render/RowControls.h"

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace rowtest {

struct ScriptedEdit : CRowEditControl
{
    void Initialize(int mode, int fmt, int limit) override
    {
        editMode = mode;
        format = fmt;
        textLimit = limit;
    }
    void SetText(const CString& t) override { text = t; }
    CString GetText(int) const override { return text; }
    void Place(const CRect& r) override { rect = r; }
    void ShowAndFocus() override { shown = true; }
    void Hide() override { shown = false; }
    void SetUpperCase(BOOL on) override { upperCase = on; }

    int editMode = -1;
    int format = -1;
    int textLimit = -2;
    CString text;
    CRect rect;
    bool shown = false;
    BOOL upperCase = TRUE;
};

struct ScriptedList : CRowValueList
{
    void Clear() override { items.clear(); }
    void Add(const CString& t, int data) override { items.emplace_back(t.str(), data); }
    void SelectData(int data) override { selected = data; }
    int GetSelectedData() const override { return selected; }
    CString GetSelectedText() const override { return CString(); }
    CString GetEditText() const override { return editText; }
    void SetEditText(const CString& t) override { editText = t; }
    void Place(const CRect& r, BOOL) override { rect = r; }
    void Drop() override { dropped = true; }
    void HideList() override { dropped = false; }

    std::vector<std::pair<std::string, int>> items;
    int selected = -1;
    CString editText;
    CRect rect;
    bool dropped = false;
};

struct ScriptedTip : CRowToolTip
{
    void ShowTipAt(int, int, const CString& t) override { tips.push_back(t.str()); }
    std::vector<std::string> tips;
};

struct ScriptedWindow : CRowWindow
{
    CRect GetClientRect() const override { return client; }
    void Invalidate() override { ++invalidated; }
    void CaptureMouse() override { captured = true; }
    void ReleaseMouse() override { captured = false; }
    void Post(Message m) override { posted.push_back(m); }
    void RelayoutRows() override { ++relayouts; }
    // What the rows ask of the window: each goes to its function when one
    // is set, else the window offers nothing.
    void OnRowNote(Note note, int state) override
    {
        if (notifyOwner)
            notifyOwner(note, state);
    }
    BOOL AskBookmarkComment(CString& comment) override
    {
        return askBookmarkComment ? askBookmarkComment(comment) : FALSE;
    }
    void ShowProtocolErrors(ErrorLevel level, const std::vector<WORD>& indices) override
    {
        errorLevel = level;
        if (showProtocolErrors)
            showProtocolErrors(indices);
    }
    void ShowMessage(const CString& text) override
    {
        if (showMessage)
            showMessage(text);
    }
    BOOL AskRequestValue(const CString& caption, const CString& prompt, int& value) override
    {
        return askRequestValue ? askRequestValue(caption, prompt, value) : FALSE;
    }

    std::function<void(int note, int state)> notifyOwner;
    std::function<BOOL(CString& comment)> askBookmarkComment;
    std::function<void(const std::vector<WORD>& indices)> showProtocolErrors;
    ErrorLevel errorLevel = ErrorLevel::Packet;
    std::function<void(const CString& text)> showMessage;
    std::function<BOOL(const CString& caption, const CString& prompt, int& value)> askRequestValue;

    CRect client{0, 0, 4000, 1000};
    int invalidated = 0;
    bool captured = false;
    std::vector<Message> posted;
    int relayouts = 0;
};

struct ScriptedListener : CRowEditListener
{
    void OnRowEdited(BOOL changed) override { edits.push_back(changed); }
    void SetRowChanged() override { ++rowChanges; }
    std::vector<BOOL> edits;
    int rowChanges = 0;
};

// A packet from its bytes on the bus (PID byte first, CRCs included).
inline std::unique_ptr<CUSBPacket> WirePacket(std::initializer_list<BYTE> bytes, int speed = CUSBPacket::SpeedFull)
{
    const std::vector<BYTE> v(bytes);
    auto p = std::make_unique<CUSBPacket>();
    p->SetWireBytes(v.data(), static_cast<int>(v.size()), speed);
    p->SetHostPacket(TRUE);
    return p;
}

// Display settings of a viewer kind, with a character size that a test can
// compute with.
inline void SetUpSettings(CDisplaySettings& s, int viewerKind)
{
    s.SetViewerKind(viewerKind);
    s.SetTraceMode(viewerKind == 100 ? TRUE : FALSE);
    s.SetCharSize(7, 14);
}

} // namespace rowtest
