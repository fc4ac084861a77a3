#include "kavi_vodiv_core/FileBasedDocumentWithUndo.h"

namespace kavi::gui
{
FileBasedDocumentWithUndo::FileBasedDocumentWithUndo (const juce::String& fileExtension,
                                                      const juce::String& fileWildcard,
                                                      const juce::String& openDialogTitle,
                                                      const juce::String& saveDialogTitle)
    : juce::FileBasedDocument (fileExtension, fileWildcard, openDialogTitle, saveDialogTitle)
{
}

juce::String FileBasedDocumentWithUndo::getDocumentTitle()
{
    const auto file = getLastDocumentOpened();
    return file == juce::File() ? juce::String ("untitled") : file.getFileNameWithoutExtension();
}

juce::Result FileBasedDocumentWithUndo::loadDocument (const juce::File& file)
{
    onLoadStarted();

    // A missing file (or a folder) is a failed load: the document keeps its
    // state and its title.
    if (! file.existsAsFile())
        return juce::Result::fail ("File not found: " + file.getFullPathName());

    const auto result = loadStateFromFile (file);
    if (result.failed())
        return result;

    setLastDocumentOpened (file);
    onLoadFinished();
    sendChangeMessage();
    return juce::Result::ok();
}

juce::Result FileBasedDocumentWithUndo::saveDocument (const juce::File& file)
{
    return saveStateToFile (file);
}

juce::File FileBasedDocumentWithUndo::getLastDocumentOpened()
{
    const juce::ScopedLock sl (lastDocumentLock);
    return lastDocumentOpened;
}

void FileBasedDocumentWithUndo::setLastDocumentOpened (const juce::File& file)
{
    const juce::ScopedLock sl (lastDocumentLock);
    lastDocumentOpened = file;
}

void FileBasedDocumentWithUndo::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (documentUndoManager == nullptr || source != documentUndoManager)
        return;
    onUndoStatus (UndoStatus { documentUndoManager->canUndo(), documentUndoManager->canRedo() });
}
} // namespace kavi::gui
