#include "kavi_vodiv_core/ModulationMaps.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kavi::vodiv
{
namespace
{
const juce::Identifier nodeIdAttribute { "NodeID" };

MultiPointCurve::Data::RangeTable targetCurveRanges()
{
    using K = MultiPointCurve::Node::VariableKind;
    return { { K::x, { 0.0f, 1.0f } }, { K::y, { 0.0f, 1.0f } }, { K::coefficient, { -1.0f, 1.0f } } };
}
} // namespace

juce::String serialiseDouble (double value)
{
    char text[40];
    for (int digits = 1; digits <= 17; ++digits)
    {
        std::snprintf (text, sizeof (text), "%.*g", digits, value);
        if (std::strtod (text, nullptr) == value)
            break;
    }
    return juce::String (text);
}

bool performAction (juce::UndoManager* undoManager, std::unique_ptr<juce::UndoableAction> action)
{
    if (undoManager != nullptr)
        return undoManager->perform (action.release());
    return action->perform();
}

//==============================================================================
struct MapParameterActions
{
    /** Swaps a held value with the record's; perform and undo are the same exchange. */
    template <typename T, T MapParameters::*member>
    struct Exchange : juce::UndoableAction
    {
        Exchange (std::shared_ptr<MapParameters> r, T v) : record (std::move (r)), value (v) {}

        bool perform() override
        {
            std::swap (value, (*record).*member);
            record->onChanged (*record);
            return true;
        }
        bool undo() override { return perform(); }

        std::shared_ptr<MapParameters> record;
        T value;
    };
};

MapParameters::MapParameters (Polarity p, juce::UndoManager* um)
    : curve (targetCurveRanges()), undoManager (um), polarity (p)
{
    curve.addNode ({ { 0.0f, 0.0f }, 0.0f }, { { 0.0f, 1.0f }, 0.0f }, { { -1.0f, 1.0f }, 0.0f }, false);
    curve.addNode ({ { 1.0f, 1.0f }, 1.0f }, { { 0.0f, 1.0f }, 1.0f }, { { -1.0f, 1.0f }, 0.0f }, false);
    curveChanged = curve.onChanged.connect ([this] { onChanged (*this); });
    curveNodeChanged = curve.onNodeChanged.connect ([this] (int, const juce::Identifier&) { onChanged (*this); });
}

namespace
{
/** The record, shared with the action; a record made outside a map (not
    shared) is referred to without ownership. */
std::shared_ptr<MapParameters> alias (MapParameters& record)
{
    if (auto shared = record.weak_from_this().lock())
        return shared;
    return std::shared_ptr<MapParameters> (std::shared_ptr<MapParameters>(), &record);
}
} // namespace

void MapParameters::setAmplitude (float newAmplitude)
{
    performAction (undoManager, std::make_unique<MapParameterActions::Exchange<float, &MapParameters::amplitude>> (alias (*this), newAmplitude));
}

void MapParameters::setEnabled (bool shouldBeEnabled)
{
    performAction (undoManager, std::make_unique<MapParameterActions::Exchange<bool, &MapParameters::enabled>> (alias (*this), shouldBeEnabled));
}

MapParameters::ReadOnly MapParameters::getReadOnly() const
{
    return { amplitude, polarity, curve.getFlatNodes(), enabled };
}

float contribution (const MapParameters::ReadOnly& target, float v) noexcept
{
    if (! target.enabled)
        return 0.0f;
    const float r = MultiPointCurve::evaluate (target.nodes, v);
    const float result = target.polarity == Polarity::unipolar ? r * target.amplitude
                                                               : r * 2.0f * target.amplitude - target.amplitude;
    // A document may carry numbers that are not finite: they modulate nothing.
    return std::isfinite (result) ? result : 0.0f;
}

//==============================================================================
ModMap::ModMap (juce::UndoManager* um, Polarity p) : undoManager (um), polarity (p) {}

void ModMap::AddRemoveAction::add()
{
    if (record == nullptr)
        return;

    auto [it, inserted] = map.targets.emplace (key, record);
    if (inserted)
    {
        // One link per record: a record put back by an undo does not report twice.
        record->mapLink = record->onChanged.connect ([m = &map, k = key] (MapParameters& r) { m->onTargetChanged (*m, k, r); });
    }
    map.onTargetAdded (map, key, *it->second);
}

void ModMap::AddRemoveAction::remove()
{
    const auto it = map.targets.find (key);
    if (it == map.targets.end())
        return;

    record = it->second;
    record->mapLink = Connection {};
    map.targets.erase (it);
    map.onTargetRemoved (map, key);
}

namespace
{
struct AddRemoveUndoable : juce::UndoableAction
{
    AddRemoveUndoable (ModMap::AddRemoveAction a, bool adds) : action (std::move (a)), isAdd (adds) {}

    bool perform() override
    {
        isAdd ? action.add() : action.remove();
        return true;
    }
    bool undo() override
    {
        isAdd ? action.remove() : action.add();
        return true;
    }

    ModMap::AddRemoveAction action;
    const bool isAdd;
};
} // namespace

void ModMap::add (const ParamID& key)
{
    auto record = std::make_shared<MapParameters> (polarity, undoManager);
    performAction (undoManager, std::make_unique<AddRemoveUndoable> (AddRemoveAction { *this, key, std::move (record) }, true));
}

void ModMap::remove (const ParamID& key)
{
    performAction (undoManager, std::make_unique<AddRemoveUndoable> (AddRemoveAction { *this, key, nullptr }, false));
}

MapParameters* ModMap::find (const ParamID& key) const
{
    const auto it = targets.find (key);
    return it == targets.end() ? nullptr : it->second.get();
}

ModMap::ReadOnly ModMap::getReadOnly() const
{
    ReadOnly result;
    for (const auto& [key, record] : targets)
        result.emplace (key, record->getReadOnly());
    return result;
}

std::unique_ptr<juce::XmlElement> ModMap::createXml() const
{
    auto element = std::make_unique<juce::XmlElement> ("ModMap");
    for (const auto& [key, record] : targets)
    {
        auto* pair = element->createNewChildElement ("Pair");
        pair->setAttribute ("NodeID", (int) key.node.uid);
        pair->setAttribute ("ParamName", key.parameter.toString());
        pair->setAttribute ("Amplitude", serialiseDouble ((double) record->getAmplitude()));
        pair->setAttribute ("Polarity", record->getPolarity() == Polarity::unipolar ? "unipolar" : "bipolar");
        pair->setAttribute ("Enabled", record->isEnabled() ? 1 : 0);
        pair->addChildElement (record->getCurve().getTree().createXml().release());
    }
    return element;
}

void ModMap::loadFromXml (const juce::XmlElement& element)
{
    while (! targets.empty())
        remove (targets.begin()->first);

    for (auto* pair : element.getChildWithTagNameIterator ("Pair"))
    {
        if (! pair->hasAttribute (nodeIdAttribute.toString()))
            continue;

        const auto name = pair->getStringAttribute ("ParamName");
        const ParamID key { NodeID { (juce::uint32) pair->getIntAttribute ("NodeID") },
                            name.isEmpty() ? juce::Identifier() : juce::Identifier (name) };
        if (find (key) == nullptr)
            add (key);

        auto* record = find (key);
        if (record == nullptr)
            continue;

        record->setAmplitude ((float) pair->getDoubleAttribute ("Amplitude", 0.0));
        record->setEnabled (pair->getBoolAttribute ("Enabled", true));
        if (auto* curveXml = pair->getChildByName (MultiPointCurve::IDs::multiPointCurve.toString()))
            record->getCurve().getTree().copyPropertiesAndChildrenFrom (juce::ValueTree::fromXml (*curveXml), nullptr);
    }
}

void remove (ModMap& map, NodeID node)
{
    std::vector<ParamID> keys;
    for (const auto& [key, record] : map.getTargets())
        if (key.node == node)
            keys.push_back (key);
    for (const auto& key : keys)
        map.remove (key);
}
} // namespace kavi::vodiv
