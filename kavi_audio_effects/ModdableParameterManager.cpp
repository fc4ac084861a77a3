#include "kavi_audio_effects/ModdableParameterManager.h"

#include <cmath>

namespace kavi
{
namespace
{
const juce::Identifier idProperty { "id" };
const juce::Identifier valueProperty { "value" };
} // namespace

std::vector<ModdableParameter*> ModdableParameterManager::rawPointers (const ParameterList& list)
{
    std::vector<ModdableParameter*> result;
    result.reserve (list.size());
    for (auto& p : list)
        result.push_back (p.get());
    return result;
}

juce::AudioProcessorValueTreeState::ParameterLayout ModdableParameterManager::makeLayout (ParameterList& list)
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    for (auto& p : list)
        layout.add (std::move (p));
    return layout;
}

ModdableParameterManager::ModdableParameterManager (juce::AudioProcessor& processor,
                                                    juce::UndoManager* undoManager,
                                                    const juce::Identifier& treeType,
                                                    ParameterList parameterList)
    : parameters (rawPointers (parameterList)),
      state (processor, undoManager, treeType, makeLayout (parameterList))
{
    // The tree keeps its children in parameter order (the framework would
    // sort them by id): the stored state lists them in that order.
    juce::ValueTree ordered (treeType);
    for (auto* p : parameters)
    {
        juce::ValueTree child ("PARAM");
        child.setProperty (idProperty, p->paramID, nullptr);
        child.setProperty (valueProperty, p->convertFrom0to1 (p->getValue()), nullptr);
        ordered.appendChild (child, nullptr);
    }
    state.state = ordered;
}

void ModdableParameterManager::flushState()
{
    // copyState writes the values under the tree's lock; the copy is not needed.
    (void) state.copyState();

    // A parameter set through setValue alone (not through the host
    // notification) is not seen by the tree's own bookkeeping: write it too.
    for (auto* p : parameters)
    {
        auto child = state.state.getChildWithProperty (idProperty, p->paramID);
        const auto plain = p->convertFrom0to1 (p->getValue());
        if (child.isValid() && (float) child.getProperty (valueProperty) != plain)
            child.setProperty (valueProperty, plain, nullptr);
    }
}

ModdableParameter* ModdableParameterManager::getParameter (const juce::String& parameterId) const
{
    for (auto* p : parameters)
        if (p->paramID == parameterId)
            return p;
    return nullptr;
}

void ModdableParameterManager::StoredState::install (ModdableParameterManager& target, const Upgrade& upgrade) const
{
    if (source == Source::fromLiveState)
    {
        // The target takes its own copy: sharing the other manager's tree
        // would tie the two instances' parameters together from then on.
        target.state.state = tree.createCopy();
        return;
    }

    auto stored = upgrade ? upgrade (tree) : tree;

    for (const auto& child : stored)
    {
        if (! child.hasProperty (idProperty) || ! child.hasProperty (valueProperty))
        {
            juce::Logger::writeToLog ("Stored effect state: a parameter entry lacks \"id\" or \"value\" and is skipped ("
                                      + child.getType().toString() + " " + child.getProperty (idProperty).toString() + ")");
            continue;
        }

        const auto& storedValue = child.getProperty (valueProperty);
        if (! std::isfinite ((double) storedValue))
        {
            juce::Logger::writeToLog ("Stored effect state: parameter \"" + child.getProperty (idProperty).toString()
                                      + "\" has a value that is not a number and is skipped");
            continue;
        }

        const auto& storedId = child.getProperty (idProperty);
        auto match = target.state.state.getChildWithProperty (idProperty, storedId);
        if (! match.isValid())
            continue;

        match.setProperty (valueProperty, storedValue, target.state.undoManager);
    }
}
} // namespace kavi
