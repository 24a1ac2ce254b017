// The sample game: built into a directory, it loads from its archive as the player loads it,
// every reference resolves to a definition of the kind that uses it, every file it names is in
// the archive and decodes, its media load and unload in balance, and it writes back unchanged.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>
#include <vorbis/vorbisfile.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "scratch_dir.h"
#include "stb_image_private.h"

#include "audio/zd_audio.h"
#include "definition_fixtures.h"
#include "recording_device.h"
#include "test_archive.h"
#include "zd_bin.h"
#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_commands_vars.h"
#include "zd_danmak.h"
#include "zd_filesys.h"
#include "zd_font.h"
#include "zd_group.h"
#include "zd_layout.h"
#include "zd_music.h"
#include "zd_object.h"
#include "zd_path.h"
#include "zd_player.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_sample_game.h"
#include "zd_script.h"
#include "zd_scroll.h"
#include "zd_sound.h"
#include "zd_sprite.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zd_texture.h"
#include "zr_game.h"
#include "zr_shell.h"
#include "wait_for.h"

namespace {

using BYTES = std::vector<uint8_t>;

// What the player does with archive entry 0: parse, read, resolve.
std::unique_ptr<ZD_PROJECT> ReadProject(const BYTES& image)
{
    // A damaged image gives no tree, which the caller gets as a null project. The tree is freed on
    // return, so the project has to stand without it. Resolve follows Read because a stored GUID
    // can be looked up only once the definitions have been read.
    std::unique_ptr<ZD_BIN> tree(ZD_BIN::FromImage(image.data(), image.size()));
    if (!tree) return nullptr;
    auto project = std::make_unique<ZD_PROJECT>();
    project->Read(tree.get());
    project->Resolve();
    return project;
}

// Builds the game once for the whole suite and keeps entry 0 in Image. A test parses its own
// project from those bytes, so what it changes in the definitions, such as built queues or loaded
// textures, does not reach the next test. The archive stays open in the global FileSystem until
// the suite ends, which is what lets a test read further members.
class SampleGame : public ::testing::Test {
protected:
    static inline std::unique_ptr<SCRATCH_DIR> Scratch;
    static inline std::string Dir;
    static inline BYTES Image;  // entry 0 as the loader delivered it
    static inline bool Built = false;

    // A failed assertion here leaves the function early with Built still false, and SetUp then
    // fails each test at once instead of letting it run on an empty Image.
    static void SetUpTestSuite()
    {
        Scratch = std::make_unique<SCRATCH_DIR>("zdsample-");
        ASSERT_TRUE(Scratch->Made());
        Dir = Scratch->Path.string();
        ASSERT_TRUE(BuildSampleGame(Dir));
        FileSystem.StartLoader();
        ASSERT_TRUE(FileSystem.OpenVolume(Dir + "/game.dat"));
        ASSERT_GT(FileSystem.Volumes.Count, 0);
        ASSERT_GT(FileSystem.Volumes[0]->EntryCount, 1);
        uint32_t size = ZD_FILEENTRY::Size(FileSystem.Volumes[0]->pEntry);
        void* buffer = nullptr;
        // The last argument asks for a queued read, so the buffer is looked at only once
        // IsLoadDone reports the id; it then belongs to this code and is given back with free.
        int32_t id = RequestFileIndex(0, &buffer, true);
        ASSERT_GT(id, 0);
        ASSERT_TRUE(WaitFor([&] { return IsLoadDone(id); }, "the read of the project image"));
        ASSERT_NE(buffer, nullptr);
        Image.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
        std::free(buffer);
        Built = true;
    }
    static void TearDownTestSuite()
    {
        // The loader stops first, so that no read is running when the volume closes; Scratch goes
        // last, after the archive inside its folder has been closed.
        FileSystem.StopLoader();
        FileSystem.CloseVolume(Dir + "/game.dat");
        Scratch.reset();
    }
    void SetUp() override { ASSERT_TRUE(Built); }

    static std::vector<std::string> ArchiveNames()
    {
        std::vector<std::string> names;
        std::unique_ptr<ZD_PROJECT> p = ReadProject(Image);
        // ListFiles fills the list with strings that belong to the caller, so they are copied and
        // then deleted here. Nothing in this function removes a name that is listed twice.
        ZD_ALIST<std::string*> files;
        for (ZD_MNG* m : p->Resources) m->ListFiles(files);
        for (std::string* f : files) {
            names.push_back(*f);
            delete f;
        }
        return names;
    }
    // A member's bytes through the loader.
    static BYTES Member(const std::string& name)
    {
        int32_t size = GetDataSize(name);
        if (size <= 0) return {};
        void* buffer = nullptr;
        int32_t id = RequestFile(name, &buffer, true);
        // An id of zero or less has nothing to wait for and counts as finished: the buffer then
        // decides, and a null one gives an empty result. A wait that ran out is reported as a
        // failure of the running test.
        if (::testing::AssertionResult read = id > 0 ? WaitFor([&] { return IsLoadDone(id); }, "the read of " + name)
                                                     : ::testing::AssertionSuccess();
            !read) {
            ADD_FAILURE() << read.message();
            return {};  // the buffer still belongs to the queued read
        }
        BYTES bytes;
        if (buffer) bytes.assign(static_cast<uint8_t*>(buffer), static_cast<uint8_t*>(buffer) + size);
        std::free(buffer);
        return bytes;
    }
};

// ---- the archive and the project image ----

TEST_F(SampleGame, EveryRunMakesTheSameBytes)
{
    // Two builds in one process must agree byte for byte, which a time stamp, an unseeded random
    // number or an uninitialised byte in the output would break. The later checks tie the same
    // build to the files on disk, with the members read back through the loader.
    SAMPLE_GAME_FILES a, b;
    ASSERT_TRUE(MakeSampleGame(a));
    ASSERT_TRUE(MakeSampleGame(b));
    EXPECT_EQ(a.ProjectImage, b.ProjectImage);
    EXPECT_EQ(a.Members, b.Members);
    EXPECT_EQ(a.LoadingPicture, b.LoadingPicture);
    // What the directory holds is what the builder made.
    EXPECT_EQ(a.ProjectImage, Image);
    EXPECT_EQ(ReadTestFile(Dir + "/GAME.BMP"), a.LoadingPicture);
    for (auto& [name, bytes] : a.Members) EXPECT_EQ(Member(name), bytes) << name;
}

TEST_F(SampleGame, WritesBackToTheSameImage)
{
    // Goes round twice: image to project to tree to image, then again from the written bytes. The
    // first comparison shows that nothing stored is lost or reordered, the second that another
    // round changes nothing further.
    std::unique_ptr<ZD_PROJECT> p = ReadProject(Image);
    ASSERT_TRUE(p);
    ZD_BIN again;
    WriteProject(*p, &again);
    BYTES second = TreeImage(again);
    EXPECT_EQ(second, Image);
    std::unique_ptr<ZD_PROJECT> q = ReadProject(second);
    ZD_BIN third;
    WriteProject(*q, &third);
    EXPECT_EQ(TreeImage(third), second);
}

TEST_F(SampleGame, HoldsEveryKindAndTheBuiltInDefinitions)
{
    std::unique_ptr<ZD_PROJECT> p = ReadProject(Image);
    std::map<int32_t, int> kinds;
    for (ZD_MNG* m : p->Resources) {
        kinds[DefinitionKind(m)]++;
        EXPECT_EQ(m->MngId, DefinitionKind(m)) << m->Title;
    }
    for (int32_t k = 1; k <= 14; k++) EXPECT_GT(kinds[k], 0) << "kind " << k;
    const std::pair<int32_t, int32_t> builtIn[] = {
        {GUID_SYSTEMSCRIPT, MNG_SCRIPT}, {GUID_SYSTEMLAYOUT, MNG_LAYOUT}, {GUID_SYSTEMSTAGE, MNG_STAGE},
        {GUID_SYSTEMFONT, MNG_FONT},     {GUID_SYSTEM5, MNG_SPRITE},
    };
    for (auto [guid, kind] : builtIn) {
        ZD_MNG* m = p->Find(guid);
        ASSERT_NE(m, nullptr) << guid;
        EXPECT_EQ(DefinitionKind(m), kind) << guid;
    }
    // GUIDs are unique, and the counter lies beyond every positive one.
    std::set<int32_t> guids;
    for (ZD_MNG* m : p->Resources) {
        EXPECT_TRUE(guids.insert(m->Guid).second) << m->Guid;
        EXPECT_LT(m->Guid, p->GuidCounter);
    }
    EXPECT_EQ(p->Title, "ZEPHYR STRIKE");
    EXPECT_EQ(p->ScreenRect.W, 640);
    EXPECT_EQ(p->ScreenRect.H, 480);
    EXPECT_GE(p->PauseButton, 1);
    EXPECT_LE(p->PauseButton, 8);
}

// Every stored nonzero GUID resolves, to a definition of the kind its user takes.
class REFERENCES {
public:
    // Collects the faults of a whole walk instead of stopping at the first, so one run lists each
    // broken reference with the place that stores it. Count tells how many nonzero references were
    // looked at, which exposes a walk that silently skipped its targets.
    std::vector<std::string> Faults;

