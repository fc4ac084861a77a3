#pragma once

// A document with a title, a last-opened file, load and save operations that
// report a juce::Result, a change flag, an undo status and a CPU-usage signal.
// The derived class reads and writes the actual state. Message thread.

#include "kavi_core_framework/signals/PolicyMulticallback.h"

#include <juce_gui_extra/juce_gui_extra.h>

namespace kavi::gui
{
struct UndoStatus
{
    bool canUndo = false;
    bool canRedo = false;
};

class FileBasedDocumentWithUndo : public juce::FileBasedDocument, public juce::ChangeListener
{
public:
    FileBasedDocumentWithUndo (const juce::String& fileExtension,
                               const juce::String& fileWildcard,
                               const juce::String& openDialogTitle,
                               const juce::String& saveDialogTitle);

    juce::String getDocumentTitle() override;
    /** A missing file, a folder or a file the derived class refuses returns
        a failure and changes nothing else. */
    juce::Result loadDocument (const juce::File&) override;
    juce::Result saveDocument (const juce::File&) override;
    juce::File getLastDocumentOpened() override;
    void setLastDocumentOpened (const juce::File&) override;

    virtual juce::Result saveStateToFile (const juce::File&) = 0;
    virtual juce::Result loadStateFromFile (const juce::File&) = 0;
    virtual void loadDefaultState() = 0;
    virtual bool getShouldShowCpu() = 0;

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    PolicyMulticallback<detail::NoLockingPolicy, float> onCpuUsage;

protected:
    juce::UndoManager* documentUndoManager = nullptr;

public:
    PolicyMulticallback<detail::NoLockingPolicy> onLoadStarted;
    PolicyMulticallback<detail::NoLockingPolicy> onLoadFinished;

private:
    juce::File lastDocumentOpened;
    juce::CriticalSection lastDocumentLock;

public:
    PolicyMulticallback<detail::NoLockingPolicy, UndoStatus> onUndoStatus;
};
} // namespace kavi::gui
