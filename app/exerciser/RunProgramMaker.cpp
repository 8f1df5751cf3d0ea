#include "app/exerciser/RunProgramMaker.h"

#include "app/exerciser/ExrCompiler.h"
#include "app/exerciser/ExrProgramBuilder.h"
#include "app/hardware/MemoryImages.h"
#include "app/projects/AnalPrjSettings.h"

BOOL CRunProgramMaker::MakeProgram(CAnalPrjSettings& settings, CTransferList& expanded, CExerciserProgramRam& image,
                                   BOOL fixedSpeedBoard)
{
    CExrProgramBuilder builder;
    builder.SetProgram(&settings.m_exrProgram);
    builder.SetDataBlockList(&settings.m_dataBlocks);
    builder.SetSpeedCodeTarget(&settings.m_dwSpeedItemCode);
    builder.SetTransferList(&expanded);
    if (settings.m_dwProgramBuilder != 0)
        builder.ExpandWithFrameFill(&settings.m_transfers);
    else
        builder.ExpandToSplits(&settings.m_transfers);
    CExrCompiler compiler(&image, &expanded, &settings.m_exrProgram, &settings.m_dataBlocks, fixedSpeedBoard);
    return compiler.Compile();
}
