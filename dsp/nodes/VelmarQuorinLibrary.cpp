#include "dsp/nodes/VelmarQuorinLibrary.h"

#include "dsp/framework/VDSPLibrary.h"
#include "dsp/nodes/VLFOQuorin2.h"
#include "dsp/nodes/VLFOVelmar2.h"
#include "dsp/nodes/VOscQuorin2.h"
#include "dsp/nodes/VOscVelmar2.h"

using namespace VFoundation;

namespace VDSP
{
namespace
{
    using ClassFn = VClass* (*)();
    const ClassFn kVelmarQuorinClasses[] = {
        &VOscVelmar2::ConvertMode::TheClass,
        &VOscVelmar2::TheClass,
        &VLFOVelmar2::ConvertMode::TheClass,
        &VLFOVelmar2::ConvertSubRatioMode::TheClass,
        &VLFOVelmar2::TheClass,
        &VLFOQuorin2::ConvertMode::TheClass,
        &VLFOQuorin2::ConvertSubRatioMode::TheClass,
        &VLFOQuorin2::TheClass,
        &VOscQuorin2::TheClass,
    };
} // namespace

int RegisterVelmarQuorinClasses()
{
    return RegisterClassList (kVelmarQuorinClasses,
                              static_cast<int> (sizeof (kVelmarQuorinClasses) / sizeof (kVelmarQuorinClasses[0])));
}

void AddVelmarQuorinClasses() { AddLibraryClassProvider (&RegisterVelmarQuorinClasses); }
} // namespace VDSP
