#include "SlotTestNodes.h"

namespace kavi::test
{
V_IMPLEMENT_CLASS (SlotFx, VDSP::VDSPNode)

template <>
VFoundation::VClass* MonoFx<0>::TheClass()
{
    if (auto* existing = VFoundation::VClass::LoadSlot (&ms_theClass))
        return existing;
    return VFoundation::VClass::CreateRecordForSlot (
        "VFilterString", &VDSP::VDSPNode::TheClass, []() -> VFoundation::VObject* { return New(); }, &InitializeClass,
        &UninitializeClass, sizeof (MonoFx<0>), &ms_theClass);
}
template <>
VFoundation::VClass* MonoFx<1>::TheClass()
{
    if (auto* existing = VFoundation::VClass::LoadSlot (&ms_theClass))
        return existing;
    return VFoundation::VClass::CreateRecordForSlot (
        "VOtherMonoFx", &VDSP::VDSPNode::TheClass, []() -> VFoundation::VObject* { return New(); }, &InitializeClass,
        &UninitializeClass, sizeof (MonoFx<1>), &ms_theClass);
}
} // namespace kavi::test

namespace kavi::test
{
template <>
VFoundation::VClass* ArpFx<2>::TheClass()
{
    if (auto* existing = VFoundation::VClass::LoadSlot (&ms_theClass))
        return existing;
    return VFoundation::VClass::CreateRecordForSlot (
        "VArpeggiator2", &VDSP::VDSPNode::TheClass, []() -> VFoundation::VObject* { return New(); }, &InitializeClass,
        &UninitializeClass, sizeof (ArpFx<2>), &ms_theClass);
}
template <>
VFoundation::VClass* ArpFx<3>::TheClass()
{
    if (auto* existing = VFoundation::VClass::LoadSlot (&ms_theClass))
        return existing;
    return VFoundation::VClass::CreateRecordForSlot (
        "VArpeggiator3", &VDSP::VDSPNode::TheClass, []() -> VFoundation::VObject* { return New(); }, &InitializeClass,
        &UninitializeClass, sizeof (ArpFx<3>), &ms_theClass);
}
} // namespace kavi::test
