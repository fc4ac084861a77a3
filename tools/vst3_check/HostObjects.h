#pragma once

// The host side of the VST3 conversation: the objects a host hands to a
// plug-in (host application, messages, attribute lists, streams, event lists,
// parameter changes, component handler), written from the interfaces alone.

#include "tools/vst3_check/Vst3Sdk.h"

#include <atomic>
#include <cstdio>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace kavi::vst3check
{

using namespace Steinberg;

/** printf-style text (at most 511 characters). */
template <typename... Args>
std::string format (const char* pattern, Args... args)
{
    char buffer[512];
    std::snprintf (buffer, sizeof (buffer), pattern, args...);
    return buffer;
}

/** Text of a VST3 UTF-16 string, as UTF-8. */
std::string toUtf8 (const Vst::TChar* text, size_t maxLength = 128);
/** A UTF-8 text as a terminated UTF-16 string (String128 sized at most). */
std::u16string toUtf16 (const std::string& text);

/** Reference counting shared by the host objects: they start with one
    reference, owned by whoever created them, and delete themselves at zero. */
#define KAVI_VST3_REFCOUNT                                                        \
    uint32 PLUGIN_API addRef() override { return (uint32) ++refCount; }          \
    uint32 PLUGIN_API release() override                                         \
    {                                                                            \
        const auto left = --refCount;                                            \
        if (left == 0)                                                           \
            delete this;                                                         \
        return (uint32) left;                                                    \
    }                                                                            \
    std::atomic<int32> refCount { 1 };

/** Releases a reference on scope exit; holds a COM-style pointer. */
template <typename T>
class Ref
{
public:
    Ref() = default;
    explicit Ref (T* adopted) : object (adopted) {}
    Ref (const Ref& other) : object (other.object) { if (object != nullptr) object->addRef(); }
    Ref (Ref&& other) noexcept : object (other.object) { other.object = nullptr; }
    Ref& operator= (Ref other) noexcept { std::swap (object, other.object); return *this; }
    ~Ref() { reset(); }

    void reset()
    {
        if (object != nullptr)
            object->release();
        object = nullptr;
    }

    T* get() const { return object; }
    T* operator->() const { return object; }
    T& operator*() const { return *object; }
    explicit operator bool() const { return object != nullptr; }

    /** Asks `source` for interface T; empty when it has none. */
    template <typename Source>
    static Ref query (Source* source)
    {
        if (source == nullptr)
            return {};
        void* result = nullptr;
        if (source->queryInterface (T::iid, &result) != kResultOk || result == nullptr)
            return {};
        return Ref (static_cast<T*> (result));
    }

private:
    T* object = nullptr;
};

//==============================================================================
class AttributeList final : public Vst::IAttributeList
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    KAVI_VST3_REFCOUNT

    tresult PLUGIN_API setInt (AttrID id, int64 value) override;
    tresult PLUGIN_API getInt (AttrID id, int64& value) override;
    tresult PLUGIN_API setFloat (AttrID id, double value) override;
    tresult PLUGIN_API getFloat (AttrID id, double& value) override;
    tresult PLUGIN_API setString (AttrID id, const Vst::TChar* string) override;
    tresult PLUGIN_API getString (AttrID id, Vst::TChar* string, uint32 sizeInBytes) override;
    tresult PLUGIN_API setBinary (AttrID id, const void* data, uint32 sizeInBytes) override;
    tresult PLUGIN_API getBinary (AttrID id, const void*& data, uint32& sizeInBytes) override;

private:
    std::map<std::string, int64> ints;
    std::map<std::string, double> floats;
    std::map<std::string, std::u16string> strings;
    std::map<std::string, std::vector<uint8_t>> binaries;
};

class Message final : public Vst::IMessage
{
public:
    Message();
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    KAVI_VST3_REFCOUNT

    FIDString PLUGIN_API getMessageID() override { return messageId.c_str(); }
    void PLUGIN_API setMessageID (FIDString id) override { messageId = id != nullptr ? id : ""; }
    Vst::IAttributeList* PLUGIN_API getAttributes() override { return attributes.get(); }

private:
    std::string messageId;
    Ref<AttributeList> attributes;
};

