/*
 * Writes the capture projects that the board's memory search uses. PreparedProjectFiles decides
 * which files there are, and WritePreparedProjects goes through that list and reads a project's
 * contents back out of its file name, so the names and the parsing must change together. The
 * writers fill pattern slots of a new document, give its sequencer one state that stores some of
 * them, and save it.
 */
#include "app/search/PreparedSearchProjects.h"

#include "app/model/USBPacket.h"
#include "app/projects/AnalAdvCapDoc.h"
#include "app/search/HwSearchDefinitions.h"
#include "app/sequencer/MnemonicSet.h"
#include "app/sequencer/Sequencer.h"

#include <sys/stat.h>

#include <initializer_list>

namespace hwsearch {

namespace {

// The values are the slot numbers of the filter projects, so the order here fixes the layout in
// the saved files.
enum Slot
{
    TokenIn,
    TokenOut,
    TokenSetup,
    TokenPing,
    AnyData,
    Split,
    AnyHandshake,
    Sof,
};

void token(CMnemonicSet& set, int slot, int pid, const char* name)
{
    CUSBPacket* p = set.GetPattern(slot);
    p->Reset();
    p->SetPid(pid);
    p->SetName(name);
}

// A user-defined pattern of the PID byte alone.
void pidByte(CMnemonicSet& set, int slot, const char* bits, const char* name)
{
    CUSBPacket* p = set.GetPattern(slot);
    p->Reset();
    p->SetPid(CUSBPacket::PidUserDefined);
    // The high half of a PID byte is the complement of the low half. DATA0 is 11000011 and fits
    // XX00XX11; ACK is 11010010 and fits XX01XX10.
    p->SetDataText(bits, 4);
    p->SetName(name);
}

// One state that stores the slots given and raises the trigger.
void oneState(CSequencer& seq, std::initializer_list<int> slots)
{
    seq.RemoveAllStates();
    CSeqState* state = seq.AddState();
    CSeqEventExpr expr;
    for (int slot : slots)
        expr.AddMnemonic(slot);
    state->GetCaptureCondition() = expr;
    state->SetAction(CSeqState::SetTrigger, 1);
    // There is one state, so going to state 0 means staying in it.
    state->GetIfStatement().SetNextState(0);
}

BOOL save(CAnalAdvCapDoc& doc, const std::string& path)
{
    return doc.OnSaveDocument(path.c_str());
}

BOOL writeFilter(const std::string& path, bool nonSplit, bool nonData)
{
    CAnalAdvCapDoc doc;
    CMnemonicSet& set = doc.GetSettings().m_capturePatterns;
    token(set, TokenIn, CUSBPacket::PidIn, "In");
    token(set, TokenOut, CUSBPacket::PidOut, "Out");
    token(set, TokenSetup, CUSBPacket::PidSetup, "Setup");
    token(set, TokenPing, CUSBPacket::PidPing, "Ping");
    pidByte(set, AnyData, "XX00XX11", "Data");
    token(set, Split, CUSBPacket::PidSplit, "Split");
    pidByte(set, AnyHandshake, "XX01XX10", "Handshake");
    token(set, Sof, CUSBPacket::PidSof, "SOF");
    CSequencer& seq = doc.GetSettings().m_sequencer;
    // Whichever branch is taken, all eight slots are already defined; the branch decides which of
    // them the state stores.
    if (nonSplit && nonData)
        oneState(seq, {Split, AnyData});
    else if (nonSplit)
        oneState(seq, {Split});
    else if (nonData)
        oneState(seq, {AnyData});
    else
        oneState(seq, {TokenIn, TokenOut, TokenSetup, TokenPing, AnyData, Split, AnyHandshake, Sof});
    return save(doc, path);
}

BOOL writeUdd(const std::string& path)
{
    CAnalAdvCapDoc doc;
    CMnemonicSet& set = doc.GetSettings().m_capturePatterns;
    token(set, 0, CUSBPacket::PidIn, "In");
    token(set, 1, CUSBPacket::PidOut, "Out");
    token(set, 2, CUSBPacket::PidSetup, "Setup");
    token(set, 3, CUSBPacket::PidPing, "Ping");
    oneState(doc.GetSettings().m_sequencer, {0, 1, 2, 3});
    return save(doc, path);
}

BOOL writeUld(const std::string& path, bool highSpeed, bool in)
{
    CAnalAdvCapDoc doc;
    CMnemonicSet& set = doc.GetSettings().m_capturePatterns;
    const int own = in ? CUSBPacket::PidIn : CUSBPacket::PidOut;
    const int other = in ? CUSBPacket::PidOut : CUSBPacket::PidIn;
    token(set, 0, own, "A");
    token(set, 1, own, "B");
    token(set, 2, CUSBPacket::PidSetup, "SetupA");
    token(set, 3, other, "OtherA");
    token(set, 4, other, "OtherB");
    if (highSpeed) {
        // PING exists at high speed alone. Slots 5 and 6 stay as the new document has them.
        token(set, 7, CUSBPacket::PidPing, "PingB");
        oneState(doc.GetSettings().m_sequencer, {0, 1, 2, 3, 4, 7});
    } else {
        oneState(doc.GetSettings().m_sequencer, {0, 1, 2, 3, 4});
    }
    return save(doc, path);
}

} // namespace

std::vector<std::string> PreparedProjectFiles()
{
    std::vector<std::string> files;
    for (int digits = 0; digits < 8; ++digits) {
        // The three bits of digits become three characters, highest first: 6 gives Filter110.acp.
        // Values 1 to 3 also get an HS file, which makes 18 files with the seven added below.
        const std::string name = std::string("Filter") + char('0' + (digits >> 2 & 1)) + char('0' + (digits >> 1 & 1)) +
                                 char('0' + (digits & 1)) + ".acp";
        files.push_back(kFilteringFolder + name);
        if (digits >= 1 && digits <= 3)
            files.push_back(std::string(kFilteringFolder) + "HS" + name);
    }
    files.push_back(std::string(kUldFolder) + "UDD_HS.acp");
    files.push_back(std::string(kUldFolder) + "UDD_FS.acp");
    for (const char* speed : {"HS_", "FS_"})
        for (const char* direction : {"IN", "OUT"})
            files.push_back(std::string(kUldFolder) + "ULD_" + speed + direction + ".acp");
    files.push_back(kSearchProject);
    return files;
}

BOOL WritePreparedProjects(const std::string& systemDataDir)
{
    // The folders must exist before the files in them are saved. The result is not looked at
    // because mkdir also fails when the folder is already there.
    for (const char* folder : {kFilteringFolder, kUldFolder})
        ::mkdir((systemDataDir + folder).c_str(), 0777);
    for (const std::string& file : PreparedProjectFiles()) {
        const std::string path = systemDataDir + file;
        // Without a '/' rfind gives npos, and npos + 1 is 0, so the whole name is kept.
        const std::string name = file.substr(file.rfind('/') + 1);
        BOOL ok = FALSE;
        if (name.rfind("Filter", 0) == 0 || name.rfind("HSFilter", 0) == 0) {
            // For HSFilter011.acp the digits start at 2 + 6 = 8: the first is 0 and the third is
            // 1, so data packets alone are stored. The second digit does not change the contents.
            const size_t at = name.find("Filter") + 6;
            ok = writeFilter(path, name[at] == '1', name[at + 2] == '1');
        } else if (name.rfind("UDD_", 0) == 0) {
            ok = writeUdd(path);
        } else if (name.rfind("ULD_", 0) == 0) {
            ok = writeUld(path, name.rfind("ULD_HS_", 0) == 0, name.find("_IN.") != std::string::npos);
        } else {
            CAnalAdvCapDoc doc;
            ok = doc.OnSaveDocument(path.c_str());
        }
        // The first failure ends the run; files written before it stay.
        if (!ok)
            return FALSE;
    }
    return TRUE;
}

} // namespace hwsearch
