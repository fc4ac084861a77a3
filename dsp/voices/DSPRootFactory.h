#pragma once

namespace VDSP
{
class IDSPRoot;

/** The static engine roots by engine name, one factory per processor level
    (each compiled in its level's translation unit). The engine graphs live in
    libraries above this one and register here by name (AddEngine). A new root
    is owned by the caller and deleted through IDSPRoot's virtual destructor;
    an unknown name (compared exactly) gives null. */
struct DSPRootFactory
{
    /** The names the frame's test library registers its self-check graphs
        under (dsp/voices/tests/StaticSelfTestEngines.h). The factories know
        no graph by these names until a test registers them. */
    static constexpr const char* kSelfTestEngine = "KaviFrameSelfTest";
    static constexpr const char* kSelfTestEngine4 = "KaviFrameSelfTest4";

    static IDSPRoot* NewDSPRoot_SSE2 (const char* engineName);
    static IDSPRoot* NewDSPRoot_SSE4 (const char* engineName);
    static IDSPRoot* NewDSPRoot_AVX (const char* engineName);
    static IDSPRoot* NewDSPRoot_FMA (const char* engineName);

    /** The factory of a level (1 SSE2, 2 SSE4.1, 3 AVX, 4 AVX with FMA);
        null for any other level. The engine adaptor's root factory. */
    static IDSPRoot* NewDSPRoot (const char* engineName, int level);

    /** Makes NewDSPRoot the engine adaptor's root factory. */
    static void Install();

    /** The root of a registered engine at a level (1 to 4); null when the
        engine cannot run at that level. */
    using EngineRootMaker = IDSPRoot* (*) (int level);

    /** Adds an engine graph that the factories build by name from then on:
        the generated graphs live in libraries above this one and register
        themselves here. voiceLimit is the most voices the graph's rows hold
        (0: no limit of its own); an engine part asking for more plays that
        many. False for a null or empty name, a null maker, a name already
        registered (the first stays) or a full table. Any thread. */
    static bool AddEngine (const char* engineName, EngineRootMaker maker, int voiceLimit = 0);

    /** The voice limit a registered engine gave; 0 for none or an unknown name. */
    static int EngineVoiceLimit (const char* engineName);

    /** The registered engine's root at a level, or null. */
    static IDSPRoot* NewRegisteredRoot (const char* engineName, int level);
};
} // namespace VDSP
