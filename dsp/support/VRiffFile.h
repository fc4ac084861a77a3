#pragma once

#include "dsp/support/VAudioBuffer.h"

#include "foundation/VAIFile.h"
#include "foundation/VData.h"
#include "foundation/VDictionary.h"
#include "foundation/VObjectArray.h"
#include "foundation/VString.h"

#include <cstdint>
#include <vector>

namespace VDSP
{
/** Abstract base of RIFF documents: the chunk file, the path, an error code
    and the chunks the concrete format keeps verbatim to write them back. */
class VRiffFile : public VFoundation::VObject
{
    V_DECLARE_CLASS (VRiffFile)

    /** A chunk kept verbatim. */
    class RiffChunk : public VFoundation::VObject
    {
        V_DECLARE_CLASS (RiffChunk)

        RiffChunk (VFoundation::VClass* cls = nullptr);

        char m_tag[4] {};
        std::uint32_t m_payloadLength = 0;
        VFoundation::VObjectRef<VFoundation::VData> m_payload;
    };

    /** Error codes of the last operation. */
    enum Error : std::uint32_t
    {
        kErrNone = 0,
        kErrMemory = 1,      // memory for the samples or a chunk could not be had
        kErrOpen = 2,        // the file cannot be opened
        kErrBadFile = 6,     // not RIFF WAVE, or a malformed chunk
        kErrNotInit = 261,   // Save on an object never loaded, opened or formatted
        kErrNoFrames = 267   // a load found no sample frames, or the writer failed
    };

    static const char* const CHUNKID_GLOBAL;

    VRiffFile (VFoundation::VClass* cls = nullptr);
    ~VRiffFile() override;

    void Serialize (VFoundation::VAIFile& file) override = 0;
    virtual bool Save (const char* path);
    virtual bool Load (const char* path) = 0;

    /** Opens the chunk file with `mode` plus the chunk-safe, little-endian
        and even-padding bits. */
    virtual bool Open (const char* path, int mode);
    virtual bool Close();
    virtual bool FreeMem();
    bool IsInit() const { return m_isInit; }

    /** Appends a kept chunk; with `share` the payload is referenced, else copied. */
    bool XBufferAdd (const char* tag, VFoundation::VData* payload, bool share);

    std::uint32_t GetError() const { return m_error; }
    const VFoundation::VString& GetPath() const { return m_path; }
    VFoundation::VAIFile& GetFile() { return m_file; }
    const VFoundation::VObjectArrayTmpl<RiffChunk>& GetExtraChunks() const { return m_extraChunks; }

protected:
    VFoundation::VObjectArrayTmpl<RiffChunk> m_extraChunks;
    VFoundation::VAIFile m_file;
    std::uint32_t m_error = kErrNone;
    bool m_isInit = false;
    VFoundation::VString m_path;
};

//==============================================================================
/** RIFF WAVE sound files read into and written from an audio buffer. */
class VRiffWav : public VRiffFile
{
    V_DECLARE_CLASS (VRiffWav)

    /** The "fmt " chunk as read. */
    struct FormatRecord
    {
        std::uint16_t formatTag = 1; // 1 integer PCM, 3 IEEE float, others as read
        std::uint16_t channels = 0;
        std::uint32_t sampleRate = 0;
        std::uint32_t byteRate = 0;
        std::uint16_t blockAlign = 0;
        std::uint16_t bitsPerSample = 0;
        std::uint16_t extensionSize = 0;
    };

    struct CuePoint
    {
        std::uint32_t identifier = 0;
        std::uint32_t position = 0;
        char dataChunkTag[4] {};
        std::uint32_t chunkStart = 0;
        std::uint32_t blockStart = 0;
        std::uint32_t sampleOffset = 0;
    };

    struct PlaylistSegment
    {
        std::uint32_t cueIdentifier = 0;
        std::uint32_t length = 0;
        std::uint32_t repeats = 0;
    };

    enum eInfoElement
    {
        kInfoName = 0,
        kInfoCreationDate = 1,
        kInfoEngineer = 2,
        kInfoArtist = 3,
        kInfoProduct = 4,
        kInfoCopyright = 5,
        kInfoComment = 6,
        kInfoSoftware = 7
    };

    VRiffWav (VFoundation::VClass* cls = nullptr);
    ~VRiffWav() override;

    void Serialize (VFoundation::VAIFile& file) override;
    bool Save (const char* path) override;
    bool Load (const char* path) override;

    virtual bool LoadFromFile (const char* path, VAudioBuffer::eAudioFormat format, unsigned bits,
                               std::uint32_t unused = 0);
    virtual bool SaveToFile (const char* path, VAudioBuffer::eAudioFormat format, unsigned bits);
    virtual double GetDuration() const;
    virtual unsigned GetBitDepth() const;
    virtual unsigned GetFrameSizeInBytes() const;
    virtual unsigned long GetLengthInBytes() const;
    virtual unsigned GetChannelCount() const;
    virtual float GetSampleRate() const;
    virtual void SetSampleRate (float rate);
    virtual void SetFormat (VAudioBuffer::eAudioFormat format);
    virtual void SetFormat (VAudioBuffer::eAudioFormat format, unsigned channels, unsigned bits, float rate);
    virtual void SetAudioBuffer (VAudioBuffer* buffer);

    /** Reads a RIFF WAVE document; headerOnly stops at the "data" chunk
        (format and frame count known, no samples read). */
    bool Serialize_Load (VFoundation::VAIFile& file, bool headerOnly);
    bool Serialize_Save (VFoundation::VAIFile& file);

    /** Saves frames [firstFrame, endFrame). */
    bool Save (const char* path, std::uint32_t firstFrame, std::uint32_t endFrame);

    bool FreeMem() override;

    void SetInfoTextElement (eInfoElement element, const char* text);
    /** The INFO text of `element`, or null. */
    const VFoundation::VString* GetInfoTextElement (eInfoElement element) const;

    VAudioBuffer* GetAudioBuffer() const { return m_audioBuffer.get(); }
    const FormatRecord* GetFormatRecord() const { return m_fmtChunk; }
    std::uint32_t GetFrameCount() const { return m_frameCount; }
    const std::vector<CuePoint>& GetCuePoints() const { return m_cuePoints; }
    const std::vector<PlaylistSegment>& GetPlaylist() const { return m_playlist; }

private:
    /** Clears what an earlier load left: kept chunks, cue points, playlist,
        INFO texts and the format record. */
    void ClearParsedState();
    FormatRecord& EnsureFormatRecord();
    VAudioBuffer::eAudioFormat CurrentFormat() const;

    FormatRecord* m_fmtChunk = nullptr;
    VFoundation::VObjectRef<VFoundation::VDictionary> m_infoText;
    VFoundation::VObjectRef<VAudioBuffer> m_audioBuffer;
    std::uint32_t m_cueCount = 0;
    std::vector<CuePoint> m_cuePoints;
    std::uint32_t m_playlistCount = 0;
    std::vector<PlaylistSegment> m_playlist;
    std::uint32_t m_frameCount = 0;
};
} // namespace VDSP
