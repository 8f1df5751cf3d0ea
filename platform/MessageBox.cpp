#include "platform/MessageBox.h"

#include "platform/StringTable.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <stdexcept>

namespace platform {
namespace {

ConsoleMessageBoxes& consoleHandler()
{
    static ConsoleMessageBoxes handler;
    return handler;
}

std::atomic<IMessageBoxHandler*>& installed()
{
    static std::atomic<IMessageBoxHandler*> handler{nullptr};
    return handler;
}

struct Title
{
    std::mutex lock;
    CString text{"Ostrelva"};
};

Title& title()
{
    static Title t;
    return t;
}

int show(const char* text, const char* caption, UINT type, UINT helpId)
{
    MessageBoxRequest request;
    request.text = text ? text : "";
    request.caption = caption ? std::string(caption) : GetApplicationTitle().str();
    request.type = type;
    request.helpId = helpId;
    return GetMessageBoxHandler().Show(request);
}

} // namespace

IMessageBoxHandler* SetMessageBoxHandler(IMessageBoxHandler* handler)
{
    return installed().exchange(handler);
}

IMessageBoxHandler& GetMessageBoxHandler()
{
    IMessageBoxHandler* handler = installed().load();
    return handler ? *handler : consoleHandler();
}

int ShowMessageBox(const char* text, const char* caption, UINT type, UINT helpId)
{
    return show(text, caption, type, helpId);
}

void SetApplicationTitle(const char* text)
{
    Title& t = title();
    std::lock_guard<std::mutex> guard(t.lock);
    t.text = text ? text : "";
}

CString GetApplicationTitle()
{
    Title& t = title();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.text;
}

std::vector<int> MessageBoxButtons(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {IDOK, IDCANCEL};
    case MB_ABORTRETRYIGNORE: return {IDABORT, IDRETRY, IDIGNORE};
    case MB_YESNOCANCEL: return {IDYES, IDNO, IDCANCEL};
    case MB_YESNO: return {IDYES, IDNO};
    case MB_RETRYCANCEL: return {IDRETRY, IDCANCEL};
    default: return {IDOK};
    }
}

int MessageBoxDefaultAnswer(UINT type)
{
    const std::vector<int> buttons = MessageBoxButtons(type);
    const size_t index = (type & MB_DEFMASK) >> 8;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

int ConsoleMessageBoxes::Show(const MessageBoxRequest& request)
{
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    std::fflush(stderr);
    return MessageBoxDefaultAnswer(request.type);
}

ScriptedMessageBoxes::ScriptedMessageBoxes() : m_previous(SetMessageBoxHandler(this)) {}

ScriptedMessageBoxes::ScriptedMessageBoxes(std::initializer_list<int> answers) : ScriptedMessageBoxes()
{
    m_answers.assign(answers.begin(), answers.end());
}

ScriptedMessageBoxes::~ScriptedMessageBoxes()
{
    SetMessageBoxHandler(m_previous);
}

int ScriptedMessageBoxes::Show(const MessageBoxRequest& request)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.push_back(request);
    int answer = m_fallback;
    if (!m_answers.empty()) {
        answer = m_answers.front();
        m_answers.pop_front();
    }
    if (answer == 0)
        return MessageBoxDefaultAnswer(request.type);
    const std::vector<int> buttons = MessageBoxButtons(request.type);
    if (std::find(buttons.begin(), buttons.end(), answer) == buttons.end())
        throw std::logic_error("scripted answer " + std::to_string(answer) +
                               " is not a button of the message box \"" + request.text + "\"");
    return answer;
}

void ScriptedMessageBoxes::Answer(int id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_answers.push_back(id);
}

void ScriptedMessageBoxes::SetFallbackAnswer(int id)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_fallback = id;
}

std::vector<MessageBoxRequest> ScriptedMessageBoxes::Requests() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests;
}

size_t ScriptedMessageBoxes::Count() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_requests.size();
}

MessageBoxRequest ScriptedMessageBoxes::Last() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_requests.empty())
        throw std::logic_error("no message box was shown");
    return m_requests.back();
}

size_t ScriptedMessageBoxes::PendingAnswers() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_answers.size();
}

void ScriptedMessageBoxes::Clear()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_requests.clear();
    m_answers.clear();
}

} // namespace platform

int AfxMessageBox(const char* text, UINT type, UINT helpId)
{
    return platform::ShowMessageBox(text, nullptr, type, helpId);
}

int AfxMessageBox(UINT textId, UINT type, UINT helpId)
{
    CString text;
    platform::LookupString(textId, text);
    return platform::ShowMessageBox(text, nullptr, type, helpId == static_cast<UINT>(-1) ? textId : helpId);
}
