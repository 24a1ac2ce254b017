// Project reader: any entry-0 image either fails to parse or reads into a project that resolves,
// whose stages build their queues and resource lists, and that deletes cleanly. The tree is gone
// before the project resolves: a definition must keep nothing that points into it.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "zd_bin.h"
#include "zd_project.h"
#include "zd_script.h"
#include "zd_stage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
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
    if (sink == 0xFFFFFFFFFFFFFFFFull) std::abort();  // keeps the work from being optimised away
    return 0;
}
