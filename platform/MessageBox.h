// Message boxes as a seam.
//
// Code asks questions and reports errors through AfxMessageBox and
// platform::ShowMessageBox with the MB_ type flags (buttons, icon, default
// button) and gets an answer id (IDOK, IDCANCEL, ...) back. What actually shows
// the box is the installed handler:
//
// - the GUI installs one over wx (platform/wx/MessageBox.h);
// - tests and the quiet (automation) mode install a ScriptedMessageBoxes,
//   which records every request and answers from a queue;
// - with no handler installed (no display), the default handler writes the
//   caption and text to stderr and answers the box's default button.
//
// Texts are 8-bit as stored; the GUI handler converts them for display.
#pragma once

#include "platform/CString.h"
#include "platform/Types.h"

#include <deque>
#include <mutex>
#include <string>
#include <vector>

// --- type flags ---------------------------------------------------------------

// Buttons.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_ABORTRETRYIGNORE = 0x00000002;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_RETRYCANCEL = 0x00000005;

// Icons.
constexpr UINT MB_ICONHAND = 0x00000010;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONSTOP = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;
constexpr UINT MB_ICONASTERISK = 0x00000040;
constexpr UINT MB_ICONINFORMATION = MB_ICONASTERISK;

// Default button (first, second, third).
constexpr UINT MB_DEFBUTTON1 = 0x00000000;
constexpr UINT MB_DEFBUTTON2 = 0x00000100;
constexpr UINT MB_DEFBUTTON3 = 0x00000200;

// Modality (every box is modal to the application here).
constexpr UINT MB_APPLMODAL = 0x00000000;
constexpr UINT MB_SYSTEMMODAL = 0x00001000;
constexpr UINT MB_TASKMODAL = 0x00002000;

constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONMASK = 0x000000F0;
constexpr UINT MB_DEFMASK = 0x00000F00;

// --- answers ------------------------------------------------------------------

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDABORT = 3;
constexpr int IDRETRY = 4;
constexpr int IDIGNORE = 5;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Shows a message box with the application's title as caption; returns the
// id of the button chosen.
int AfxMessageBox(const char* text, UINT type = MB_OK, UINT helpId = 0);

// The same with the text of a string-table id. A helpId of (UINT)-1 means
// the text's id serves as help id. A missing string gives an empty text.
int AfxMessageBox(UINT textId, UINT type = MB_OK, UINT helpId = static_cast<UINT>(-1));

namespace platform {

// One message box as asked for.
struct MessageBoxRequest
{
    std::string text;
    std::string caption;
    UINT type = MB_OK;
    UINT helpId = 0;

    UINT buttons() const { return type & MB_TYPEMASK; }
    UINT icon() const { return type & MB_ICONMASK; }
};

// Shows message boxes. Show returns one of the box's button ids.
class IMessageBoxHandler
{
public:
    virtual ~IMessageBoxHandler() = default;
    virtual int Show(const MessageBoxRequest& request) = 0;
};

// Installs a handler (nullptr: the default one) and returns the previous
// one (nullptr when the default was in use). The caller keeps ownership.
IMessageBoxHandler* SetMessageBoxHandler(IMessageBoxHandler* handler);

// The handler in use (never nullptr).
IMessageBoxHandler& GetMessageBoxHandler();

// A captioned message box, as a window's MessageBox(text, caption, type).
// A null caption means the application's title.
int ShowMessageBox(const char* text, const char* caption = nullptr, UINT type = MB_OK, UINT helpId = 0);

// The default caption of message boxes ("Ostrelva" unless set).
void SetApplicationTitle(const char* title);
CString GetApplicationTitle();

// The button ids of a box type, in their order on the box. An unknown type
// shows OK alone.
std::vector<int> MessageBoxButtons(UINT type);

// The id of the box's default button (MB_DEFBUTTONn; the first button when
// the box has fewer).
int MessageBoxDefaultAnswer(UINT type);

// The handler used when none is installed: writes "caption: text" to stderr
// and answers the default button.
class ConsoleMessageBoxes : public IMessageBoxHandler
{
public:
    int Show(const MessageBoxRequest& request) override;
};

// A handler for tests and for the quiet mode. It records every request and
// answers with the next queued answer, or, when the queue is empty, with the
// fallback answer (0, the default: the box's default button).
//
// An answer that is not a button of the box is a scripting mistake (or the
// code asked a different question than expected): Show then throws
// std::logic_error naming the box's text.
//
// Constructed, it installs itself; destroyed, it puts the previous handler
// back.
class ScriptedMessageBoxes : public IMessageBoxHandler
{
public:
    ScriptedMessageBoxes();
    explicit ScriptedMessageBoxes(std::initializer_list<int> answers);
    ~ScriptedMessageBoxes() override;
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    int Show(const MessageBoxRequest& request) override;

    // Queues the answer to a coming box.
    void Answer(int id);
    // The answer when the queue is empty; 0 means the box's default button.
    void SetFallbackAnswer(int id);

    std::vector<MessageBoxRequest> Requests() const;
    size_t Count() const;
    // The last request (throws std::logic_error when there was none).
    MessageBoxRequest Last() const;
    // Answers still queued.
    size_t PendingAnswers() const;
    void Clear();

private:
    mutable std::mutex m_lock;
    std::vector<MessageBoxRequest> m_requests;
    std::deque<int> m_answers;
    int m_fallback = 0;
    IMessageBoxHandler* m_previous = nullptr;
};

} // namespace platform
