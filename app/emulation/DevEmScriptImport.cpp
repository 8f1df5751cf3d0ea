// The device-emulation documents' script import: the file's checks, the
// compile, the error log, and the walk of the compiled tree into the
// document (token ids are those of EmulationScript.cpp's table).
#include "app/descriptors/USBDescriptors.h"
#include "app/descriptors/USBDev.h"
#include "app/emulation/AnalAdvDevModeDoc.h"
#include "app/emulation/DevEmScriptHost.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/capture/TransferList.h"
#include "app/model/USBPacket.h"
#include "app/model/USBSplit.h"
#include "app/model/USBTransaction.h"
#include "app/model/USBTransfer.h"
#include "app/projects/AnalPrjSettings.h"
#include "common/ConvertBases.h"
#include "platform/Exceptions.h"
#include "platform/MessageBox.h"
#include "platform/Paths.h"
#include "platform/ReplaceFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Keyword values, a row each: the text as written and the code it stands for.
struct SScriptKeyword
{
    // KeywordCode compares this text exactly, so neither the case nor the order of the rows in a
    // table matters to its result beyond an exact match.
    const char* text;
    // Codes must not be negative, as -1 is KeywordCode's answer for an unknown word.
    int code;
};

const SScriptKeyword kDeviceSpeeds[] = {{"high_full", 3}, {"high", 0}, {"full", 1}, {"low", 2}};
const SScriptKeyword kHandshakes[] = {
    {"autoresponse", 1}, {"noresponse", 2}, {"stall", 16}, {"nak", 8}, {"ack", 4}};
const SScriptKeyword kLoopBack[] = {{"true", 1}, {"false", 0}};
// Each word has a bit of its own, so several errors on one endpoint can be combined: "crc" and
// "toggle" are 32 and 256, together 288.
const SScriptKeyword kEndpointErrors[] = {
    {"synch", 2},      {"piderror", 4},       {"invalidpid", 8}, {"bitstuff", 16},
    {"crc", 32},       {"eoplength", 64},     {"packetlength", 128}, {"toggle", 256},
    {"timeout", 512},  {"babble", 1024},      {"lossofactivity", 2048}};
const SScriptKeyword kDirections[] = {{"htod", 0}, {"dtoh", 1}};
const SScriptKeyword kRecipients[] = {{"device", 0}, {"interface", 1}, {"endpoint", 2}};
const SScriptKeyword kResponseModes[] = {{"auto", 1}, {"manual", 0}};
// Several rates share a choice, for example "2" and "125" both give 0. They are compared as texts,
// so "7.50" is not found.
const SScriptKeyword kClockRates[] = {{"2", 0},   {"125", 0}, {"4", 1},   {"250", 1},     {"6", 2},
                                      {"500", 2}, {"7.5", 3}, {"1", 3},   {"external", 4}};

// The code of a keyword value (compared exactly), or -1.
template <size_t N>
int KeywordCode(const SScriptKeyword (&table)[N], const CString& text)
{
    for (const SScriptKeyword& row : table)
        if (text.str() == row.text)
            return row.code;
    // Callers have to test for this before casting, since -1 would turn into a large unsigned
    // code.
    return -1;
}

// A decimal text as an int: leading digits, clamped to the int range.
int DecimalNumber(const CString& text)
{
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // Clamping keeps an oversized value from wrapping: "3000000000" becomes 2147483647. A text
    // without leading digits gives 0.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

// The script's value converted to decimal, as a number.
int NodeNumber(const CTreeItemData& node)
{
    if (node.GetValType() == ScriptValueDecimal)
        return DecimalNumber(node.GetValue());
    // ConvertValue hands back a text it has no conversion for unchanged, so a word given where a
    // number belongs ends as 0 through DecimalNumber.
    return DecimalNumber(CAnalAdvDevModeDoc::ConvertValue(node.GetValue(), node.GetValType(), ScriptValueDecimal));
}

CString BinaryText(const CTreeItemData& node)
{
    return CAnalAdvDevModeDoc::ConvertValue(node.GetValue(), node.GetValType(), ScriptValueBinary);
}

// The children of node with the token id, from the first one on.
template <class Visit>
void ForEachChild(const CTreeItemData& node, int id, Visit visit)
{
    // GetTreeItemData fills position with the place of the first match, which is where the loop
    // starts. Without a match visit is not called at all.
    int position = -1;
    if (!node.GetTreeItemData(id, &node, position))
        return;
    for (int i = position; i < node.GetChildNums(); ++i) {
        CTreeItemData* child = node.GetChildItem(i);
        // Children with other ids may stand between the wanted ones and are passed over.
        if (child->GetID() == id)
            visit(*child);
    }
}

// The file name without its folder and extension.
CString ScriptFileTitle(const CString& path)
{
    return CString(platform::PathFileTitle(path.str()));
}

// The value's binary text followed by the index in width binary digits.
DWORD IndexedBits(const CString& bits, int index, int width)
{
    // The two texts are joined before conversion, which puts the index in the low bits: "000011"
    // with index 2 and width 2 gives "00001110", or 14.
    return ::CConvertBases::_btoi32(bits + ::CConvertBases::IntToBin(static_cast<ULONGLONG>(index), width));
}

} // namespace

