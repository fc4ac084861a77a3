#include "kavi_sound_library/FavouriteLibrary.h"
#include "kavi_core_framework/state/XmlText.h"

namespace kavi
{
namespace
{
namespace IDs
{
const juce::Identifier favourites ("favourites");
const juce::Identifier preset ("preset");
const juce::Identifier uid ("uid");
} // namespace IDs

void logFavourites (const juce::String& message)
{
    juce::Logger::writeToLog ("Favourites: " + message);
}

int indexOfFavourite (const juce::ValueTree& userElement, const juce::String& uid)
{
    for (int i = 0; i < userElement.getNumChildren(); ++i)
    {
        const auto child = userElement.getChild (i);
        if (child.hasProperty (IDs::uid) && child[IDs::uid].toString() == uid)
            return i;
    }
    return -1;
}

class FavValueSource : public juce::Value::ValueSource, private juce::ValueTree::Listener
{
public:
    FavValueSource (const juce::ValueTree& userElement, const juce::String& presetUid)
        : tree (userElement), uid (presetUid)
    {
        tree.addListener (this);
    }

    ~FavValueSource() override { tree.removeListener (this); }

    juce::var getValue() const override { return indexOfFavourite (tree, uid) >= 0; }

    void setValue (const juce::var& newValue) override
    {
        const auto index = indexOfFavourite (tree, uid);
        if ((bool) newValue && index < 0)
        {
            juce::ValueTree entry (IDs::preset);
            entry.setProperty (IDs::uid, uid, nullptr);
            tree.addChild (entry, 0, nullptr);
        }
        else if (! (bool) newValue && index >= 0)
        {
            tree.removeChild (index, nullptr);
        }
    }

private:
    void valueTreeChildAdded (juce::ValueTree& parent, juce::ValueTree& child) override { entryChanged (parent, child); }
    void valueTreeChildRemoved (juce::ValueTree& parent, juce::ValueTree& child, int) override { entryChanged (parent, child); }

    void entryChanged (const juce::ValueTree& parent, const juce::ValueTree& child)
    {
        if (parent == tree && child[IDs::uid].toString() == uid)
            sendChangeMessage (true);
    }

    juce::ValueTree tree;
    juce::String uid;
};
} // namespace

//==============================================================================
const juce::String FavouriteLibrary::Serialiser::guestId = "guest";

FavouriteLibrary::Serialiser::Serialiser (const juce::File& favouritesFile)
    : file (favouritesFile), userId (guestId)
{
    if (! file.getParentDirectory().createDirectory())
        logFavourites ("cannot create the folder " + file.getParentDirectory().getFullPathName().quoted());

    if (file.existsAsFile())
    {
        const auto text = file.loadFileAsString();
        if (auto root = XmlText::parse (text, "Favourites"))
        {
            tree = juce::ValueTree::fromXml (*root);
        }
        else if (text.trim().isNotEmpty() || file.getSize() > 0)
        {
            // Keep what the user had: the unreadable file goes aside and the
            // favourites start empty.
            const auto aside = file.getSiblingFile (file.getFileNameWithoutExtension() + ".unreadable.xml").getNonexistentSibling();
            if (file.moveFileTo (aside))
            {
                logFavourites ("the favourites file could not be read; it was kept as " + aside.getFullPathName().quoted());
            }
            else
            {
                fileMayBeWritten = false;
                logFavourites ("the favourites file " + file.getFullPathName().quoted()
                               + " could not be read nor moved aside; favourites are not saved this session");
            }
        }
    }

    if (! tree.isValid())
        tree = juce::ValueTree (IDs::favourites);

    tree.addListener (this);
}

FavouriteLibrary::Serialiser::~Serialiser()
{
    stopTimer();
    if (changesPending)
        writeNow();
    tree.removeListener (this);
}

void FavouriteLibrary::Serialiser::changed()
{
    changesPending = true;
    startTimer (writeDelayMs);
}

void FavouriteLibrary::Serialiser::valueTreeChildAdded (juce::ValueTree&, juce::ValueTree&) { changed(); }
void FavouriteLibrary::Serialiser::valueTreeChildRemoved (juce::ValueTree&, juce::ValueTree&, int) { changed(); }

void FavouriteLibrary::Serialiser::timerCallback()
{
    stopTimer();
    writeNow();
}

bool FavouriteLibrary::Serialiser::writeNow()
{
    if (! fileMayBeWritten)
        return false;

    const auto xml = tree.createXml();
    if (xml == nullptr)
        return false;

    file.getParentDirectory().createDirectory();
    juce::TemporaryFile temporary (file);
    const bool written = xml->writeTo (temporary.getFile()) && temporary.overwriteTargetFileWithTemporary();
    if (! written)
    {
        logFavourites ("could not write " + file.getFullPathName().quoted() + "; trying again at the next change");
        return false;
    }
    changesPending = false;
    return true;
}

//==============================================================================
FavouriteLibrary::FavouriteLibrary() : FavouriteLibrary (getDefaultFile()) {}

FavouriteLibrary::FavouriteLibrary (const juce::File& file) : serialiser (file)
{
    tree = serialiser.tree.getChildWithName (serialiser.userId);
    if (! tree.isValid())
    {
        tree = juce::ValueTree (serialiser.userId);
        serialiser.tree.appendChild (tree, nullptr);
    }
    tree.addListener (this);
}

FavouriteLibrary::~FavouriteLibrary()
{
    tree.removeListener (this);
    cancelPendingUpdate();
}

juce::File FavouriteLibrary::getDefaultFile()
{
    auto folder = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
#if JUCE_MAC
    folder = folder.getChildFile ("Application Support");
#endif
    return folder.getChildFile ("KAVI").getChildFile ("Shared").getChildFile ("favourites.xml");
}

bool FavouriteLibrary::isFavourite (const juce::ValueTree& userElement, const juce::String& uid)
{
    return indexOfFavourite (userElement, uid) >= 0;
}

void FavouriteLibrary::addListener (Listener* listener) { listeners.add (listener); }
void FavouriteLibrary::removeListener (Listener* listener) { listeners.remove (listener); }

void FavouriteLibrary::handleAsyncUpdate()
{
    listeners.call ([] (Listener& l) { l.favouriteLibraryChanged(); });
}

juce::Value makeFavouriteValue (const juce::ValueTree& userElement, const juce::String& uid)
{
    return juce::Value (new FavValueSource (userElement, uid));
}
} // namespace kavi
