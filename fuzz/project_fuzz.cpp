// Project reader: any entry-0 image either fails to parse or reads into a project that resolves,
// whose stages build their queues and resource lists, whose every definition loads, builds and
// unloads, and that deletes cleanly. The tree is gone before the project resolves: a definition
// must keep nothing that points into it. A reference that loops back into the definition that
// holds it (or into a composite that holds that one) shows here as a stack overflow on Load.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_filesys.h"
#include "zd_project.h"
#include "zd_recording_device.h"
#include "zd_script.h"
#include "zd_scroll.h"
#include "zd_sprite.h"
#include "zd_stage.h"
#include "zd_system.h"

namespace {

// The loads read from an archive of our own, so no name in the data ever reaches a plain file.
// It holds one small member that damaged names may happen to hit.
std::string ArchivePath;

void RemoveArchive()
{
    FileSystem.StopLoader();
    FileSystem.Clear();
    if (!ArchivePath.empty()) std::remove(ArchivePath.c_str());
}

void OpenArchive()
{
    char path[] = "/tmp/zd_project_fuzz_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0) std::abort();
    close(fd);
    ArchivePath = path;
    ZD_ARCHIVE_WRITER writer;
    writer.SetEntry0({});
    writer.Add("image.bmp", std::vector<uint8_t>(64, 0x5A));
    if (!writer.Save(ArchivePath) || !FileSystem.OpenVolume(ArchivePath)) std::abort();
    FileSystem.StartLoader();
    std::atexit(RemoveArchive);
}

// Texture reference counts are back where they started once every Load met its Unload.
void CheckBanksReleased(ZD_MNG* m)
{
    ZD_ALIST<ZD_TEXTURE*>* banks = nullptr;
    if (auto* s = dynamic_cast<ZD_SPRITE*>(m)) banks = &s->BankList;
    if (auto* s = dynamic_cast<ZD_SCROLL*>(m)) banks = &s->BankList;
    if (!banks) return;
    for (const ZD_TEXTURE* t : *banks)
        if (t->RefCount != 0) std::abort();
}

}  // namespace

constexpr int32_t MaxLoaded = 128;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static RECORDING_DEVICE device;
    if (ArchivePath.empty()) {
        OpenArchive();
        System.pDevice = &device;
    }
    device.Calls.clear();
    device.Draws.clear();

    std::unique_ptr<ZD_BIN> tree(ZD_BIN::FromImage(data, size));
    if (!tree) return 0;
    auto project = std::make_unique<ZD_PROJECT>();
    project->Read(tree.get());
    tree.reset();
    project->Resolve();

    // What a stage start and the interpreter's entry lookups do with the resolved references.
    uint64_t sink = 0;
    for (ZD_MNG* m : project->Resources) {
        if (auto* stage = dynamic_cast<ZD_STAGE*>(m)) {
            const ZD_STAGE_PRIO* main = stage->MainLayer();
            stage->BuildAppearQueues(0, main ? main->InitPosX : 0, main ? main->InitPosY : 0);
            stage->BuildResourceList();
            sink += static_cast<uint64_t>(stage->TimeQueue.Count + stage->PosQueue.Count + stage->ResList.Count);
        }
        if (auto* script = dynamic_cast<ZD_SCRIPT*>(m)) {
            for (int32_t n = 0; n < ZD_SCRIPT::ENTRY_MAX; n++) {
                int32_t column = 0, row = 0;
                const ZD_SCRIPT_LOGIC* cell = script->GetEntry(n, column, row);
                if (cell && script->GetCell(cell->Sheet, column, row) != cell) std::abort();  // an entry is where it says
            }
        }
        ZD_ALIST<std::string*> files;
        m->ListFiles(files);
        for (std::string* f : files) {
            sink += f->size();
            delete f;
        }
    }

    // Every definition as the running game treats one: load, poll until loaded, build, unload.
    // A load that never completes is a hang, which the fuzzer's own timeout reports. The loader
    // reads one file a millisecond, so only projects small enough to load well inside that
    // timeout take this path; the cascades it looks for need only a few definitions.
    if (project->Resources.Count > MaxLoaded) return 0;
    for (ZD_MNG* m : project->Resources) m->Load();
    for (ZD_MNG* m : project->Resources)
        while (!m->IsLoaded()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    for (ZD_MNG* m : project->Resources) m->Build();
    for (ZD_MNG* m : project->Resources) m->Unload();
    for (ZD_MNG* m : project->Resources) CheckBanksReleased(m);
    sink += device.Calls.size();

    if (sink == 0xFFFFFFFFFFFFFFFFull) std::abort();  // keeps the work from being optimised away
    return 0;
}