// --- checks, compile and log --------------------------------------------------------------------

BOOL CAnalAdvDevModeDoc::CheckScriptFile(const CString& path)
{
    // Only a plain file counts (a pipe or a device would never end).
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    struct stat info = {};
    // The type is read from the opened descriptor, so it belongs to the very file that was opened.
    // O_NONBLOCK keeps the open itself from waiting on a pipe without a writer.
    const bool plain = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // The descriptor serves only this check and is closed before any message box can hold up the
    // function.
    if (fd >= 0)
        ::close(fd);
    if (!plain) {
        // An unattended import fails through the return value alone, as nobody is there to answer
        // a box.
        if (!m_bUnattendedImport)
            platform::ShowMessageBox("Can not Open Script file!", "Error", MB_OK | MB_ICONINFORMATION);
        return FALSE;
    }
    // The order of the tests matters: a small file or an unattended import never reaches the
    // question, so an unattended import takes big files without asking.
    if (static_cast<unsigned long long>(info.st_size) >= kBigScriptBytes && !m_bUnattendedImport &&
        platform::ShowMessageBox("Too big script file, importing this file may take long time! \n Do you want to "
                                 "continue?",
                                 "Warning", MB_YESNO | MB_ICONQUESTION) != IDYES)
        return FALSE;
    return TRUE;
}

BOOL CAnalAdvDevModeDoc::CompileScript(const CString& path)
{
    // A refused file leaves the script compiled before in place, because m_pScript is replaced
    // only after this check.
    if (!CheckScriptFile(path))
        return FALSE;
    // The new object stays in m_pScript even when Compile fails, because ShowErrorLog reads the
    // error texts from it. After a success ImportScript walks its tree.
    m_pScript = std::make_unique<CScriptInterface>();
    if (!m_pScript->Compile(path)) {
        if (!m_bUnattendedImport && platform::ShowMessageBox("Compile Error! \n Do you want to see the error log?", "Compile Error",
                                     MB_YESNO | MB_ICONQUESTION) == IDYES)
            ShowErrorLog(path);
        return FALSE;
    }
    // The title is the file's name without its extension (a dot in a
    // folder name stays out of it).
    SetEmulationTitle(ScriptFileTitle(path));
    return TRUE;
}

void CAnalAdvDevModeDoc::ShowErrorLog(const CString& path)
{
    // The log is named after the script's file name alone, so that a full
    // path still gives a name inside the log folder.
    std::string folder = m_pScriptHost ? m_pScriptHost->GetScriptLogFolder() : std::string();
    // Passing an error code keeps the filesystem calls from throwing. Its value is not read: a
    // folder that could not be made shows up as a failed write further down.
    std::error_code made;
    if (folder.empty())
        folder = std::filesystem::temp_directory_path(made).string();
    else
        std::filesystem::create_directories(folder, made);
    // A script "work/dev.txt" gives "dev_Errors.txt", so compiling it again replaces its earlier
    // log.
    const std::string logPath = platform::PathJoin(folder, (ScriptFileTitle(path) + "_Errors.txt").str());
    std::string text;
    // With no script object the text stays empty and an empty log is still written.
    if (m_pScript)
        for (int i = 0; i < m_pScript->GetErrorsNo(); ++i)
            text += m_pScript->GetErrorString(i).str() + "\r\n";
    CFileException error;
    if (!platform::WriteFileReplacing(logPath.c_str(), text.data(), text.size(), &error)) {
        std::string message = error.GetErrorMessage().str();
        if (message.empty())
            message = "The error log " + logPath + " could not be written.";
        // The minimum means the text is only ever shortened, to at most 1024 characters, and never
        // padded.
        message.resize(std::min<size_t>(message.size(), 1024));
        platform::ShowMessageBox(message.c_str(), "Error", MB_OK | MB_ICONSTOP);
        return;
    }
    // Without a host the log is written but not opened.
    if (m_pScriptHost)
        m_pScriptHost->ShowScriptLog(logPath);
}

