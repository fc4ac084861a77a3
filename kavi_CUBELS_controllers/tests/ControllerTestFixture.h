#pragma once

// A fake driver client that records what it sends and keeps each unit's heap,
// a recording analytics facade, a gesture recorder, and one instance's worth
// of core state objects for the device programs.

#include <gtest/gtest.h>

#include "kavi_CUBELS_controllers/programs/PadColours.h"
#include "kavi_internal_plugins/tests/MessagePump.h"
#include "kavi_khwd_client/HeapImage.h"
#include "kavi_nexlo_api/Analytics.h"
#include "kavi_ostrel_plugin_core/hooks/MidiHooks.h"
#include "kavi_ostrel_plugin_core/state/OstrelState.h"
#include "tests/support/BareProcessor.h"
#include "tests/support/FixedMPEConfigurationState.h"
#include "tests/support/TestEnvironment.h"

#include <map>

namespace kavi::test
{
/** Records every message it would send; heap writes also land in a heap image
    per unit. Messages from the service are injected as the service would
    send them. */
class FakeClient : public KHWDClient
{
public:
    std::vector<juce::ValueTree> sent;
    std::map<unsigned long long, HeapImage> heaps;

    void addUnit (unsigned long long uid, const juce::String& type)
    {
        juce::ValueTree unit (KHWDProtocol::IDs::cubel);
        unit.setProperty (KHWDProtocol::IDs::uid, (juce::int64) uid, nullptr);
        unit.setProperty (KHWDProtocol::IDs::type, type, nullptr);
        topology.appendChild (unit, nullptr);
    }

    void grant (unsigned long long uid) { activeCubels.addIfNotAlreadyThere (uid); }

    void inject (const juce::ValueTree& message) { packageReceived (message); }

    void scriptLoaded (unsigned long long uid) { inject (KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::scriptLoaded, uid)); }

    void touch (unsigned long long uid, int index, float x, float y, bool start, bool end, float z = 0.5f, std::optional<juce::Point<float>> startPoint = {})
    {
        auto message = KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::touch, uid);
        const auto origin = startPoint.value_or (juce::Point<float> (x, y));
        message.setProperty (KHWDProtocol::IDs::index, index, nullptr);
        message.setProperty (KHWDProtocol::IDs::x, x, nullptr);
        message.setProperty (KHWDProtocol::IDs::y, y, nullptr);
        message.setProperty (KHWDProtocol::IDs::z, z, nullptr);
        message.setProperty (KHWDProtocol::IDs::touchStart, start, nullptr);
        message.setProperty (KHWDProtocol::IDs::touchEnd, end, nullptr);
        message.setProperty (KHWDProtocol::IDs::startX, origin.x, nullptr);
        message.setProperty (KHWDProtocol::IDs::startY, origin.y, nullptr);
        inject (message);
    }

    void button (unsigned long long uid, int index, bool pressed)
    {
        auto message = KHWDProtocol::getValueTreeWithUid (KHWDProtocol::IDs::controlButton, uid);
        message.setProperty (KHWDProtocol::IDs::type, index, nullptr);
        message.setProperty (KHWDProtocol::IDs::pressed, pressed, nullptr);
        inject (message);
    }

    /** The children of "ConfigureCubel" messages of one type, in order. */
    std::vector<juce::ValueTree> configured (const juce::Identifier& childType, std::optional<unsigned long long> uid = {}) const
    {
        std::vector<juce::ValueTree> result;
        for (const auto& message : sent)
            if (message.hasType (KHWDProtocol::IDs::configureCubel) && (! uid || KHWDProtocol::readUid (message) == *uid))
                for (auto child : message)
                    if (child.hasType (childType))
                        result.push_back (child);
        return result;
    }

    /** Config items sent for a unit, as (item, value) pairs. */
    std::vector<std::pair<int, int>> configItems (unsigned long long uid) const
    {
        std::vector<std::pair<int, int>> items;
        for (const auto& item : configured (KHWDProtocol::IDs::configVariable, uid))
            items.emplace_back ((int) item[KHWDProtocol::IDs::index], (int) item[KHWDProtocol::IDs::value]);
        return items;
    }

    std::vector<std::array<int, 3>> programEvents (unsigned long long uid) const
    {
        std::vector<std::array<int, 3>> events;
        for (const auto& e : configured (KHWDProtocol::IDs::programEvent, uid))
            events.push_back ({ (int) e[KHWDProtocol::IDs::eventValue1], (int) e[KHWDProtocol::IDs::eventValue2], (int) e[KHWDProtocol::IDs::eventValue3] });
        return events;
    }

    int countHeapWrites (unsigned long long uid) const
    {
        int count = 0;
        for (auto type : { KHWDProtocol::IDs::heapInt, KHWDProtocol::IDs::heapByte, KHWDProtocol::IDs::heapBits })
            count += (int) configured (type, uid).size();
        return count;
    }

    HeapImage& heap (unsigned long long uid) { return heaps.try_emplace (uid, 256).first->second; }

