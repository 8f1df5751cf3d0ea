/*
 * Serves the program's automation objects on the user's D-Bus session bus through sdbus-c++. Start
 * checks the address, connects, exports a factory and then claims the bus name; the factory's
 * CreateObject and Release add and drop entries in one map keyed by object path. Requests are
 * handled inside Process, which the owner has to call repeatedly, with GetPollData telling it what
 * to wait for. Method calls run through guarded, which checks the caller's user id and turns
 * exceptions into D-Bus errors. A client's objects also go when its connection leaves the bus.
 */
#include "app/automation/AutomationBus.h"

#include "app/automation/AutomationHost.h"
#include "app/automation/AutomationObject.h"
#include "platform/Exceptions.h"

#include <sdbus-c++/sdbus-c++.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <map>
#include <sstream>
#include <unordered_map>

namespace automation {

namespace {

constexpr const char* kErrorAccessDenied = "org.freedesktop.DBus.Error.AccessDenied";
constexpr const char* kErrorLimitsExceeded = "org.freedesktop.DBus.Error.LimitsExceeded";
constexpr const char* kErrorInvalidArgs = "org.freedesktop.DBus.Error.InvalidArgs";
constexpr const char* kErrorUnknownMethod = "org.freedesktop.DBus.Error.UnknownMethod";
constexpr const char* kErrorUnknownObject = "org.freedesktop.DBus.Error.UnknownObject";
constexpr const char* kErrorFailed = "org.freedesktop.DBus.Error.Failed";
constexpr const char* kErrorNotSupported = "org.freedesktop.DBus.Error.NotSupported";
// A client's text quoted back in an error, cut short.
constexpr std::size_t kQuotedLength = 64;

// The append clamps its count to the text's length, so a short text is copied whole; one of 70
// bytes comes out as its first 64 and three dots, all inside the quotes.
std::string quoted(const std::string& text)
{
    std::string out(1, '"');
    out.append(text, 0, kQuotedLength);
    if (text.size() > kQuotedLength)
        out.append("...");
    out.push_back('"');
    return out;
}

// %XX escapes of a bus address value.
std::string unescape(const std::string& value)
{
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        // An escape needs two characters after the percent sign: "%2F" becomes a slash, while a
        // cut-off "%2" at the end, or a pair that is not a number in base 16, is copied as it
        // stands.
        if (value[i] == '%' && i + 2 < value.size()) {
            const std::string hex = value.substr(i + 1, 2);
            char* end = nullptr;
            const long c = std::strtol(hex.c_str(), &end, 16);
            if (hex.size() == 2 && end == hex.c_str() + 2) {
                out += static_cast<char>(c);
                i += 2;
                continue;
            }
        }
        out += value[i];
    }
    return out;
}

// Splits one address, such as "unix:path=/run/user/1000/bus", at its first colon into the
// transport and the comma-separated keys. The text in why is written only when the entry is
// refused. A guid key is allowed but does not count as naming a socket.
bool checkEntry(const std::string& entry, std::string& why)
{
    const std::size_t colon = entry.find(':');
    const std::string transport = colon == std::string::npos ? entry : entry.substr(0, colon);
    if (transport != "unix") {
        why = "the bus address " + quoted(entry) + " is not a local socket";
        return false;
    }
    std::stringstream keys(colon == std::string::npos ? std::string() : entry.substr(colon + 1));
    std::string pair;
    bool socket = false;
    while (std::getline(keys, pair, ',')) {
        const std::size_t eq = pair.find('=');
        const std::string key = pair.substr(0, eq);
        const std::string value = eq == std::string::npos ? std::string() : unescape(pair.substr(eq + 1));
        if (key == "abstract") {
            socket = true;
        } else if (key == "path") {
            struct stat st{};
            // stat follows symbolic links, so the type and the owner examined here and below are
            // those of the link's target.
            if (::stat(value.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
                why = "the bus socket " + quoted(value) + " does not exist";
                return false;
            }
            if (st.st_uid != ::geteuid()) {
                why = "the bus socket " + quoted(value) + " belongs to another user";
                return false;
            }
            socket = true;
        } else if (key != "guid") {
            why = "the bus address " + quoted(entry) + " is not a socket path";
            return false;
        }
    }
    if (!socket)
        why = "the bus address " + quoted(entry) + " names no socket";
    return socket;
}

// Reads one argument of the bus type c.
SValue readArgument(sdbus::MethodCall& call, char c)
{
    SValue value;
    value.type = c;
    switch (c) {
    case 'n': {
        std::int16_t v = 0;
        call >> v;
        value.number = v;
        break;
    }
    case 'i': {
        std::int32_t v = 0;
        call >> v;
        value.number = v;
        break;
    }
    case 'b': {
        bool v = false;
        call >> v;
        value.number = v ? 1 : 0;
        break;
    }
    case 's': {
        call >> value.text;
        break;
    }
    case 'o': {
        sdbus::ObjectPath v;
        call >> v;
        value.text = v;
        break;
    }
    case 'v': {
        sdbus::Variant v;
        call >> v;
        // A variant holding something other than a 16-bit integer is flagged instead of refused,
        // so the method still runs and can see the flag; number is not filled in then.
        value.wrongVariant = v.peekValueType() != "n";
        if (!value.wrongVariant)
            value.number = v.get<std::int16_t>();
        break;
    }
    default:
        throw sdbus::Error(kErrorInvalidArgs, "unsupported argument type");
    }
    return value;
}

// The type letter comes from the method's out signature, not from the value's own type field.
// Numbers are narrowed by a plain cast, so a method has to return numbers that fit the type it
// declares.
void writeResult(sdbus::MethodReply& reply, char c, const SValue& value)
{
    switch (c) {
    case 'n':
        reply << static_cast<std::int16_t>(value.number);
        break;
    case 'i':
        reply << static_cast<std::int32_t>(value.number);
        break;
    case 'b':
        reply << (value.number != 0);
        break;
    case 's':
        reply << value.text;
        break;
    case 'o':
        reply << sdbus::ObjectPath(value.text);
        break;
    default:
        throw sdbus::Error(kErrorFailed, "unsupported result type");
    }
}

// An argument of Invoke: the variant's value as the method's type c.
SValue fromVariant(const sdbus::Variant& v, char c)
{
    SValue value;
    value.type = c;
    const std::string type = v.peekValueType();
    if (c == 'v') {
        value.wrongVariant = type != "n";
        if (!value.wrongVariant)
            value.number = v.get<std::int16_t>();
        return value;
    }
    if (c == 'n' || c == 'i') {
        // Scripting clients may pick their own integer width, so the accepted types are first
        // widened to 64 bits, which holds each of them without loss. An unsigned 64-bit value
        // ("t") would not always fit and is refused as a wrong type.
        std::int64_t n = 0;
        if (type == "y")
            n = v.get<std::uint8_t>();
        else if (type == "n")
            n = v.get<std::int16_t>();
        else if (type == "q")
            n = v.get<std::uint16_t>();
        else if (type == "i")
            n = v.get<std::int32_t>();
        else if (type == "u")
            n = v.get<std::uint32_t>();
        else if (type == "x")
            n = v.get<std::int64_t>();
        else
            throw sdbus::Error(kErrorInvalidArgs, "an integer was expected, not '" + type + "'");
        // The range is that of the method's type, not of the type sent: 40000 arriving as "q"
        // exceeds 32767 and is refused for 'n', but passes for 'i'.
        const std::int64_t low = c == 'n' ? std::numeric_limits<std::int16_t>::min() : std::numeric_limits<std::int32_t>::min();
        const std::int64_t high = c == 'n' ? std::numeric_limits<std::int16_t>::max() : std::numeric_limits<std::int32_t>::max();
        if (n < low || n > high)
            throw sdbus::Error(kErrorInvalidArgs, "an integer argument is out of range");
        value.number = n;
        return value;
    }
    // Unlike integers, the remaining types are not converted: an integer 1 is refused for a
    // boolean, and a plain string for an object path.
    if (c == 'b' && type == "b") {
        value.number = v.get<bool>() ? 1 : 0;
        return value;
    }
    if (c == 's' && type == "s") {
        value.text = v.get<std::string>();
        return value;
    }
    if (c == 'o' && type == "o") {
        value.text = v.get<sdbus::ObjectPath>();
        return value;
    }
    throw sdbus::Error(kErrorInvalidArgs, std::string("argument of type '") + c + "' expected, not '" + type + "'");
}

// The counterpart of writeResult for Invoke's replies. Strings take the default branch, so a
// result type added to the classes needs its own case here or it goes out as text.
sdbus::Variant toVariant(char c, const SValue& value)
{
    switch (c) {
    case 'n':
        return sdbus::Variant(static_cast<std::int16_t>(value.number));
    case 'i':
        return sdbus::Variant(static_cast<std::int32_t>(value.number));
    case 'b':
        return sdbus::Variant(value.number != 0);
    case 'o':
        return sdbus::Variant(sdbus::ObjectPath(value.text));
    default:
        return sdbus::Variant(value.text);
    }
}

} // namespace

// Accepts an address only if every non-empty entry in its semicolon-separated list passes
// checkEntry, since a D-Bus library may connect to whichever entry works. An empty address is
// judged as the bus socket under XDG_RUNTIME_DIR, the usual place of a user's bus. On refusal why
// holds the reason.
bool IsOwnLocalBusAddress(const std::string& address, std::string& why)
{
    std::string effective = address;
    if (effective.empty()) {
        const char* runtime = std::getenv("XDG_RUNTIME_DIR");
        if (!runtime || !*runtime) {
            why = "no session bus is named (neither DBUS_SESSION_BUS_ADDRESS nor XDG_RUNTIME_DIR is set)";
            return false;
        }
        effective = std::string("unix:path=") + runtime + "/bus";
    }
    std::stringstream entries(effective);
    std::string entry;
    bool any = false;
    while (std::getline(entries, entry, ';')) {
        if (entry.empty())
            continue;
        if (!checkEntry(entry, why))
            return false;
        any = true;
    }
    if (!any)
        why = "the bus address is empty";
    return any;
}

// Holds the connection and everything exported on it. The registered handlers keep a pointer or
// reference to this struct, so it must stay at one address while the connection lives.
struct CAutomationBus::Impl
{
    struct SEntry
    {
        // The order of these members matters: they are destroyed from last to first, so the
        // exports go while the object their handlers refer to still exists.
        std::string owner;
        std::unique_ptr<CAutomationObject> object;
        std::unique_ptr<sdbus::IObject> exported;
        // The children's exports, which go first: once the object is
        // released its children's paths answer UnknownObject.
        std::vector<std::unique_ptr<sdbus::IObject>> childExports;
    };

