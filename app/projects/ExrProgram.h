// CExrProgram: the exerciser program record of a project: the speed and
// mode with which the program is built and run, the data blocks its data
// packets refer to, the editor's cursor and view options. The program's
// transfers that the editor, the generators and the run use are the
// project's program transfer list; the record owns a transfer list of its
// own besides, which is not stored.
#pragma once

#include "app/capture/TransferList.h"
#include "app/model/TracePosition.h"
#include "app/projects/ProjectEnvironment.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CArchive;
class CDataBlockList;

class CExrProgram : public CObject
{
public:
    // The speed the creator hands in (the program's analyzer speed; full
    // speed by default), mode 1, no data blocks, the view options of the
    // choices (none by default: 0).
    explicit CExrProgram(BYTE speed = 1, const SExrViewChoices& view = {});
    // Deletes the transfers of the record's own list.
    ~CExrProgram() override;
    CExrProgram(const CExrProgram&) = delete;
    CExrProgram& operator=(const CExrProgram&) = delete;

    // The view options byte of the choices: the bits are or-ed, so the
    // first and the fourth choice together set 0x20 once.
    static BYTE ViewOptionsOf(const SExrViewChoices& view);

    // Stored word (32-bit), speed (8-bit), mode (32-bit), view options
    // (8-bit), then the edit position's own record.
    void Serialize(CArchive& ar) override;

    // 0 high speed, 1 full speed, 2 low speed.
    BYTE GetSpeed() const { return m_nSpeed; }
    void SetSpeed(BYTE speed) { m_nSpeed = speed; }
    // Nonzero: the board plays the host.
    DWORD GetMode() const { return m_dwMode; }
    void SetMode(DWORD mode) { m_dwMode = mode; }
    CDataBlockList* GetDataBlocks() const { return m_pDataBlocks; }
    void SetDataBlocks(CDataBlockList* blocks) { m_pDataBlocks = blocks; }
    BYTE GetViewOptions() const { return m_nViewOptions; }
    void SetViewOptions(BYTE options) { m_nViewOptions = options; }
    void SetEditPosition(const CTracePosition& position) { m_editPosition = position; }
    CTracePosition* GetEditPosition() { return &m_editPosition; }
    CTransferList& GetTransfers() { return m_transfers; }
    DWORD GetStoredWord() const { return m_dwStored; }
    void SetStoredWord(DWORD word) { m_dwStored = word; }

private:
    CTransferList m_transfers;
    DWORD m_dwStored = 0;
    CDataBlockList* m_pDataBlocks = nullptr;
    CTracePosition m_editPosition;
    BYTE m_nSpeed = 1;
    DWORD m_dwMode = 1;
    BYTE m_nViewOptions = 0;
};
