// CExrProgram: the exerciser program record of a project: the speed and
// mode with which the program is built and run, the data blocks its data
// packets refer to, the editor's cursor and view options. The program's
// transfers are the project's program transfer list.
#pragma once

#include "app/model/TracePosition.h"
#include "platform/Object.h"
#include "platform/Types.h"

class CArchive;
class CDataBlockList;

class CExrProgram : public CObject
{
public:
    // The speed the creator hands in (the program's analyzer speed; full
    // speed by default), mode 1, no data blocks, view options 0.
    explicit CExrProgram(BYTE speed = 1);
    ~CExrProgram() override;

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

private:
    DWORD m_dwStored = 0;
    CDataBlockList* m_pDataBlocks = nullptr;
    CTracePosition m_editPosition;
    BYTE m_nSpeed = 1;
    DWORD m_dwMode = 1;
    BYTE m_nViewOptions = 0;
};
