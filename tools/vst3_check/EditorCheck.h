#pragma once

// Opens the plug-in's editor the way a Linux host does: an X11 window as the
// parent, a plug-in frame that offers the host's run loop, and that run loop
// serviced on the host's thread while the editor is shown.

#include "tools/vst3_check/HostObjects.h"

#include <functional>
#include <string>

namespace kavi::vst3check
{
/** One finding: the check's name and its problem (empty when it passed), or a
    note when `isNote` is set. */
using EditorReport = std::function<void (const std::string& name, const std::string& problemOrNote, bool isNote)>;

/** Opens the checker's connection to the X display (when there is one)
    before the plug-in is loaded, as a host's toolkit does, and closes it at
    the end. */
void prepareHostDisplay();
void closeHostDisplay();

/** Creates, sizes, attaches, resizes and removes the controller's editor,
    three times over. Without an X display the attach steps are skipped with a
    note. */
void checkEditor (Vst::IEditController& controller, const EditorReport& report);
} // namespace kavi::vst3check
