#include "dsp/effects/TimeEffectsLibrary.h"

#include "dsp/effects/VChorus.h"
#include "dsp/effects/VChorusLirenth.h"
#include "dsp/effects/VCombArray.h"
#include "dsp/effects/VDelayTempo.h"
#include "dsp/effects/VFlanger.h"
#include "dsp/effects/VMorvantixReverb.h"
#include "dsp/effects/VPatternDelay.h"
#include "dsp/effects/VPhaseArray.h"
#include "dsp/effects/VPhaser12.h"
#include "dsp/effects/VReverbS.h"
#include "dsp/framework/VDSPLibrary.h"

using namespace VFoundation;

namespace VDSP
{
namespace
{
    using ClassFn = VClass* (*) ();
    const ClassFn kTimeEffectClasses[] = {
        &VDSPMorvantixReverb::TheClass,
        &VDelayStereo::TheClass,
        &VDelayMono::TheClass,
        &VDelayStereoDirty::TheClass,
        &VReverbS::TheClass,
        &VChorus::TheClass,
        &VChorusS::TheClass,
        &VFlanger::ConvertMode::TheClass,
        &VFlangerS::ConvertMode::TheClass,
        &VFlanger::TheClass,
        &VFlangerS::TheClass,
        &VPhaser12::ConvertMode::TheClass,
        &VPhaser12::TheClass,
        &VPhaseArray::ConvertMode::TheClass,
        &VPhaseArray::TheClass,
        &VChorusLirenth::ConvertChorusMode::TheClass,
        &VChorusLirenth::TheClass,
        &VPatternDelay::ConvertStepLength::TheClass,
        &VPatternDelay::ConvertStepCount::TheClass,
        &VPatternDelay::TheClass,
        &VCombArray::ConvertCombMode::TheClass,
        &VCombArray::TheClass,
    };

    int registerTimeEffects()
    {
        // Shared choice lists exist from library start on, so that no block
        // ever creates one.
        VConvertTimeBeat::ConvertMode::GetConvertor();
        VFlanger::ConvertMode::GetConvertor();
        VFlangerS::ConvertMode::GetConvertor();
        VPhaser12::ConvertMode::GetConvertor();
        VConvertFrequencyBeat::ConvertMode::GetConvertor();
        VPhaseArray::ConvertMode::GetConvertor();
        VChorusLirenth::ConvertChorusMode::GetConvertor();
        VPatternDelay::ConvertStepLength::GetConvertor();
        VPatternDelay::ConvertStepCount::GetConvertor();
        VCombArray::ConvertCombMode::GetConvertor();
        VConvertCentsFreq::ConvertMode::GetConvertor();
        return RegisterClassList (kTimeEffectClasses, static_cast<int> (sizeof (kTimeEffectClasses) / sizeof (kTimeEffectClasses[0])));
    }

    [[maybe_unused]] const bool g_added = AddLibraryClassProvider (&registerTimeEffects);
} // namespace

int RegisterTimeEffectClasses() { return registerTimeEffects(); }
} // namespace VDSP