    explicit Impl(IAutomationHost& h) : host(h) {}
    ~Impl()
    {
        // The exported objects go before the connection they are on.
        entries.clear();
        factory.reset();
        clientGone.reset();
    }

    // AccessDenied unless the caller runs under the program's user id.
    void checkCaller(sdbus::MethodCall& call)
    {
        // The sender is the caller's unique bus name, which the bus does not give to another
        // connection later, so the user id found for it can be kept. onNameOwnerChanged drops it
        // when the client leaves.
        const std::string sender = call.getSender();
        auto known = uids.find(sender);
        uid_t uid = static_cast<uid_t>(-1);
        if (known != uids.end()) {
            uid = known->second;
        } else {
            try {
                uid = call.getCredsUid();
            } catch (const sdbus::Error&) {
                // A caller whose user id cannot be obtained keeps -1, which does not match the
                // program's effective user id, so the call is denied.
                uid = static_cast<uid_t>(-1);
            }
            uids.emplace(sender, uid);
        }
        if (uid != ::geteuid())
            throw sdbus::Error(kErrorAccessDenied, "only the user running the program may drive it");
    }

    // Runs a call, turning whatever it throws into an error answer.
    template <class F>
    void guarded(sdbus::MethodCall& call, F&& body)
    {
        // Outside the try, as its denial is already a D-Bus error and the body must not start
        // before it has passed.
        checkCaller(call);
        try {
            body();
        } catch (const sdbus::Error&) {
            // Passed on unchanged, so that the client sees the specific error name, such as
            // InvalidArgs, instead of the general Failed.
            throw;
        } catch (const CException& e) {
            throw sdbus::Error(kErrorFailed, "the method failed: " + std::string(e.what()));
        } catch (const std::exception& e) {
            throw sdbus::Error(kErrorFailed, std::string("the method failed: ") + e.what());
        } catch (...) {
            throw sdbus::Error(kErrorFailed, "the method failed");
        }
    }

