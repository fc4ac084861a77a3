// The interface ids the checker uses, defined once for the whole program.
// The base interfaces (FUnknown, IPluginBase, the factories, IBStream) get
// theirs from the SDK's coreiids.cpp; the Vst ones the checker touches are
// defined here.

#include "tools/vst3_check/Vst3Sdk.h"

namespace Steinberg::Vst
{
DEF_CLASS_IID (IAttributeList)
DEF_CLASS_IID (IAudioProcessor)
DEF_CLASS_IID (IComponent)
DEF_CLASS_IID (IComponentHandler)
DEF_CLASS_IID (IConnectionPoint)
DEF_CLASS_IID (IEditController)
DEF_CLASS_IID (IEventList)
DEF_CLASS_IID (IHostApplication)
DEF_CLASS_IID (IMessage)
DEF_CLASS_IID (IParamValueQueue)
DEF_CLASS_IID (IParameterChanges)
DEF_CLASS_IID (IUnitInfo)
} // namespace Steinberg::Vst
