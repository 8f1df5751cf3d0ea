// CRunProgramMaker: the exerciser program of a run, expanded by the program
// builder and compiled by the host exerciser's compiler.
#pragma once

#include "app/projects/ExerciserProgramMaker.h"

class CRunProgramMaker : public IExerciserProgramMaker
{
public:
    BOOL MakeProgram(CAnalPrjSettings& settings, CTransferList& expanded, CExerciserProgramRam& image,
                     BOOL fixedSpeedBoard) override;
};
