#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include "kavi_sound_library/Listeners.h"

namespace kavi
{
/** The user's favourite presets, by uid, in a value tree read from the
    favourites file once and written back 500 ms after the last change.
    Edit `tree` directly (message thread, no undo manager): a favourite is a
    child of the user element whose "uid" equals the preset's uid exactly;
    new entries go to index 0. Listeners hear of adds and removes
    asynchronously, once per burst. */
class FavouriteLibrary : public juce::ValueTree::Listener, private juce::AsyncUpdater
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void favouriteLibraryChanged() = 0;
    };

    /** Writes the root tree to its file 500 ms after the last add or remove.
        A file that cannot be read is moved aside (never overwritten); a
        write goes through a temporary file renamed over the old one; a
        failed write is logged and tried again at the next change; a change
        still waiting when the serialiser goes is written then. */
    class Serialiser : public juce::Timer, public juce::ValueTree::Listener
    {
    public:
        static const juce::String guestId;
        static constexpr int writeDelayMs = 500;

        explicit Serialiser (const juce::File& file);
        ~Serialiser() override;

        /** Writes the tree now; false (and a log line) when it could not. */
        bool writeNow();

        juce::File file;
        juce::ValueTree tree;
        juce::String userId;

    private:
        void timerCallback() override;
        void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override;
        void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override;
        void changed();

        bool changesPending = false;
        bool fileMayBeWritten = true;

        JUCE_DECLARE_NON_COPYABLE (Serialiser)
    };

    /** Reads the favourites file of the user's application data. */
    FavouriteLibrary();
    /** Reads (and later writes) the given file. */
    explicit FavouriteLibrary (const juce::File& file);
    ~FavouriteLibrary() override;

    /** "Application Support/KAVI/Shared/favourites.xml" in the user's application data. */
    static juce::File getDefaultFile();

    /** True when a direct child of the user element carries this uid. */
    static bool isFavourite (const juce::ValueTree& userElement, const juce::String& uid);

    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    Serialiser serialiser;
    /** The user element ("guest"), a child of the serialiser's root. */
    juce::ValueTree tree;

private:
    void valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) override { triggerAsyncUpdate(); }
    void valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) override { triggerAsyncUpdate(); }
    void handleAsyncUpdate() override;

    Listeners<Listener> listeners;

    JUCE_DECLARE_NON_COPYABLE (FavouriteLibrary)
};

/** A value that reads whether the uid is a favourite of the user element and
    adds or removes it when set; it tells its listeners at once when an entry
    of that uid is added or removed. */
juce::Value makeFavouriteValue (const juce::ValueTree& userElement, const juce::String& uid);
} // namespace kavi
