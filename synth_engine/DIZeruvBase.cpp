#include "synth_engine/DIZeruvBase.h"

#include "synth_engine/DIZeruvFactory.h"
#include "foundation/VString.h"
#include "foundation/VXMLFile.h"

#include <juce_core/juce_core.h>

#include <exception>

namespace DIZeruv
{
std::atomic<std::int32_t> DIZeruvBase::ms_instanceCount { 0 };

V_IMPLEMENT_CLASS (DIZeruvBase::SerializationAdapter, VFoundation::VObject)

void DIZeruvBase::SerializationAdapter::SerializeAsXML (VFoundation::VXMLFile& file)
{
    if (m_synth != nullptr)
        m_synth->SerializeAsXML (file);
}

DIZeruvBase::DIZeruvBase (DIZeruvFactory& f, VIEditorDelegate* delegate)
    : VIAudioEffectX (f.GetAudioMaster(), f.vendor, f.name, 1, f.numParams, f.uniqueID, f.isSynth, false, true,
                      delegate != nullptr),
      factory (f), editorDelegate (delegate)
{
    effect.numInputs = f.numInputs;
    effect.numOutputs = f.numOutputs;
    ++ms_instanceCount;
}

DIZeruvBase::~DIZeruvBase()
{
    --ms_instanceCount;
    chunkData.reset();
}

void DIZeruvBase::keepChunk (VFoundation::VData* data)
{
    chunkData = data; // retains the new data, then releases the old
    if (data != nullptr)
        data->Release(); // drop the creation reference: chunkData holds it now
}

// The default chunk goes through an XML document held in memory: nothing is
// written to a shared temporary folder under a fixed name.
int DIZeruvBase::getChunk (void** data, int)
{
    try
    {
        VFoundation::VXMLFile file;
        VFoundation::VString text;
        if (! file.WriteFileToString (text, "root"))
            return 0;
        SerializationAdapter adapter (this);
        file.WriteObject ("SynthRoot", adapter);
        file.CloseFile();
        if (text.Length() == 0)
            return 0;
        keepChunk (new VFoundation::VData (text.CString(), static_cast<unsigned long> (text.Length())));
        if (data != nullptr)
            *data = chunkData->Bytes();
        return static_cast<int> (chunkData->Length());
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("Engine: chunk save failed: ") + e.what());
        return 0;
    }
}

int DIZeruvBase::setChunk (void* data, int byteSize, int)
{
    if (data == nullptr || byteSize <= 0)
        return 0;
    try
    {
        VFoundation::VXMLFile file;
        VFoundation::VString text (std::string (static_cast<const char*> (data), static_cast<size_t> (byteSize)).c_str());
        if (! file.ReadFileFromString (text, "root"))
        {
            juce::Logger::writeToLog ("Engine: chunk is not a readable document");
            return 0;
        }
        SerializationAdapter adapter (this);
        file.ReadObject ("SynthRoot", adapter);
        file.CloseFile();
        return 1;
    }
    catch (const std::exception& e)
    {
        juce::Logger::writeToLog (juce::String ("Engine: chunk load failed: ") + e.what());
        return 0;
    }
}

//==============================================================================
bool DIZeruvMIDIAdapter::StoreMIDIEvents (VstEvents* events)
{
    if (count >= kMaxBlocks || events == nullptr)
        return false;
    blocks[count] = events;
    positions[count] = 0;
    ++count;
    return true;
}

bool DIZeruvMIDIAdapter::ProcessCollectedMIDIEvents (int sampleFrames, bool scanOnly, bool clear)
{
    bool result = false;
    if (scanOnly)
    {
        for (int b = 0; b < count; ++b)
        {
            VstEvents* block = blocks[b];
            while (positions[b] < block->numEvents)
            {
                const VstEvent* e = block->events[positions[b]];
                if (e != nullptr && e->type == kVstMidiType)
                {
                    result = true;
                    break;
                }
                ++positions[b];
            }
        }
    }
    else
    {
        while (count > 0)
        {
            int best = -1;
            int bestDelta = sampleFrames + 1;
            for (int b = 0; b < count; ++b)
            {
                if (positions[b] >= blocks[b]->numEvents)
                    continue;
                const VstEvent* e = blocks[b]->events[positions[b]];
                const int delta = e != nullptr ? e->deltaFrames : 0;
                if (delta < bestDelta)
                {
                    bestDelta = delta;
                    best = b;
                }
            }
            if (best < 0)
                break;
            const VstEvent* e = blocks[best]->events[positions[best]];
            if (e != nullptr && e->type == kVstMidiType)
                result = ProcessMidiEvent (reinterpret_cast<const VstMidiEvent*> (e)) || result;
            ++positions[best];
        }
    }
    if (clear)
        count = 0;
    return result;
}
} // namespace DIZeruv
