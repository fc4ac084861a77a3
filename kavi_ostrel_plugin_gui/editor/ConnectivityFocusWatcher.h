#pragma once

// The editor takes the controller units when it opens and whenever the
// keyboard focus enters it, and gives back every unit it holds that is not
// locked (returned to its default program first) when the focus leaves or
// the editor closes.

#include "kavi_ostrel_plugin_core/state/CubelsStates.h"

namespace kavi
{
namespace CubelsConnectivity
{
/** Requests every unit of the topology except the locked ones this client
    already holds. */
void requestAllUnlockedCubels (KHWDClient& client);

/** For every held unit that is not locked: "ResetToDefaultProgram", its
    stored device program removed from the configuration, then released. */
void releaseAllUnlockedCubels (KHWDClient& client);

/** Whether the service reports the unit locked (false when it is absent). */
bool isCubelLocked (const KHWDClient& client, unsigned long long uid);

/** Sets `holding` and requests the units, unless already holding. */
void take (CubelsConnectivityState& state, KHWDClient& client);
/** Clears `holding` and releases the units, when holding. */
void giveBack (CubelsConnectivityState& state, KHWDClient& client);
} // namespace CubelsConnectivity

class CubelsConnectivityFocusWatcher : private juce::FocusChangeListener
{
public:
    CubelsConnectivityFocusWatcher (CubelsConnectivityState& state, KHWDClient& client, juce::Component& watched);
    ~CubelsConnectivityFocusWatcher() override;

    void globalFocusChanged (juce::Component* focusedComponent) override;

    /** Whether a component is one of the watched component's children or
        lies below one of them. */
    bool isInside (const juce::Component* component) const;

    /** Where the watcher finds the focused component; tests replace it. */
    std::function<juce::Component*()> findFocusedComponent = [] { return juce::Component::getCurrentlyFocusedComponent(); };

private:
    CubelsConnectivityState& state;
    KHWDClient& client;
    juce::Component& watched;
    bool hasFocus = false;
};
} // namespace kavi
