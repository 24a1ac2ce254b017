#include "zd_texture.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "zd_filesys.h"
#include "zd_system.h"

ZD_TEXTURE::~ZD_TEXTURE()
{
    Clear();
}

void ZD_TEXTURE::WaitForRead()
{
    WaitDataRead(PendingRead);
}

void ZD_TEXTURE::FreeData()
{
    WaitForRead();
    std::free(pData);
    pData = nullptr;  // a queued read reuses a non-null buffer, so a freed one must never be handed on
}

void ZD_TEXTURE::Clear()
{
    System.ReleaseTexture(this);
    FreeData();
    DataSize = 0;
    ImageName.clear();
    RefCount = 0;
    BuildIn = false;
    BuildFailed = false;
}

void ZD_TEXTURE::Read(ZD_BIN* node)
{
    Clear();
    SizeX = node->GetFloat("SIZEX", 0.0f);
    SizeY = node->GetFloat("SIZEY", 0.0f);
    ImageName = node->GetString("IMAGENAME");
    ColorKey = static_cast<uint32_t>(node->GetInt("COLORKEY", 0));
    BuildIn = node->GetBool("BUILDIN", false);
    DataSize = node->GetInt("MEMORYSIZE", 0);
    if (BuildIn && DataSize > 0) {
        int32_t stored = 0;
        const void* memory = node->GetArray("MEMORY", &stored);
        if (!memory || stored < 0) stored = 0;
        if (DataSize > MAX_EMBEDDED) DataSize = stored;
        if (DataSize > 0) {
            // Only the stored bytes are copied; the rest of the buffer stays zero.
            pData = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(DataSize), 1));
            if (!pData) throw std::bad_alloc();
            if (stored) std::memcpy(pData, memory, static_cast<size_t>(stored < DataSize ? stored : DataSize));
        }
    }
    // A zero size keeps the reciprocal it had.
    if (SizeX != 0.0f) InvSizeX = 1.0f / SizeX;
    if (SizeY != 0.0f) InvSizeY = 1.0f / SizeY;
}

void ZD_TEXTURE::Write(ZD_BIN* node) const
{
    node->WriteFloat("SIZEX", SizeX);
    node->WriteFloat("SIZEY", SizeY);
    node->WriteString("IMAGENAME", ImageName);
    node->WriteInt("COLORKEY", static_cast<int32_t>(ColorKey));
    node->WriteBool("BUILDIN", BuildIn);
    node->WriteInt("MEMORYSIZE", DataSize);
    if (BuildIn && pData && DataSize > 0) node->WriteArray("MEMORY", pData, DataSize);
}

void ZD_TEXTURE::Load()
{
    if (ImageName.empty()) return;
    if (RefCount >= 1) {
        RefCount++;
        return;
    }
    if (BuildIn) {
        PendingRead = -1;  // the embedded bytes are already there; no reference is counted
        return;
    }
    FreeData();
    PendingRead = QueueDataRead(ImageName, &pData, &DataSize);
    RefCount++;
}

bool ZD_TEXTURE::IsLoaded()
{
    return PollDataRead(PendingRead);
}

void ZD_TEXTURE::Build()
{
    if (pHandle || BuildFailed) return;
    // Only what the bytes themselves cause is remembered: a driver's error may pass by the next build.
    BuildFailed = System.CreateTexture(this) == ZD_GFXREFUSAL::IMAGE;
}

void ZD_TEXTURE::Unload()
{
    if (RefCount <= 0) return;
    RefCount--;
    if (RefCount > 0 || BuildIn) return;
    System.ReleaseTexture(this);
    FreeData();  // the data size stays as it was
}

void ZD_TEXTURE::ListFiles(ZD_ALIST<std::string*>& files) const
{
    if (!ImageName.empty() && !BuildIn) files.Add(new std::string(ImageName));
}