// --- the walk -------------------------------------------------------------------------------------

CString CAnalAdvDevModeDoc::ConvertValue(const CString& value, int from, int to)
{
    using Bases = ::CConvertBases;
    // The pairs are tested one by one; equal bases and values that are names match none of them
    // and reach the last return unchanged.
    if (from == ScriptValueHex && to == ScriptValueBinary)
        return Bases::HexToBin(value, -1);
    if (from == ScriptValueHex && to == ScriptValueDecimal)
        return Bases::HexToDec(value);
    if (from == ScriptValueBinary && to == ScriptValueHex)
        return Bases::BinToHex(value, true);
    if (from == ScriptValueBinary && to == ScriptValueDecimal)
        return Bases::BinToDec(value);
    // Decimal to hex goes through binary, as the two conversions used here meet there.
    if (from == ScriptValueDecimal && to == ScriptValueHex)
        return Bases::BinToHex(Bases::DecToBin(value.c_str()), true);
    if (from == ScriptValueDecimal && to == ScriptValueBinary)
        return Bases::DecToBin(value.c_str());
    return value;
}

CTreeItemData* CAnalAdvDevModeDoc::scriptRoot() const
{
    // The tree belongs to m_pScript, so the pointer must not be kept across another CompileScript,
    // which replaces that object.
    return m_pScript ? m_pScript->GetTreeItemData() : nullptr;
}

int CAnalAdvDevModeDoc::GetTokenNumber(int id, const CTreeItemData* parent) const
{
    // Both a missing script and a missing token give -1, so callers cannot tell the two apart.
    const CTreeItemData* root = scriptRoot();
    const CTreeItemData* node = root ? root->GetTreeItemData(id, parent) : nullptr;
    return node ? NodeNumber(*node) : -1;
}

int CAnalAdvDevModeDoc::FindDataBlock(const CString& name) const
{
    if (!m_pDataBlocks)
        return -1;
    std::string wanted = name.str();
    // Only leading blanks are removed. In an all-blank name the search finds nothing and returns
    // npos, which the minimum turns into the full length, leaving an empty name.
    wanted.erase(0, std::min(wanted.find_first_not_of(" \t\r\n"), wanted.size()));
    // Case is ignored. The casts to unsigned char are needed because tolower is undefined for
    // negative char values, which bytes above 127 can be.
    const auto sameNoCase = [](const std::string& a, const std::string& b) {
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
                   return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
               });
    };
    // Where two blocks share a name, the one with the lower index wins.
    for (int i = 0; i < m_pDataBlocks->GetSize(); ++i)
        if (sameNoCase(m_pDataBlocks->GetBlockName(i).str(), wanted))
            return i;
    return -1;
}

BOOL CAnalAdvDevModeDoc::ImportScript()
{
    const CTreeItemData* root = scriptRoot();
    // With nothing compiled the document is left as it is, and this still counts as success.
    if (!root)
        return TRUE;
    // The title is settled before the steps and set after them, so it holds whatever loading the
    // default device does to it. The script's name replaces the present title only when tokens 1
    // and 2 are both there.
    CString title = m_strTitle;
    const CTreeItemData* name = root->GetTreeItemData(2);
    if (root->GetTreeItemData(1) && name)
        title = name->GetValue();
    // The device structure has to come before the clock, because it sets m_nDeviceSpeed, which
    // ImportClock copies into the settings.
    ImportDeviceStructure();
    ImportTables();
    ImportClock();
    SetEmulationTitle(title);
    return TRUE;
}

