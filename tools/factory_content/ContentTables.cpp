#include "tools/factory_content/ContentTables.h"

#include <algorithm>

namespace kavi::factory
{
namespace
{
juce::StringArray splitFields (const juce::String& line)
{
    juce::StringArray fields;
    fields.addTokens (line, "|", {});
    for (auto& f : fields)
        f = f.trim();
    return fields;
}

juce::StringArray splitList (const juce::String& text)
{
    juce::StringArray items;
    items.addTokens (text, ",", {});
    items.trim();
    items.removeEmptyStrings();
    return items;
}

/** The table's rows: each row's fields, with the row's line number. */
std::vector<std::pair<int, juce::StringArray>> rowsOf (const juce::File& file, juce::StringArray& errors)
{
    std::vector<std::pair<int, juce::StringArray>> rows;
    if (! file.existsAsFile())
    {
        errors.add ("missing table " + file.getFullPathName());
        return rows;
    }
    juce::StringArray lines;
    lines.addLines (file.loadFileAsString());
    for (int i = 0; i < lines.size(); ++i)
    {
        const auto line = lines[i].trim();
        if (line.isEmpty() || line.startsWithChar ('#'))
            continue;
        rows.emplace_back (i + 1, splitFields (line));
    }
    return rows;
}
} // namespace

Settings parseSettings (const juce::String& text, juce::StringArray& errors)
{
    Settings settings;
    juce::StringArray pairs;
    pairs.addTokens (text, ";", {});
    for (auto pair : pairs)
    {
        pair = pair.trim();
        if (pair.isEmpty())
            continue;
        const auto eq = pair.indexOfChar ('=');
        if (eq <= 0)
        {
            errors.add ("not a name=value pair: " + pair.quoted());
            continue;
        }
        settings.emplace_back (pair.substring (0, eq).trim(), pair.substring (eq + 1).trim());
    }
    return settings;
}

ModRoutes parseRoutes (const juce::String& text, juce::StringArray& errors)
{
    ModRoutes routes;
    juce::StringArray items;
    items.addTokens (text, ";", {});
    for (auto item : items)
    {
        item = item.trim();
        if (item.isEmpty())
            continue;
        const auto arrow = item.indexOfChar ('>'), eq = item.indexOfChar ('=');
        ModRoute route;
        if (arrow > 0 && eq > arrow)
        {
            route.source = item.substring (0, arrow).trim();
            route.target = item.substring (arrow + 1, eq).trim();
        }
        // The depth: a signed number, then its unit.
        const auto depth = eq > 0 ? item.substring (eq + 1).trim() : juce::String();
        const auto number = depth.initialSectionContainingOnly ("+-0123456789.");
        const bool numeric = number.containsAnyOf ("0123456789") && number.lastIndexOfAnyOf ("+-") <= 0
                             && number.indexOfChar ('.') == number.lastIndexOfChar ('.');
        if (route.source.isEmpty() || route.target.isEmpty() || ! numeric)
        {
            errors.add ("not a route source > target = depth: " + item.quoted());
            continue;
        }
        route.depth = number.getDoubleValue();
        route.unit = depth.substring (number.length()).trim();
        routes.push_back (std::move (route));
    }
    return routes;
}

const PadRow* Tables::findPad (const juce::String& kit, int pad) const
{
    for (const auto& row : pads)
        if (row.kit == kit && row.pad == pad)
            return &row;
    return nullptr;
}

Settings Tables::padSettings (const juce::String& kit, int pad) const
{
    Settings result;
    for (const auto* row : { findPad ("base", -1), findPad (kit, -1), findPad (kit, pad) })
        if (row != nullptr)
            result.insert (result.end(), row->settings.begin(), row->settings.end());
    return result;
}

ModRoutes Tables::padRoutes (const juce::String& kit, int pad) const
{
    ModRoutes result;
    for (const auto* row : { findPad ("base", -1), findPad (kit, -1), findPad (kit, pad) })
        if (row != nullptr)
            for (const auto& route : row->routes)
            {
                result.erase (std::remove_if (result.begin(), result.end(),
                                              [&] (const ModRoute& r) { return r.source == route.source && r.target == route.target; }),
                              result.end());
                if (route.depth != 0.0)
                    result.push_back (route);
            }
    return result;
}

const SampleRow* Tables::findSample (const juce::String& name) const
{
    for (const auto& row : samples)
        if (row.name == name)
            return &row;
    return nullptr;
}

Tables readTables (const juce::File& folder)
{
    Tables tables;
    auto& errors = tables.errors;
    const auto where = [] (const juce::String& table, int line) { return table + ":" + juce::String (line) + ": "; };

    for (auto& [line, f] : rowsOf (folder.getChildFile ("kits.txt"), errors))
    {
        if (f.size() < 5)
        {
            errors.add (where ("kits.txt", line) + "expected key | name | uid | description | tags");
            continue;
        }
        tables.kits.push_back ({ f[0], f[1], f[2].toLowerCase(), f[3], splitList (f[4]) });
    }

    for (auto& [line, f] : rowsOf (folder.getChildFile ("pads.txt"), errors))
    {
        if (f.size() < 6)
        {
            errors.add (where ("pads.txt", line) + "expected kit | pad | name | category | tags | settings [| modulation]");
            continue;
        }
        PadRow row;
        row.kit = f[0];
        row.pad = f[1] == "*" ? -1 : f[1].getIntValue();
        if (f[1] != "*" && (! f[1].containsOnly ("0123456789") || row.pad < 0 || row.pad > 15))
        {
            errors.add (where ("pads.txt", line) + "pad must be 0..15 or *");
            continue;
        }
        row.name = f[2];
        row.category = f[3];
        row.tags = splitList (f[4]);
        juce::StringArray settingErrors;
        row.settings = parseSettings (f[5], settingErrors);
        if (f.size() > 6)
            row.routes = parseRoutes (f[6], settingErrors);
        for (auto& e : settingErrors)
            errors.add (where ("pads.txt", line) + e);
        tables.pads.push_back (std::move (row));
    }

    for (auto& [line, f] : rowsOf (folder.getChildFile ("racks.txt"), errors))
    {
        if (f.size() < 4)
        {
            errors.add (where ("racks.txt", line) + "expected uid | name | tags | effect: settings / ...");
            continue;
        }
        RackRow row { f[0].toLowerCase(), f[1], splitList (f[2]), {} };
        juce::StringArray effects;
        effects.addTokens (f[3], "/", {});
        for (auto effect : effects)
        {
            effect = effect.trim();
            const auto colon = effect.indexOfChar (':');
            RackEffect e;
            e.identifier = (colon < 0 ? effect : effect.substring (0, colon)).trim();
            juce::StringArray settingErrors;
            if (colon >= 0)
                e.settings = parseSettings (effect.substring (colon + 1), settingErrors);
            for (auto& s : settingErrors)
                errors.add (where ("racks.txt", line) + s);
            if (e.identifier.isNotEmpty())
                row.effects.push_back (std::move (e));
        }
        tables.racks.push_back (std::move (row));
    }

    const auto patternFile = folder.getChildFile ("patterns.txt");
    if (patternFile.existsAsFile())
        for (auto& [line, f] : rowsOf (patternFile, errors))
        {
            if (f.size() < 4 || ! f[0].containsOnly ("0123456789") || f[0].getIntValue() > 31)
            {
                errors.add (where ("patterns.txt", line) + "expected index (0..31) | name | resolution | track / track ...");
                continue;
            }
            PatternRow row;
            row.index = f[0].getIntValue();
            row.name = f[1];
            row.resolution = f[2];
            row.tracks.addTokens (f[3], "/", {});
            row.tracks.trim();
            row.tracks.removeEmptyStrings();
            tables.patterns.push_back (std::move (row));
        }
    const auto sampleFile = folder.getChildFile ("samples.txt");
    if (sampleFile.existsAsFile())
        for (auto& [line, f] : rowsOf (sampleFile, errors))
        {
            const int length = f.size() >= 4 ? f[2].getIntValue() : 0;
            if (f.size() < 4 || f[1].length() != 32 || ! f[1].containsOnly ("0123456789abcdef") || length <= 0 || length > 10000)
            {
                errors.add (where ("samples.txt", line) + "expected name | 32-digit lower-case hex uid | length ms (1..10000) | synthesis");
                continue;
            }
            juce::StringArray settingErrors;
            tables.samples.push_back ({ f[0], f[1], length, parseSettings (f[3], settingErrors) });
            for (auto& e : settingErrors)
                errors.add (where ("samples.txt", line) + e);
        }
    const auto tuningFile = folder.getChildFile ("tunings.txt");
    if (tuningFile.existsAsFile())
        for (auto& [line, f] : rowsOf (tuningFile, errors))
        {
            juce::StringArray values;
            if (f.size() >= 3)
                values.addTokens (f[2], ",", {});
            values.trim();
            std::vector<double> cents;
            for (const auto& v : values)
                if (v.containsOnly ("0123456789.") && v.isNotEmpty())
                    cents.push_back (v.getDoubleValue());
            if (f.size() < 3 || cents.size() != 12 || values.size() != 12)
            {
                errors.add (where ("tunings.txt", line) + "expected name | description | twelve cents values");
                continue;
            }
            tables.tunings.push_back ({ f[0], f[1], cents });
        }
    return tables;
}

juce::File getDefaultTablesFolder()
{
#ifdef KAVI_FACTORY_TABLES_DIR
    return juce::File (KAVI_FACTORY_TABLES_DIR);
#else
    return {};
#endif
}

juce::String stableUid (const juce::String& seed)
{
    // Two independent 64-bit hashes of the seed make the 128 bits.
    const auto text = seed.toStdString();
    auto fnv = [&text] (std::uint64_t hash) {
        for (unsigned char c : text)
        {
            hash ^= c;
            hash *= 1099511628211ull;
        }
        return hash;
    };
    const auto a = fnv (14695981039346656037ull), b = fnv (0x9e3779b97f4a7c15ull ^ text.size());
    return juce::String::toHexString ((juce::int64) a).paddedLeft ('0', 16) + juce::String::toHexString ((juce::int64) b).paddedLeft ('0', 16);
}
} // namespace kavi::factory