/** The context handed to initialize(): names the host and makes messages and
    attribute lists for the plug-in. */
class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    KAVI_VST3_REFCOUNT

    tresult PLUGIN_API getName (Vst::String128 name) override;
    tresult PLUGIN_API createInstance (TUID cid, TUID iid, void** obj) override;

};

/** Counts what the plug-in tells its host; calls may come from any thread. */
class ComponentHandler final : public Vst::IComponentHandler
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    KAVI_VST3_REFCOUNT

    tresult PLUGIN_API beginEdit (Vst::ParamID) override { ++edits; return kResultOk; }
    tresult PLUGIN_API performEdit (Vst::ParamID, Vst::ParamValue) override { ++edits; return kResultOk; }
    tresult PLUGIN_API endEdit (Vst::ParamID) override { ++edits; return kResultOk; }
    tresult PLUGIN_API restartComponent (int32) override { ++restarts; return kResultOk; }

    std::atomic<int> edits { 0 }, restarts { 0 };

};

//==============================================================================
/** A growable in-memory IBStream. */
class MemoryStream final : public IBStream
{
public:
    MemoryStream() = default;
    explicit MemoryStream (std::vector<uint8_t> initial) : data (std::move (initial)) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    KAVI_VST3_REFCOUNT

    tresult PLUGIN_API read (void* buffer, int32 numBytes, int32* numBytesRead) override;
    tresult PLUGIN_API write (void* buffer, int32 numBytes, int32* numBytesWritten) override;
    tresult PLUGIN_API seek (int64 pos, int32 mode, int64* result) override;
    tresult PLUGIN_API tell (int64* pos) override;

    const std::vector<uint8_t>& bytes() const { return data; }
    void rewind() { position = 0; }

private:
    std::vector<uint8_t> data;
    int64 position = 0;
};

/** The events of one block, in or out. Capacity is reserved up front so that
    adding on the audio thread does not allocate in normal use. */
class EventList final : public Vst::IEventList
{
public:
    EventList() { events.reserve (4096); }

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    KAVI_VST3_REFCOUNT

    int32 PLUGIN_API getEventCount() override { return (int32) events.size(); }
    tresult PLUGIN_API getEvent (int32 index, Vst::Event& e) override;
    tresult PLUGIN_API addEvent (Vst::Event& e) override;

    void clear() { events.clear(); }
    const std::vector<Vst::Event>& all() const { return events; }

private:
    std::vector<Vst::Event> events;
};

class ParamValueQueue final : public Vst::IParamValueQueue
{
public:
    explicit ParamValueQueue (Vst::ParamID idIn) : id (idIn) {}

    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    KAVI_VST3_REFCOUNT

    Vst::ParamID PLUGIN_API getParameterId() override { return id; }
    int32 PLUGIN_API getPointCount() override { return (int32) points.size(); }
    tresult PLUGIN_API getPoint (int32 index, int32& sampleOffset, Vst::ParamValue& value) override;
    tresult PLUGIN_API addPoint (int32 sampleOffset, Vst::ParamValue value, int32& index) override;

private:
    Vst::ParamID id;
    std::vector<std::pair<int32, Vst::ParamValue>> points;
};

class ParameterChanges final : public Vst::IParameterChanges
{
public:
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override;
    KAVI_VST3_REFCOUNT

    int32 PLUGIN_API getParameterCount() override { return (int32) queues.size(); }
    Vst::IParamValueQueue* PLUGIN_API getParameterData (int32 index) override;
    Vst::IParamValueQueue* PLUGIN_API addParameterData (const Vst::ParamID& id, int32& index) override;

    void clear() { queues.clear(); }

private:
    std::vector<Ref<ParamValueQueue>> queues;
};

/** Makes a host object with its first reference owned by the Ref. */
template <typename T, typename... Args>
Ref<T> makeRef (Args&&... args)
{
    return Ref<T> (new T (std::forward<Args> (args)...));
}

} // namespace kavi::vst3check