void CAnalAdvDevModeDoc::ImportDeviceStructure()
{
    const CTreeItemData* root = scriptRoot();
    const CTreeItemData* list = root ? root->GetTreeItemData(4) : nullptr;
    int first = -1;
    // This return comes before LoadDefaultDevice, so a script without device nodes keeps the
    // document's present device.
    if (!list || !list->GetTreeItemData(5, list, first))
        return;
    // Starting at the first device node lets i == first single out the device that sets the speed
    // and reloads the defaults.
    for (int i = first; i < list->GetChildNums(); ++i) {
        const CTreeItemData& node = *list->GetChildItem(i);
        if (node.GetID() != 5)
            continue;
        CUSBDev* device = nullptr;
        if (i == first) {
            // Without a speed keyword, or with an unknown one, the present device's speed is kept,
            // or the document's when there is no device.
            int speed = m_pFirst ? m_pFirst->GetDeviceSpeed() : m_nDeviceSpeed;
            if (const CTreeItemData* keyword = node.GetTreeItemData(22, &node)) {
                const int code = KeywordCode(kDeviceSpeeds, keyword->GetValue());
                if (code >= 0)
                    speed = code;
            }
            m_nDeviceSpeed = static_cast<BYTE>(speed);
            LoadDefaultDevice(speed);
            // The pointer is fetched after LoadDefaultDevice, since that call may replace the
            // device object.
            device = m_pFirst.get();
            if (!device)
                return;
        } else {
            // A single-device document has no place for a second device.
            device = m_pSecond.get();
            if (!device)
                continue;
        }
        importDevice(*device, node);
    }
}

void CAnalAdvDevModeDoc::importDevice(CUSBDev& device, const CTreeItemData& node)
{
    CUSBDesDev& descriptor = *device.GetDeviceDescriptor();
    // Address and mode go together: a script without an address leaves both as they were.
    if (const CTreeItemData* address = node.GetTreeItemData(21, &node)) {
        device.SetDeviceAddress(static_cast<BYTE>(NodeNumber(*address)));
        device.SetDeviceMode(1);
    }
    // Tokens 7 to 20 stand in the order of descriptor fields 1 to 14, so token 9 sets field 3. A
    // field the script leaves out keeps its value.
    if (const CTreeItemData* block = node.GetTreeItemData(6, &node))
        for (int token = 7; token <= 20; ++token)
            if (const CTreeItemData* field = block->GetTreeItemData(token, block))
                descriptor.SetField(token - 6, static_cast<WORD>(NodeNumber(*field)));

    // A device without configurations still gets one of each level down to an endpoint, so the
    // tree below it is not left empty. The same fallback is repeated at each lower level.
    if (!node.GetTreeItemData(23, &node)) {
        descriptor.AddConfiguration()->AddInterface()->AddAlternate()->AddEndpoint();
        return;
    }
    ForEachChild(node, 23, [&](const CTreeItemData& cfgNode) {
        CUSBDesCfg& cfg = *descriptor.AddConfiguration();
        // The number beside the configuration goes into field 5 first. Token 29 in the block below
        // maps to the same field (29 - 24 = 5), so an explicit field wins.
        cfg.SetField(5, static_cast<WORD>(NodeNumber(cfgNode)));
        if (const CTreeItemData* block = cfgNode.GetTreeItemData(24, &cfgNode))
            for (int token = 25; token <= 32; ++token)
                if (const CTreeItemData* field = block->GetTreeItemData(token, block))
                    cfg.SetField(token - 24, static_cast<WORD>(NodeNumber(*field)));
        // Setting the class descriptor's text does not rely on its being shown or used by itself;
        // it is enabled by a separate call, and only when the script gives one.
        if (const CTreeItemData* cls = cfgNode.GetTreeItemData(33, &cfgNode)) {
            cfg.SetClassDescriptorText(cls->GetValue());
            cfg.EnableClassDescriptor(TRUE);
        }
        if (!cfgNode.GetTreeItemData(34, &cfgNode)) {
            cfg.AddInterface()->AddAlternate()->AddEndpoint();
            return;
        }
        ForEachChild(cfgNode, 34, [&](const CTreeItemData& ifNode) {
            CUSBDesInt& iface = *cfg.AddInterface();
            // The interface's number is stored in its alternates, not in the interface, so it is
            // kept here for each of them.
            const BYTE number = static_cast<BYTE>(NodeNumber(ifNode));
            // An interface written without alternates still needs one to carry its number, and
            // that one gets a single endpoint.
            if (!ifNode.GetTreeItemData(35, &ifNode)) {
                CUSBDesAlt& alt = *iface.AddAlternate();
                alt.SetField(3, number);
                alt.AddEndpoint();
                return;
            }
            ForEachChild(ifNode, 35, [&](const CTreeItemData& altNode) {
                CUSBDesAlt& alt = *iface.AddAlternate();
                // Written before the block, so that token 39, which also maps to field 3, can
                // override it.
                alt.SetField(3, number);
                // Tokens 37 to 45 map to alternate fields 1 to 9. Values are cut to a byte here,
                // where the device and configuration fields take a WORD.
                if (const CTreeItemData* block = altNode.GetTreeItemData(36, &altNode))
                    for (int token = 37; token <= 45; ++token)
                        if (const CTreeItemData* field = block->GetTreeItemData(token, block))
                            alt.SetField(token - 36, static_cast<BYTE>(NodeNumber(*field)));
                if (const CTreeItemData* cls = altNode.GetTreeItemData(46, &altNode)) {
                    alt.SetClassDescriptorText(cls->GetValue());
                    alt.EnableClassDescriptor(TRUE);
                }
                // The return leaves only this visit, so the next alternate is still imported.
                if (!altNode.GetTreeItemData(47, &altNode)) {
                    alt.AddEndpoint();
                    return;
                }
                ForEachChild(altNode, 47, [&](const CTreeItemData& epNode) { importEndpoint(*alt.AddEndpoint(), epNode); });
            });
        });
    });
}