    void Check(const ZD_GUID& g, int32_t kind, const std::string& where)
    {
        // Zero stands for no reference and is neither counted nor a fault. A nonzero GUID can fail
        // in two ways: it was not resolved to a definition, or it was resolved to one of another
        // kind. The null test comes first because DefinitionKind is asked about the definition
        // found.
        if (g.Guid == 0) return;
        Count++;
        if (!g.pResource)
            Faults.push_back(where + ": GUID " + std::to_string(g.Guid) + " names nothing");
        else if (DefinitionKind(g.pResource) != kind)
            Faults.push_back(where + ": GUID " + std::to_string(g.Guid) + " is kind " +
                             std::to_string(DefinitionKind(g.pResource)) + ", not " + std::to_string(kind));
    }
    void Check(int32_t guid, const ZD_MNG* resolved, int32_t kind, const std::string& where)
    {
        // Script parameters store the GUID as a plain number and its definition apart, so the two
        // are joined in a temporary ZD_GUID for the other overload. The const_cast drops const
        // only to fit the field; the definition is read, not changed.
        ZD_GUID g{guid, const_cast<ZD_MNG*>(resolved)};
        Check(g, kind, where);
    }
    int Count = 0;
};

// Follows references in three rounds: the special ones of the project, its stage, player and
// sprite lists, and then the definitions one by one, where the class found by dynamic_cast decides
// which fields are looked at. The place text starts with the definition's title and can add a
// sheet, part or weapon. A new field holding a GUID needs a line here, or a broken one passes
// unseen.
void WalkProject(const ZD_PROJECT& p, REFERENCES& r)
{
    const std::pair<const ZD_GUID*, int32_t> roots[] = {
        {&p.MainLayout, MNG_LAYOUT}, {&p.SystemFont, MNG_FONT},   {&p.DefScript, MNG_SCRIPT},   {&p.DebugTama, MNG_OBJECT},
        {&p.DefExplosion, MNG_OBJECT}, {&p.DefSeExp, MNG_SOUND},  {&p.DefStage, MNG_STAGE},     {&p.StageTitle, MNG_STAGE},
        {&p.StageRanking, MNG_STAGE}, {&p.StagePlayer, MNG_STAGE}, {&p.StageOp, MNG_STAGE},      {&p.StageEd, MNG_STAGE},
        {&p.SePause, MNG_SOUND},      {&p.OverBgm, MNG_MUSIC},
    };
    for (auto [g, kind] : roots) {
        // Check passes over a zero GUID, so an unset special reference has to be caught separately
        // here.
        EXPECT_NE(g->Guid, 0) << "a special reference is unset";
        r.Check(*g, kind, "project");
    }
    for (const ZD_GUID& g : p.Stages) r.Check(g, MNG_STAGE, "stage list");
    for (const ZD_GUID& g : p.Players) r.Check(g, MNG_PLAYER, "player list");
    for (const ZD_GUID& g : p.Sprites) r.Check(g, MNG_SPRITE, "sprite list");

    // The commands that name resources: GUID parameter, its kind.
    const struct {
        // Param counts from 0, while Resource is asked for Param + 1. The row {5, 1, 2,
        // MNG_OBJECT} therefore checks the number in c->Param[2] against the definition from
        // c->Resource(3). A command with several references has one row for each, so a cell is
        // compared with the whole table and not just up to its first match.
        int32_t Group, Index, Param, Kind;
    } commands[] = {
        {3, 11, 2, MNG_SOUND}, {3, 11, 4, MNG_SOUND}, {3, 11, 6, MNG_SOUND}, {3, 15, 0, MNG_OBJECT}, {3, 17, 0, MNG_STAGE},
        {4, 6, 0, MNG_PATH},   {5, 0, 8, MNG_OBJECT}, {5, 0, 10, MNG_SOUND}, {5, 1, 0, MNG_DANMAK},  {5, 1, 2, MNG_OBJECT},
        {5, 1, 4, MNG_SOUND},  {5, 3, 1, MNG_OBJECT}, {5, 4, 0, MNG_OBJECT}, {7, 0, 0, MNG_SOUND},   {7, 1, 0, MNG_MUSIC},
    };
    for (ZD_MNG* m : p.Resources) {
        std::string where = m->Title;
        if (auto* f = dynamic_cast<ZD_FONT*>(m)) r.Check(f->SpriteGuid, MNG_SPRITE, where);
        if (auto* o = dynamic_cast<ZD_OBJECT*>(m)) {
            for (const ZD_GUID& g : o->SprGuids) r.Check(g, MNG_SPRITE, where);
            for (const ZD_GUID& g : o->SctGuids) r.Check(g, MNG_SCRIPT, where);
            for (const ZD_OBJECT_JOINT* j : o->Born.Joints) r.Check(j->Object, MNG_OBJECT, where + " joint");
            r.Check(o->Font, MNG_FONT, where);
        }
        if (auto* s = dynamic_cast<ZD_SCRIPT*>(m)) {
            r.Check(s->Inheritance, MNG_SCRIPT, where);
            for (const ZD_SCRIPT_SHEET* sheet : s->Sheets)
                for (const ZD_SCRIPT_LOGIC* c : sheet->Cells)
                    for (auto& cmd : commands)
                        if (c->Group == cmd.Group && c->Index == cmd.Index)
                            r.Check(c->Param[cmd.Param], c->Resource(cmd.Param + 1), cmd.Kind,
                                    where + " sheet " + std::to_string(sheet->Number) + " command " +
                                        std::to_string(cmd.Group) + "," + std::to_string(cmd.Index));
        }
        if (auto* st = dynamic_cast<ZD_STAGE*>(m)) {
            r.Check(st->MainBgm, MNG_MUSIC, where);
            r.Check(st->Layout, MNG_LAYOUT, where);
            for (const ZD_STAGE_PRIO* l : st->PrioList) r.Check(l->ScrollGuid, MNG_SCROLL, where + " layer");
            for (const ZD_STAGE_PLACE* pl : st->PlaceList) {
                r.Check(pl->ObjectGuid, MNG_OBJECT, where + " placement");
                r.Check(pl->GroupGuid, MNG_GROUP, where + " placement");
                r.Check(pl->ItemGuid, MNG_OBJECT, where + " placement item");
            }
        }
        if (auto* g = dynamic_cast<ZD_GROUP*>(m))
            for (const ZD_GROUP_FORM* f : g->FormList) {
                r.Check(f->ObjectGuid, MNG_OBJECT, where);
                r.Check(f->ScriptGuid, MNG_SCRIPT, where);
            }
        if (auto* pl = dynamic_cast<ZD_PLAYER*>(m)) {
            r.Check(pl->Object, MNG_OBJECT, where);
            r.Check(pl->DeadItem, MNG_OBJECT, where);
            r.Check(pl->PowSprite, MNG_SPRITE, where);
            for (const ZD_PLAYER_WEAPON* w : pl->Weapons)
                for (const ZD_PLAYER_BULLET* b : w->Bullets) {
                    r.Check(b->Object, MNG_OBJECT, where + " " + w->Name);
                    r.Check(b->Sound, MNG_SOUND, where + " " + w->Name);
                }
            for (const ZD_PLAYER_GAUGE& g : pl->Gauges) {
                r.Check(g.FullObject, MNG_OBJECT, where + " gauge");
                r.Check(g.EmptyObject, MNG_OBJECT, where + " gauge");
            }
            for (const ZD_PLAYER_OPTION& o : pl->Options) {
                r.Check(o.Object0, MNG_OBJECT, where + " option");
                r.Check(o.Object1, MNG_OBJECT, where + " option");
            }
            for (const ZD_PLAYER_POW* pw : pl->Pows) r.Check(pw->Sound, MNG_SOUND, where + " power-up");
        }
        if (auto* l = dynamic_cast<ZD_LAYOUT*>(m))
            for (const ZD_LAYOUT_PARTS* part : l->Parts) {
                std::string w = where + " part " + std::to_string(part->Index);
                // These tests are not joined by else: a part whose class derives from another
                // passes both casts and has the inherited references checked as well, under the
                // same place name.
                if (auto* t = dynamic_cast<const ZD_LAYOUT_TEXT*>(part)) r.Check(t->Font, MNG_FONT, w);
                if (auto* s = dynamic_cast<const ZD_LAYOUT_SPRITE*>(part)) r.Check(s->Sprite, MNG_SPRITE, w);
                if (auto* s = dynamic_cast<const ZD_LAYOUT_SCORE*>(part)) {
                    r.Check(s->Font, MNG_FONT, w);
                    r.Check(s->Sprite, MNG_SPRITE, w);
                }
                if (auto* g = dynamic_cast<const ZD_LAYOUT_GAUGE*>(part)) r.Check(g->Sprite, MNG_SPRITE, w);
                if (auto* k = dynamic_cast<const ZD_LAYOUT_RANKING*>(part)) {
                    r.Check(k->Font, MNG_FONT, w);
                    r.Check(k->CursorSe, MNG_SOUND, w);
                    r.Check(k->OkSe, MNG_SOUND, w);
                    r.Check(k->CancelSe, MNG_SOUND, w);
                }
                if (auto* k = dynamic_cast<const ZD_LAYOUT_WEAPON*>(part)) {
                    r.Check(k->Weapon, MNG_SPRITE, w);
                    r.Check(k->Ship, MNG_PLAYER, w);
                }
                if (auto* k = dynamic_cast<const ZD_LAYOUT_POW*>(part)) r.Check(k->Ship, MNG_PLAYER, w);
                if (auto* k = dynamic_cast<const ZD_LAYOUT_WORK*>(part)) r.Check(k->Font, MNG_FONT, w);
            }
    }
}

TEST_F(SampleGame, EveryReferenceResolvesToItsKind)
{
    std::unique_ptr<ZD_PROJECT> p = ReadProject(Image);
    REFERENCES r;
    WalkProject(*p, r);
    for (const std::string& f : r.Faults) ADD_FAILURE() << f;
    EXPECT_GT(r.Count, 300);  // the walk reached the definitions' references, not just the root's
}

// ---- what the data means to the game ----

TEST_F(SampleGame, ScriptsHoldOnlyRealCommandsAndFindTheirLabels)
{
    std::unique_ptr<ZD_PROJECT> p = ReadProject(Image);
    ZD_SCRIPT* system = dynamic_cast<ZD_SCRIPT*>(p->Find(GUID_SYSTEMSCRIPT));
    ASSERT_NE(system, nullptr);
    // The system script is the fallback for threads that a script does not define itself, so it
    // needs an entry for each number below ENTRY_MAX; the other scripts need just entry 0.
    for (int j = 0; j < ZD_SCRIPT::ENTRY_MAX; j++) EXPECT_TRUE(system->HasEntry(j)) << "system entry " << j;
    for (ZD_MNG* m : p->Resources) {
        auto* s = dynamic_cast<ZD_SCRIPT*>(m);
        if (!s) continue;
        EXPECT_TRUE(s->HasEntry(0) || s == system) << s->Title;
        EXPECT_GE(s->SizeX, system->SizeX) << s->Title;  // inherited sheets must fit whole
        EXPECT_GE(s->SizeY, system->SizeY) << s->Title;
        for (const ZD_SCRIPT_SHEET* sheet : s->Sheets) {
            EXPECT_EQ(sheet->CellCount(), s->SizeX * s->SizeY) << s->Title;
            for (const ZD_SCRIPT_LOGIC* c : sheet->Cells) {
                EXPECT_NE(FindCommand(c->Group, c->Index), nullptr) << s->Title << " " << c->Group << "," << c->Index;
                if (c->Is(CMD_GOTO)) {  // every goto finds its label
                    int32_t column = 0, row = 0;
                    EXPECT_NE(s->FindJumpTarget(sheet->Number, c->Param[0], column, row), nullptr) << s->Title;
                }
                if (c->IsEntry()) {
                    EXPECT_EQ(c->Param[0], sheet->Number) << s->Title;  // entry n on sheet n
                }
            }
        }
    }
}

TEST_F(SampleGame, ObjectsRunEveryCommand)
{
    // Cells a thread can reach from its entry: along each cell's OutDir (0 down, 1 right), one column
    // right of a test (a command named "if ...") and of the wait for children (which branches once
    // they are gone), and to the label of a goto; only in the scripts that object definitions run,
    // and the system script they inherit from.
    std::unique_ptr<ZD_PROJECT> p = ReadProject(Image);
    // A set, since objects can share a script and walking it once is enough. Apart from the system
    // script, a script that no object refers to stays out, so a command used only there counts as
    // unreached.
    std::set<ZD_SCRIPT*> running;
    for (ZD_MNG* m : p->Resources)
        if (auto* o = dynamic_cast<ZD_OBJECT*>(m))
            for (const ZD_GUID& g : o->SctGuids)
                if (ZD_SCRIPT* s = g.As<ZD_SCRIPT>()) running.insert(s);
    running.insert(dynamic_cast<ZD_SCRIPT*>(p->Find(GUID_SYSTEMSCRIPT)));
    // Finds the table row of a cell's command; null when no row has its group and index, which the
    // walk then treats as a command with no branch.
    auto info = [](const ZD_SCRIPT_LOGIC* c) -> const ZD_COMMAND_INFO* {
        for (const ZD_COMMAND_INFO& i : CommandRows())
            if (i.Group == c->Group && i.Slot == c->Index) return &i;
        return nullptr;
    };
    std::set<std::pair<int, int>> reached;
    for (ZD_SCRIPT* s : running) {
        ASSERT_NE(s, nullptr);
        for (const ZD_SCRIPT_SHEET* sheet : s->Sheets) {
            std::vector<std::pair<int32_t, int32_t>> todo;
            for (int32_t row = 0; row < s->SizeY; row++)
                for (int32_t column = 0; column < s->SizeX; column++)
                    if (const ZD_SCRIPT_LOGIC* c = s->GetCell(sheet->Number, column, row); c && c->IsEntry()) todo.push_back({column, row});
            std::set<std::pair<int32_t, int32_t>> seen;
            while (!todo.empty()) {
                auto [column, row] = todo.back();
                todo.pop_back();
                const ZD_SCRIPT_LOGIC* c = s->GetCell(sheet->Number, column, row);
                // A place without a cell ends that path; the steps below do not check the edge of
                // the grid and rely on this. A place seen before ends it too; without that a goto
                // back to an earlier label would keep the walk going for ever.
                if (!c || !seen.insert({column, row}).second) continue;
                reached.insert({c->Group, c->Index});
                // The step down is also taken from command 0,0 whatever its OutDir, so with OutDir
                // 1 such a cell adds both neighbours.
                if (c->OutDir == 0 || (c->Group == 0 && c->Index == 0)) todo.push_back({column, row + 1});
                if (c->OutDir == 1) todo.push_back({column + 1, row});
                const ZD_COMMAND_INFO* i = info(c);
                // rfind with position 0 matches only at the start, so this asks whether the name
                // begins with "if ". Such a cell adds its right neighbour besides the step of its
                // OutDir, since the walk has to follow both results of the test. Renaming a test
                // command in the table would cut those branches off here.
                if (i && (std::string(i->Name).rfind("if ", 0) == 0 || i->Id == CMD_WAIT_CHILDREN)) todo.push_back({column + 1, row});
                int32_t labelColumn = 0, labelRow = 0;
                if (c->Group == 2 && c->Index == 0 && s->FindJumpTarget(sheet->Number, c->Param[0], labelColumn, labelRow))
                    todo.push_back({labelColumn, labelRow});
            }
        }
    }
    for (const ZD_COMMAND_INFO& i : CommandRows())
        EXPECT_TRUE(reached.count({i.Group, i.Slot})) << "no running script reaches \"" << i.Name << "\"";
}

TEST_F(SampleGame, ShipsFireEverySubWeaponKindAndReachEveryGaugeEffect)
{
    // A sub weapon is reached when button 1 is bound and it is the row's first or the row can be
    // stepped (the next-sub-weapon button, action 10); a charged one also needs a charge gauge (the
    // first enabled gauge that a charged shot changes, event 10) that something raises, and a line
    // whose charge that gauge can hold. A gauge effect is reached as a full effect of an enabled
    // gauge that something raises, or an empty one of a gauge that something lowers; the object
    // effects (3 and 4) also need their object.
    std::unique_ptr<ZD_PROJECT> p = ReadProject(Image);
    std::set<int32_t> subTypes, effects;
    // Buttons are numbered from 1 to 8, and another value means that the action has no button.
    auto bound = [](const ZD_PLAYER& d, int32_t action) { return d.Button[action] >= 1 && d.Button[action] <= 8; };
    // True when some event moves the gauge in the direction of sign: 1 looks for an increase, -1
    // for a decrease. The product is formed in 64 bits, because -2147483648 times -1 does not fit
    // in 32.
    auto raised = [](const ZD_PLAYER_GAUGE& g, int32_t sign) {
        for (int32_t e = 0; e < ZD_PLAYER_GAUGE::EVENTS; e++)
            if (int64_t(g.Increment[e]) * sign > 0) return true;
        return false;
    };
    for (const ZD_GUID& guid : p->Players) {
        const ZD_PLAYER* d = guid.As<ZD_PLAYER>();
        ASSERT_NE(d, nullptr);
        const ZD_PLAYER_GAUGE* charge = nullptr;
        // The test of !charge keeps the first match, so a later enabled gauge with a nonzero
        // Increment[10] is ignored. With no match charge stays null and the ship's charged weapons
        // count as unreached.
        for (const ZD_PLAYER_GAUGE& g : d->Gauges)
            if (!charge && g.Enabled && g.Increment[10] != 0) charge = &g;
        bool first = true;
        for (const ZD_PLAYER_WEAPON* w : d->Weapons) {
            if (w->Kind != 1) continue;
            // With three sub weapons in the row, the first needs button 1 alone and the other two
            // need action 10 as well. first is cleared whether or not the weapon was reached, as
            // it marks the place in the row.
            bool reached = bound(*d, 1) && (first || bound(*d, 10));
            first = false;
            if (reached && (w->SubType == 1 || w->SubType == 2)) {
                bool chargeable = false;
                // charge is tested before its Max is read. With Max 100 a line asking for 60 can
                // be charged, one asking for 120 cannot, and one with Gauge 0 does not count.
                for (const ZD_PLAYER_BULLET* b : w->Bullets)
                    if (b->Level >= 0 && b->Level <= 7 && b->Gauge > 0 && charge && b->Gauge <= charge->Max) chargeable = true;
                // chargeable can be true only with a charge gauge present, so the order of the two
                // operands keeps *charge from being read when it is null.
                reached = chargeable && raised(*charge, 1);
            }
            if (reached) subTypes.insert(w->SubType);
        }
        for (const ZD_PLAYER_GAUGE& g : d->Gauges) {
            if (!g.Enabled) continue;
            for (int32_t k = 0; k < ZD_PLAYER_GAUGE::EFFECTS; k++) {
                // object is true for the effects that need no object, so the conditions below ask
                // for FullObject or EmptyObject with effects 3 and 4 alone.
                bool object = k != 3 && k != 4;
                if (g.FullEffect[k] && raised(g, 1) && (object || g.FullObject.As<ZD_OBJECT>())) effects.insert(k);
                if (g.EmptyEffect[k] && raised(g, -1) && (object || g.EmptyObject.As<ZD_OBJECT>())) effects.insert(k);
            }
        }
    }
    EXPECT_EQ(subTypes, (std::set<int32_t>{0, 1, 2}));
    EXPECT_EQ(effects, (std::set<int32_t>{0, 1, 2, 3, 4, 5}));
}

TEST_F(SampleGame, LayoutsInUseHoldEveryPartKind)
{
    // The layouts the game draws with: the play HUD, the stages' own and the built-in default.
    std::unique_ptr<ZD_PROJECT> p = ReadProject(Image);
    std::set<const ZD_LAYOUT*> used;
    if (const ZD_LAYOUT* l = p->MainLayout.As<ZD_LAYOUT>()) used.insert(l);
    if (const ZD_LAYOUT* l = dynamic_cast<const ZD_LAYOUT*>(p->Find(GUID_SYSTEMLAYOUT))) used.insert(l);
    for (ZD_MNG* m : p->Resources)
        if (auto* s = dynamic_cast<ZD_STAGE*>(m))
            if (const ZD_LAYOUT* l = s->Layout.As<ZD_LAYOUT>()) used.insert(l);
    ASSERT_GE(used.size(), 3u);
    // Each kind with the class that reads and draws it.
    struct KIND {
        int32_t Index;
        const char* Name;
        bool (*Is)(const ZD_LAYOUT_PARTS*);
    };
    // Score is matched with typeid, which accepts that exact class, where dynamic_cast would also
    // accept a class derived from it. A part with Index SCORE that was built as a derived class is
    // thus reported instead of passing.
    const KIND kinds[] = {
        {ZD_LAYOUT_PARTS::SCREEN, "screen", [](const ZD_LAYOUT_PARTS* q) { return dynamic_cast<const ZD_LAYOUT_SCREEN*>(q) != nullptr; }},
        {ZD_LAYOUT_PARTS::TEXT, "text", [](const ZD_LAYOUT_PARTS* q) { return dynamic_cast<const ZD_LAYOUT_TEXT*>(q) != nullptr; }},
        {ZD_LAYOUT_PARTS::MAIN, "play field", [](const ZD_LAYOUT_PARTS* q) { return dynamic_cast<const ZD_LAYOUT_MAIN*>(q) != nullptr; }},
        {ZD_LAYOUT_PARTS::SPRITE, "sprite", [](const ZD_LAYOUT_PARTS* q) { return dynamic_cast<const ZD_LAYOUT_SPRITE*>(q) != nullptr; }},
        {ZD_LAYOUT_PARTS::SCORE, "score", [](const ZD_LAYOUT_PARTS* q) { return typeid(*q) == typeid(ZD_LAYOUT_SCORE); }},
        {ZD_LAYOUT_PARTS::LEFT, "lives", [](const ZD_LAYOUT_PARTS* q) { return dynamic_cast<const ZD_LAYOUT_LEFT*>(q) != nullptr; }},
        {ZD_LAYOUT_PARTS::BOMB, "bombs", [](const ZD_LAYOUT_PARTS* q) { return dynamic_cast<const ZD_LAYOUT_BOMB*>(q) != nullptr; }},
        {ZD_LAYOUT_PARTS::GAUGE, "gauge", [](const ZD_LAYOUT_PARTS* q) { return dynamic_cast<const ZD_LAYOUT_GAUGE*>(q) != nullptr; }},
        {ZD_LAYOUT_PARTS::RANKING, "ranking", [](const ZD_LAYOUT_PARTS* q) { return dynamic_cast<const ZD_LAYOUT_RANKING*>(q) != nullptr; }},
        {ZD_LAYOUT_PARTS::WEAPON, "weapon", [](const ZD_LAYOUT_PARTS* q) { return dynamic_cast<const ZD_LAYOUT_WEAPON*>(q) != nullptr; }},
        {ZD_LAYOUT_PARTS::POW, "power-up", [](const ZD_LAYOUT_PARTS* q) { return dynamic_cast<const ZD_LAYOUT_POW*>(q) != nullptr; }},
        {ZD_LAYOUT_PARTS::COMBO, "combo", [](const ZD_LAYOUT_PARTS* q) { return dynamic_cast<const ZD_LAYOUT_COMBO*>(q) != nullptr; }},
        {ZD_LAYOUT_PARTS::WORK, "work", [](const ZD_LAYOUT_PARTS* q) { return dynamic_cast<const ZD_LAYOUT_WORK*>(q) != nullptr; }},
    };
    // A kind added to ZD_LAYOUT_PARTS without a row above stops the build instead of going
    // untested.
    static_assert(std::size(kinds) == ZD_LAYOUT_PARTS::KIND_COUNT);
    std::map<int32_t, int> count;
    for (const ZD_LAYOUT* l : used)
        for (const ZD_LAYOUT_PARTS* part : l->Parts) {
            count[part->Index]++;
            // The kind read back from the archive names the part's class.
            for (const KIND& k : kinds) {
                if (k.Index == part->Index) {
                    EXPECT_TRUE(k.Is(part)) << l->Title << ": a " << k.Name << " part of another class";
                }
            }
        }
    for (const KIND& k : kinds) EXPECT_GT(count[k.Index], 0) << "no layout in use has a " << k.Name << " part";
    // Every kind is one of the thirteen.
    for (auto [index, n] : count) EXPECT_TRUE(index >= 0 && index < ZD_LAYOUT_PARTS::KIND_COUNT) << index;
}

TEST_F(SampleGame, ObjectsSpritesAndMapsAgreeWithTheirImages)
{
    std::unique_ptr<ZD_PROJECT> p = ReadProject(Image);
    for (ZD_MNG* m : p->Resources) {
        if (auto* s = dynamic_cast<ZD_SPRITE*>(m)) {
            EXPECT_GT(s->PtnList.Count, 0) << s->Title;
            for (const ZD_SPRITE_PTN* ptn : s->PtnList) {
                const ZD_TEXTURE* bank = s->GetBank(ptn);
                ASSERT_NE(bank, nullptr) << s->Title;
                EXPECT_FALSE(bank->ImageName.empty()) << s->Title;
                // The source rectangle of a pattern has to end inside its picture: with RX 96 and
                // RW 32 the bank must be at least 128 wide.
                EXPECT_LE(ptn->RX + ptn->RW, bank->SizeX) << s->Title;
                EXPECT_LE(ptn->RY + ptn->RH, bank->SizeY) << s->Title;
                EXPECT_EQ(ptn->AttPieces.Count > 0, ptn->AttList.Count > 0) << s->Title;
            }
            for (const ZD_SPRITE_ANIM* a : s->AnimList) {
                EXPECT_GT(a->Frames.Count, 0) << s->Title;
                for (const ZD_SPRITE_ANIM::FRAME& f : a->Frames) {
                    // PtnNo counts from 1, so with 5 patterns the values 1 to 5 are valid and 0 is
                    // not.
                    EXPECT_GE(f.PtnNo, 1) << s->Title;
                    EXPECT_LE(f.PtnNo, s->PtnList.Count) << s->Title;
                }
            }
        }
        if (auto* o = dynamic_cast<ZD_OBJECT*>(m)) {
            ASSERT_GT(o->SprGuids.Count, 0) << o->Title << " would draw a marker";
            const ZD_SPRITE* s = o->SprGuids[0].As<ZD_SPRITE>();
            ASSERT_NE(s, nullptr) << o->Title;
            // The value has two ranges. A positive one is a pattern number counted from 1; a
            // negative one names an animation counted from -1, so -1 is AnimList entry 0 and -3
            // needs at least three animations. Zero picks neither and has nothing to check.
            int32_t sel = o->Param[ZD_OBJECT::PARAM_PATTERN];
            if (sel > 0) {
                EXPECT_LE(sel, s->PtnList.Count) << o->Title;
            } else if (sel < 0) {
                EXPECT_LT(-sel - 1, s->AnimList.Count) << o->Title;
            }
        }
        if (auto* map = dynamic_cast<ZD_SCROLL*>(m)) {
            ASSERT_NE(map->pTip, nullptr) << map->Title;
            // Tiles that are not present are skipped, so a map without a single one would pass the
            // loop untested; the count closes that gap.
            int present = 0;
            for (int32_t y = 0; y < map->Size.Y; y++)
                for (int32_t x = 0; x < map->Size.X; x++) {
                    const ZD_SCROLL_TIP* t = map->GetTip(x, y);
                    if (!t->IsPresent()) continue;
                    present++;
                    const ZD_TEXTURE* bank = map->GetBank(t->GetBank());
                    ASSERT_FALSE(bank->ImageName.empty()) << map->Title;
                    // Column and row count from 0, so the far edge is one tile further: column 3
                    // with tiles 32 wide needs a picture at least 128 wide.
                    EXPECT_LE((t->GetColumn() + 1) * map->TipSize.X, bank->SizeX) << map->Title;
                    EXPECT_LE((t->GetRow() + 1) * map->TipSize.Y, bank->SizeY) << map->Title;
                }
            EXPECT_GT(present, 0) << map->Title;
        }
        if (auto* f = dynamic_cast<ZD_FONT*>(m)) {
            const ZD_SPRITE* s = f->GetSprite();
            ASSERT_NE(s, nullptr);
            for (char c = ' '; c <= '~'; c++) EXPECT_NE(f->GetGlyph(c), nullptr) << f->Title << " '" << c << "'";
            // Glyphs are numbered from the space, code 32, so 'A' with code 65 is glyph 33.
            EXPECT_EQ(f->GlyphIndex('A'), 'A' - 32);
        }
    }
}

TEST_F(SampleGame, ScenesAndStagesMakeAGame)
{
    std::unique_ptr<ZD_PROJECT> p = ReadProject(Image);
    // The ranking screen: a stage whose layout holds a ranking part with a font.
    const ZD_LAYOUT* rankLayout = p->StageRanking.As<ZD_STAGE>()->Layout.As<ZD_LAYOUT>();
    ASSERT_NE(rankLayout, nullptr);
    bool ranking = false;
    for (const ZD_LAYOUT_PARTS* part : rankLayout->Parts)
        if (auto* r = dynamic_cast<const ZD_LAYOUT_RANKING*>(part)) {
            ranking = true;
            EXPECT_GE(r->DispNum, 1);
            EXPECT_NE(r->Font.pResource, nullptr);
        }
    EXPECT_TRUE(ranking);

    // The HUD: screen, play field of the play size, score, lives, bombs, gauges and text.
    const ZD_LAYOUT* hud = p->MainLayout.As<ZD_LAYOUT>();
    ASSERT_NE(hud, nullptr);
    std::set<int32_t> kinds;
    const ZD_LAYOUT_PARTS* main = nullptr;
    for (const ZD_LAYOUT_PARTS* part : hud->Parts) {
        kinds.insert(part->Index);
        if (part->Index == ZD_LAYOUT_PARTS::MAIN && !main) main = part;
    }
    for (int32_t k : {0, 1, 2, 3, 4, 5, 6, 7, 9, 10, 11, 12}) EXPECT_TRUE(kinds.count(k)) << "HUD part " << k;
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->RectW, p->PlayRect.W);
    EXPECT_EQ(main->RectH, p->PlayRect.H);

