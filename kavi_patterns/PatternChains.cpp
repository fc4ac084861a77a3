#include "kavi_patterns/PatternChains.h"

#include "kavi_patterns/PatternIds.h"

namespace kavi
{
using P = ids::Patterns;

const std::vector<PatternFactory::LensDetails>& PatternFactory::getLensTable()
{
    static const std::vector<LensDetails> table = [] {
        std::vector<LensDetails> t;
        auto row = [&t] (const juce::Identifier& type, const char* name, const char* category, juce::uint32 colour, bool flag, auto maker) {
            t.push_back ({ type, name, category, juce::Colour (colour), [maker] { return std::unique_ptr<PatternLens> (maker()); }, flag });
        };
        row (P::LoopingNotePattern, "Loop", "Generators", 0xFFFFA500, false, [] { return new LoopingNotePattern(); });
        row (P::GrooveKitPatterns, "GrooveKit", "Generators", 0xFFFF3500, true, [] { return new GrooveKitPatterns(); });
        row (P::EuclidPattern, "Euclid", "Generators", 0xFF64B1DA, true, [] { return new EuclidPattern(); });
        row (P::SimplifiedEuclidPattern, "Simple Euclid", "Generators", 0xFF64B1DA, true, [] { return new SimplifiedEuclidPattern(); });
        row (P::MetroPattern, "Metro (Exp)", "Generators", 0xFFFFD700, true, [] { return new MetroPattern(); });
        row (P::ShuffleLens, "Shuffle", "Timing & Accents", 0xFF7B68EE, true, [] { return new ShuffleLens(); });
        row (P::HumaniseLens, "Humanise", "Timing & Accents", 0xFFFFB6C1, true, [] { return new HumaniseLens(); });
        row (P::QuantiseTimeLens, "Quantise time", "Timing & Accents", 0xFFDDA0DD, true, [] { return new QuantiseTimeLens(); });
        row (P::OverlapGuardLens, "Overlap guard", "Timing & Accents", 0xFFD5D5D5, true, [] { return new OverlapGuardLens(); });
        row (P::LegatoLens, "Legato", "Timing & Accents", 0xFFD5D5D5, true, [] { return new LegatoLens(); });
        row (P::AccentLens, "Accent", "Timing & Accents", 0xFFB22222, true, [] { return new AccentLens(); });
        row (P::MutingLens, "Muter", "Variation", 0xFF4B0082, true, [] { return new MutingLens(); });
        row (P::DelayLens, "Delay", "Variation", 0xFF80C083, true, [] { return new DelayLens(); });
        row (P::SliceRepeatLens, "SliceRepeat (Exp)", "Variation", 0xFFCD853F, true, [] { return new SliceRepeatLens(); });
        row (P::SliceChooseLens, "SliceChoose (Exp)", "Variation", 0xFF5F9EA0, true, [] { return new SliceChooseLens(); });
        row (P::SliceRearrangeLens, "SliceRearrange (Exp)", "Variation", 0xFF5F9EA0, true, [] { return new SliceRearrangeLens(); });
        row (P::ArpeggiateLens, "Arpeggiator", "Melodic", 0xFFDA70D6, true, [] { return new ArpeggiateLens(); });
        row (P::CombiningLens, "Combiner", "Developer", 0xFF40E0D0, false, [] { return new CombiningLens(); });
        row (P::ExpressionBindLens, "Expression bind", "Developer", 0xFF40E0D0, false, [] { return new ExpressionBindLens(); });
        return t;
    }();
    return table;
}

const PatternFactory::LensDetails& PatternFactory::getDetails (const juce::Identifier& type)
{
    static const LensDetails none { {}, "None", "None", juce::Colour (0xFFFF0000), [] { return std::unique_ptr<PatternLens>(); }, false };
    if (type.isNull())
        return none;
    for (auto& row : getLensTable())
        if (row.type == type)
            return row;
    return none;
}

std::unique_ptr<PatternLens> PatternFactory::make (const juce::ValueTree& tree)
{
    if (! tree.isValid())
        return {};
    auto lens = getDetails (tree.getType()).creator();
    if (lens != nullptr)
        lens->restore (tree);
    return lens;
}

//==============================================================================
PatternLensChain::PatternLensChain (juce::CriticalSection& l, OutputCallback callback)
    : state (P::PatternLensChain), lock (l), onOutputChanged (std::move (callback))
{
    bindFlags();
    state.addListener (this);
}

PatternLensChain::~PatternLensChain()
{
    cancelPendingUpdate();
    state.removeListener (this);
    const juce::ScopedLock sl (lock);
    lenses.clear();
}

void PatternLensChain::bindFlags()
{
    bypassed.referTo (state, P::bypassed, nullptr, false);
    timbreBypassed.referTo (state, P::timbreBypassed, nullptr, false);
    pitchbendBypassed.referTo (state, P::pitchbendBypassed, nullptr, false);
    pressureBypassed.referTo (state, P::pressureBypassed, nullptr, false);
}

void PatternLensChain::link()
{
    for (int i = 0; i < lenses.size(); ++i)
    {
        lenses.getUnchecked (i)->source = i > 0 ? lenses.getUnchecked (i - 1) : nullptr;
        lenses.getUnchecked (i)->sourceChanged();
    }
}

void PatternLensChain::restoreState (juce::ValueTree tree)
{
    const juce::ScopedLock sl (lock);
    for (int i = lenses.size(); --i >= 0;)
        lenses.remove (i);

    state.removeListener (this);
    state = tree;
    state.addListener (this);
    bindFlags();

    for (auto child : state)
        if (auto lens = PatternFactory::make (child))
            lenses.add (lens.release());

    link();
    if (onOutputChanged)
        onOutputChanged (getOutput());
}

void PatternLensChain::addLens (juce::ValueTree lensTree, int index)
{
    const juce::ScopedLock sl (lock);
    auto lens = PatternFactory::make (lensTree);
    if (lens == nullptr)
        return;

    state.addChild (lensTree, index, nullptr);
    if (index < 0 || index > lenses.size())
        lenses.add (lens.release());
    else
        lenses.insert (index, lens.release());

    link();
    if (onOutputChanged)
        onOutputChanged (getOutput());
}

void PatternLensChain::handleAsyncUpdate()
{
    const juce::ScopedLock sl (lock);
    for (auto* lens : lenses)
        if (auto* cacher = lens->getSourceCacher())
            cacher->cacheInvalidated();
}

//==============================================================================
PatternGroup::PatternGroup (int numLayers, juce::CriticalSection& l, PatternLensChain::OutputCallback onOutputChanged)
    : state (P::PatternGroup), masterChain (l, std::move (onOutputChanged)), lock (l)
{
    restore (getDefaultState (numLayers));
}

juce::ValueTree PatternGroup::getDefaultState (int numLayers)
{
    juce::ValueTree group (P::PatternGroup);
    juce::ValueTree master (P::PatternLensChain);
    master.appendChild (juce::ValueTree (P::CombiningLens), nullptr);
    group.appendChild (master, nullptr);
    for (int i = 0; i < numLayers; ++i)
    {
        juce::ValueTree layer (P::PatternLensChain);
        layer.appendChild (juce::ValueTree (P::GrooveKitPatterns), nullptr);
        group.appendChild (layer, nullptr);
    }
    return group;
}

CombiningLens* PatternGroup::getCombiner() const
{
    for (auto* lens : masterChain.lenses)
        if (auto* combiner = dynamic_cast<CombiningLens*> (lens))
            return combiner;
    return nullptr;
}

void PatternGroup::restore (juce::ValueTree tree)
{
    const juce::ScopedLock sl (lock);
    state = tree;
    masterChain.restoreState (tree.getNumChildren() > 0 ? tree.getChild (0) : juce::ValueTree());

    for (int i = layers.size(); --i >= 0;)
        layers.remove (i);

    const int n = juce::jmax (0, tree.getNumChildren() - 1);
    initCombinerSlots (n);
    for (int i = 1; i <= n; ++i)
    {
        auto* chain = layers.add (new PatternLensChain (lock, [this] (PatternLens*) { updateMasterInputs(); }));
        chain->restoreState (tree.getChild (i));
    }
}

void PatternGroup::enablePattern (int layerIndex, bool enabled)
{
    const juce::ScopedLock sl (lock);
    auto* combiner = getCombiner();
    if (combiner == nullptr || ! juce::isPositiveAndBelow (layerIndex, layers.size()))
        return;
    combiner->setInput (layerIndex, enabled ? layers.getUnchecked (layerIndex)->getOutput() : nullptr);
}

void PatternGroup::updateMasterInputs()
{
    const juce::ScopedLock sl (lock);
    auto* combiner = getCombiner();
    if (combiner == nullptr)
        return;
    for (int i = 0; i < layers.size(); ++i)
        if (combiner->getInput (i) != nullptr)
            combiner->setInput (i, layers.getUnchecked (i)->getOutput());
}

void PatternGroup::initCombinerSlots (int count)
{
    if (auto* combiner = getCombiner())
    {
        combiner->resizeInputs (0);
        combiner->resizeInputs (count);
    }
}
} // namespace kavi
