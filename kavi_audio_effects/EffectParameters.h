#pragma once

// An effect's parameter manager with one change flag per parameter kind.
//
// Whoever changes a parameter (its base value or its modulation) raises the
// flag of its kind on its own thread; the effect's processBlock polls the
// flags on the audio thread, lowers the ones it handles and recomputes what
// depends on them from the modulated values. Lower a flag before reading the
// values it stands for (consumeUpdateFlag / consumeAnyUpdateFlag), so that a
// change arriving meanwhile raises it again instead of being lost.
//
// Each effect supplies, in its own namespace, an enumeration
// `Parameter::Kind` numbered from 0 without gaps, `Parameter::getKey(Kind)`
// (the parameter id) and the list of kinds to watch.

#include "kavi_audio_effects/ModdableParameterManager.h"

#include <atomic>
#include <memory>
#include <vector>

namespace kavi::effects
{
template <typename Kind>
class Parameters : public ModdableParameterManager
{
public:
    using KeyFunction = const juce::String& (*) (Kind);

    /** One flag per kind, indexed by the kind; never resized after
        construction, so the audio thread may use it freely. */
    class UpdateFlags
    {
    public:
        explicit UpdateFlags (size_t numKinds) : flags (new std::atomic<bool>[numKinds]), count (numKinds)
        {
            for (size_t i = 0; i < count; ++i)
                flags[i].store (false);
        }

        std::atomic<bool>& operator[] (Kind kind) noexcept { return flags[index (kind)]; }
        const std::atomic<bool>& operator[] (Kind kind) const noexcept { return flags[index (kind)]; }
        size_t size() const noexcept { return count; }

        bool any() const noexcept
        {
            for (size_t i = 0; i < count; ++i)
                if (flags[i].load())
                    return true;
            return false;
        }

        void setAll (bool raised) noexcept
        {
            for (size_t i = 0; i < count; ++i)
                flags[i].store (raised);
        }

    private:
        size_t index (Kind kind) const noexcept
        {
            const auto i = static_cast<size_t> (kind);
            jassert (i < count);
            return i < count ? i : 0;
        }

        std::unique_ptr<std::atomic<bool>[]> flags;
        size_t count;
    };

    class ParameterCallback : public ModdableParameter::Listener
    {
    public:
        ParameterCallback (Parameters& ownerToUse, ModdableParameter& parameterToUse, Kind kindToUse)
            : owner (ownerToUse), parameter (parameterToUse), kind (kindToUse)
        {
            parameter.getListeners().add (*this);
        }

        ~ParameterCallback() override { parameter.getListeners().remove (*this); }

        void moddableParameterChanged (ModdableParameter&) override { owner.updateFlags[kind].store (true); }

    private:
        Parameters& owner;
        ModdableParameter& parameter;
        const Kind kind;
    };

    /** `kindsToWatch` lists the kinds that get a callback (normally every
        kind, ascending); `numKinds` is the number of kinds of the
        enumeration. Every flag starts raised. */
    Parameters (juce::AudioProcessor& processor,
                juce::UndoManager* undoManager,
                const juce::Identifier& treeType,
                ParameterList parameterList,
                const std::vector<Kind>& kindsToWatch,
                size_t numKinds,
                KeyFunction keyFunction)
        : ModdableParameterManager (processor, undoManager, treeType, std::move (parameterList)),
          updateFlags (numKinds),
          getKey (keyFunction)
    {
        setAllParameterUpdateFlags (true);

        // The kinds' parameters are found by id once here: the audio thread
        // then reads them without comparing strings.
        byKind.resize (numKinds, nullptr);
        for (size_t i = 0; i < numKinds; ++i)
        {
            const auto& key = getKey (static_cast<Kind> (i));
            for (auto* p : parameters)
                if (p->paramID == key)
                {
                    byKind[i] = p;
                    break;
                }
        }

        for (auto kind : kindsToWatch)
            if (auto* p = findParameter (kind))
                callbacks.push_back (std::make_unique<ParameterCallback> (*this, *p, kind));
    }

    ~Parameters() override { callbacks.clear(); }

    /** The modulated plain value of a kind's parameter; 0 when the effect has
        no such parameter. No lock, no allocation. */
    float getParameterValue (Kind kind) const noexcept
    {
        if (auto* p = findParameter (kind))
            return p->get();
        return 0.0f;
    }

    /** The parameter of a kind, or null. */
    ModdableParameter* findParameter (Kind kind) const noexcept
    {
        const auto i = static_cast<size_t> (kind);
        return i < byKind.size() ? byKind[i] : nullptr;
    }

    void setAllParameterUpdateFlags (bool raised) noexcept { updateFlags.setAll (raised); }
    bool anyUpdateFlagRaised() const noexcept { return updateFlags.any(); }

    /** Lowers a kind's flag and tells whether it was raised. */
    bool consumeUpdateFlag (Kind kind) noexcept { return updateFlags[kind].exchange (false); }

    /** Lowers every flag and tells whether any was raised. */
    bool consumeAnyUpdateFlag() noexcept
    {
        bool any = false;
        for (size_t i = 0; i < updateFlags.size(); ++i)
            any = updateFlags[static_cast<Kind> (i)].exchange (false) || any;
        return any;
    }

    UpdateFlags updateFlags;

private:
    KeyFunction getKey;
    std::vector<ModdableParameter*> byKind; ///< indexed by kind; null where the effect has none
    std::vector<std::unique_ptr<ParameterCallback>> callbacks;
};
} // namespace kavi::effects
