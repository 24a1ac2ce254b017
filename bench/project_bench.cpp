// Project loading as the player does it (parse the entry-0 image, read the project, resolve it)
// on the sample game and on a large synthetic project; time and allocations per load.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "zd_bin.h"
#include "zd_command.h"
#include "zd_commands_motion.h"
#include "zd_commands_shoot.h"
#include "zd_danmak.h"
#include "zd_font.h"
#include "zd_group.h"
#include "zd_layout.h"
#include "zd_object.h"
#include "zd_player.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_script.h"
#include "zd_scroll.h"
#include "zd_sound.h"
#include "zd_sprite.h"
#include "zd_stage.h"

#include "heap_counter.h"
#include "large_game.h"
#include "zd_run.h"

namespace {

using BYTES = std::vector<uint8_t>;

// The static's initialiser builds the image on the first call, and later calls return the same
// vector. The library may enter a benchmark function several times while it settles the iteration
// count, so this keeps the build to one per process.
const BYTES& SampleImage()
{
    static BYTES image = [] {
        SAMPLE_GAME_FILES files;
        if (!MakeSampleGame(files)) std::abort();
        return files.ProjectImage;
    }();
    return image;
}

// Thousands of definitions of every kind with the records a game of some size holds, and one
// tile map of 256 by 256 tiles.
BYTES LargeImage()
{
    ZD_PROJECT p;
    std::vector<ZD_SPRITE*> sprites;
    std::vector<ZD_SCRIPT*> scripts;
    std::vector<ZD_OBJECT*> objects;
    std::vector<ZD_SOUND*> sounds;
    for (int i = 0; i < 200; i++) {
        auto* s = static_cast<ZD_SOUND*>(p.NewResource(MNG_SOUND));
        s->SoundName = "se\\sound" + std::to_string(i) + ".wav";
        sounds.push_back(s);
    }
    for (int i = 0; i < 300; i++) {
        ZD_SPRITE* s = zd_bench::AddGridSprite(p, i, 24, true);
        for (int a = 0; a < 3; a++) {
            auto* anim = new ZD_SPRITE_ANIM;
            // The first value runs on from one animation to the next: 1 to 6, then 7 to 12, then
            // 13 to 18.
            for (int f = 0; f < 6; f++) anim->Frames.Add({a * 6 + f + 1, 4});
            s->AnimList.Add(anim);
        }
        sprites.push_back(s);
    }
    for (int i = 0; i < 800; i++) {
        auto* s = static_cast<ZD_SCRIPT*>(p.NewResource(MNG_SCRIPT));
        for (int sheet = 0; sheet < 4; sheet++)
            for (int row = 1; row < 9; row++) {
                // Four sheets of eight rows give 32 commands a script, 25,600 over the 800
                // scripts, with odd rows moving and even rows shooting.
                ZD_SCRIPT_LOGIC* c = s->GetCell(sheet, 1, row);
                c->SetCommand(row % 2 ? CMD_MOVE : CMD_SHOOT);
                c->Param[8] = 0;
                c->Param[10] = sounds[static_cast<size_t>(row + i) % sounds.size()]->Guid;
            }
        scripts.push_back(s);
    }
    for (int i = 0; i < 2000; i++) {
        // The remainders share sprites and scripts among the objects in different pairings: object
        // 800 takes sprite 200 and script 0.
        objects.push_back(zd_bench::AddObject(p, sprites[static_cast<size_t>(i) % sprites.size()],
                                              scripts[static_cast<size_t>(i) % scripts.size()]));
    }
    for (int i = 0; i < 200; i++) {
        auto* d = static_cast<ZD_DANMAK*>(p.NewResource(MNG_DANMAK));
        d->ShootNum = {0, 1 + i % 8, 1 + i % 8};
    }
    for (int i = 0; i < 150; i++) {
        auto* g = static_cast<ZD_GROUP*>(p.NewResource(MNG_GROUP));
        for (int f = 0; f < 6; f++) {
            auto* form = new ZD_GROUP_FORM;
            // The 150 groups take 900 consecutive objects, 0 to 899, so no two forms name the same
            // one.
            form->ObjectGuid.Guid = objects[static_cast<size_t>(i * 6 + f) % objects.size()]->Guid;
            form->Delay = 8;
            g->FormList.Add(form);
        }
    }
    auto* map = static_cast<ZD_SCROLL*>(p.NewResource(MNG_SCROLL));  // made at 256 by 256 tiles
    map->BankList[0]->ImageName = "img\\tiles.png";
    // The shift binds tighter than the OR, so the remainder lands from bit 13 up and bit 0 is set
    // in each tile. At x = 3, y = 7 it is 10 % 8 = 2, giving 2 << 13 | 1 = 16385.
    for (int32_t y = 0; y < 256; y++)
        for (int32_t x = 0; x < 256; x++) map->GetTip(x, y)->Word = 1u | static_cast<uint32_t>((x + y) % 8) << 13;
    for (int i = 0; i < 40; i++) {
        auto* s = static_cast<ZD_STAGE*>(p.NewResource(MNG_STAGE));
        auto* layer = new ZD_STAGE_PRIO;
        layer->ScrollGuid.Guid = map->Guid;
        s->PrioList.Add(layer);
        // Taken after the Add, so it is the index of the layer just added whatever the list held
        // before.
        s->MainPrio = s->PrioList.Count - 1;
        for (int k = 0; k < 120; k++) {
            auto* place = new ZD_STAGE_PLACE;
            place->Type = k % 3 == 0;
            place->Time = k * 30;
            place->PosY = 8000 - k * 60;
            // Stages run through the objects in turn and wrap at 2000: stage 16 starts at object
            // 1920, and its place 80 is object 0 again.
            place->ObjectGuid.Guid = objects[static_cast<size_t>(i * 120 + k) % objects.size()]->Guid;
            s->PlaceList.Add(place);
        }
        p.Stages.Add(ZD_GUID{s->Guid, nullptr});
    }
    for (int i = 0; i < 4; i++) {
        auto* pl = static_cast<ZD_PLAYER*>(p.NewResource(MNG_PLAYER));
        pl->Object.Guid = objects[static_cast<size_t>(i)]->Guid;
        for (int w = 0; w < 5; w++) {
            auto* weapon = new ZD_PLAYER_WEAPON;
            weapon->Kind = w;
            for (int b = 0; b < 16; b++) {
                auto* line = new ZD_PLAYER_BULLET;
                // Each weapon of each player names the same first 16 objects, so these references
                // repeat heavily while the bullet records stay separate.
                line->Object.Guid = objects[static_cast<size_t>(b)]->Guid;
                line->Level = b % 8;
                weapon->Bullets.Add(line);
            }
            pl->Weapons.Add(weapon);
        }
        p.Players.Add(ZD_GUID{pl->Guid, nullptr});
    }
    for (int i = 0; i < 20; i++) {
        auto* f = static_cast<ZD_FONT*>(p.NewResource(MNG_FONT));
        f->SpriteGuid.Guid = sprites[static_cast<size_t>(i)]->Guid;
    }
    for (int i = 0; i < 20; i++) {
        auto* l = static_cast<ZD_LAYOUT*>(p.NewResource(MNG_LAYOUT));
        for (int k = 0; k < 12; k++) {
            auto* t = new ZD_LAYOUT_SCORE;
            t->Sprite.Guid = sprites[static_cast<size_t>(k)]->Guid;
            l->Parts.Add(t);
        }
    }
    ZD_BIN root;
    WriteProject(p, &root);
    // Only the flattened bytes leave the function; the project and the tree are destroyed on
    // return.
    return TreeImage(root);
}

// Built on first use, so a run filtered to other benchmarks does not pay for it.
const BYTES& Large()
{
    static BYTES image = LargeImage();
    return image;
}

// Shared body of both load benchmarks. The image must outlive the loop, because the parsed nodes
// point into its bytes instead of copying them; both callers pass a static vector.
void LoadProject(benchmark::State& state, const BYTES& image)
{
    int64_t definitions = 0;
    uint64_t allocations = 0, bytes = 0;
    for (auto _ : state) {
        // The counters are running totals, so each load is measured as the difference from these
        // two readings.
        uint64_t a0 = Allocations.load(), b0 = AllocatedBytes.load();
        std::unique_ptr<ZD_BIN> tree(ZD_BIN::FromImage(image.data(), image.size()));
        auto project = std::make_unique<ZD_PROJECT>();
        project->Read(tree.get());
        // The tree goes before Resolve, so resolving has to work from the project alone. Its
        // release falls inside the timed loop.
        tree.reset();
        project->Resolve();
        // Overwritten on each pass: every load reads the same image, so the last count stands for
        // all.
        definitions = project->Resources.Count;
        benchmark::DoNotOptimize(project.get());
        allocations += Allocations.load() - a0;
        bytes += AllocatedBytes.load() - b0;
        project.reset();  // the deletion is part of the cost, not of the allocations counted
    }
    state.counters["definitions"] = static_cast<double>(definitions);
    state.counters["image_kb"] = static_cast<double>(image.size()) / 1024.0;
    // The sums cover the whole loop, and kAvgIterations divides them by the iteration count to
    // give a figure per load.
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["alloc_mb"] =
        benchmark::Counter(static_cast<double>(bytes) / (1024.0 * 1024.0), benchmark::Counter::kAvgIterations);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(image.size()));
}

