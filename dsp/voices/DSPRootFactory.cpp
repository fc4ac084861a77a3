#include "dsp/voices/DSPRootFactory.h"

#include "dsp/voices/VDSPAdaptor.h"

#include <array>
#include <mutex>
#include <string>

namespace VDSP
{
IDSPRoot* DSPRootFactory::NewDSPRoot (const char* engineName, int level)
{
    switch (level)
    {
        case 1: return NewDSPRoot_SSE2 (engineName);
        case 2: return NewDSPRoot_SSE4 (engineName);
        case 3: return NewDSPRoot_AVX (engineName);
        case 4: return NewDSPRoot_FMA (engineName);
        default: return nullptr;
    }
}

void DSPRootFactory::Install() { VDSPAdaptor::SetRootFactory (&DSPRootFactory::NewDSPRoot); }

namespace
{
    struct RegisteredEngine
    {
        std::string name;
        DSPRootFactory::EngineRootMaker maker = nullptr;
        int voiceLimit = 0;
    };

    /** A handful of engine graphs at most; parts are built off the audio
        thread, so a plain lock guards the table. */
    constexpr size_t kMaxEngines = 8;

    struct EngineTable
    {
        std::mutex lock;
        std::array<RegisteredEngine, kMaxEngines> engines;
        size_t count = 0;
    };

    EngineTable& engineTable()
    {
        static EngineTable table;
        return table;
    }
} // namespace

bool DSPRootFactory::AddEngine (const char* engineName, EngineRootMaker maker, int voiceLimit)
{
    if (engineName == nullptr || *engineName == '\0' || maker == nullptr)
        return false;
    auto& table = engineTable();
    const std::lock_guard<std::mutex> guard (table.lock);
    for (size_t i = 0; i < table.count; ++i)
        if (table.engines[i].name == engineName)
            return false;
    if (table.count == kMaxEngines)
        return false;
    table.engines[table.count++] = { engineName, maker, voiceLimit > 0 ? voiceLimit : 0 };
    return true;
}

int DSPRootFactory::EngineVoiceLimit (const char* engineName)
{
    if (engineName == nullptr)
        return 0;
    auto& table = engineTable();
    const std::lock_guard<std::mutex> guard (table.lock);
    for (size_t i = 0; i < table.count; ++i)
        if (table.engines[i].name == engineName)
            return table.engines[i].voiceLimit;
    return 0;
}

IDSPRoot* DSPRootFactory::NewRegisteredRoot (const char* engineName, int level)
{
    if (engineName == nullptr)
        return nullptr;
    EngineRootMaker maker = nullptr;
    {
        auto& table = engineTable();
        const std::lock_guard<std::mutex> guard (table.lock);
        for (size_t i = 0; i < table.count; ++i)
            if (table.engines[i].name == engineName)
                maker = table.engines[i].maker;
    }
    return maker != nullptr ? maker (level) : nullptr;
}
} // namespace VDSP
