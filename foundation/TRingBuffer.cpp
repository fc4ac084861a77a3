#include "foundation/TRingBuffer.h"

#include "foundation/VString.h"

#include <string>

namespace VFoundation
{
VClass* TRingBuffer<VObject, TRefCounted>::ms_theClass = nullptr;

VClass* TRingBuffer<VObject, TRefCounted>::TheClass()
{
    if (VClass* existing = VClass::LoadSlot (&ms_theClass))
        return existing;
    // The name is built from the element class's record.
    static std::string name;
    VClass* element = VObject::TheClass();
    name = std::string ("TRingBuffer_") + (element != nullptr ? element->Name() : "VObject");
    return VClass::CreateRecordForSlot (
        name.c_str(), &VObject::TheClass, []() -> VObject* { return New(); }, &InitializeClass, &UninitializeClass,
        sizeof (TRingBuffer), &ms_theClass);
}
} // namespace VFoundation