void BM_SampleGameProject(benchmark::State& state)
{
    // The argument is evaluated before the timed loop starts, so building the image is not
    // measured.
    LoadProject(state, SampleImage());
}
BENCHMARK(BM_SampleGameProject)->Unit(benchmark::kMillisecond);

void BM_LargeProject(benchmark::State& state)
{
    LoadProject(state, Large());
}
BENCHMARK(BM_LargeProject)->Unit(benchmark::kMillisecond);

// The player's start-up to its first frame on the large game of large_game.h (about 30 MB of
// game.dat), run by the headless runner: time, and the most heap it held, per MB of game.dat.
void BM_LargeGameStart(benchmark::State& state)
{
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/zd_large_game_XXXXXX";
    if (!mkdtemp(pattern)) {
        state.SkipWithError("no scratch folder");
        return;
    }
    const std::filesystem::path dir = pattern;
    const BYTES archive = zd_bench::LargeGameArchive();
    // The stream is a temporary, closed at the end of this statement, so the file is flushed
    // before RunGame looks for it.
    std::ofstream(dir / "game.dat", std::ios::binary).write(reinterpret_cast<const char*>(archive.data()),
                                                            static_cast<std::streamsize>(archive.size()));
    // The last argument 0 leaves a driver the caller has already chosen in place.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    int64_t peak = 0;
    for (auto _ : state) {
        ZD_RUN_OPTIONS options;
        options.GameDir = dir.string();
        options.Frames = 1;
        options.DrawAll = true;
        // The peak restarts from what is in use now, so the difference below is what this run
        // added. With 50 MB held before and a peak of 170 MB, the run counts 120 MB; the archive
        // vector above is in both figures and cancels out.
        HeapPeak.store(HeapInUse.load());
        const int64_t before = HeapInUse.load();
        std::string error;
        if (RunGame(options, &error) != 0) state.SkipWithError(error.c_str());
        // The worst run is reported, not the average.
        peak = std::max(peak, HeapPeak.load() - before);
    }
    std::filesystem::remove_all(dir);
    const double mb = static_cast<double>(archive.size()) / (1024.0 * 1024.0);
    state.counters["game_mb"] = mb;
    state.counters["peak_heap_mb"] = static_cast<double>(peak) / (1024.0 * 1024.0);
    // Dividing by the archive's size keeps the figure comparable when the generated game grows: a
    // 120 MB peak on 30 MB gives 4.
    state.counters["heap_mb_per_game_mb"] = static_cast<double>(peak) / (1024.0 * 1024.0) / mb;
}
// The fixed count stops the library from repeating so slow a run until its minimum time is
// reached.
BENCHMARK(BM_LargeGameStart)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
