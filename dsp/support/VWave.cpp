#include "dsp/support/VWave.h"

#include "dsp/support/VSoundIO.h"

#include "foundation/VFile.h"
#include "foundation/VLog.h"

#include <map>
#include <mutex>
#include <new>
#include <string>
#include <vector>

using namespace VFoundation;

namespace VDSP
{
namespace
{
/** Path -> wave; the map holds one reference to each wave. The lock lets
    loaders on different threads share the cache (never the audio thread). */
struct WaveCache
{
    std::mutex lock;
    std::map<std::string, VWave*> waves;
};

WaveCache& waveCache()
{
    // Made once and kept to the end of the process, so that no wave is
    // released after the class registry has gone.
    static WaveCache* cache = new WaveCache();
    return *cache;
}

constexpr std::int32_t kMaxLength = 1 << 30;
} // namespace

V_IMPLEMENT_CLASS_RECORD (VWave, VObject, "VWave")

VWave* VWave::New() { return nullptr; }

void VWave::InitializeClass() {}

void VWave::UninitializeClass()
{
    std::map<std::string, VWave*> released;
    {
        std::lock_guard<std::mutex> guard (waveCache().lock);
        released.swap (waveCache().waves);
    }
    for (auto& entry : released)
        entry.second->Release();
}

VWave::VWave() : VObject (TheClass()) {}

VWave::~VWave() = default;

float* VWave::GetBuffer (int channel) const
{
    if (channel < 0 || channel >= m_channelCount || channel >= m_channels.Count())
        return nullptr;
    return reinterpret_cast<float*> (m_channels[channel]->Bytes());
}

int VWave::CachedWaveCount()
{
    std::lock_guard<std::mutex> guard (waveCache().lock);
    return static_cast<int> (waveCache().waves.size());
}

bool VWave::InitFromReader (VSoundIORiffWav& reader)
{
    m_fileName = reader.GetPath();
    m_channelCount = static_cast<std::int32_t> (reader.GetChannelCount());
    const std::uint32_t frames = reader.GetLengthInSampleFrames();
    if (frames > static_cast<std::uint32_t> (kMaxLength))
    {
        VLog::Trace ("VWave: %s is too long (%u frames)\n", m_fileName.CString(), frames);
        return false;
    }
    m_length = static_cast<std::int32_t> (frames);
    m_sampleRate = reader.GetSampleRate();
    m_lengthPow2 = 1;
    while (m_lengthPow2 < m_length)
        m_lengthPow2 <<= 1;
    m_loopStart = -1;
    m_loopEnd = -1;

    std::vector<float> interleaved (static_cast<size_t> (m_length) * static_cast<size_t> (m_channelCount), 0.0f);
    const std::uint32_t delivered = reader.ReadFloat32s (0, frames, interleaved.data(), nullptr);
    if (delivered != frames)
    {
        // Never a silent wave for a file whose samples could not be decoded.
        VLog::Trace ("VWave: cannot decode the %u-bit samples of %s\n", reader.GetBitDepth(), m_fileName.CString());
        return false;
    }

    const unsigned long bytes = static_cast<unsigned long> (m_lengthPow2) * 4u + kGuardFloats * 4u;
    m_channels.RemoveAllObjects();
    for (int c = 0; c < m_channelCount; ++c)
    {
        auto data = MakeRef<VData> (bytes); // zero-filled
        auto* out = reinterpret_cast<float*> (data->Bytes());
        for (std::int32_t i = 0; i < m_length; ++i)
            out[i] = interleaved[static_cast<size_t> (i) * static_cast<size_t> (m_channelCount) + static_cast<size_t> (c)];
        m_channels.AddObject (data.get());
    }
    return true;
}

VWave* VWave::WaveFromFile (const char* path)
{
    if (path == nullptr || ! VFileManager::FileExistsAtPath (path))
        return nullptr;

    WaveCache& cache = waveCache();
    std::lock_guard<std::mutex> guard (cache.lock);

    const auto found = cache.waves.find (path);
    if (found != cache.waves.end())
    {
        found->second->Retain();
        return found->second;
    }

    VWave* wave = nullptr;
    try
    {
        auto reader = MakeRef<VSoundIORiffWav>();
        if (! reader->Open (path))
            return nullptr;
        if (reader->GetLengthInSampleFrames() == 0 || reader->GetChannelCount() == 0)
        {
            reader->Close();
            return nullptr;
        }
        wave = new VWave();
        const bool ok = wave->InitFromReader (*reader);
        reader->Close();
        if (! ok)
        {
            wave->Release();
            return nullptr;
        }
    }
    catch (const std::exception&)
    {
        VLog::Trace ("VWave: out of memory decoding %s\n", path);
        if (wave != nullptr)
            wave->Release();
        return nullptr;
    }
    catch (const VObject&)
    {
        VLog::Trace ("VWave: failed decoding %s\n", path);
        if (wave != nullptr)
            wave->Release();
        return nullptr;
    }

    wave->Retain(); // the cache's reference
    cache.waves.emplace (path, wave);
    return wave;
}
} // namespace VDSP
