#pragma once

// Modulation maps: per source, the parameters it drives (by graph node and
// parameter identifier) with an amplitude, a polarity, an enabled flag and a
// response curve. Every edit is an undoable action. Each family of sources
// publishes read-only snapshots of its maps to the audio thread through a
// wait-free double buffer.

#include "kavi_multi_point_curve/MultiPointCurve.h"
#include "kavi_vodiv_core/VodivParameters.h"

#include <array>
#include <atomic>
#include <map>
#include <memory>
#include <mutex>

namespace kavi
{
/** One writer (message thread) and one reader (audio thread). The writer
    assigns under a mutex; the reader swaps the two copies in update() when
    new data waits and the mutex is free, and never waits or frees. */
template <typename T>
class WaitFreeDoubleBuffer
{
public:
    void write (T newValue)
    {
        std::lock_guard<std::mutex> lock (mutex);
        writerCopy = std::move (newValue);
        hasNewData.store (true);
    }

    /** Audio thread: picks up new data when it can without waiting; true
        when it did (what read() returned before is then gone). */
    bool update() noexcept
    {
        if (! hasNewData.load())
            return false;
        if (! mutex.try_lock())
            return false;
        std::swap (readerCopy, writerCopy);
        hasNewData.store (false);
        mutex.unlock();
        return true;
    }

    const T& read() const noexcept { return readerCopy; }

private:
    T writerCopy {}, readerCopy {};
    std::mutex mutex;
    std::atomic<bool> hasNewData { false };
};

namespace vodiv
{
using NodeID = juce::AudioProcessorGraph::NodeID;

/** The key of a modulation target: graph node (0 for the rack itself) and parameter. */
struct ParamID
{
    NodeID node;
    juce::Identifier parameter;

    bool operator< (const ParamID& other) const noexcept
    {
        if (node.uid != other.node.uid)
            return node.uid < other.node.uid;
        return parameter.getCharPointer().getAddress() < other.parameter.getCharPointer().getAddress();
    }
    bool operator== (const ParamID& other) const noexcept { return node == other.node && parameter == other.parameter; }
};

enum class Polarity
{
    unipolar = 0,
    bipolar = 1
};

/** The shortest decimal text that reads back to the same double. */
juce::String serialiseDouble (double);

/** Runs an action through the undo manager when there is one, otherwise at once. */
bool performAction (juce::UndoManager*, std::unique_ptr<juce::UndoableAction>);

/** One target's record. */
class MapParameters : public std::enable_shared_from_this<MapParameters>
{
public:
    struct ReadOnly
    {
        float amplitude = 0.0f;
        Polarity polarity = Polarity::unipolar;
        std::vector<float> nodes; // (x, y, coefficient) per curve node
        bool enabled = false;
    };

    MapParameters (Polarity, juce::UndoManager*);

    void setAmplitude (float);
    void setEnabled (bool);

    float getAmplitude() const noexcept { return amplitude; }
    bool isEnabled() const noexcept { return enabled; }
    Polarity getPolarity() const noexcept { return polarity; }
    MultiPointCurve::Data& getCurve() noexcept { return curve; }
    const MultiPointCurve::Data& getCurve() const noexcept { return curve; }

    ReadOnly getReadOnly() const;

    PolicyMulticallback<detail::NoLockingPolicy, MapParameters&> onChanged;

private:
    friend struct MapParameterActions;

    friend class ModMap;

    MultiPointCurve::Data curve;
    juce::UndoManager* undoManager;
    float amplitude = 0.0f;
    const Polarity polarity;
    bool enabled = false;
    ScopedConnection curveChanged, curveNodeChanged;
    ScopedConnection mapLink; ///< forwards changes to the map that holds the record
};

/** The contribution of one target at source value v (0 for a disabled target). */
float contribution (const MapParameters::ReadOnly&, float v) noexcept;

class ModMap
{
public:
    using Targets = std::map<ParamID, std::shared_ptr<MapParameters>>;
    using ReadOnly = std::map<ParamID, MapParameters::ReadOnly>;

    ModMap (juce::UndoManager*, Polarity);

    /** Adds a new target (a no-op keeping the old record when the key is taken). */
    void add (const ParamID&);
    /** Removes a target; nothing happens for an unknown key. */
    void remove (const ParamID&);

