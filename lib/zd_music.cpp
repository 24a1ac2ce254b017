/*
 * Keeps a piece of music's volume and file name, reads and writes them along with the base record,
 * and gives up a handle that is still held when the object is destroyed.
 */
#include "zd_music.h"

#include "zd_debug.h"
#include "zd_system.h"

ZD_MUSIC::ZD_MUSIC() : ZD_MNG(KIND) {}

ZD_MUSIC::~ZD_MUSIC()
{
    Volume = 100;
    MusicName.clear();
    if (pHandle) {
        AssertFailed(CHECK_MUSIC_HANDLE);
        System.ReleaseMusic(this);
    }
}

void ZD_MUSIC::Read(ZD_BIN* node)
{
    Volume = 100;
    MusicName.clear();
    ZD_MNG::Read(node);
    // A record without VOLUME gives 0 here, so the 100 set above does not outlast a read.
    Volume = node->GetInt("VOLUME", 0);
    MusicName = node->GetString("MUSICNAME");
}

void ZD_MUSIC::Write(ZD_BIN* node)
{
    ZD_MNG::Write(node);
    node->WriteInt("VOLUME", Volume);
    node->WriteString("MUSICNAME", MusicName);
}

void ZD_MUSIC::ListFiles(ZD_ALIST<std::string*>& files)
{
    ListFileName(files, MusicName);
}

void ListFileName(ZD_ALIST<std::string*>& files, const std::string& name)
{
    if (!name.empty()) files.Add(new std::string(name));
}