protected:
    void sendToService (const juce::ValueTree& message) override
    {
        sent.push_back (message.createCopy());
        if (! message.hasType (KHWDProtocol::IDs::configureCubel))
            return;

        auto& image = heap (KHWDProtocol::readUid (message));
        for (auto child : message)
        {
            const int offset = child[KHWDProtocol::IDs::heapOffset];
            if (child.hasType (KHWDProtocol::IDs::heapInt))
                image.setHeapInt (offset, (int) child[KHWDProtocol::IDs::value]);
            else if (child.hasType (KHWDProtocol::IDs::heapByte))
                image.setHeapByte (offset, (uint8_t) (int) child[KHWDProtocol::IDs::value]);
            else if (child.hasType (KHWDProtocol::IDs::heapBits))
                image.setHeapBits (offset, (int) child[KHWDProtocol::IDs::numBits], (uint32_t) (juce::int64) child[KHWDProtocol::IDs::value]);
        }
    }
};

/** The script last loaded for the unit (the file its config node records), without extension. */
inline juce::String loadedScript (KHWDClient& client, unsigned long long uid)
{
    const auto record = client.getOrCreateConfigNodeForUid (uid).getChildWithName (KHWDProtocol::IDs::quillet);
    return juce::File (record[KHWDProtocol::IDs::file].toString()).getFileNameWithoutExtension();
}

/** Keeps every event it is asked to log. */
class RecordingAnalytics : public Analytics
{
public:
    RecordingAnalytics() : Analytics ("test", "1.0") {}

    struct Event
    {
        juce::String name;
        std::map<juce::String, juce::String> properties;
    };
    std::vector<Event> events;

    void logEvent (const juce::String& name, const std::vector<AnalyticsImpl::NameValuePair>& params, std::vector<AnalyticsEndpointID>) override
    {
        Event e { name, {} };
        for (const auto& p : params)
            e.properties[p.name] = p.value.text;
        events.push_back (e);
    }

    int count (const juce::String& name) const
    {
        return (int) std::count_if (events.begin(), events.end(), [&] (const Event& e) { return e.name == name; });
    }
};

/** Records gestures and values of the parameters it watches; a gesture that
    opens twice or closes unopened is counted as unbalanced. */
class GestureRecorder : private juce::AudioProcessorParameter::Listener
{
public:
    ~GestureRecorder() override
    {
        for (auto* p : watched)
            p->removeListener (this);
    }

    void watch (juce::AudioProcessorParameter& parameter)
    {
        parameter.addListener (this);
        watched.push_back (&parameter);
    }

    std::map<int, int> open;
    std::map<int, int> begins, ends;
    std::vector<std::pair<int, float>> values;
    int unbalanced = 0;

    bool isOpen (const juce::AudioProcessorParameter& p) const
    {
        const auto it = open.find (p.getParameterIndex());
        return it != open.end() && it->second > 0;
    }

    int allOpen() const
    {
        int n = 0;
        for (const auto& [index, count] : open)
            n += count;
        return n;
    }

private:
    void parameterValueChanged (int index, float value) override { values.emplace_back (index, value); }
    void parameterGestureChanged (int index, bool starting) override
    {
        auto& depth = open[index];
        if (starting)
        {
            ++begins[index];
            if (depth != 0)
                ++unbalanced;
            ++depth;
        }
        else
        {
            ++ends[index];
            if (depth != 1)
                ++unbalanced;
            depth = juce::jmax (0, depth - 1);
        }
    }

    std::vector<juce::AudioProcessorParameter*> watched;
};

/** One instance's core objects, with the fake client in place of the real one. */
struct CoreObjects
{
    CoreObjects()
    {
        CubelPadColours::setPartColourFunction ([] (DrumPad::PartKind kind) { return juce::Colour (0xff000010u + (juce::uint32) kind); });
    }
    ~CoreObjects() { CubelPadColours::setPartColourFunction ({}); }

    BareProcessor processor;
    juce::UndoManager undoManager;
    FakeClient client;
    DeviceManager deviceManager;
    SoundLibrary soundLibrary { makeScratchFolder ("favourites").getChildFile ("favourites.xml") };
    KaviPluginChain chain { std::make_unique<juce::AudioProcessorGraph>(), juce::Array<juce::AudioPluginFormat*>() };
    KadiZeruvChainArranger arranger { chain, &undoManager };
    OstrelState state { processor, deviceManager, arranger, client, undoManager, soundLibrary };
    OstrelPluginParameters& parameters = state.parameters;
    DrumPad::State& padState = state.modeMembers.padState;
    RecordingAnalytics analytics;

    /** Every host parameter reports its gestures to `gestures`. */
    GestureRecorder gestures;
    void watchAllParameters()
    {
        for (auto* p : processor.getParameters())
            gestures.watch (*p);
    }
};
} // namespace kavi::test