void CAnalAdvDevModeDoc::importEndpoint(CUSBDesEP& endpoint, const CTreeItemData& node)
{
    // The mask keeps the number within 0 to 15; a script value of 18 becomes 2.
    endpoint.SetNumber(NodeNumber(node) & 15);
    // Tokens 49 to 54 map to endpoint fields 1 to 6. They are written after the number, so a field
    // given in the block has the last word.
    if (const CTreeItemData* block = node.GetTreeItemData(48, &node))
        for (int token = 49; token <= 54; ++token)
            if (const CTreeItemData* field = block->GetTreeItemData(token, block))
                endpoint.SetField(token - 48, static_cast<WORD>(NodeNumber(*field)));
    // A class descriptor may stand here or inside the emulation block. The block is read later, so
    // its text replaces this one when both are given.
    if (const CTreeItemData* cls = node.GetTreeItemData(62, &node)) {
        endpoint.EnableClassDescriptor(TRUE);
        endpoint.SetClassDescriptorText(cls->GetValue());
    }
    if (const CTreeItemData* emulation = node.GetTreeItemData(55, &node)) {
        const CTreeItemData& block = *emulation;
        if (const CTreeItemData* data = block.GetTreeItemData(56, &block)) {
            // A name refers to a data block of the document, while any other value is the data
            // itself and is stored as hex text.
            if (data->GetValType() == ScriptValueName) {
                const int index = FindDataBlock(data->GetValue());
                // An unknown block name is passed over without a message, and the endpoint keeps
                // its data setting.
                if (index >= 0)
                    endpoint.SetDataBlockIndex(index);
            } else {
                endpoint.SetDataText(ConvertValue(data->GetValue(), data->GetValType(), ScriptValueHex));
            }
        }
        if (const CTreeItemData* size = block.GetTreeItemData(57, &block))
            endpoint.SetBufferSize(static_cast<DWORD>(NodeNumber(*size)));
        if (const CTreeItemData* ratio = block.GetTreeItemData(58, &block))
            endpoint.SetAckTerminationRatio(static_cast<DWORD>(NodeNumber(*ratio)));
        if (const CTreeItemData* reply = block.GetTreeItemData(59, &block))
            endpoint.SetReplyTime(static_cast<DWORD>(NodeNumber(*reply)));
        if (const CTreeItemData* handshake = block.GetTreeItemData(60, &block)) {
            const int code = KeywordCode(kHandshakes, handshake->GetValue());
            // An unknown handshake word leaves the endpoint's setting alone.
            if (code >= 0)
                endpoint.SetHandshakeType(static_cast<DWORD>(code));
        }
        if (const CTreeItemData* loop = block.GetTreeItemData(61, &block)) {
            const int code = KeywordCode(kLoopBack, loop->GetValue());
            // The test has to admit 0, which is the code of "false".
            if (code >= 0)
                endpoint.SetLoopBack(code);
        }
        if (const CTreeItemData* cls = block.GetTreeItemData(62, &block)) {
            endpoint.SetClassDescriptorText(cls->GetValue());
            endpoint.EnableClassDescriptor(TRUE);
        }
    }
    // Every error line adds its bit.
    ForEachChild(node, 63, [&](const CTreeItemData& error) {
        const int bit = KeywordCode(kEndpointErrors, error.GetValue());
        // The check matters because -1 cast to DWORD would have every error bit set.
        if (bit >= 0)
            endpoint.SetErrorTypes(static_cast<DWORD>(bit));
    });
}

