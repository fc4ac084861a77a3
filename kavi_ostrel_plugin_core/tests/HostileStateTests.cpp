// Saved states a host hands over that were damaged, or made to hurt: the
// processor refuses them whole, quickly, and keeps what it had.

#include <gtest/gtest.h>

#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_ostrel_plugin_core/Identifiers.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"

using namespace kavi;

namespace
{
juce::MemoryBlock streamOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream out;
    tree.writeToStream (out);
    return out.getMemoryBlock();
}

juce::ValueTree instanceWithOctave (int octave)
{
    juce::ValueTree instance (ids::OstrelState::typeId);
    instance.appendChild (juce::ValueTree (ids::KeyboardState::typeId).setProperty (ids::KeyboardState::hardwareOctave, octave, nullptr), nullptr);
    return instance;
}
} // namespace

TEST (HostileState, CountsBeyondTheDataAreRefusedBeforeAnythingIsRead)
{
    OstrelPluginProcessor processor;
    auto& octave = processor.getCoreDependencies().state.keyboardState.hardwareOctave;

    // An honest state is applied.
    juce::ValueTree root ("Other");
    root.appendChild (instanceWithOctave (2), nullptr);
    const auto honest = streamOf (root);
    processor.setStateInformation (honest.getData(), (int) honest.getSize());
    ASSERT_TRUE (test::pumpUntil ([&] { return (int) octave.getValue() == 2; }));

    // The same child under a child count larger than the bytes that follow:
    // JUCE's reader would take the child and stop at the end; the state is
    // damaged and is not applied.
    const auto child = streamOf (instanceWithOctave (1));
    juce::MemoryOutputStream lying;
    lying.write ("Other", 6);
    lying.writeCompressedInt (0);
    lying.writeCompressedInt ((int) child.getSize() + 1);
    lying.write (child.getData(), child.getSize());
    processor.setStateInformation (lying.getData(), (int) lying.getDataSize());

    // 84 bytes whose property count would keep the reader busy for minutes.
    juce::MemoryOutputStream spinning;
    spinning.write ("KaviKelvaneOstrel", 18);
    spinning.writeCompressedInt (0x7fffffff);
    while (spinning.getDataSize() < 84)
        spinning.writeByte ('A');
    processor.setStateInformation (spinning.getData(), (int) spinning.getDataSize());

    test::pumpFor (100);
    EXPECT_EQ ((int) octave.getValue(), 2);
}
