// The rack on the audio thread allocates nothing, also in the block that
// first meets a new chain or new modulation maps and resolves the maps'
// targets again.

#include "RackFixture.h"
#include "tests/support/CountingAllocator.h"

using namespace kavi;
using namespace kavi::vodiv;
using namespace kavi::vodiv::test;

namespace
{
/** Allocations while the rack processes one block. */
long allocationsOfOneBlock (Rack& rack, int n)
{
    auto buffer = constantBuffer (n, 0.25f);
    kavi::test::startCountingAllocations();
    rack.process (buffer);
    return kavi::test::stopCountingAllocations();
}
} // namespace

TEST (VodivAudioThread, ResolvingTheModulationAfterAChainOrMapChangeAllocatesNothing)
{
    constexpr int block = 256;
    Rack rack (48000.0, block);
    auto& model = rack.model();
    for (int i = 0; i < 4; ++i)
        allocationsOfOneBlock (rack, block);

    // A new chain, and maps of every family over rack and slot parameters,
    // their routes out of target order.
    model.getChain().replaceSlots ({ slotOf (Effect::Kind::filter, 7), slotOf (Effect::Kind::reverb, 9) });
    const auto& slots = model.getChain().getSlots();
    ASSERT_EQ (slots.size(), 2u);
    const ParamID dry { NodeID {}, ParameterIdentifier (WetDryParameter::Kind::dry) };
    const ParamID wet { NodeID {}, ParameterIdentifier (WetDryParameter::Kind::wet) };
    const ParamID reverbFirst { slots[1].second, slots[1].first->getParameters().front()->getId() };
    const ParamID filterLast { slots[0].second, slots[0].first->getParameters().back()->getId() };
    addTarget (model.getMacros().getMap (0), reverbFirst, 0.5f);
    addTarget (model.getMacros().getMap (1), dry, 0.25f);
    addTarget (model.getLfos().getMap (0), filterLast, 0.5f);
    addTarget (model.getLfos().getMap (0), wet, 0.5f);
    addTarget (model.getEnvelopes().getMap (0), dry, 0.125f);
    runMessages();
    EXPECT_EQ (allocationsOfOneBlock (rack, block), 0);

    // A map edit alone resolves the targets again.
    addTarget (model.getEnvelopes().getMap (1), reverbFirst, 0.25f);
    runMessages();
    EXPECT_EQ (allocationsOfOneBlock (rack, block), 0);
    EXPECT_NEAR (model.computeModOnAudioThread (dry), rackParameter (rack.processor, ParameterIdentifier (WetDryParameter::Kind::dry)).getModulation(), 1e-6f);
}