    // The play stages: tile-map layers with a main one, and placements of every sort, all of which
    // the stage start queues.
    ASSERT_EQ(p->Stages.Count, 2);
    for (const ZD_GUID& g : p->Stages) {
        ZD_STAGE* s = g.As<ZD_STAGE>();
        ASSERT_NE(s, nullptr);
        const ZD_STAGE_PRIO* mainLayer = s->MainLayer();
        ASSERT_NE(mainLayer, nullptr) << s->Title;
        EXPECT_EQ(mainLayer->Kind, 0) << s->Title;
        ASSERT_NE(mainLayer->ScrollGuid.As<ZD_SCROLL>(), nullptr);
        // Type 0 places by time and any other Type by position, so the two counts add up to the
        // whole list. A nonzero Mode is counted in groups on top of that, so a placement can
        // appear in two counts.
        int byTime = 0, byPosition = 0, groups = 0;
        for (const ZD_STAGE_PLACE* pl : s->PlaceList) {
            (pl->Type == 0 ? byTime : byPosition)++;
            groups += pl->Mode != 0;
        }
        EXPECT_GT(byTime, 0) << s->Title;
        EXPECT_GT(byPosition, 0) << s->Title;
        EXPECT_GT(groups, 0) << s->Title;
        // Starting at 0 and at the main layer's first position, nothing may lie behind the start
        // yet, so the queues must be as long as the counts. A placement dropped on the way shows
        // up as a shorter queue.
        s->BuildAppearQueues(0, mainLayer->InitPosX, mainLayer->InitPosY);
        EXPECT_EQ(s->TimeQueue.Count, byTime) << s->Title;
        EXPECT_EQ(s->PosQueue.Count, byPosition) << s->Title;
        // Objects the placed enemies shoot are listed with them.
        s->BuildResourceList();
        std::set<std::string> listed;
        for (const ZD_GUID& r : s->ResList) listed.insert(r.pResource->Title);
        for (const char* name : {"Small bullet", "Dart", "Wasp"}) EXPECT_TRUE(listed.count(name)) << s->Title << " " << name;
    }
    // Scene stages exist and the ship select ends with a menu whose choice becomes the ship.
    for (const ZD_GUID* g : {&p->StageTitle, &p->StagePlayer, &p->StageOp, &p->StageEd})
        EXPECT_GT(g->As<ZD_STAGE>()->PlaceList.Count, 0);
    bool menu = false;
    for (ZD_MNG* m : p->Resources)
        if (auto* s = dynamic_cast<ZD_SCRIPT*>(m))
            for (const ZD_SCRIPT_SHEET* sheet : s->Sheets)
                for (const ZD_SCRIPT_LOGIC* c : sheet->Cells) menu |= c->Group == 3 && c->Index == 11 && c->Param[8] == 1;
    EXPECT_TRUE(menu);