    const Targets& getTargets() const noexcept { return targets; }
    MapParameters* find (const ParamID&) const;
    Polarity getPolarity() const noexcept { return polarity; }
    ReadOnly getReadOnly() const;

    std::unique_ptr<juce::XmlElement> createXml() const;
    void loadFromXml (const juce::XmlElement&);

    PolicyMulticallback<detail::NoLockingPolicy, ModMap&, const ParamID&, MapParameters&> onTargetChanged;
    PolicyMulticallback<detail::NoLockingPolicy, ModMap&, const ParamID&, MapParameters&> onTargetAdded;
    PolicyMulticallback<detail::NoLockingPolicy, ModMap&, const ParamID&> onTargetRemoved;

    /** Adds or removes one target; the same object serves an add action and a remove action. */
    struct AddRemoveAction
    {
        void add();
        void remove();

        ModMap& map;
        ParamID key;
        std::shared_ptr<MapParameters> record;
    };

private:
    Targets targets;
    juce::UndoManager* undoManager;
    const Polarity polarity;
};

/** Removes every target of one node from a map. */
void remove (ModMap&, NodeID);

/** N maps in a row. */
template <size_t N>
class ModMaps
{
public:
    ModMaps (juce::UndoManager* um, Polarity p)
    {
        for (auto& m : maps)
            m = std::make_unique<ModMap> (um, p);
    }

    ModMap& operator[] (size_t i) noexcept { return *maps[i]; }
    const ModMap& operator[] (size_t i) const noexcept { return *maps[i]; }
    static constexpr size_t size() noexcept { return N; }

    std::unique_ptr<juce::XmlElement> createXml (const char* name) const
    {
        auto e = std::make_unique<juce::XmlElement> (name);
        for (auto& m : maps)
            e->addChildElement (m->createXml().release());
        return e;
    }

private:
    std::array<std::unique_ptr<ModMap>, N> maps;
};

/** One source family's maps, their snapshots for the audio thread and the
    family's source values. */
template <size_t N>
class ParameterMaps
{
public:
    using Snapshot = std::array<ModMap::ReadOnly, N>;

    ParameterMaps (const Parameters& p, juce::UndoManager* um, Polarity polarity)
        : parameters (p), maps (um, polarity), undoManager (um)
    {
        for (size_t i = 0; i < N; ++i)
        {
            auto& m = maps[i];
            connections.emplace_back (m.onTargetChanged.connect ([this] (ModMap&, const ParamID&, MapParameters&) { publish(); }));
            connections.emplace_back (m.onTargetAdded.connect ([this] (ModMap&, const ParamID&, MapParameters&) { publish(); }));
            connections.emplace_back (m.onTargetRemoved.connect ([this] (ModMap&, const ParamID&) { publish(); }));
        }
        for (auto& v : sourceValues)
            v.store (0.0f);
    }

    /** Fires onChanged and hands new snapshots of all N maps to the audio thread. */
    void publish()
    {
        onChanged();
        Snapshot snapshot;
        for (size_t i = 0; i < N; ++i)
            snapshot[i] = maps[i].getReadOnly();
        buffer.write (std::move (snapshot));
    }

    /** Audio thread: takes new snapshots when they wait; true when it did. */
    bool update() noexcept { return buffer.update(); }

    /** Audio thread: the current snapshots (valid until the next update). */
    const Snapshot& getSnapshot() const noexcept { return buffer.read(); }

    /** Audio thread: the summed contributions for a parameter. */
    float computeModValue (const ParamID& id) const noexcept
    {
        float sum = 0.0f;
        const auto& snapshot = buffer.read();
        for (size_t i = 0; i < N; ++i)
        {
            const auto it = snapshot[i].find (id);
            if (it != snapshot[i].end())
                sum += contribution (it->second, sourceValues[i].load());
        }
        return sum;
    }

    bool hasTargets() const noexcept
    {
        for (auto& m : buffer.read())
            if (! m.empty())
                return true;
        return false;
    }

    const Parameters& parameters;
    ModMaps<N> maps;
    PolicyMulticallback<detail::NoLockingPolicy> onChanged;
    juce::UndoManager* undoManager;
    std::array<std::atomic<float>, N> sourceValues;

private:
    WaitFreeDoubleBuffer<Snapshot> buffer;
    std::vector<ScopedConnection> connections;
};
} // namespace vodiv
} // namespace kavi