void CAnalAdvDevModeDoc::ImportTables()
{
    const CTreeItemData* root = scriptRoot();
    const CTreeItemData* tables = root ? root->GetTreeItemData(64) : nullptr;
    // Without the tables section the strings, descriptors and requests all stay as they were.
    if (!tables)
        return;

    if (const CTreeItemData* independents = tables->GetTreeItemData(65, tables)) {
        ForEachChild(*independents, 66, [&](const CTreeItemData& entryNode) {
            // Type bits belong to the whole list: they rewrite the types of up to four entries,
            // not just the one named here. When several script entries give them, the last one
            // decides.
            if (const CTreeItemData* typeBits = entryNode.GetTreeItemData(68, &entryNode)) {
                const CString bits = BinaryText(*typeBits);
                // Two index bits can tell four entries apart, and a shorter list is limited by its
                // own size.
                const int count = std::min<int>(4, static_cast<int>(m_independents.size()));
                for (int i = 0; i < count; ++i)
                    m_independents[static_cast<size_t>(i)]->m_nType = static_cast<BYTE>(IndexedBits(bits, i, 2));
            }
            if (const CTreeItemData* indexNode = entryNode.GetTreeItemData(67, &entryNode)) {
                // The index is unsigned, so the single comparison with the size below is a full
                // range check.
                const DWORD index = ::CConvertBases::_btoi32(BinaryText(*indexNode));
                if (index < m_independents.size()) {
                    CAnalAdvDevModeIndDescData& entry = *m_independents[index];
                    entry.m_bDefined = 1;
                    // The value is looked up below the index node, not below the entry node as it
                    // is for strings and requests.
                    if (const CTreeItemData* value = indexNode->GetTreeItemData(69, indexNode))
                        entry.m_strValue = value->GetValue();
                }
            }
        });
    }

    if (const CTreeItemData* strings = tables->GetTreeItemData(70, tables)) {
        ForEachChild(*strings, 71, [&](const CTreeItemData& entryNode) {
            const CTreeItemData* indexNode = entryNode.GetTreeItemData(72, &entryNode);
            // A missing index becomes -1 and is refused by the same range check as a bad one. Only
            // entries already in the list are filled; the script adds none.
            const int index = indexNode ? NodeNumber(*indexNode) : -1;
            if (index < 0 || index >= static_cast<int>(m_strings.size()))
                return;
            CAnalAdvDevModeStringData& entry = *m_strings[static_cast<size_t>(index)];
            if (const CTreeItemData* text = entryNode.GetTreeItemData(73, &entryNode))
                entry.m_strText = text->GetValue();
            // The entry counts as defined once its index is valid, even when the script gives no
            // text and the old one stays.
            entry.m_bDefined = 1;
        });
    }

    if (const CTreeItemData* requests = tables->GetTreeItemData(74, tables)) {
        ForEachChild(*requests, 75, [&](const CTreeItemData& entryNode) {
            // As with the types, the code bits apply to the whole list, here with three index bits
            // for up to eight requests: "00010" at row 3 gives "00010011", or 19.
            if (const CTreeItemData* codeBits = entryNode.GetTreeItemData(77, &entryNode)) {
                const CString bits = BinaryText(*codeBits);
                const int count = std::min<int>(8, static_cast<int>(m_requests.size()));
                for (int i = 0; i < count; ++i)
                    m_requests[static_cast<size_t>(i)]->m_nRequest = static_cast<BYTE>(IndexedBits(bits, i, 3));
            }
            // The index is checked after the code bits, so an entry that gives only code bits
            // still changes the codes.
            const CTreeItemData* indexNode = entryNode.GetTreeItemData(76, &entryNode);
            if (!indexNode)
                return;
            const DWORD index = ::CConvertBases::_btoi32(BinaryText(*indexNode));
            if (index >= m_requests.size())
                return;
            CAnalAdvDevModeClassReqData& entry = *m_requests[index];
            entry.m_bDefined = 1;
            if (const CTreeItemData* direction = entryNode.GetTreeItemData(79, &entryNode)) {
                // Direction and recipient change only for known words; otherwise the request keeps
                // what it had.
                const int code = KeywordCode(kDirections, direction->GetValue());
                if (code >= 0)
                    entry.m_nDirection = static_cast<BYTE>(code);
            }
            if (const CTreeItemData* data = entryNode.GetTreeItemData(81, &entryNode))
                entry.m_strData = data->GetValue();
            if (const CTreeItemData* recipient = entryNode.GetTreeItemData(80, &entryNode)) {
                const int code = KeywordCode(kRecipients, recipient->GetValue());
                if (code >= 0)
                    entry.m_nRecipient = static_cast<BYTE>(code);
            }
            if (const CTreeItemData* name = entryNode.GetTreeItemData(78, &entryNode))
                entry.m_strName = name->GetValue();
        });
    }
}

