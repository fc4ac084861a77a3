#include "foundation/fuzz/ReaderHarness.h"

#include "foundation/VAIFile.h"
#include "foundation/VData.h"
#include "foundation/VFoundationLibrary.h"
#include "foundation/VValue.h"
#include "foundation/VXMLFile.h"

#include <cstdio>
#include <string>
#include <unistd.h>

namespace kavi::fuzz
{
namespace
{
void ensureLibrary()
{
    if (! VFoundation::IsLibraryInitialized())
        VFoundation::InitializeLibrary();
}

void walk (VFoundation::VXMLFile& file, int depth)
{
    if (depth > 64 || ! file.OpenFirstChild())
        return;
    do
    {
        const char* text = nullptr;
        file.ReadText (text);
        file.ReadAttribute ("name", text);
        walk (file, depth + 1);
    } while (file.OpenNextSibling());
    file.CloseChild();
}
} // namespace

void readXmlObjects (const std::uint8_t* data, std::size_t size)
{
    ensureLibrary();
    VFoundation::VXMLFile file;
    if (! file.ParseData (reinterpret_cast<const char*> (data), size, nullptr))
        return;
    VFoundation::VObjectArray objects;
    objects.SerializeAsXML (file);
    if (VFoundation::VObject* created = file.ReadAndCreateObject (nullptr, nullptr))
        created->Release();
    walk (file, 0);
}

void readChunkFile (const std::uint8_t* data, std::size_t size)
{
    ensureLibrary();
    char path[] = "/tmp/kavi-chunk-XXXXXX";
    const int fd = ::mkstemp (path);
    if (fd < 0)
        return;
    std::size_t written = 0;
    while (written < size)
    {
        const auto n = ::write (fd, data + written, size - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t> (n);
    }
    ::close (fd);

    for (int mode : { 0x1D, 0x05 })
    {
        VFoundation::VAIFile file;
        if (! file.Open (path, mode))
            continue;
        int budget = 10000;
        unsigned tag = 0, length = 0;
        auto visit = [&] (auto& self, int depth) -> void {
            while (budget-- > 0 && (depth == 0 || file.ChunkRemaining() >= 8) && file.ReadChunkHeader (&tag, &length))
            {
                if (tag == 0x4C495354u || tag == 0x52494646u)  // LIST, RIFF: four bytes, then children
                {
                    char form[4];
                    file.Read (form, 4);
                    self (self, depth + 1);
                }
                else
                {
                    VFoundation::VString text;
                    int i = 0;
                    long long ll = 0;
                    double d = 0;
                    bool b = false;
                    file >> text >> i >> ll >> d >> b;
                    VFoundation::VData buffer;
                    file >> buffer;
                    VFoundation::VValue value;
                    file >> value;
                    char bytes[64];
                    file.Read (bytes, sizeof (bytes));
                }
                file.CloseChunk();
            }
        };
        visit (visit, 0);
        file.Close();
    }
    ::unlink (path);
}
} // namespace kavi::fuzz