    std::size_t countOf(const std::string& owner) const
    {
        std::size_t n = 0;
        for (const auto& [path, entry] : entries)
            n += entry.owner == owner ? 1 : 0;
        return n;
    }

    // Must run after the entries have been erased, as it looks for an empty map. It is called only
    // when something was released, so a program that has not yet created an object is not made to
    // quit.
    void afterRelease()
    {
        if (entries.empty() && quitWhenLastReleased)
            host.QuitAfter(1000);
    }

    // Exports an object in two ways: each method under the class's own interface with its typed
    // signature, and Invoke, which takes a method name and a list of variants. The handlers
    // capture the object by reference and the method by pointer, so both the object and the
    // class's method table must outlive the export.
    void exportMethods(sdbus::IObject& exported, CAutomationObject& object)
    {
        const SClass& cls = object.Class();
        for (const SMethod& method : cls.methods()) {
            const SMethod* m = &method;
            exported.registerMethod(cls.interfaceName, m->name, m->in, m->out, [this, m, &object](sdbus::MethodCall call) {
                guarded(call, [&] {
                    // Each extraction moves the message's read position, so the arguments have to
                    // be read in the order of the signature. With "is", the integer is taken
                    // first, then the string.
                    ValueList arguments;
                    for (const char* c = m->in; *c; ++c)
                        arguments.push_back(readArgument(call, *c));
                    const ValueList results = m->call(object, arguments);
                    auto reply = call.createReply();
                    // The out signature bounds the reply: results beyond its length are dropped,
                    // and a method with an empty signature sends an empty reply.
                    for (std::size_t i = 0; m->out[i] && i < results.size(); ++i)
                        writeResult(reply, m->out[i], results[i]);
                    reply.send();
                });
            });
        }
        exported.registerMethod(kDispatchInterface, "Invoke", "sav", "av", [this, &object](sdbus::MethodCall call) {
            guarded(call, [&] {
                std::string name;
                std::vector<sdbus::Variant> given;
                call >> name >> given;
                const SMethod* m = FindMethod(object.Class(), name);
                if (!m)
                    throw sdbus::Error(kErrorUnknownMethod, "no method " + quoted(name));
                const std::string in = m->in;
                // The counts must agree before the loop below, which pairs given[i] with the i-th
                // letter of the signature.
                if (given.size() != in.size())
                    throw sdbus::Error(kErrorInvalidArgs, std::string(m->name) + " takes " + std::to_string(in.size()) +
                                                              " arguments");
                ValueList arguments;
                for (std::size_t i = 0; i < in.size(); ++i)
                    arguments.push_back(fromVariant(given[i], in[i]));
                const ValueList results = m->call(object, arguments);
                std::vector<sdbus::Variant> out;
                for (std::size_t i = 0; m->out[i] && i < results.size(); ++i)
                    out.push_back(toVariant(m->out[i], results[i]));
                auto reply = call.createReply();
                reply << out;
                reply.send();
            });
        });
        // With sdbus-c++ the registered methods become reachable on the bus only by this call, so
        // it has to follow the last registerMethod.
        exported.finishRegistration();
    }

