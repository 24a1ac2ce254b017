#include "zd_sound.h"

#include <cstdlib>

#include "zd_debug.h"
#include "zd_filesys.h"
#include "zd_music.h"
#include "zd_system.h"

ZD_SOUND::ZD_SOUND() : ZD_MNG(KIND) {}

ZD_SOUND::~ZD_SOUND()
{
    FreeData();
    RefCount = 0;
    Volume = 100;
    SoundName.clear();
    if (pHandle) {
        AssertFailed(CHECK_SOUND_HANDLE);
        System.ReleaseSound(this);
    }
}

void ZD_SOUND::FreeData()
{
    WaitDataRead(PendingRead);
    std::free(pData);
    pData = nullptr;  // a queued read reuses a non-null buffer, so a freed one must never be handed on
}

void ZD_SOUND::Read(ZD_BIN* node)
{
    FreeData();
    DataSize = 0;
    RefCount = 0;
    Volume = 100;
    SoundName.clear();
    ZD_MNG::Read(node);
    Volume = node->GetInt("VOLUME", 0);
    SoundName = node->GetString("SOUNDNAME");
}

void ZD_SOUND::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    node->WriteInt("VOLUME", Volume);
    node->WriteString("SOUNDNAME", SoundName);
}

void ZD_SOUND::ListFiles(ZD_ALIST<std::string*>& files)
{
    ListFileName(files, SoundName);
}

void ZD_SOUND::Load()
{
    if (RefCount >= 1) {
        RefCount++;
        return;
    }
    FreeData();
    PendingRead = QueueDataRead(SoundName, &pData, &DataSize);
    RefCount++;
}

void ZD_SOUND::Unload()
{
    if (RefCount <= 0) return;
    RefCount--;
    if (RefCount > 0) return;
    FreeData();  // Kept: a built sound keeps its buffer until shutdown; only the bytes go
}

bool ZD_SOUND::IsLoaded()
{
    return PollDataRead(PendingRead);
}

void ZD_SOUND::Build()
{
    if (!pHandle) System.CreateSound(this);
}
