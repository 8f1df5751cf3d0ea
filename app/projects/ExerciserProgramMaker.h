// IExerciserProgramMaker: how a run gets its exerciser program. The
// program's editors and compilers lie above the projects; the application
// hands the run engine a maker built on them.
#pragma once

#include "platform/Types.h"

class CAnalPrjSettings;
class CExerciserProgramRam;
class CTransferList;

class IExerciserProgramMaker
{
public:
    // Expands the settings' program transfers into `expanded` (one transfer
    // a transaction with frame fillers when the settings' program builder
    // choice is not 0, one a split when it is 0) and compiles them into the
    // image, which the maker allocates and clears. The compiler's result:
    // TRUE when it compiled the whole list.
    virtual BOOL MakeProgram(CAnalPrjSettings& settings, CTransferList& expanded, CExerciserProgramRam& image,
                             BOOL fixedSpeedBoard) = 0;

protected:
    ~IExerciserProgramMaker() = default;
};