    // All refusals come before make is called, so a rejected request leaves nothing behind. The
    // entry is local until the end; if an export throws, its destructor takes down what was built
    // so far.
    void createObject(sdbus::MethodCall& call)
    {
        std::string progId;
        call >> progId;
        const SClass* cls = FindClass(progId);
        if (!cls)
            throw sdbus::Error(kErrorInvalidArgs, "no class " + quoted(progId));
        // A class without a maker is known but only obtained through another object, so the error
        // names that one instead of claiming the class does not exist.
        if (!cls->make)
            throw sdbus::Error(kErrorNotSupported, quoted(progId) + " is not created on its own: " +
                                                       cls->reachedThrough + " hands it out");
        const std::string owner = call.getSender();
        if (countOf(owner) >= kObjectsPerClient)
            throw sdbus::Error(kErrorLimitsExceeded, "a client holds at most " + std::to_string(kObjectsPerClient) +
                                                         " objects");
        if (entries.size() >= kObjectsInAll)
            throw sdbus::Error(kErrorLimitsExceeded, "too many objects");
        std::string path = kFactoryPath;
        path.push_back('/');
        // The number only grows and is not reused after a release, so an old path cannot come to
        // mean a newer object. The first object gets 1 as its last path element.
        path.append(std::to_string(++lastId));
        SEntry entry;
        entry.owner = owner;
        entry.object = cls->make(host);
        entry.exported = sdbus::createObject(*connection, path);
        // The path is set before the methods are exported, so a method cannot run on an object
        // that does not know its path yet.
        entry.object->SetBusPath(path);
        exportMethods(*entry.exported, *entry.object);
        for (const SChild& child : entry.object->Children()) {
            const std::string childPath = path + "/" + child.name;
            child.object->SetBusPath(childPath);
            entry.childExports.push_back(sdbus::createObject(*connection, childPath));
            exportMethods(*entry.childExports.back(), *child.object);
        }
        // Moving the entry moves only the pointers; the objects stay where they are, so the
        // references captured by the handlers remain valid.
        entries.emplace(path, std::move(entry));
        auto reply = call.createReply();
        reply << sdbus::ObjectPath(path);
        reply.send();
    }

