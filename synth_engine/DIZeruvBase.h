#pragma once

#include "synth_engine/VIAudioEffectX.h"
#include "foundation/VData.h"
#include "foundation/VObject.h"

#include <atomic>
#include <cstdint>

namespace VFoundation
{
class VXMLFile;
}

namespace DIZeruv
{
class DIZeruvFactory;
class VIEditorDelegate;

/** Turns a factory's synth info into an effect, counts live synths and gives
    a default chunk save and load through an XML document held in memory. */
class DIZeruvBase : public VIAudioEffectX
{
public:
    DIZeruvBase (DIZeruvFactory& factory, VIEditorDelegate* editorDelegate);
    ~DIZeruvBase() override;

    int getChunk (void** data, int isPreset) override;
    int setChunk (void* data, int byteSize, int isPreset) override;

    virtual void Initialize() {}
    virtual void SerializeAsXML (VFoundation::VXMLFile&) {}
    virtual void Uninitialize() = 0;

    static int InstanceCount() { return ms_instanceCount.load(); }

    /** The serialisable face of a synth inside a chunk document. */
    class SerializationAdapter : public VFoundation::VObject
    {
        V_DECLARE_CLASS (SerializationAdapter)
    public:
        SerializationAdapter() : VObject (TheClass()) {}
        explicit SerializationAdapter (DIZeruvBase* synth) : VObject (TheClass()), m_synth (synth) {}
        void SerializeAsXML (VFoundation::VXMLFile& file) override;

    private:
        DIZeruvBase* m_synth = nullptr;
    };

protected:
    /** Keeps the bytes handed out by getChunk alive until the next save. */
    void keepChunk (VFoundation::VData* data);
    const VFoundation::VData* lastChunk() const { return chunkData.get(); }

    VFoundation::VObjectRef<VFoundation::VData> chunkData;
    DIZeruvFactory& factory;
    VIEditorDelegate* editorDelegate = nullptr;

private:
    static std::atomic<std::int32_t> ms_instanceCount;
};

/** Collects the VstEvents blocks of one processing call and replays their
    MIDI events merged in time order. Audio thread only. */
class DIZeruvMIDIAdapter
{
public:
    static constexpr int kMaxBlocks = 1024;

    virtual ~DIZeruvMIDIAdapter() = default;
    virtual bool StoreMIDIEvents (VstEvents* events);
    virtual bool ProcessCollectedMIDIEvents (int sampleFrames, bool scanOnly, bool clear);
    virtual bool ProcessMidiEvent (const VstMidiEvent* event) = 0;

    int CollectedBlockCount() const { return count; }

private:
    int count = 0;
    VstEvents* blocks[kMaxBlocks] = {};
    std::int32_t positions[kMaxBlocks] = {};
};
} // namespace DIZeruv