void CAnalAdvDevModeDoc::ImportClock()
{
    const CTreeItemData* root = scriptRoot();
    const CTreeItemData* clock = root ? root->GetTreeItemData(99) : nullptr;
    const CTreeItemData* rate = clock ? clock->GetTreeItemData(100, clock) : nullptr;
    // Only a script that gives a rate touches the clock settings.
    if (!rate)
        return;
    CAnalPrjSettings& settings = *m_pSettings;
    // The flag and the bus speed are set as soon as a rate is present, even when its text is
    // unknown and the old clock choice stays.
    settings.m_bExternalClock = 1;
    // This is the speed ImportDeviceStructure has just stored, or the document's own when the
    // script holds no device.
    settings.m_nBusSpeedCode = m_nDeviceSpeed;
    const int index = KeywordCode(kClockRates, rate->GetValue());
    if (index >= 0)
        settings.m_nClockChoice = static_cast<BYTE>(index);
}

// --- the advanced kind's commands ------------------------------------------------------------------

BOOL CAnalAdvAdvDevModeDoc::ImportScript()
{
    // The common parts go in first and their result is not looked at; the command section is then
    // imported on its own.
    CAnalAdvDevModeDoc::ImportScript();
    ImportCommands();
    return TRUE;
}

namespace {

// Sets a field from a node's binary text when the packet has the field.
void SetPacketField(CUSBPacket& packet, int field, const CString& bits)
{
    // A packet without the field is left unchanged, so callers need not know which fields each
    // packet type has.
    if (packet.HasField(field))
        packet.SetFieldText(field, bits, CDataPattern::FormatBinary);
}

} // namespace

