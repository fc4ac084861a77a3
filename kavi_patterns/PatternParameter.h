#pragma once

// The settings of every pattern source and lens: each is a property of the
// lens's value tree, read on the audio thread through an atomic copy, with
// twelve inline slots for modulation.

#include "kavi_core_framework/dsp/MultiPointLine.h"

#include <juce_data_structures/juce_data_structures.h>

#include <array>
#include <atomic>
#include <functional>

namespace kavi
{
class PatternParamBase
{
public:
    using ValueToText = std::function<juce::String (double)>;

    PatternParamBase (const juce::String& name, double minimum, double maximum, double interval, ValueToText valueToText);
    virtual ~PatternParamBase() = default;

    virtual void referOrAddToTree (juce::ValueTree tree) = 0;
    virtual juce::Value getPropertyAsValue() = 0;
    virtual juce::Identifier getPropertyID() const = 0;
    virtual juce::ValueTree getParentTree() const = 0;
    virtual void changePropertyId (const juce::Identifier& newId) = 0;
    virtual float getFloat() const = 0;
    virtual float getFloatWithoutModulations() const = 0;
    virtual int getParentLensUid() const = 0;

    /** The base plus every modulation, snapped into the range. Never waits:
        when a modulation update holds the slots, the last sum is reused. */
    float sumModulations (float base) const;
    /** A new value from one modulation source, shaped by the line when given. */
    void updateSource (const juce::Identifier& sourceId, const MultiPointLine* line, float value);
    /** Takes the first free slot; false when all twelve are taken. */
    bool addModulation (const juce::Identifier& sourceId, float depth);
    /** Frees every slot that holds the source. */
    void removeModulationSource (const juce::Identifier& sourceId);

    float snapToRange (float value) const;

    juce::String name;
    juce::NormalisableRange<double> range;
    ValueToText valueToText;

    struct Modulation
    {
        float depth = 0.0f;
        float sourceValue = 0.0f;
        juce::Identifier sourceId;
    };
    static constexpr int numModulationSlots = 12;
    std::array<Modulation, numModulationSlots> modulations;
    mutable juce::SpinLock modulationLock;

private:
    mutable std::atomic<float> lastModulationOffset { 0.0f };
};

//==============================================================================
/** A cached tree property with an atomic copy that other threads read. */
template <typename T>
class CachedValueReflector : public juce::ValueTree::Listener
{
public:
    explicit CachedValueReflector (T defaultValue) : defaultValue (defaultValue), reflectedValue (defaultValue) {}
    ~CachedValueReflector() override { tree.removeListener (this); }

    void referTo (juce::ValueTree newTree, const juce::Identifier& id, juce::UndoManager*, T newDefault)
    {
        tree.removeListener (this);
        tree = newTree;
        property = id;
        defaultValue = newDefault;
        tree.addListener (this);
        refresh();
    }

    void refresh()
    {
        reflectedValue.store (tree.isValid() && tree.hasProperty (property) ? fromVar (tree[property]) : defaultValue);
    }

    /** Writes the value into the tree (message thread); unbound, only the copy changes. */
    void set (T value)
    {
        if (tree.isValid())
            tree.setProperty (property, value, nullptr);
        else
            reflectedValue.store (value);
    }

    T get() const noexcept { return reflectedValue.load(); }

    void valueTreePropertyChanged (juce::ValueTree& changed, const juce::Identifier& id) override
    {
        if (changed == tree && id == property)
            refresh();
    }
    void valueTreeRedirected (juce::ValueTree&) override {}

    juce::ValueTree tree;
    juce::Identifier property;
    T defaultValue;
    std::atomic<T> reflectedValue;

private:
    static T fromVar (const juce::var& v)
    {
        if constexpr (std::is_same_v<T, int>)
            return (int) v;
        else
            return static_cast<T> ((double) v);
    }
};

//==============================================================================
template <typename T>
class PatternParameter : public PatternParamBase
{
public:
    PatternParameter (const juce::Identifier& id, T defaultValue, const juce::String& name,
                      T minimum, T maximum, T interval, ValueToText valueToText = {})
        : PatternParamBase (name, (double) minimum, (double) maximum, (double) interval, std::move (valueToText)),
          propertyId (id), reflector (defaultValue)
    {
    }

    void referOrAddToTree (juce::ValueTree tree) override
    {
        if (tree.isValid() && ! tree.hasProperty (propertyId))
            tree.setProperty (propertyId, reflector.defaultValue, nullptr);
        reflector.referTo (tree, propertyId, nullptr, reflector.defaultValue);
    }

    juce::Value getPropertyAsValue() override { return reflector.tree.getPropertyAsValue (propertyId, nullptr); }
    juce::Identifier getPropertyID() const override { return propertyId; }
    juce::ValueTree getParentTree() const override { return reflector.tree; }

    void changePropertyId (const juce::Identifier& newId) override
    {
        if (newId == propertyId)
            return;
        propertyId = newId;
        reflector.referTo (reflector.tree, propertyId, nullptr, reflector.defaultValue);
    }

    float getFloat() const override { return sumModulations ((float) reflector.get()); }
    float getFloatWithoutModulations() const override { return (float) reflector.get(); }
    int getParentLensUid() const override { return (int) reflector.tree.getProperty ("lensUid", 0); }

    /** Writes a new stored value into the bound tree (message thread). */
    void setValue (T value) { reflector.set (value); }
    /** Rereads the property (for listeners that may hear a change first). */
    void refreshFromTree() { reflector.refresh(); }
    T getDefault() const noexcept { return reflector.defaultValue; }

private:
    juce::Identifier propertyId;
    CachedValueReflector<T> reflector;
};

/** An integer parameter holding the 1-based position of one of its choices. */
class PatternParameterChoice : public PatternParameter<int>
{
public:
    PatternParameterChoice (const juce::Identifier& id, const juce::String& name, juce::Array<juce::Identifier> choiceList, int defaultValue)
        : PatternParameter<int> (id, defaultValue, name, 1, juce::jmax (1, choiceList.size()), 1), choices (std::move (choiceList))
    {
    }

    juce::Array<juce::Identifier> choices;
};

//==============================================================================
/** Hears property changes anywhere below the tree it is registered on. */
class LensParamListener : public juce::ValueTree::Listener
{
public:
    virtual void lensParamChanged (const juce::Identifier& property) = 0;

    void valueTreePropertyChanged (juce::ValueTree&, const juce::Identifier& property) override { lensParamChanged (property); }
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override {}
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override {}
    void valueTreeChildOrderChanged (juce::ValueTree&, int, int) override {}
    void valueTreeParentChanged (juce::ValueTree&) override {}
};
} // namespace kavi
