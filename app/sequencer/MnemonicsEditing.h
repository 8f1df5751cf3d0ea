// What the Mnemonics dialog does to the program's mnemonic set, without its
// window: the dialog edits the set in place (its rows change the patterns at
// once), keeps the check boxes' enabled flags apart until OK, and on OK
// writes the set to "Mnemonics.cfg"; Cancel reads that file back, undoing
// the edits made since it was last written.
#pragma once

#include "app/sequencer/MnemonicSet.h"
#include "platform/CString.h"

#include <array>
#include <memory>

class CMnemonicsEditing
{
public:
    static constexpr const char* kConfigFileName = "Mnemonics.cfg";
    static constexpr const char* kDefaultExtension = "*.mnc";

    // The program's set and the path of its "Mnemonics.cfg". The check
    // boxes take the set's enabled flags; the set as it is now is kept, so
    // that Cancel can put it back when the file cannot be read.
    CMnemonicsEditing(CMnemonicSet& set, const CString& configPath);
    ~CMnemonicsEditing();

    CMnemonicSet& GetSet() { return m_set; }
    int GetCount() const { return m_set.GetCount(); }

    // The check box of pattern index (1 checked).
    int GetCheck(int index) const;
    void SetCheck(int index, int checked);

    // "Save": writes the set, with the enabled flags it holds now (the
    // boxes reach the set only by OK), to path. FALSE when it cannot.
    BOOL SaveTo(const CString& path);
    // "Load": reads a mnemonics file into the set; the patterns are shown
    // again (the row-hidden mark cleared) and the boxes keep their state.
    // A file that cannot be opened or is damaged leaves the set as it was
    // and answers FALSE. The set's pattern records are new ones afterwards:
    // the rows bind to them again.
    BOOL LoadFrom(const CString& path);
    // "OK": the boxes become the set's enabled flags and the set is written
    // to "Mnemonics.cfg". FALSE when the file could not be written (the
    // set keeps the edits all the same).
    BOOL Ok();
    // "Cancel": the set is read back from "Mnemonics.cfg"; when the file
    // cannot be read (missing, unreadable, damaged) the set is put back as
    // it was when the dialog opened. The pattern records are new ones.
    void Cancel();

private:
    // Reads path into a set of the same count first, so that a damaged
    // file changes nothing; then takes its patterns and flags.
    BOOL readInto(const CString& path);
    void takeFrom(const CMnemonicSet& source, const std::array<int, CMnemonicSet::kMaxCount>& flags);

    CMnemonicSet& m_set;
    CString m_configPath;
    std::array<int, CMnemonicSet::kMaxCount> m_checks = {};
    std::unique_ptr<CMnemonicSet> m_opened;
    std::array<int, CMnemonicSet::kMaxCount> m_openedFlags = {};
};
