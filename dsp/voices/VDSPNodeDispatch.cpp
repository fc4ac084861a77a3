#include "dsp/voices/VDSPNodeDispatch.h"

#include "foundation/VCPUInfo.h"

namespace VDSP
{
namespace
{
    /** Whether this processor runs a level's code, from the flags that the
        foundation library fills once (no probing, no lock). */
    bool processorRunsLevel (int level)
    {
        using VFoundation::VCPUInfo;
        switch (level)
        {
            case 1: return VCPUInfo::ms_bHasSSE2;
            case 2: return VCPUInfo::ms_bHasSSE4_1;
            case 3: return VCPUInfo::ms_bHasSSE4_1 && VCPUInfo::ms_bHasAVX;
            case 4: return VCPUInfo::ms_bHasSSE4_1 && VCPUInfo::ms_bHasAVX && VCPUInfo::ms_bHasFMA;
            default: return false;
        }
    }
} // namespace

int NodeDispatchPath (int voicesToProcess)
{
    if (voicesToProcess <= 4)
        return 0;
    const int level = VFoundation::VCPUInfo::GetSIMDSupport();
    // A forced level is never entered on a processor that lacks it.
    return processorRunsLevel (level) ? level : -1;
}
} // namespace VDSP
