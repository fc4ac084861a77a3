#include "kavi_internal_plugins/MidiMessageTransmitter.h"

namespace kavi
{
MidiMessageTransmitter::MidiMessageTransmitter()
{
    // One message at a time goes in through this one-element array, so that
    // the audio thread never grows it.
    writeBuffer.add (Message {});
    readBuffer.ensureStorageAllocated (1);
}

MidiMessageTransmitter::~MidiMessageTransmitter()
{
    cancelPendingUpdate();
}

void MidiMessageTransmitter::transmit (const juce::MidiBuffer& midi)
{
    if (midi.isEmpty())
        return;

    onMidiBuffer (midi);

    for (const auto metadata : midi)
    {
        if (fifo.getFreeSpace() < 1)
            continue; // full: dropped, the message thread is behind

        auto& slot = writeBuffer.getReference (0);
        slot.key = 0;
        slot.item = juce::MidiMessage (metadata.data, metadata.numBytes, static_cast<double> (metadata.samplePosition));
        fifo.addToFifo (writeBuffer, 1);
    }

    triggerAsyncUpdate();
}

void MidiMessageTransmitter::handleAsyncUpdate()
{
    while (fifo.getNumReady() > 0)
    {
        readBuffer.clearQuick();
        const int numRead = fifo.readFromFifo (readBuffer, 1);
        const juce::MidiMessage message = numRead > 0 ? readBuffer.getReference (0).item : juce::MidiMessage();
        onMidiMessage (nullptr, message);
    }
}
} // namespace kavi
