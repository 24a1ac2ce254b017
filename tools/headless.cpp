// Runs a game directory for a number of frames on the reference device with no sound device:
// player 0's held words come from a file, screenshots are written at chosen frames, and one line
// of state is printed per frame. It drives the same start-up and frame as the player.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <ctime>

#include <sys/resource.h>

#include "zd_bin.h"
#include "zd_debug.h"
#include "zd_run.h"
#include "zd_tool_args.h"
#include "zr_formations.h"
#include "zr_contact.h"
#include "zr_game.h"
#include "zr_object.h"
#include "zr_player.h"

namespace {

const char* const USAGE = "usage: headless GAME_DIR FRAMES [--input FILE] [--shot FRAME]... [--out PREFIX] [--save] [--draw-all]\n"
                 "                [--record DIR NAME] [--dir DIR] [--cpu] [--sound]\n"
                 "  FILE: one hexadecimal input word per line, one line a frame, the last repeated\n"
                 "  screenshots go to PREFIX<frame>.png (default: shot)\n"
                 "  only the shot frames are drawn unless --draw-all\n"
                 "  --dir: the folder of score.bin and the replays (default: GAME_DIR)\n"
                 "  --record writes DIR/NAME.digests (the digest of every 60th frame) and copies FILE to DIR/NAME.input\n"
                 "  --cpu ends each frame's line with the main thread's CPU time since the last (cpu_ms=, the first frame's\n"
                 "        counting the start-up), the costlier drawing pass's cost and the draws left out (draw_cost=,\n"
                 "        left_out=, 0 for a frame not drawn), and says at the end the peak resident size, the most\n"
                 "        emitters held and the most entries of the emitter list that one frame's removals by owner looked at,\n"
                 "        then the most one frame's walks looked at: draw-list probes, layer entries, formation slots, list\n"
                 "        entries script steps walked, wall tests, attack tests (one line) and layers looked at\n"
                 "  --sound opens the sound device as the player does (SDL_AUDIODRIVER=dummy plays to nowhere), so that\n"
                 "          every sound is built at start\n";

// Status 2 marks a command line that cannot be used; main keeps 1 for an input file it cannot read
// or a recording it cannot write.
int Usage()
{
    std::fputs(USAGE, stderr);
    return 2;
}

// The main thread's own CPU time: a loaded machine stretches wall time, not this.
double ThreadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    // Seconds count 1000 each and nanoseconds a millionth: 2 s and 500000 ns give 2000.5.
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

}  // namespace

