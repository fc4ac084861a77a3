#pragma once

#include "kavi_sound_library/FavouriteLibrary.h"
#include "kavi_sound_library/Preset.h"

#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace kavi
{
/** The catalogue of presets and collections of one plug-in instance. A
    background thread scans the factory and user folders, soundpacks and user
    collections; results are installed on the message thread and announced to
    the listeners. Everything but the location set is message-thread only. */
class SoundLibrary
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void soundLibraryChanged() = 0;
        virtual void soundLibraryFinishedLoading() {}
        virtual void userCollectionLibraryChanged() {}
    };

    struct Locations
    {
        std::vector<juce::File> factoryLocations;
        std::vector<juce::File> userLocations;
    };

    struct Progress
    {
        int current = 0;
        int total = 0;
    };

    class LoadingThread;

    /** How long closing the library waits for a running scan to stop. */
    static constexpr int stopTimeoutMs = 4000;

    /** Reads the favourites from their usual file. */
    SoundLibrary();
    /** Reads (and writes) the favourites from the given file. */
    explicit SoundLibrary (const juce::File& favouritesFile);
    /** Asks a running scan to stop and waits for it a bounded time; a scan
        that does not stop in time is left to finish on its own (its results
        are dropped). */
    virtual ~SoundLibrary();

    /** Stores the types (sorted, without repeats), the folders and the
        user-collection folder, which is created when missing. */
    void setLocations (std::vector<PluginType> types, Locations locations, const juce::File& userCollectionDirectory);
    /** At least one type and at least one folder. */
    bool hasLocations() const;

    /** Starts a full scan unless one is running. */
    void launchLoadingThread();
    virtual bool isLoading() const;

    const std::vector<Preset>& getPresets() const noexcept { return presets; }
    const std::vector<PresetCollection>& getCollections() const noexcept { return collections; }
    FavouriteLibrary& getFavourites() noexcept { return favourites; }

    /** A copy of the first preset whose uid equals this one ignoring case;
        a default Preset when none does. */
    Preset getPresetWithUid (const juce::String& uid) const;
    std::vector<Preset> getPresetsForPluginType (PluginType type) const;

    /** Registers (once) and calls the listener's soundLibraryChanged at once. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    /** Installs one delivery of a scan: the legacy collection first and the
        others by name, the presets in de-duplicated order; then tells every
        listener. Message thread. */
    void installResults (std::vector<PresetCollection> newCollections, std::vector<Preset> newPresets, Progress newProgress);

    const Progress& getProgress() const noexcept { return progress; }

private:
    void loadingThreadFinished();
    void rebuildUidIndex();

    std::vector<PresetCollection> collections;
    std::vector<Preset> presets;
    /** Lower-case uid to the index of its first preset. */
    std::unordered_map<juce::String, size_t> uidIndex;
    Listeners<Listener> listeners;
    FavouriteLibrary favourites;
    juce::CriticalSection lock;
    std::vector<PluginType> pluginTypes;
    Locations locations;
    juce::File userCollectionDirectory;
    std::unique_ptr<LoadingThread> loadingThread;
    Progress progress;

    JUCE_DECLARE_WEAK_REFERENCEABLE (SoundLibrary)
    JUCE_DECLARE_NON_COPYABLE (SoundLibrary)
};

/** Scans the location set on its own copies and posts results to the
    message thread: one after every folder, then the final one. */
class SoundLibrary::LoadingThread : public juce::Thread
{
public:
    using ResultsCallback = std::function<void (std::vector<PresetCollection>, std::vector<Preset>, Progress)>;
    using FinishedCallback = std::function<void()>;

    struct Location
    {
        juce::File folder;
        int locationType = 0;
    };

    LoadingThread (ResultsCallback onResults,
                   FinishedCallback onFinished,
                   Locations locations,
                   juce::File userCollectionDirectory,
                   std::vector<PluginType> pluginTypes);
    ~LoadingThread() override;

    void run() override;

    /** The preset a file stands for; nothing when the file is refused. */
    static std::optional<Preset> readPresetFile (const juce::File& file);

private:
    void loadPresets (const std::vector<Location>& scanList);
    void sendUpdate (int current, int total) const;
    void tieCollectionsToPresets();

    ResultsCallback onResults;
    FinishedCallback onFinished;
    std::vector<PresetCollection> collections;
    std::vector<Preset> presets;
    Locations locations;
    juce::File userCollectionDirectory;
    std::vector<PluginType> pluginTypes;
};
} // namespace kavi
