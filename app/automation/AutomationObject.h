// The automation objects as data: every class is one row (its ProgID, its
// bus interface and its table of methods in dispatch order), every method
// one row (its name, the bus signatures of its arguments and results, and
// the call). The bus binding (AutomationBus.h) serves these tables; nothing
// in them knows the bus.
//
// Types as the bus carries them: short 'n', long 'i', BOOL 'b', string
// 's', object path 'o', VARIANT 'v'. A method's results are its own result
// first, then its by-reference outputs in order; a method without a result
// returns nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class IAutomationHost;

namespace automation {

// One argument or result.
struct SValue
{
    char type = 'i';
    std::int64_t number = 0;
    std::string text;
    // A VARIANT argument holding another type than a short: the method
    // answers 14 for it.
    bool wrongVariant = false;

    static SValue Short(std::int16_t v) { return {'n', v, {}, false}; }
    static SValue Long(std::int32_t v) { return {'i', v, {}, false}; }
    static SValue Bool(bool v) { return {'b', v ? 1 : 0, {}, false}; }
    static SValue String(std::string v) { return {'s', 0, std::move(v), false}; }
};
using ValueList = std::vector<SValue>;

class CAutomationObject;

struct SMethod
{
    const char* name;
    const char* in;
    const char* out;
    std::function<ValueList(CAutomationObject&, const ValueList&)> call;
};

struct SClass
{
    const char* progId;
    // The bus interface of the class's methods.
    const char* interfaceName;
    const std::vector<SMethod>& (*methods)();
    // nullptr for a class that only another object hands out: a client
    // creating it directly is told which method does (reachedThrough).
    std::unique_ptr<CAutomationObject> (*make)(IAutomationHost& host);
    const char* reachedThrough = nullptr;
};

class CAutomationObject;

// An object that another one hands out and owns, with the last element of
// the path it is served at below its owner's.
struct SChild
{
    const char* name;
    CAutomationObject* object;
};

class CAutomationObject
{
public:
    virtual ~CAutomationObject() = default;
    virtual const SClass& Class() const = 0;
    // The objects this one hands out; they live exactly as long as it does
    // and are served beside it.
    virtual std::vector<SChild> Children() { return {}; }

    // Where the bus serves the object ("" while it is not served); a method
    // handing out a child answers the child's path.
    const std::string& GetBusPath() const { return m_busPath; }
    void SetBusPath(std::string path) { m_busPath = std::move(path); }

private:
    std::string m_busPath;
};

// Every class a client can create, by ProgID.
const std::vector<SClass>& AutomationClasses();
// The class of a ProgID (compared exactly); nullptr for none.
const SClass* FindClass(const std::string& progId);
// A method of a class by name, compared without regard to case (a client
// binding late may write "run" for "Run"); nullptr for none.
const SMethod* FindMethod(const SClass& cls, const std::string& name);

} // namespace automation
