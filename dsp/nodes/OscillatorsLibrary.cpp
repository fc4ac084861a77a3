#include "dsp/nodes/OscillatorsLibrary.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/VOscCS80.h"
#include "dsp/nodes/VOscDrum.h"
#include "dsp/nodes/VOscFMArray.h"
#include "dsp/nodes/VOscMultiD.h"

using namespace VFoundation;

namespace VDSP
{
namespace
{
    using ClassFn = VClass* (*)();
    const ClassFn kOscillatorClasses[] = {
        &VOscDrum::ConvertMode::TheClass,
        &VOscDrum::ConvertFMMode::TheClass,
        &VOscDrum::TheClass,
        &VOscCS80::ConvertMode::TheClass,
        &VOscCS80::TheClass,
        &VOscFMArray::TheClass,
        &VOscMultiD::TheClass,
    };
} // namespace

int RegisterOscillatorClasses()
{
    return RegisterClassList (kOscillatorClasses,
                              static_cast<int> (sizeof (kOscillatorClasses) / sizeof (kOscillatorClasses[0])));
}

void AddOscillatorClasses() { AddLibraryClassProvider (&RegisterOscillatorClasses); }
} // namespace VDSP
