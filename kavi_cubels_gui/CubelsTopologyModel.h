#pragma once

// What the controller topology view shows: the connected units grouped into
// clusters, each with its lock state, whether it can be assigned, its role
// mark and hint text, kept current from the driver client.

#include <juce_audio_processors/juce_audio_processors.h>

#include "kavi_core_framework/signals/PolicyMulticallback.h"
#include "kavi_khwd_client/KHWDClient.h"
#include "kavi_khwd_client/KHWDProtocol.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace kavi
{
namespace CubelViewState
{
enum class LockType : int
{
    notLocked = 0,      ///< no instance holds the unit
    lockedHere = 1,     ///< locked and held by this instance
    lockedElsewhere = 2 ///< locked to another instance
};
} // namespace CubelViewState

/** One role mark: the unit, its role's colour and picture (not owned). */
struct CubelsTopologyAssignment
{
    unsigned long long uid = 0;
    juce::Colour colour;
    juce::Drawable* picture = nullptr;
};

/** The picture of one unit with its lock and clear badges. */
class CubelView : public juce::Component
{
public:
    static const juce::String lockTooltip;
    static const juce::String unlockTooltip;
    static const juce::String lockedFromOutsideTooltip;
    static const juce::String clearTooltip;

    explicit CubelView (const KHWDProtocol::Info& info);

    /** The lock badge's toggle (on while locked), tooltip and the cursor. */
    void setLockType (CubelViewState::LockType type);
    void setAssignable (bool isAssignable);
    void setAssignment (juce::Colour colour, juce::Drawable* picture);

    CubelViewState::LockType getLockType() const noexcept { return lockType; }
    const KHWDProtocol::Info& getInfo() const noexcept { return info; }

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::ToggleButton lockBadge;
    juce::TextButton clearBadge { "x" };

private:
    void updateCursor();

    KHWDProtocol::Info info;
    CubelViewState::LockType lockType = CubelViewState::LockType::notLocked;
    bool assignable = false;
    juce::Colour roleColour { 0xff4a5063 };
    juce::Drawable* rolePicture = nullptr;
};

class CubelsTopologyModel : private KHWDClient::Listener
{
public:
    enum class InteractionType : int
    {
        select = 0,
        dragAndDrop = 1
    };

    struct Unit
    {
        KHWDProtocol::Info info;
        CubelViewState::LockType lockType = CubelViewState::LockType::notLocked;
        bool assignable = false;
        bool showsLockBadge = false;
        juce::Colour colour;
        juce::Drawable* picture = nullptr;
        juce::String hint;
    };

    struct Cluster
    {
        unsigned long long masterUid = 0;
        std::vector<Unit> units;
    };

    static const juce::String selectHint;
    static const juce::String dragHint;
    static const juce::String notAssignableHint;

    CubelsTopologyModel (KHWDClient& client,
                         juce::Array<Cubel::Type> assignableTypes,
                         juce::Array<Cubel::Type> lockableTypes,
                         InteractionType interaction,
                         bool showLockBadges);
    ~CubelsTopologyModel() override;

    /** Free, held here, or locked to another instance. */
    static CubelViewState::LockType getLockType (const KHWDClient& client, unsigned long long uid);

    void rebuild();
    void refreshLocks();
    void setCurrentAssignments (juce::Array<CubelsTopologyAssignment> assignments);

    /** Whether a click on the unit chooses it: assignable and not locked elsewhere. */
    bool canChoose (unsigned long long uid) const;
    const Unit* findUnit (unsigned long long uid) const;
    const std::vector<Cluster>& getClusters() const noexcept { return clusters; }

    /** Fired after every change of what the view shows. */
    PolicyMulticallback<detail::NoLockingPolicy> onChanged;

private:
    void topologyChanged (const std::vector<KHWDProtocol::Info>&) override { rebuild(); }
    void deviceActivated (KHWDProtocol::Info) override { refreshLocks(); }
    void deviceDeactivated (KHWDProtocol::Info) override { refreshLocks(); }
    void activatedCubelsChanged() override { refreshLocks(); }

    void applyAssignment (Unit& unit) const;

    KHWDClient& client;
    juce::Array<Cubel::Type> assignableTypes, lockableTypes;
    InteractionType interaction;
    bool showLockBadges;
    juce::Array<CubelsTopologyAssignment> assignments;
    std::vector<Cluster> clusters;
};
} // namespace kavi
