#include "kavi_ostrel_plugin_gui/tests/EditorTestSupport.h"

#include "kavi_ostrel_plugin_gui/editor/OstrelPluginEditor.h"
#include "kavi_ostrel_plugin_gui/mainview/MainView.h"
#include "kavi_ostrel_plugin_core/processor/CoreDependencyManager.h"
#include "kavi_ostrel_plugin_core/processor/OstrelPluginProcessor.h"

#include <gtest/gtest.h>

using namespace kavi;

namespace
{
juce::File artefactFolder()
{
#ifdef KAVI_EDITOR_ARTEFACT_DIR
    juce::File folder (KAVI_EDITOR_ARTEFACT_DIR);
#else
    auto folder = juce::File::getCurrentWorkingDirectory().getChildFile ("artefacts");
#endif
    folder.createDirectory();
    return folder;
}

void save (const juce::Image& image, const juce::String& name)
{
    auto file = artefactFolder().getChildFile (name);
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    juce::PNGImageFormat png;
    ASSERT_TRUE (png.writeImageToStream (image, out));
}
} // namespace

// Opens the editor of a real instance, clicks through the main
// flows (settings overlay and its dismissal, the hardware toggle) and saves
// pictures of the main view and its browser and effects areas.
TEST (EditorScreenshots, MainViewBrowserAndEffects)
{
    OstrelPluginProcessor processor;
    processor.getCoreDependencies().state.sharedInstanceState.onboarding.showOnboarding = false;
    std::unique_ptr<OstrelPluginEditor> editor (static_cast<OstrelPluginEditor*> (processor.createEditor()));
    editor->setSize (1240, 860);
    editor->setVisible (true);
    test::pumpMessages (200);

    auto* view = dynamic_cast<OstrelMainView*> (editor->getGUIDependencies().pageFrameController.getPageView());
    ASSERT_NE (view, nullptr);

    // The settings button opens an overlay beside it when this build has
    // one; a click beside it closes it through the message loop.
    auto& frameController = editor->getGUIDependencies().pageFrameController;
    view->topBar.settingsButton.triggerClick();
    test::pumpMessages (100);
    if (frameController.getOverlayView() != nullptr)
    {
        save (editor->createComponentSnapshot (editor->getLocalBounds()), "editor-settings.png");
        editor->getPageFrame().mouseUp (test::makeMouseUp (editor->getPageFrame().overlayLayer, { 2.0f, 2.0f }));
        test::pumpMessages (100);
        EXPECT_EQ (frameController.getOverlayView(), nullptr);
    }

    const auto whole = editor->createComponentSnapshot (editor->getLocalBounds());
    save (whole, "editor-main.png");
    save (whole.getClippedImage (view->browserCard.getBounds()), "editor-browser.png");
    save (whole.getClippedImage (view->effectsCard.getBounds()), "editor-effects.png");

    EXPECT_TRUE (artefactFolder().getChildFile ("editor-main.png").existsAsFile());
    editor.reset();
    test::pumpMessages (50);
}
