// Opens the editor of an instance that has started with the factory content
// and keeps a picture of its main view as a build artefact.

#include "tools/factory_content/tests/ContentFixture.h"

#include "kavi_ostrel_plugin_gui/editor/OstrelPluginEditor.h"
#include "kavi_ostrel_plugin_gui/mainview/MainView.h"
#include "kavi_ostrel_plugin_gui/tests/EditorTestSupport.h"

#include <gtest/gtest.h>

using namespace kavi;

TEST (FactoryContentEditor, MainViewShowsTheDefaultKit)
{
    ASSERT_TRUE (factory::fixture::installOnce().ok()) << factory::fixture::installOnce().errors.joinIntoString ("\n");
    const auto& kit = factory::fixture::tables().kits.front();

    OstrelPluginProcessor processor;
    processor.getCoreDependencies().state.sharedInstanceState.onboarding.showOnboarding = false;
    ASSERT_TRUE (factory::fixture::waitUntilStarted (processor)) << "start-up did not complete";

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    editor->setSize (1240, 860);
    editor->setVisible (true);
    test::pumpFor (300);

    auto* gui = dynamic_cast<OstrelPluginEditor*> (editor.get());
    ASSERT_NE (gui, nullptr);
    auto* view = dynamic_cast<OstrelMainView*> (gui->getGUIDependencies().pageFrameController.getPageView());
    ASSERT_NE (view, nullptr);

    // The kit's name is on the drums card's kit toggler, and the browser lists it.
    EXPECT_EQ (view->drumsCard.kitPresetToggler.nameLabel.getText(), kit.name);

    const auto save = [&] (const juce::String& name) {
        const auto folder = juce::File (KAVI_EDITOR_ARTEFACT_DIR);
        folder.createDirectory();
        const auto file = folder.getChildFile (name);
        file.deleteFile();
        {
            juce::FileOutputStream out (file);
            ASSERT_TRUE (out.openedOk());
            ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (editor->createComponentSnapshot (editor->getLocalBounds()), out));
        }
        EXPECT_GT (file.getSize(), 0) << name;
    };
    save ("editor-main-factory-kit.png");

    // The part list's quick-filter panel, with the instruments of the factory parts.
    auto& frame = gui->getGUIDependencies().pageFrameController;
    view->browserCard.header.partsButton.triggerClick();
    test::pumpFor (100);
    auto& selector = view->browserCard.browserView.controls.filterSelector;
    ASSERT_TRUE (selector.onClick != nullptr);
    selector.onClick();
    test::pumpFor (100);
    ASSERT_NE (frame.getOverlayView(), nullptr);
    save ("editor-filter-panel.png");
    gui->getPageFrame().mouseUp (test::makeMouseUp (gui->getPageFrame().overlayLayer, { 2.0f, 2.0f }));
    test::pumpFor (100);
    EXPECT_EQ (frame.getOverlayView(), nullptr);

    // The connected-controllers overlay of the top bar (no driver runs here).
    view->topBar.connectedCubelsButton.triggerClick();
    test::pumpFor (100);
    ASSERT_NE (frame.getOverlayView(), nullptr);
    save ("editor-hardware.png");

    editor.reset();
    test::pumpFor (50);
}