    // An unknown path and another client's object get the same error, so a client can release only
    // what it created itself. A child's path is not a key of the map and is refused too.
    void releaseObject(sdbus::MethodCall& call)
    {
        sdbus::ObjectPath path;
        call >> path;
        auto found = entries.find(path);
        if (found == entries.end() || found->second.owner != call.getSender())
            throw sdbus::Error(kErrorUnknownObject, "no object " + quoted(path) + " of this client");
        // Erasing destroys the object and takes its path and its children's paths off the bus
        // before the client gets its reply.
        entries.erase(found);
        call.createReply().send();
        afterRelease();
    }

    // Cleans up after clients that exit or crash without calling Release.
    void onNameOwnerChanged(sdbus::Message& message)
    {
        std::string name, oldOwner, newOwner;
        message >> name >> oldOwner >> newOwner;
        // An empty new owner means the name has vanished. Only unique names, which begin with a
        // colon, stand for a connection; well-known names can change hands while their clients
        // live on.
        if (!newOwner.empty() || name.empty() || name[0] != ':')
            return;
        uids.erase(name);
        bool released = false;
        for (auto it = entries.begin(); it != entries.end();) {
            // erase returns the next element, so the iterator is advanced by hand only when
            // nothing was removed.
            if (it->second.owner == name) {
                it = entries.erase(it);
                released = true;
            } else {
                ++it;
            }
        }
        // Called once after the loop, however many objects the client held.
        if (released)
            afterRelease();
    }