    // Two ships, each with weapons in the main, sub, bomb and option rows, options and gauges.
    ASSERT_EQ(p->Players.Count, 2);
    for (const ZD_GUID& g : p->Players) {
        const ZD_PLAYER* pl = g.As<ZD_PLAYER>();
        std::set<int32_t> rows;
        for (const ZD_PLAYER_WEAPON* w : pl->Weapons) {
            rows.insert(w->Kind);
            EXPECT_GT(w->Bullets.Count, 0) << w->Name;
        }
        for (int32_t row : {0, 1, 2, 3}) EXPECT_TRUE(rows.count(row)) << pl->Title << " row " << row;
        EXPECT_GT(pl->MaxOption, 0);
        for (int32_t k = 0; k < pl->MaxOption; k++) EXPECT_NE(pl->Options[k].Object0.pResource, nullptr);
        EXPECT_TRUE(pl->Gauges[0].Enabled);
        EXPECT_NE(pl->ActionMask(0), 0u);
    }
}

// ---- media ----

TEST_F(SampleGame, EveryNamedFileIsAMemberAndNothingElseIs)
{
    std::vector<std::string> names = ArchiveNames();
    // The match runs both ways. A name must have data in the archive, and an entry's hash must be
    // among the hashes of the names, since the entry records are compared by hash alone. A file
    // removed from the definitions but still packed fails in the second loop.
    std::set<uint32_t> named;
    for (const std::string& n : names) {
        EXPECT_GT(GetDataSize(n), 0) << n;
        named.insert(HashName(n));
    }
    // Records are 64 bytes apart. The loop starts at 1 because entry 0 is the project image, which
    // no definition names.
    const ZD_FILEVOLM* v = FileSystem.Volumes[0];
    for (int32_t i = 1; i < v->EntryCount; i++)
        EXPECT_TRUE(named.count(ZD_FILEENTRY::Hash(v->pEntry + 64 * i))) << "entry " << i << " is named by nothing";
}