// Reads the whole command line before the game starts, then hands RunGame a callback that measures
// and prints each frame. The totals, the error text and the recording follow once RunGame has
// returned, and its status becomes the exit status unless the recording fails.
int main(int argc, char** argv)
{
    std::signal(SIGXFSZ, SIG_IGN);  // a save past a file-size limit fails with its message, as in the player
    // This list and the loop below must agree: an option missing here is refused before the loop
    // sees it, and the number is how many arguments the loop takes after it.
    const int taken = ToolArgs(argc, argv, "headless", USAGE,
                               {{"--input", 1}, {"--shot", 1}, {"--out", 1}, {"--save"}, {"--draw-all"}, {"--record", 2},
                                {"--dir", 1}, {"--cpu"}, {"--sound"}});
    if (taken >= 0) return taken;
    if (argc < 3) return Usage();
    ZD_RUN_OPTIONS options;
    options.GameDir = argv[1];
    char* end = nullptr;
    // strtol sets errno on overflow but never clears it, so an old ERANGE would refuse a good
    // number.
    errno = 0;
    long frames = std::strtol(argv[2], &end, 10);
    // No digits leave end at the start and "12x" leaves it at the x; both are refused. 0 frames is
    // allowed.
    if (end == argv[2] || *end || frames < 0 || errno == ERANGE) return Usage();
    options.Frames = frames;
    std::string inputPath, recordDir, recordName;
    bool cpu = false;
    for (int i = 3; i < argc; i++) {
        std::string a = argv[i];
        if (a == "--input" && i + 1 < argc) {
            // The path is kept beside the words because --record needs the file itself after the
            // run.
            inputPath = argv[++i];
            if (!ReadInputWords(inputPath, options.Words)) {
                std::fprintf(stderr, "headless: cannot read %s: %s\n", argv[i], std::strerror(errno));
                return 1;
            }
        } else if (a == "--shot" && i + 1 < argc) {
            const char* text = argv[++i];
            char* shotEnd = nullptr;
            errno = 0;
            long shot = std::strtol(text, &shotEnd, 10);
            if (shotEnd == text || *shotEnd || errno == ERANGE) {
                std::fprintf(stderr, "headless: --shot %s is not a frame number\n", text);
                return 2;
            }
            // Frames count from 0, so a run of N frames never reaches frame N: asking for it would
            // write nothing and still look like success.
            if (shot < 0 || shot >= frames) {
                // For 0 frames the range would read "0 to -1", so that case gets its own message.
                if (frames > 0)
                    std::fprintf(stderr, "headless: --shot %ld is never reached: a run of %ld frames has frames 0 to %ld\n", shot,
                                 frames, frames - 1);
                else
                    std::fprintf(stderr, "headless: --shot %ld is never reached: a run of 0 frames has no frame\n", shot);
                return 2;
            }
            options.Shots.insert(shot);
        } else if (a == "--out" && i + 1 < argc) {
            options.ShotPrefix = argv[++i];
        } else if (a == "--save") {
            options.SaveScores = true;
        } else if (a == "--cpu") {
            cpu = true;
        } else if (a == "--sound") {
            options.Sound = true;
        } else if (a == "--draw-all") {
            options.DrawAll = true;
        } else if (a == "--dir" && i + 1 < argc) {
            options.WorkDir = argv[++i];
        } else if (a == "--record" && i + 2 < argc) {
            recordDir = argv[++i];
            recordName = argv[++i];
            // The name becomes part of a file name in DIR, so a slash would lead to another
            // folder. An empty name is refused because the code below takes it to mean that no
            // recording was asked for.
            if (recordName.empty() || recordName.find('/') != std::string::npos) {
                std::fprintf(stderr, "headless: --record needs a plain run name, not %s\n", recordName.c_str());
                return 2;
            }
        } else {
            // An option whose value is missing also ends here, since its branch asks for enough
            // arguments: a closing "--out" matches none of them.
            return Usage();
        }
    }
    // Checked after the loop because --record may stand before --input.
    if (!recordName.empty() && inputPath.empty()) {
        std::fprintf(stderr, "headless: --record needs the run's --input FILE\n");
        return 2;
    }
    // Filled by the callback during the run and written only at the end.
    ZD_RECORDED_DIGESTS recorded;
    recorded.Frames = frames;
    // 0 also marks the first frame. Because the first difference is taken from 0, that frame's
    // cpu_ms holds all the thread's time since it began, start-up included.
    double lastCpu = 0;
    timespec started{};
    clock_gettime(CLOCK_MONOTONIC, &started);
    // What the emitter list costs a frame's stops: a count, so that a run shows it whatever the
    // machine's speed.
    int64_t lastScans = 0, scansMax = 0;
    int32_t emittersMax = 0;
    // The same for the walks that data makes long: a frame's draw-list probes, layer entries,
    // formation slots looked at and entries of the charged walks.
    int64_t lastProbes = 0, probesMax = 0, lastSlots = 0, slotsMax = 0, lastWalked = 0, walkedMax = 0;
    int64_t lastWallTests = 0, wallTestsMax = 0, lastAttackTests = 0, attackTestsMax = 0;
    int64_t lastRectTests = 0, rectTestsMax = 0, lastHitRects = 0, hitRectsMax = 0;
    int64_t lastWeaponsLooked = 0, weaponsLookedMax = 0;  // weapons the power questions looked at
    int64_t lastWeaponEntries = 0, weaponEntriesMax = 0, pickupsWaited = 0;  // the weapon routines' walks
    int32_t layerEntriesMax = 0;
    int64_t lastLooked = 0, lookedMax = 0;  // layers the object pass's joins looked at
    // Captures main's locals by reference, so the maxima and digests gathered here are still there
    // after RunGame returns. They must outlive the run.
    options.OnFrame = [&](const ZD_RUN_FRAME& f) {
        if (pGame) {
            // Scans is a running total, so a frame's share is the difference from the last one:
            // totals of 100, 250 and 300 give 100, 150 and 50, and the maximum stays 150. The last
            // value must be updated after the comparison, or each difference would be 0. The other
            // last/max pairs work alike.
            scansMax = std::max(scansMax, pGame->Emitters.Scans() - lastScans);
            lastScans = pGame->Emitters.Scans();
            // A level and not a total, so it is compared as it stands.
            emittersMax = std::max(emittersMax, pGame->Emitters.Live());
            int64_t probes = 0;
            // The probe counts lie on the objects, so the total is added up anew from those in the
            // live list.
            for (const ZR_OBJECT* o : pGame->LiveObjects())
                if (o) probes += o->DrawChildren.RunProbes;
            probesMax = std::max(probesMax, probes - lastProbes);
            lastProbes = probes;
            slotsMax = std::max(slotsMax, pGame->Formations().SlotsSeen() - lastSlots);
            lastSlots = pGame->Formations().SlotsSeen();
            walkedMax = std::max(walkedMax, pGame->WalkedEntries - lastWalked);
            lastWalked = pGame->WalkedEntries;
            wallTestsMax = std::max(wallTestsMax, pGame->Contacts().WallTests - lastWallTests);
            lastWallTests = pGame->Contacts().WallTests;
            attackTestsMax = std::max(attackTestsMax, pGame->Contacts().AttackTests - lastAttackTests);
            lastAttackTests = pGame->Contacts().AttackTests;
            rectTestsMax = std::max(rectTestsMax, pGame->Contacts().AttackRectTests - lastRectTests);
            lastRectTests = pGame->Contacts().AttackRectTests;
            hitRectsMax = std::max(hitRectsMax, pGame->Contacts().HitRectsBuilt - lastHitRects);
            lastHitRects = pGame->Contacts().HitRectsBuilt;
            int64_t looked = 0;
            for (int32_t p = 0; p < pGame->Players.Count; p++)
                if (const ZR_PLAYER* player = pGame->Players[p]) looked += player->WeaponsLooked;
            // A player made again starts its count from nothing.
            weaponsLookedMax = std::max(weaponsLookedMax, looked >= lastWeaponsLooked ? looked - lastWeaponsLooked : looked);
            lastWeaponsLooked = looked;
            int64_t entries = 0, waited = 0;
            for (int32_t p = 0; p < pGame->Players.Count; p++)
                if (const ZR_PLAYER* player = pGame->Players[p]) {
                    entries += player->WeaponEntriesWalked;
                    waited += player->PickupsWaited;
                }
            // The restart rule again: after 500, a sum of 620 counts as 120, but a sum of 30
            // counts as 30.
            weaponEntriesMax = std::max(weaponEntriesMax, entries >= lastWeaponEntries ? entries - lastWeaponEntries : entries);
            lastWeaponEntries = entries;
            // The highest sum reached, not one frame's share; it does not drop when a player's
            // count starts again.
            pickupsWaited = std::max(pickupsWaited, waited);
            layerEntriesMax = std::max(layerEntriesMax, pGame->LayerEntries);
            lookedMax = std::max(lookedMax, pGame->LayersLookedAt - lastLooked);
            lastLooked = pGame->LayersLookedAt;
        }
        if (cpu) {
            // Read before the printing below, so the time spent on this frame's line falls into
            // the next frame's cpu_ms, while gathering the counts above falls into this one's.
            const double now = ThreadCpuMs();
            if (lastCpu == 0) {
                timespec t{};
                clock_gettime(CLOCK_MONOTONIC, &t);
                // The nanosecond difference may be negative and still comes out right: from 5 s
                // 900000000 ns to 7 s 100000000 ns is 2000 - 800 = 1200 ms.
                std::printf("first_frame_wall_ms=%.1f\n",
                            static_cast<double>(t.tv_sec - started.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec - started.tv_nsec) / 1e6);
                // What the load's hash lookups cost, as a count, whatever the machine's speed.
                std::printf("first_frame_hash_index_work=%llu\n", static_cast<unsigned long long>(HashIndexWork()));
            }
            std::printf("%s cpu_ms=%.3f draw_cost=%llu left_out=%llu\n", FrameLine(f).c_str(), now - lastCpu,
                        static_cast<unsigned long long>(f.DrawCost), static_cast<unsigned long long>(f.DrawsLeftOut));
            lastCpu = now;
        } else {
            std::printf("%s\n", FrameLine(f).c_str());
        }
        // Frames count from 0, so with a digest every 60 frames the ones kept are 59, 119, 179 and
        // so on; a run of 59 frames keeps none.
        if (f.Frame % ZD_RECORDED_DIGESTS::RECORD_EVERY == ZD_RECORDED_DIGESTS::RECORD_EVERY - 1)
            recorded.Digests.emplace_back(f.Frame, f.Digest);
    };
    std::string error;
    int status = RunGame(options, &error);
    ReportLeftOutLines();
    // Does not look at status, so a run that failed still reports what it measured.
    if (cpu) {
        rusage usage{};
        // Covers the whole process, unlike the CPU times, which are the main thread's alone. Linux
        // gives ru_maxrss in kilobytes.
        getrusage(RUSAGE_SELF, &usage);
        std::printf("peak_rss_kb=%ld\n", usage.ru_maxrss);
        std::printf("emitters_max=%d emitter_scans_max=%lld\n", emittersMax, static_cast<long long>(scansMax));
        std::printf("draw_list_probes_max=%lld layer_entries_max=%d formation_slots_max=%lld walked_entries_max=%lld wall_tests_max=%lld attack_tests_max=%lld\n",
                    static_cast<long long>(probesMax), layerEntriesMax, static_cast<long long>(slotsMax), static_cast<long long>(walkedMax),
                    static_cast<long long>(wallTestsMax), static_cast<long long>(attackTestsMax));
        std::printf("layers_looked_at_max=%lld\n", static_cast<long long>(lookedMax));
        std::printf("attack_rect_tests_max=%lld hit_rects_max=%lld\n", static_cast<long long>(rectTestsMax), static_cast<long long>(hitRectsMax));
        std::printf("weapons_looked_max=%lld\n", static_cast<long long>(weaponsLookedMax));
        std::printf("weapon_entries_max=%lld pickups_waited=%lld\n", static_cast<long long>(weaponEntriesMax),
                    static_cast<long long>(pickupsWaited));
    }
    // Gives each line of the error text its own prefix. The last line needs no newline, a closing
    // newline adds no empty line, and an empty text prints nothing.
    for (size_t at = 0; at < error.size();) {
        size_t next = error.find('\n', at);
        if (next == std::string::npos) next = error.size();
        std::fprintf(stderr, "headless: %s\n", error.substr(at, next - at).c_str());
        at = next + 1;
    }
    // Only a run that ended with status 0 is recorded, so a failed one does not leave digests to
    // compare against.
    if (status == 0 && !recordName.empty()) {
        std::string why;
        if (!WriteRecordedRun(recordDir, recordName, inputPath, recorded, &why)) {
            std::fprintf(stderr, "headless: %s\n", why.c_str());
            return 1;
        }
    }
    // RunGame's own status, passed on even when the error text above was printed.
    return status;
}