    IAutomationHost& host;
    std::unique_ptr<sdbus::IConnection> connection;
    // Keeps the NameOwnerChanged match alive; resetting it ends the subscription, which has to
    // happen while the connection still exists.
    sdbus::Slot clientGone;
    std::unique_ptr<sdbus::IObject> factory;
    // Keyed by the object's bus path. Children live inside their parent's entry and have no key of
    // their own.
    std::map<std::string, SEntry> entries;
    std::unordered_map<std::string, uid_t> uids;
    std::uint64_t lastId = 0;
    bool quitWhenLastReleased = false;
};

CAutomationBus::CAutomationBus(IAutomationHost& host) : m_impl(std::make_unique<Impl>(host)) {}

// Defined here, where Impl is a complete type, as the unique_ptr needs that to destroy it.
CAutomationBus::~CAutomationBus() = default;

// Returns false with a reason in error and no connection left when the address is refused, the bus
// cannot be used or the name is not obtained. An explicit address wins over the environment.
bool CAutomationBus::Start(const std::string& address, std::string& error)
{
    std::string effective = address;
    if (effective.empty()) {
        // A program the session bus started answers on that bus.
        const char* starter = std::getenv("DBUS_STARTER_ADDRESS");
        const char* starterType = std::getenv("DBUS_STARTER_BUS_TYPE");
        const char* named = std::getenv("DBUS_SESSION_BUS_ADDRESS");
        // The starter address counts only if the starting bus is a session bus; otherwise
        // DBUS_SESSION_BUS_ADDRESS decides. If that is unset too, the address stays empty and
        // IsOwnLocalBusAddress falls back to XDG_RUNTIME_DIR.
        if (starter && *starter && starterType && std::string(starterType) == "session")
            effective = starter;
        else
            effective = named ? named : "";
    }
    if (!IsOwnLocalBusAddress(effective, error))
        return false;
    Impl& d = *m_impl;
    try {
        // An empty address reaches this point only after the default socket has passed the check;
        // the library then looks up the session bus itself.
        d.connection = effective.empty() ? sdbus::createSessionBusConnection()
                                         : sdbus::createSessionBusConnectionWithAddress(effective);
        d.clientGone = d.connection->addMatch(
            "type='signal',sender='org.freedesktop.DBus',interface='org.freedesktop.DBus',member='NameOwnerChanged'",
            [&d](sdbus::Message& message) {
                // An exception must not leave this handler: a signal has no caller to receive an
                // error, and a failed cleanup should not disturb the processing of messages.
                try {
                    d.onNameOwnerChanged(message);
                } catch (...) {
                }
            });
        d.factory = sdbus::createObject(*d.connection, kFactoryPath);
        d.factory->registerMethod(kFactoryInterface, "CreateObject", "s", "o", [&d](sdbus::MethodCall call) {
            d.guarded(call, [&] { d.createObject(call); });
        });
        d.factory->registerMethod(kFactoryInterface, "Release", "o", "", [&d](sdbus::MethodCall call) {
            d.guarded(call, [&] { d.releaseObject(call); });
        });
        d.factory->finishRegistration();
    } catch (const sdbus::Error& e) {
        error = "the session bus cannot be used: " + e.getMessage();
        d.factory.reset();
        d.clientGone.reset();
        d.connection.reset();
        return false;
    }
    try {
        // The name is claimed last, so a client that sees it on the bus finds the factory already
        // exported.
        d.connection->requestName(kBusName);
    } catch (const sdbus::Error&) {
        error = std::string("another program serves ") + kBusName;
        // The factory and the match are dropped before the connection they belong to, and clearing
        // the connection makes IsStarted answer false.
        d.factory.reset();
        d.clientGone.reset();
        d.connection.reset();
        return false;
    }
    return true;
}

bool CAutomationBus::IsStarted() const
{
    return m_impl->connection != nullptr;
}

SPollData CAutomationBus::GetPollData() const
{
    SPollData data;
    if (!m_impl->connection)
        return data;
    // The library's wishes change as messages are queued and handled, so the caller should fetch
    // this anew before each wait instead of keeping it.
    const auto poll = m_impl->connection->getEventLoopPollData();
    data.fd = poll.fd;
    data.events = poll.events;
    data.deadlineUsec = poll.timeout_usec;
    return data;
}

// Handles at most maxMessages steps so that a busy client cannot hold up the caller's loop. True
// means the limit was reached and more may be waiting; false means the queue ran dry or there is
// no connection. With a limit of 10 and 3 steps pending, the fourth try finds nothing and the
// result is false.
bool CAutomationBus::Process(int maxMessages)
{
    Impl& d = *m_impl;
    if (!d.connection)
        return false;
    try {
        for (int i = 0; i < maxMessages; ++i) {
            if (!d.connection->processPendingRequest())
                return false;
        }
    } catch (const sdbus::Error& e) {
        // The bus went away: the objects and the connection go too, and
        // nothing is served any more.
        std::fprintf(stderr, "ostrelva: the session bus was lost: %s\n", e.getMessage().c_str());
        // The same order as in the destructor: exported objects first, the connection last. Later
        // calls then return at the check above.
        d.entries.clear();
        d.factory.reset();
        d.clientGone.reset();
        d.connection.reset();
        return false;
    }
    return true;
}

void CAutomationBus::SetQuitWhenLastReleased(bool on)
{
    m_impl->quitWhenLastReleased = on;
}

// Counts what clients created through the factory; children are not included, nor do they count
// toward the limits in createObject.
std::size_t CAutomationBus::GetObjectCount() const
{
    return m_impl->entries.size();
}

} // namespace automation