TEST_F(SampleGame, ImagesDecodeAtTheirStoredSizes)
{
    std::unique_ptr<ZD_PROJECT> p = ReadProject(Image);
    std::map<std::string, std::pair<float, float>> sizes;
    for (ZD_MNG* m : p->Resources) {
        ZD_ALIST<ZD_TEXTURE*>* banks = nullptr;
        if (auto* s = dynamic_cast<ZD_SPRITE*>(m)) banks = &s->BankList;
        if (auto* s = dynamic_cast<ZD_SCROLL*>(m)) banks = &s->BankList;
        if (!banks) continue;
        for (const ZD_TEXTURE* t : *banks)
            if (!t->ImageName.empty()) sizes[t->ImageName] = {t->SizeX, t->SizeY};
    }
    ASSERT_GT(sizes.size(), 10u);
    for (auto& [name, size] : sizes) {
        BYTES png = Member(name);
        int w = 0, h = 0, channels = 0;
        // Asking for 4 channels gives RGBA whatever the file holds, so the alpha of pixel i is at
        // i * 4 + 3. One pixel that is not fully transparent is enough to count as drawn.
        stbi_uc* pixels = stbi_load_from_memory(png.data(), static_cast<int>(png.size()), &w, &h, &channels, 4);
        ASSERT_NE(pixels, nullptr) << name;
        EXPECT_EQ(static_cast<float>(w), size.first) << name;
        EXPECT_EQ(static_cast<float>(h), size.second) << name;
        bool drawn = false;
        for (int i = 0; i < w * h && !drawn; i++) drawn = pixels[i * 4 + 3] != 0;
        EXPECT_TRUE(drawn) << name << " is blank";
        stbi_image_free(pixels);
    }
    BYTES bmp = ReadTestFile(Dir + "/GAME.BMP");
    // 54 is the 14-byte file header plus the 40-byte information header, so the bytes read below
    // exist and something follows the headers. The low byte of the bit count is at 28.
    ASSERT_GT(bmp.size(), 54u);
    EXPECT_EQ(bmp[0], 'B');
    EXPECT_EQ(bmp[28], 24);  // bits per pixel
    int w = 0, h = 0, channels = 0;
    stbi_uc* pixels = stbi_load_from_memory(bmp.data(), static_cast<int>(bmp.size()), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
    stbi_image_free(pixels);
}

// The memory file behind the Vorbis callback: At is the next byte to hand out. It only points to
// the bytes, so the vector has to outlive the decoder.
struct OGG_SOURCE {
    const BYTES* Bytes;
    size_t At = 0;
};

TEST_F(SampleGame, MusicDecodesAsShortOggLoops)
{
    std::unique_ptr<ZD_PROJECT> p = ReadProject(Image);
    int pieces = 0;
    for (ZD_MNG* m : p->Resources) {
        auto* music = dynamic_cast<ZD_MUSIC*>(m);
        if (!music) continue;
        pieces++;
        BYTES ogg = Member(music->MusicName);
        OGG_SOURCE src{&ogg};
        // With the seek, tell and close callbacks left null, the decoder treats the data as a
        // stream read once from front to back, and ov_clear has nothing to close.
        ov_callbacks cb{};
        cb.read_func = [](void* out, size_t size, size_t count, void* s) -> size_t {
            OGG_SOURCE* o = static_cast<OGG_SOURCE*>(s);
            // Cuts the request to what is left: with 100 bytes remaining, a request for 1 * 8500
            // copies 100 and returns 100. At the end it returns 0, which the decoder takes as end
            // of file.
            size_t n = std::min(size * count, o->Bytes->size() - o->At);
            std::memcpy(out, o->Bytes->data() + o->At, n);
            o->At += n;
            return size ? n / size : 0;
        };
        OggVorbis_File vf;
        ASSERT_EQ(ov_open_callbacks(&src, &vf, nullptr, 0, cb), 0) << music->MusicName;
        vorbis_info* info = ov_info(&vf, -1);
        EXPECT_EQ(info->channels, 1);
        EXPECT_EQ(info->rate, 22050);
        char buffer[4096];
        int section = 0;
        // ov_read is asked for little-endian, 2-byte, signed samples, and with one channel got / 2
        // counts them: a full buffer of 4096 bytes is 2048 samples. The loop ends at 0 for the end
        // of the data or below 0 for an error, which the check after it tells apart.
        long samples = 0, got;
        while ((got = ov_read(&vf, buffer, sizeof buffer, 0, 2, 1, &section)) > 0) samples += got / 2;
        EXPECT_EQ(got, 0) << music->MusicName << " stopped decoding";
        // At 22050 samples a second the bounds are 66150 and 441000 samples, so 3 and 20 seconds.
        EXPECT_GT(samples, 22050 * 3) << music->MusicName;  // loops of a few seconds
        EXPECT_LT(samples, 22050 * 20) << music->MusicName;
        ov_clear(&vf);
    }
    EXPECT_GE(pieces, 5);
}

// ---- loading ----

class MEDIA_SCOPE {
public:
    // Puts a recording graphics device and an in-memory sound device into the global System for
    // the life of the scope. Definitions reach the devices through System, so loading, unloading
    // and releasing have to happen inside it. The destructor body clears the pointers before the
    // members are destroyed, so System does not point at a dead device.
    RECORDING_DEVICE Device;
    ZD_MEMAUDIODEVICE Audio;
    MEDIA_SCOPE()
    {
        System.pDevice = &Device;
        System.pSoundDevice = &Audio;
    }
    ~MEDIA_SCOPE()
    {
        System.pDevice = nullptr;
        System.pSoundDevice = nullptr;
    }
};

bool LoadNow(ZD_MNG* m)
{
    // Load starts the reads, and Build must wait until IsLoaded says that the bytes are there, as
    // it makes the device objects from them. When the wait runs out, false comes back without a
    // Build.
    m->Load();
    if (!WaitFor([&] { return m->IsLoaded(); }, m->Title)) return false;
    m->Build();
    return true;
}

// Every bank is back to no reference, no bytes and no device texture.
void ExpectAllUnloaded(ZD_PROJECT& p, const char* when)
{
    for (ZD_MNG* m : p.Resources) {
        ZD_ALIST<ZD_TEXTURE*>* banks = nullptr;
        if (auto* s = dynamic_cast<ZD_SPRITE*>(m)) banks = &s->BankList;
        if (auto* s = dynamic_cast<ZD_SCROLL*>(m)) banks = &s->BankList;
        if (banks)
            for (const ZD_TEXTURE* t : *banks) {
                EXPECT_EQ(t->RefCount, 0) << when << ": " << m->Title;
                EXPECT_EQ(t->pData, nullptr) << when << ": " << m->Title;
                EXPECT_EQ(t->pHandle, nullptr) << when << ": " << m->Title;
            }
        // The data and the count of a sound are checked but not its device buffer, which stays
        // until ReleaseSound even after a matching Unload.
        if (auto* s = dynamic_cast<ZD_SOUND*>(m)) {
            EXPECT_EQ(s->RefCount, 0) << when << ": " << m->Title;
            EXPECT_EQ(s->pData, nullptr) << when << ": " << m->Title;
        }
    }
}

TEST_F(SampleGame, EveryDefinitionLoadsBuildsAndUnloadsInBalance)
{
    std::unique_ptr<ZD_PROJECT> p = ReadProject(Image);
    MEDIA_SCOPE media;
    for (ZD_MNG* m : p->Resources) {
        ASSERT_TRUE(LoadNow(m)) << m->Title;
        if (auto* s = dynamic_cast<ZD_SPRITE*>(m)) {
            for (const ZD_TEXTURE* t : s->BankList) {
                if (!t->ImageName.empty()) {
                    EXPECT_NE(t->pHandle, nullptr) << m->Title;
                }
            }
            EXPECT_GT(s->PtnList[0]->TexW, 0.0f) << m->Title;
        }
        if (auto* s = dynamic_cast<ZD_SOUND*>(m)) {
            EXPECT_NE(s->pHandle, nullptr) << m->Title << " is no wave we play";
        }
        m->Unload();
    }
    ExpectAllUnloaded(*p, "after each definition");
    EXPECT_EQ(media.Device.TexturesAlive, 0);

    // A stage start and end: the layout and the resource list, loaded and unloaded together.
    for (ZD_MNG* m : p->Resources)
        if (auto* s = dynamic_cast<ZD_STAGE*>(m)) {
            // The queues are built first and the resource list after them, both before the load
            // that takes in what the list holds. A stage without a main layer starts at 0, 0.
            const ZD_STAGE_PRIO* l = s->MainLayer();
            s->BuildAppearQueues(0, l ? l->InitPosX : 0, l ? l->InitPosY : 0);
            s->BuildResourceList();
            ASSERT_TRUE(LoadNow(s)) << s->Title;
            EXPECT_GT(media.Device.TexturesAlive, 0) << s->Title;
            s->Unload();
        }
    ExpectAllUnloaded(*p, "after each stage");
    EXPECT_EQ(media.Device.TexturesAlive, 0);
    // The project is destroyed after media, when System has no sound device any more, so the
    // buffers have to go now.
    for (ZD_MNG* m : p->Resources)
        if (auto* s = dynamic_cast<ZD_SOUND*>(m)) System.ReleaseSound(s);  // kept until shutdown otherwise
}

TEST_F(SampleGame, StartsAsThePlayerStartsIt)
{
    // Remembered so that a change of the working folder during the start does not reach later
    // tests.
    std::filesystem::path start = std::filesystem::current_path();
    MEDIA_SCOPE media;
    // The project and the game made here are held by the globals pGameProject and pGame, not by
    // the test, so the test has to delete both.
    ASSERT_TRUE(LoadProject(Dir.c_str(), Image.data(), Image.size(), ZD_PROJECT::LAUNCH{}));
    ASSERT_TRUE(StartGame());
    ZD_PROJECT* p = pGameProject;
    EXPECT_EQ(pGame->Scene, 0);
    EXPECT_NE(pGame->pFont, nullptr);
    // The preloaded sprites have their textures; every object's script finds an entry for the
    // threads contacts start, its own or taken from the system script.
    for (const ZD_GUID& g : p->Sprites)
        for (const ZD_TEXTURE* t : g.As<ZD_SPRITE>()->BankList) {
            if (!t->ImageName.empty()) {
                EXPECT_NE(t->pHandle, nullptr) << g.pResource->Title;
            }
        }
    for (ZD_MNG* m : p->Resources)
        if (auto* o = dynamic_cast<ZD_OBJECT*>(m))
            for (const ZD_GUID& g : o->SctGuids)
                for (int32_t thread : {0, 9, 10, 11, 14}) {
                    int32_t column = -1, row = -1;
                    EXPECT_NE(g.As<ZD_SCRIPT>()->FindLabel(thread, column, row), nullptr) << o->Title << " " << thread;
                }
    // The game goes before the project, whose definitions it refers to. The sounds are released in
    // between, while the project still lists them and the device is set. Once the project is
    // deleted p is dangling and must not be used again.
    delete pGame;
    pGame = nullptr;
    for (ZD_MNG* m : p->Resources)
        if (auto* s = dynamic_cast<ZD_SOUND*>(m)) System.ReleaseSound(s);
    delete pGameProject;
    pGameProject = nullptr;
    EXPECT_EQ(media.Device.TexturesAlive, 0);
    std::filesystem::current_path(start);
}

}  // namespace