void CAnalAdvAdvDevModeDoc::ImportCommands()
{
    const CTreeItemData* root = scriptRoot();
    const CTreeItemData* section = root ? root->GetTreeItemData(82) : nullptr;
    if (!section)
        return;
    // The mode is set before the commands, because the end of each command asks GetResponseMode
    // whether to update its toggles. An unknown word keeps the present mode.
    if (const CTreeItemData* mode = section->GetTreeItemData(83, section)) {
        const int code = KeywordCode(kResponseModes, mode->GetValue());
        if (code >= 0)
            SetResponseMode(static_cast<DWORD>(code));
    }
    const CTreeItemData* list = section->GetTreeItemData(84, section);
    // This return comes before RemoveAll, so a section without any command keeps the document's
    // present commands.
    if (!list || !list->GetTreeItemData(85, list))
        return;
    m_pCommands->RemoveAll();
    ForEachChild(*list, 85, [&](const CTreeItemData& commandNode) {
        const CTreeItemData* name = commandNode.GetTreeItemData(86, &commandNode);
        // A command without a name gets the default one.
        CAnalAdvDevModeCmdCellData& command = *m_pCommands->AddCommand(name ? name->GetValue() : CString(kNewCommand));
        CAnalPrjSettings& settings = command.GetProgram();
        // The comparison is exact. Without this node the program keeps the speed it was created
        // with, and the end item below is chosen from that.
        if (const CTreeItemData* speed = commandNode.GetTreeItemData(87, &commandNode))
            settings.SetExerciserSpeed(speed->GetValue() == "high" ? 0 : 1);
        // A command without transactions keeps an empty program: no end
        // item, and no builder that was never bound to the list.
        if (!commandNode.GetTreeItemData(88, &commandNode))
            return;
        // Each command has its own builder, tied to that command's transfers and program. The
        // lists must be set before the first AddItem, and the builder ends with this visit while
        // the lists stay with the command.
        CExrProgramBuilder builder;
        builder.SetTransferList(&settings.m_transfers);
        builder.SetProgram(&settings.m_exrProgram);
        builder.SetDataBlockList(m_pDataBlocks);
        builder.SetEmulationFlag(1);
        ForEachChild(commandNode, 88, [&](const CTreeItemData& transactionNode) {
            // The position is reset for every transaction, so none of them depends on where the
            // one before was inserted.
            builder.SetInsertPosition(-1, -1, -1, -1, -1);
            builder.AddItem(CExrProgramBuilder::CommandAdd, CExrProgramBuilder::LevelTransaction,
                            transactionNode.GetType());
            CTransferList& transfers = settings.m_transfers;
            // The transaction just added is looked for as the first one in the first split of the
            // last transfer. Each step tolerates null, and a transaction that cannot be reached is
            // left unfilled.
            CUSBTransfer* transfer = transfers.GetAt(transfers.GetCount() - 1);
            CUSBSplit* split = transfer ? transfer->GetSplitAt(0) : nullptr;
            CUSBTransaction* transaction = split ? split->GetTransactionAt(0) : nullptr;
            if (!transaction)
                return;
            // Packets 0, 1 and 2 from the token, data and handshake nodes;
            // a missing packet ends the filling.
            const int packetTokens[3] = {89, 93, 97};
            for (int k = 0; k < 3; ++k) {
                const CTreeItemData* packetNode = transactionNode.GetTreeItemData(packetTokens[k], &transactionNode);
                // A packet missing from the transaction ends the loop, while a packet missing only
                // from the script is skipped and keeps what AddItem gave it.
                CUSBPacket* packet = transaction->GetPacketAt(k);
                if (!packet)
                    break;
                if (!packetNode)
                    continue;
                // The PID goes in ahead of the fields, so the HasField tests below see the packet
                // with its new PID.
                packet->SetPid(packetNode->GetType());
                const auto bits = [&](int token) -> const CTreeItemData* {
                    return packetNode->GetTreeItemData(token, packetNode);
                };
                switch (k) {
                case 0: {
                    const CTreeItemData* endpoint = bits(90);
                    // A token without an endpoint is set to endpoint 0 explicitly. The check and
                    // CRC5 fields are written only when the script gives them.
                    SetPacketField(*packet, CUSBPacket::FieldEndpoint, endpoint ? BinaryText(*endpoint) : CString("0000"));
                    if (const CTreeItemData* check = bits(91))
                        SetPacketField(*packet, CUSBPacket::FieldCheck, BinaryText(*check));
                    if (const CTreeItemData* crc = bits(92))
                        SetPacketField(*packet, CUSBPacket::FieldCRC5, BinaryText(*crc));
                    break;
                }
                case 1: {
                    const CTreeItemData* payload = bits(96);
                    // The payload is filled only when the packet has a data field, as neither way
                    // of setting it below goes through SetPacketField.
                    if (payload && packet->HasField(CUSBPacket::FieldData)) {
                        if (payload->GetValType() == ScriptValueName) {
                            const int index = FindDataBlock(payload->GetValue());
                            // An unknown block name leaves the payload as AddItem made it.
                            if (index >= 0)
                                packet->GetPayload().SetDataBlock(index);
                        } else {
                            packet->SetDataText(BinaryText(*payload), CDataPattern::FormatBinary);
                        }
                    }
                    if (const CTreeItemData* check = bits(94))
                        SetPacketField(*packet, CUSBPacket::FieldCheck, BinaryText(*check));
                    const CTreeItemData* crc = bits(95);
                    // Unlike the check field above, CRC16 is always written, with "0000" when the
                    // script gives none.
                    SetPacketField(*packet, CUSBPacket::FieldCRC16, crc ? BinaryText(*crc) : CString("0000"));
                    break;
                }
                default:
                    // A handshake has only its PID, set above, and the check field to fill.
                    if (const CTreeItemData* check = bits(98))
                        SetPacketField(*packet, CUSBPacket::FieldCheck, BinaryText(*check));
                    break;
                }
            }
        });
        // The end item depends on the program's speed: 0 takes the high-speed one, 2 the low-speed
        // one, and any other value the full-speed one.
        int endCode = CExrProgramBuilder::CommandFullSpeedTiming;
        switch (settings.GetExerciserSpeed()) {
        case 0:
            endCode = CExrProgramBuilder::CommandHighSpeedTiming;
            break;
        case 2:
            endCode = CExrProgramBuilder::CommandLowSpeedTiming;
            break;
        default:
            break;
        }
        // Added once, after all transactions of the command, so that it closes the program.
        builder.AddItem(endCode, -1, -1);
        // Toggles are worked out last, when the whole sequence is in place, and only in the "auto"
        // mode, whose code is 1. In "manual" mode the PIDs stay as the script wrote them.
        if (GetResponseMode() == 1)
            builder.UpdateDataToggles(-1);
    });
}
