#include "kavi_core_framework/state/StandardPluginSerialisation.h"
#include "kavi_core_framework/state/XmlText.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kavi::StandardPluginSerialisation
{
namespace
{
constexpr juce::uint32 binaryXmlMagic = 0x21324356;

void logError (const juce::String& message)
{
    juce::Logger::writeToLog ("StandardPluginSerialisation: " + message);
}

/** Closes a file descriptor when it goes out of scope. */
struct FileDescriptor
{
    explicit FileDescriptor (int f) : fd (f) {}
    ~FileDescriptor() { if (fd >= 0) ::close (fd); }
    FileDescriptor (const FileDescriptor&) = delete;
    FileDescriptor& operator= (const FileDescriptor&) = delete;
    int fd;
};
} // namespace

void writeTree (const juce::ValueTree& state, juce::MemoryBlock& destination)
{
    writeXml (state.createXml(), destination);
}

void writeXml (std::unique_ptr<juce::XmlElement> xml, juce::MemoryBlock& destination)
{
    if (xml == nullptr)
        return;

    juce::XmlElement::TextFormat format;
    format.dtd = {};
    format.customHeader = {};
    format.customEncoding = {};
    format.addDefaultHeader = true;
    format.lineWrapLength = 60;
    format.newLineChars = "\r\n";

    // Not appending: writing starts at byte 0, and closing the stream cuts
    // the block to exactly the written length.
    juce::MemoryOutputStream stream (destination, false);
    xml->writeTo (stream, format);
}

std::unique_ptr<juce::XmlElement> readXmlFile (const juce::File& file, juce::int64 maxBytes)
{
    const auto path = file.getFullPathName();

    // Checked before opening, so that no device or FIFO is ever opened...
    struct stat pathInfo {};
    if (::stat (path.toRawUTF8(), &pathInfo) != 0)
    {
        logError ("cannot read state file \"" + path + "\": " + juce::String (std::strerror (errno)));
        return {};
    }
    if (! S_ISREG (pathInfo.st_mode))
    {
        logError ("refusing state path \"" + path + "\": not a regular file");
        return {};
    }

    // ...and opened without blocking, so that a FIFO swapped in under the path
    // meanwhile cannot stall the reader; what was opened is then checked again.
    const int fd = ::open (path.toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
    {
        logError ("cannot open state file \"" + path + "\": " + juce::String (std::strerror (errno)));
        return {};
    }
    const FileDescriptor guard (fd);

    struct stat info {};
    if (::fstat (fd, &info) != 0)
    {
        logError ("cannot inspect state file \"" + path + "\": " + juce::String (std::strerror (errno)));
        return {};
    }

    if (! S_ISREG (info.st_mode))
    {
        logError ("refusing state path \"" + path + "\": not a regular file");
        return {};
    }

    if (static_cast<juce::int64> (info.st_size) > maxBytes)
    {
        logError ("refusing state file \"" + path + "\": " + juce::String ((juce::int64) info.st_size)
                  + " bytes, more than " + juce::String (maxBytes));
        return {};
    }

    // Read at most one byte more than allowed, in case the file grows meanwhile.
    juce::MemoryBlock contents;
    const auto limit = static_cast<size_t> (maxBytes) + 1;
    char buffer[65536];
    for (;;)
    {
        const auto wanted = std::min (sizeof (buffer), limit - contents.getSize());
        if (wanted == 0)
            break;

        const auto got = ::read (fd, buffer, wanted);
        if (got < 0)
        {
            if (errno == EINTR)
                continue;
            logError ("cannot read state file \"" + path + "\": " + juce::String (std::strerror (errno)));
            return {};
        }
        if (got == 0)
            break;
        contents.append (buffer, static_cast<size_t> (got));
    }

    if (static_cast<juce::int64> (contents.getSize()) > maxBytes)
    {
        logError ("refusing state file \"" + path + "\": larger than " + juce::String (maxBytes) + " bytes");
        return {};
    }

    const auto text = juce::String::createStringFromData (contents.getData(), static_cast<int> (contents.getSize()));
    auto element = XmlText::parse (text, "StandardPluginSerialisation: state file \"" + path + "\"");
    if (element == nullptr)
        logError ("state file \"" + path + "\" holds no readable XML");
    return element;
}

std::pair<std::unique_ptr<juce::XmlElement>, bool> readXml (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return { nullptr, false };

    if (sizeInBytes >= 9 && juce::ByteOrder::littleEndianInt (data) == binaryXmlMagic)
        return { XmlText::parseBinary (data, sizeInBytes, "StandardPluginSerialisation"), false };

    const auto text = juce::String::createStringFromData (data, sizeInBytes);
    const auto first = text[0];

    if (first == '/' || first == '~')
        return { readXmlFile (juce::File (text)), true };

    return { XmlText::parse (text, "StandardPluginSerialisation"), false };
}

std::pair<juce::ValueTree, bool> readTree (const void* data, int sizeInBytes)
{
    auto [xml, fromFile] = readXml (data, sizeInBytes);
    if (xml == nullptr)
        return { juce::ValueTree(), false };

    return { juce::ValueTree::fromXml (*xml), fromFile };
}
} // namespace kavi::StandardPluginSerialisation
