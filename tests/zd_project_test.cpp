/*
 * These tests pin down how a project tree in key and child-node form becomes a project object, how
 * its GUID references are linked, and how it is written back. Most build a ZD_BIN by hand, call
 * Read, and compare fields; link tests then call Resolve, since Read leaves references as bare
 * numbers. Read begins by clearing the old contents, loads definitions in a fixed kind order and
 * takes the GUID counter after them. The project owns what sits in its Resources list, so objects
 * added there by a test must come from new and are not deleted by the test. The writer tests send
 * a project through WriteProject and back to compare fields, key order and bytes.
 */
#include <gtest/gtest.h>
#include <iconv.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "definition_fixtures.h"
#include "zd_bin.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_script.h"

namespace {

// The result is cut at 31 characters plus the terminator, because snprintf never writes past the
// size given. Longest use here is a count key such as MNGNUM_09. The format must take exactly one
// int.
std::string Fmt(const char* format, int a)
{
    char text[32];
    std::snprintf(text, sizeof text, format, a);
    return text;
}

// Builds node names from a kind and an index: kind 9 and index 0 give MNG_09_0000. The padding is
// part of the name, so a lookup with unpadded numbers would miss the node.
std::string Fmt(const char* format, int a, int b)
{
    char text[48];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Lets tests compare stored CP932 names with readable UTF-8 literals. Failures come back as marker
// strings rather than exceptions, so a missing converter or a broken byte sequence shows up as an
// ordinary mismatch in the test output.
std::string Cp932ToUtf8(const std::string& in)
{
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "<no iconv>";
    // Four output bytes for one input byte is more than the conversion can need, as a single-byte
    // kana grows to three. The extra four keep the buffer non-empty for empty input.
    std::string out(in.size() * 4 + 4, '\0');
    // iconv takes a non-const source pointer but only moves it along, so casting away const does
    // not change the input string.
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char* dst = out.data();
    size_t dstLeft = out.size();
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return "<bad>";
    // iconv lowers dstLeft as it writes, so size minus dstLeft is the length produced. Two
    // double-byte kanji, for instance, start with 20 bytes of room, use 6 and leave 14. Without
    // the cut the result would carry trailing zero bytes and compare unequal.
    out.resize(out.size() - dstLeft);
    return out;
}

// A definition that reports what it sees when the project resolves it, and its deletion.
struct PROBE : ZD_MNG {
    std::function<void(PROBE*)> OnResolve;
    // Points to a counter owned by the test, which must outlive the probe because the destructor
    // writes through it. Null means deletion is not counted.
    int* pDeleted = nullptr;
    // The GUID is set by hand, so a probe bypasses the project's counter and can deliberately
    // duplicate the GUID of another definition.
    explicit PROBE(int32_t guid, int* deleted = nullptr) : ZD_MNG(MNG_PATH), pDeleted(deleted) { Guid = guid; }
    ~PROBE() override
    {
        if (pDeleted) ++*pDeleted;
    }
    void Resolve() override
    {
        if (OnResolve) OnResolve(this);
    }
};

// A definition node with the common keys written by hand.
void Definition(ZD_BIN* root, int kind, int index, int guid, const char* title)
{
    ZD_BIN* d = root->CreateChild(Fmt("MNG_%02d_%04d", kind, index));
    d->WriteInt("MNGID", kind);
    d->WriteString("TITLE", title);
    d->WriteInt("GUID", guid);
}

TEST(ProjectConstructor, ValuesBeforeAnyRead)
{
    ZD_PROJECT p;
    // The counter starts at 1, which leaves 0 free to mean no definition; Find(0) answers null.
    EXPECT_EQ(p.GuidCounter, 1);
    EXPECT_EQ(p.PlayRect.X, 0);
    EXPECT_EQ(p.PlayRect.W, 384);
    EXPECT_EQ(p.PlayRect.H, 480);
    EXPECT_EQ(p.ScreenRect.W, 640);
    EXPECT_EQ(p.ScreenRect.H, 480);
    // The constructor leaves -1 here, while a read without a stored count gives 1, so the two
    // states can be told apart.
    EXPECT_EQ(p.CategoryCount, -1);
    EXPECT_EQ(p.Param[ZD_PROJECT::PARAM_LIVES], 3);
    EXPECT_EQ(p.Param[ZD_PROJECT::PARAM_BOMBS], 3);
    EXPECT_EQ(p.Param[ZD_PROJECT::PARAM_CONTINUES], 3);
    EXPECT_EQ(p.PauseButton, 0);
    EXPECT_EQ(p.Launch.StartGuid, 0);
    EXPECT_EQ(p.Launch.pStartResource, nullptr);
    EXPECT_EQ(p.Resources.Count, 0);
    // Each generator starts in the published default state of MT19937 (seed 5489).
    for (ZD_RANDOM& r : p.Random) EXPECT_EQ(r.Next(), 3499211612u);
}

// The first four categories have names of their own and the rest share one default. Conversion to
// UTF-8 makes the comparison independent of the byte values, and the last check then fixes the raw
// bytes of one name.
TEST(ProjectConstructor, DefaultCategoryNamesAreCp932)
{
    ZD_PROJECT p;
    const char* expected[4] = {" 0:全て", " 1:システム", " 2:予約", " 3:予約"};
    for (int i = 0; i < 4; i++) EXPECT_EQ(Cp932ToUtf8(p.Category[i]), expected[i]) << i;
    for (int i = 4; i < ZD_PROJECT::CATEGORY_MAX; i++) EXPECT_EQ(Cp932ToUtf8(p.Category[i]), "ユーザー設定") << i;
    EXPECT_EQ(p.Category[2], " 2:\x97\x5c\x96\xf1");  // the trail byte 0x5C stays a byte, not an escape
}

// A missing key overwrites its field instead of leaving it alone. PlayRect.W, for example, goes
// from 384 to 0. Code that relies on constructor values must therefore not assume they survive a
// Read, even of an empty tree.
TEST(ProjectRead, EmptyTreeGivesReadDefaultsNotConstructorValues)
{
    ZD_PROJECT p;
    p.Read(&ZD_BIN::Empty());
    EXPECT_EQ(p.PlayRect.W, 0);
    EXPECT_EQ(p.PlayRect.H, 0);
    EXPECT_EQ(p.ScreenRect.W, 0);
    EXPECT_EQ(p.ScreenRect.H, 0);
    EXPECT_EQ(p.GuidCounter, 0);
    EXPECT_EQ(p.CategoryCount, 1);
    EXPECT_EQ(p.Param[ZD_PROJECT::PARAM_LIVES], 0);
    EXPECT_EQ(p.Param[ZD_PROJECT::PARAM_CONTINUES], 0);
    EXPECT_EQ(p.Resources.Count, 0);
    EXPECT_EQ(p.Stages.Count, 0);
    EXPECT_EQ(p.MainLayout.Guid, 0);
    // Category names are the exception to zeroing: a name missing from the tree falls back to its
    // default text.
    EXPECT_EQ(Cp932ToUtf8(p.Category[1]), " 1:システム");
}

// Every key the project reads by its tables, with the field the construction tool means by it:
// the root's own, the child STAGE's and the child EXEC's.
using PR = ZD_PROJECT;
using EX = ZD_PROJECT::EXEC;
// These lists are written out separately from the tables under test, so a key tied to the wrong
// field there disagrees with the list here. Width and height go through small functions because a
// C++ pointer to member cannot name a member inside another member, such as PlayRect.W.
const std::vector<ZD_FIELD<PR>> RootKeys = {
    {"PROJECTPATH", &PR::ProjectPath},
    {"PROJECTNAME", &PR::ProjectName},
    {"OUTPUTPATH", &PR::OutputPath},
    {"OUTPUTNAME", &PR::OutputName},
    {"TITLE", &PR::Title},
    {"EXENAME", &PR::ExeName},
    {"ICONNAME", &PR::IconName},
    {"SPLASHNAME", &PR::SplashName},
    {"ICONIDX", &PR::IconIdx},
    {"PLAYW", ZD_FIELD_PART<PR>{[](PR& p) -> int32_t& { return p.PlayRect.W; }}},
    {"PLAYH", ZD_FIELD_PART<PR>{[](PR& p) -> int32_t& { return p.PlayRect.H; }}},
    {"SCREENW", ZD_FIELD_PART<PR>{[](PR& p) -> int32_t& { return p.ScreenRect.W; }}},
    {"SCREENH", ZD_FIELD_PART<PR>{[](PR& p) -> int32_t& { return p.ScreenRect.H; }}},
    {"SYSTEMFONT", &PR::SystemFont},
    {"MAINLAYOUT", &PR::MainLayout},
    {"DEFSCRIPT", &PR::DefScript},
    {"DEBUGTAMA", &PR::DebugTama},
    {"DEFEXPLOSION", &PR::DefExplosion},
    {"DEFSEEXP", &PR::DefSeExp},
    {"DEFSTAGE", &PR::DefStage},
    {"SEPAUSE", &PR::SePause},
    {"OVERBGM", &PR::OverBgm},
};
const std::vector<ZD_FIELD<PR>> StageKeys = {
    {"STAGETITLE", &PR::StageTitle}, {"STAGERANKING", &PR::StageRanking}, {"STAGEPLAYER", &PR::StagePlayer},
    {"STAGEOP", &PR::StageOp},       {"STAGEED", &PR::StageEd},
};
// The members belong to the nested EXEC type, not to the project, so the test that uses this list
// must also supply a way from a project to its Exec.
const std::vector<ZD_FIELD<EX>> ExecKeys = {
    {"ENABLED", &EX::Enabled},      {"DISPLAY", &EX::Display},   {"MUTEKI", &EX::Muteki},
    {"MUTE", &EX::Mute},            {"HIT", &EX::Hit},           {"APPEARPOS", &EX::AppearPos},
    {"WINDOWX", &EX::WindowX},      {"WINDOWY", &EX::WindowY},   {"WINDOWW", &EX::WindowW},
    {"WINDOWH", &EX::WindowH},      {"DEBUGX", &EX::DebugX},     {"DEBUGY", &EX::DebugY},
    {"DEBUGW", &EX::DebugW},        {"DEBUGH", &EX::DebugH},     {"STARTTIME", &EX::StartTime},
    {"ENDTIME", &EX::EndTime},      {"STAGEGUID", &EX::StageGuid}, {"CHARAGUID", &EX::CharaGuid},
    {"GROUPGUID", &EX::GroupGuid},  {"DANMAKGUID", &EX::DanmakGuid}, {"DEBUGMODE", &EX::DebugMode},
};

TEST(ProjectRead, EveryKeyOfTheTablesReadsIntoItsOwnField)
{
    // The first function picks the node where the keys are stored, and the second picks the object
    // whose fields are checked. For the root keys both are the identity; the STAGE keys change
    // only the node.
    ExpectEachKeyReadsIntoItsField<PR>(
        ProjectRootFields, RootKeys, [](ZD_BIN& root) { return &root; }, [](const PR& p) -> const PR& { return p; });
    ExpectEachKeyReadsIntoItsField<PR>(
        ProjectStageFields, StageKeys, [](ZD_BIN& root) { return root.CreateChild("STAGE"); },
        [](const PR& p) -> const PR& { return p; });
    // Here both ends move: keys go into the EXEC child and values are looked for in p.Exec.
    ExpectEachKeyReadsIntoItsField<PR>(
        ProjectExecFields, ExecKeys, [](ZD_BIN& root) { return root.CreateChild("EXEC"); },
        [](const PR& p) -> const EX& { return p.Exec; });
}

// What the tables do not hold: the lists, the ETC child, the category count, the counter read after
// the definitions.
TEST(ProjectRead, EveryRootKeyAndChild)
{
    ZD_BIN root;
    ZD_BIN* stage = root.CreateChild("STAGE");
    stage->WriteInt("STAGENUM", 2);
    stage->WriteInt("STAGE0000", 31);
    stage->WriteInt("STAGE0001", 32);
    ZD_BIN* etc = root.CreateChild("ETC");
    // List entries are numbered from 0000 under a separate count key, so SPRITENUM 1 covers
    // SPRITE0000. The different lengths and values of the three lists would expose a count or key
    // prefix taken from another list.
    etc->WriteInt("SPRITENUM", 1);
    etc->WriteInt("SPRITE0000", 41);
    etc->WriteInt("PLAYERNUM", 3);
    etc->WriteInt("PLAYER0000", 51);
    etc->WriteInt("PLAYER0001", 52);
    etc->WriteInt("PLAYER0002", 53);
    // The three parameters differ from one another and from the constructor's 3, so a swapped
    // index or an unread key fails the checks below.
    etc->WriteInt("PARAM0000", 5);
    etc->WriteInt("PARAM0001", 2);
    etc->WriteInt("PARAM0002", 9);
    etc->WriteInt("BUTTON00", 4);
    ZD_BIN* exec = root.CreateChild("EXEC");
    exec->WriteInt("STAGEGUID", 17);
    ZD_BIN* category = root.CreateChild("CATEGORY");
    category->WriteInt("CATEGORY", 6);
    root.WriteInt("GUIDCOUNTER", 500);

    ZD_PROJECT p;
    p.Read(&root);
    ASSERT_EQ(p.Stages.Count, 2);
    EXPECT_EQ(p.Stages[0].Guid, 31);
    EXPECT_EQ(p.Stages[1].Guid, 32);
    ASSERT_EQ(p.Sprites.Count, 1);
    EXPECT_EQ(p.Sprites[0].Guid, 41);
    ASSERT_EQ(p.Players.Count, 3);
    EXPECT_EQ(p.Players[2].Guid, 53);
    EXPECT_EQ(p.Param[ZD_PROJECT::PARAM_LIVES], 5);
    EXPECT_EQ(p.Param[ZD_PROJECT::PARAM_BOMBS], 2);
    EXPECT_EQ(p.Param[ZD_PROJECT::PARAM_CONTINUES], 9);
    EXPECT_EQ(p.PauseButton, 4);
    EXPECT_EQ(p.Exec.StageGuid.Guid, 17);
    EXPECT_EQ(p.CategoryCount, 6);
    EXPECT_EQ(p.GuidCounter, 500);

    // The test-play GUIDs are kept but never resolved.
    p.Resolve();
    EXPECT_EQ(p.Exec.StageGuid.pResource, nullptr);
}

// The count decides the length, not the entries present. With a count of 3 and only STAGE0000
// stored, positions 1 and 2 are still created with GUID 0, which keeps later stage numbers from
// shifting.
TEST(ProjectRead, StagesListDefaultsForMissingEntries)
{
    ZD_BIN root;
    ZD_BIN* stage = root.CreateChild("STAGE");
    stage->WriteInt("STAGENUM", 3);
    stage->WriteInt("STAGE0000", 8);
    ZD_PROJECT p;
    p.Read(&root);
    ASSERT_EQ(p.Stages.Count, 3);
    EXPECT_EQ(p.Stages[0].Guid, 8);
    EXPECT_EQ(p.Stages[1].Guid, 0);
    EXPECT_EQ(p.Stages[2].Guid, 0);
}

TEST(ProjectRead, CategoryCountOfZeroIsOneAndEmptyNamesGetTheirDefaults)
{
    // The stored flag separates a missing key from a stored 0, though both give 1. Only 0 is
    // replaced: -1 passes through unchanged, so users of CategoryCount can meet a negative value
    // after a read.
    struct CASE {
        bool stored;
        int value;
        int expected;
    } counts[] = {{false, 0, 1}, {true, 0, 1}, {true, 1, 1}, {true, 12, 12}, {true, -1, -1}};
    for (const CASE& c : counts) {
        ZD_BIN root;
        ZD_BIN* category = root.CreateChild("CATEGORY");
        if (c.stored) category->WriteInt("CATEGORY", c.value);
        ZD_PROJECT p;
        p.Read(&root);
        EXPECT_EQ(p.CategoryCount, c.expected);
    }

    ZD_BIN root;
    ZD_BIN* category = root.CreateChild("CATEGORY");
    category->WriteString("C_S0002", "enemies");
    // An empty stored name counts as no name, so entry 3 gets its default back just as the
    // unstored entry 0 does.
    category->WriteString("C_S0003", "");
    category->WriteString("C_S0031", "last");
    ZD_PROJECT p;
    p.Read(&root);
    EXPECT_EQ(p.Category[2], "enemies");
    EXPECT_EQ(Cp932ToUtf8(p.Category[3]), " 3:予約");
    EXPECT_EQ(Cp932ToUtf8(p.Category[0]), " 0:全て");
    EXPECT_EQ(p.Category[31], "last");
}

// Buttons 1 to 8 map to a single bit, 1 shifted left by button minus 1: button 3 gives 1 << 2,
// which is 4. Any other stored value in the table becomes button 0 with an empty mask, so 9 or
// INT32_MIN cannot lead to an out-of-range shift.
TEST(ProjectRead, PauseMaskTable)
{
    struct CASE {
        bool stored;
        int value;
        int button;
        uint32_t mask;
    } cases[] = {
        {false, 0, 0, 0}, {true, 0, 0, 0}, {true, 1, 1, 1},   {true, 2, 2, 2},     {true, 3, 3, 4},
        {true, 4, 4, 8},  {true, 5, 5, 16}, {true, 6, 6, 32}, {true, 7, 7, 64},    {true, 8, 8, 128},
        {true, 9, 0, 0},  {true, -1, 0, 0}, {true, 1000, 0, 0}, {true, INT32_MIN, 0, 0},
    };
    for (const CASE& c : cases) {
        ZD_BIN root;
        ZD_BIN* etc = root.CreateChild("ETC");
        if (c.stored) etc->WriteInt("BUTTON00", c.value);
        ZD_PROJECT p;
        p.Read(&root);
        EXPECT_EQ(p.PauseButton, c.button) << c.value;
        EXPECT_EQ(p.PauseMask(), c.mask) << c.value;
    }
}

// Creation takes the counter's present value as the GUID and then advances it. Starting at 40, the
// two definitions get 40 and 41 and the counter ends at 42.
TEST(ProjectDefinitions, NewResourceTakesTheNextGuid)
{
    ZD_PROJECT p;
    p.GuidCounter = 40;
    ZD_MNG* a = p.NewResource(MNG_SOUND);
    ZD_MNG* b = p.NewResource(MNG_SCRIPT);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->Title, "New Title");
    EXPECT_EQ(a->Guid, 40);
    EXPECT_EQ(b->Guid, 41);
    EXPECT_EQ(a->MngId, MNG_SOUND);
    EXPECT_EQ(b->MngId, MNG_SCRIPT);
    EXPECT_EQ(a->pProject, &p);
    EXPECT_EQ(a->Category2, 1);
    EXPECT_EQ(p.GuidCounter, 42);
    // A kind outside 1 to 14 gives null and has no side effects: no GUID is used up and nothing
    // joins the Resources list.
    for (int kind : {0, 15, -1, 100}) EXPECT_EQ(p.NewResource(kind), nullptr) << kind;
    EXPECT_EQ(p.GuidCounter, 42);
    EXPECT_EQ(p.Resources.Count, 2);
    for (int kind = 1; kind <= 14; kind++) {
        ZD_MNG* m = p.NewResource(kind);
        ASSERT_NE(m, nullptr) << kind;
        EXPECT_EQ(m->MngId, kind);
        // DefinitionKind is checked beside MngId because the two can part after a read: MngId is
        // loaded from the node and may be 0 while the kind stays what was created.
        EXPECT_EQ(DefinitionKind(m), kind);
    }

    p.GuidCounter = INT32_MAX;  // a counter stored at the top wraps instead of overflowing
    EXPECT_EQ(p.NewResource(MNG_PATH)->Guid, INT32_MAX);
    EXPECT_EQ(p.GuidCounter, INT32_MIN);
}

// The resulting order comes from KindOrder, which is not numeric: kinds 8 and 9 come before 5, 6
// and 7. Later tests that index Resources directly depend on this order.
TEST(ProjectDefinitions, ReadInKindOrderWhateverTheNodeOrder)
{
    ZD_BIN root;
    // Nodes and counts stored in reverse kind order.
    const int order[14] = {1, 2, 3, 4, 8, 9, 5, 6, 7, 10, 11, 12, 13, 14};
    for (int kind = 14; kind >= 1; kind--) {
        root.WriteInt(Fmt("MNGNUM_%02d", kind), 2);
        // The GUID and title encode kind and index, so a misplaced definition identifies itself.
        // Kind 8 with index 1 has GUID 801 and title k08_1.
        for (int i = 1; i >= 0; i--) Definition(&root, kind, i, kind * 100 + i, Fmt("k%02d_%d", kind, i).c_str());
    }
    root.WriteInt("GUIDCOUNTER", 2000);
    ZD_PROJECT p;
    p.Read(&root);
    ASSERT_EQ(p.Resources.Count, 28);
    for (int k = 0; k < 14; k++) {
        for (int i = 0; i < 2; i++) {
            // With two definitions of each kind, place k in the order starts at 2k. Kind 8 sits at
            // place 4, so its pair occupies positions 8 and 9.
            ZD_MNG* m = p.Resources[k * 2 + i];
            EXPECT_EQ(DefinitionKind(m), order[k]);
            EXPECT_EQ(m->MngId, order[k]);
            EXPECT_EQ(m->Guid, order[k] * 100 + i);
            EXPECT_EQ(m->Title, Fmt("k%02d_%d", order[k], i));
            EXPECT_EQ(m->pProject, &p);
        }
    }
    EXPECT_EQ(p.GuidCounter, 2000);  // read after the definitions, so the stored value wins
    for (int k = 0; k < 14; k++) EXPECT_EQ(ZD_PROJECT::KindOrder[k], order[k]);
}

// The count of 2 is honoured although only one node exists. The second entry gets its kind from
// the count key it was read under, which is why DefinitionKind answers MNG_SCRIPT while the unread
// MngId is 0.
TEST(ProjectDefinitions, MissingChildStillYieldsADefinitionWithReadDefaults)
{
    ZD_BIN root;
    root.WriteInt("MNGNUM_09", 2);
    Definition(&root, 9, 0, 7, "first script");
    ZD_PROJECT p;
    p.Read(&root);
    ASSERT_EQ(p.Resources.Count, 2);
    EXPECT_EQ(p.Resources[0]->Title, "first script");
    EXPECT_EQ(p.Resources[0]->Guid, 7);
    ZD_MNG* second = p.Resources[1];
    EXPECT_EQ(DefinitionKind(second), MNG_SCRIPT);
    EXPECT_EQ(second->Title, "");  // the read replaces "New Title"
    EXPECT_EQ(second->Guid, 0);
    EXPECT_EQ(second->MngId, 0);
    EXPECT_EQ(second->Category2, 1);
    EXPECT_EQ(p.GuidCounter, 0);
}

// Every definition a count asks for that the image lacks, or stores with nothing in it, reads the
// same defaults: they are one stand-in of their kind, listed once for each, freed once.
TEST(ProjectDefinitions, MissingDefinitionsOfAKindShareOneStandIn)
{
    ZD_BIN root;
    // Kind 4 is read before kind 9, so positions 0 to 3 are ships and 4 to 6 scripts. Only index 1
    // of the ships and index 2 of the scripts hold data, leaving three ship entries and two script
    // entries to be shared.
    root.WriteInt("MNGNUM_04", 4);
    root.WriteInt("MNGNUM_09", 3);
    Definition(&root, 4, 1, 41, "stored ship");
    root.CreateChild(Fmt("MNG_%02d_%04d", 4, 2));  // stored empty
    Definition(&root, 9, 2, 92, "stored script");
    for (int pass = 0; pass < 2; pass++) {  // a second read replaces the first, stand-ins included
        ZD_PROJECT p;
        p.Read(&root);
        p.Read(&root);
        ASSERT_EQ(p.Resources.Count, 7);
        ZD_MNG* ship = p.Resources[0];
        EXPECT_EQ(DefinitionKind(ship), MNG_PLAYER);
        EXPECT_TRUE(p.IsStandIn(ship));
        // The same pointer appears several times in Resources. Code that walks the list to delete
        // or change entries must allow for this, or it would free one object twice or alter
        // several entries at once.
        EXPECT_EQ(p.Resources[2], ship);
        EXPECT_EQ(p.Resources[3], ship);
        EXPECT_EQ(p.Resources[1]->Title, "stored ship");
        EXPECT_FALSE(p.IsStandIn(p.Resources[1]));
        EXPECT_EQ(ship->Title, "");
        EXPECT_EQ(ship->Guid, 0);
        EXPECT_EQ(ship->pProject, &p);
        ZD_MNG* script = p.Resources[4];
        EXPECT_EQ(DefinitionKind(script), MNG_SCRIPT);
        EXPECT_EQ(p.Resources[5], script);
        EXPECT_NE(script, ship);
        EXPECT_EQ(p.Resources[6]->Title, "stored script");
        // What each stand-in stands for writes as a definition read from nothing does.
        ZD_PROJECT fresh;
        for (ZD_MNG* m : {ship, script}) {
            ZD_MNG* twin = fresh.NewResource(DefinitionKind(m));
            twin->Read(&ZD_BIN::Empty());
            ZD_BIN a, b;
            m->Write(&a);
            twin->Write(&b);
            EXPECT_EQ(TreeImage(a), TreeImage(b)) << "kind " << DefinitionKind(m);
        }
        // The first pass destroys the project unresolved and the second after Resolve, so shared
        // entries go through both routes to destruction.
        if (pass == 1) p.Resolve();
    }
}

TEST(ProjectDefinitions, DamagedCountsAreBounded)
{
    ZD_BIN root;
    // A count of INT32_MAX taken at its word would ask for about two billion definitions for each
    // kind. The limit is tied to the size of the data instead.
    for (int kind = 1; kind <= 14; kind++) root.WriteInt(Fmt("MNGNUM_%02d", kind), INT32_MAX);
    Definition(&root, 1, 0, 5, "real");
    ZD_BIN* stage = root.CreateChild("STAGE");
    stage->WriteInt("STAGENUM", INT32_MAX);
    ZD_BIN* etc = root.CreateChild("ETC");
    etc->WriteInt("SPRITENUM", 1 << 30);
    etc->WriteInt("PLAYERNUM", -5);
    ZD_PROJECT p;
    p.Read(&root);
    // Every definition the image holds takes a child header: all kinds together share an eighth of
    // the tree's bytes plus 256. The tree: a 16-byte header, fourteen 8-byte counts, the definition
    // (header, two integers and "real" in a 16-byte entry: 48 bytes), STAGE (24) and ETC (32):
    // 232 bytes, 285 records. Sprites, the first kind read, take them all.
    EXPECT_EQ(p.Resources.Count, 232 / 8 + 256);
    EXPECT_EQ(p.Resources[0]->Title, "real");
    EXPECT_EQ(DefinitionKind(p.Resources[p.Resources.Count - 1]), MNG_SPRITE);
    // Each list is limited by its own node rather than by the whole tree: STAGE has 24 bytes,
    // giving 3 + 256 = 259 entries, and ETC has 32, giving 260. A negative count gives an empty
    // list.
    EXPECT_EQ(p.Stages.Count, 24 / 8 + 256);
    EXPECT_EQ(p.Sprites.Count, 32 / 8 + 256);
    EXPECT_EQ(p.Players.Count, 0);
}

// The project reads its definitions without first building the creation defaults that the read
// replaces (a map of 256 by 256 tiles, sixteen sheets, nine layers, two parts): what it reads is
// what NewResource and a read of the same node make.
TEST(ProjectDefinitions, ReadDefinitionsMatchNewResourceThenRead)
{
    ZD_BIN root;
    for (int kind : {5, 6, 9, 13}) {
        root.WriteInt(Fmt("MNGNUM_%02d", kind), 2);  // one stored, one missing
        Definition(&root, kind, 0, 100 + kind, "stored");
    }
    ZD_BIN* map = root.GetChild(Fmt("MNG_%02d_%04d", 5, 0));
    map->WriteInt("SIZEX", 10);
    map->WriteInt("SIZEY", 3);
    map->WriteInt("ALLSIZEX", 16);
    map->WriteInt("ALLSIZEY", 8);
    map->WriteInt("TIPSIZEX", 16);
    map->WriteInt("TIPSIZEY", 16);
    root.GetChild(Fmt("MNG_%02d_%04d", 9, 0))->WriteInt("SIZEX", 5);
    root.GetChild(Fmt("MNG_%02d_%04d", 13, 0))->WriteInt("PARTSNUM", 1);
    ZD_PROJECT read;
    read.Read(&root);
    ASSERT_EQ(read.Resources.Count, 8);
    ZD_PROJECT made;
    for (ZD_MNG* m : read.Resources) {
        ZD_MNG* twin = made.NewResource(DefinitionKind(m));
        ASSERT_NE(twin, nullptr);
        // The stored nodes have GUIDs from 105 upwards, while a missing one reads 0, so the GUID
        // alone tells which source the twin must read.
        bool stored = m->Guid != 0;
        twin->Read(stored ? root.GetChild(Fmt("MNG_%02d_%04d", DefinitionKind(m), 0)) : &ZD_BIN::Empty());
        ZD_BIN a, b;
        m->Write(&a);
        twin->Write(&b);
        size_t sa = 0, sb = 0;
        // Comparing the finished bytes covers all that the definitions write without naming the
        // fields of each kind. The buffers belong to the caller and are released with free, not
        // delete.
        uint8_t* ia = a.Finalize(&sa);
        uint8_t* ib = b.Finalize(&sb);
        EXPECT_EQ(std::vector<uint8_t>(ia, ia + sa), std::vector<uint8_t>(ib, ib + sb))
            << "kind " << DefinitionKind(m) << (stored ? " stored" : " missing");
        std::free(ia);
        std::free(ib);
    }
}

TEST(ProjectFind, SpecialGuidsAndDuplicates)
{
    // Kind 1 is read first, so the system definition is at position 0 and the five of kind 14
    // follow from position 1 in index order.
    ZD_BIN root;
    root.WriteInt("MNGNUM_14", 5);
    Definition(&root, 14, 0, -20, "own guid -20");
    Definition(&root, 14, 1, 7, "explosion");
    Definition(&root, 14, 2, 8, "explosion sound");
    Definition(&root, 14, 3, 9, "first 9");
    Definition(&root, 14, 4, 9, "second 9");
    root.WriteInt("MNGNUM_01", 1);
    Definition(&root, 1, 0, -1, "system");
    root.WriteInt("DEFEXPLOSION", 7);
    root.WriteInt("DEFSEEXP", 8);
    root.WriteInt("DEBUGTAMA", 9);
    ZD_PROJECT p;
    p.Read(&root);

    EXPECT_EQ(p.Find(0), nullptr);
    // GUIDs -20, -21 and -22 are aliases for DefExplosion, DefSeExp and DebugTama. Find answers
    // them through those references' links, which are null until Resolve has run, and it does not
    // fall back to the list.
    EXPECT_EQ(p.Find(-20), nullptr) << "unresolved until Resolve";
    EXPECT_EQ(p.Find(9)->Title, "first 9");
    EXPECT_EQ(p.Find(-1)->Title, "system");  // -1 to -5 are ordinary definitions
    EXPECT_EQ(p.Find(12345), nullptr);

    p.Resolve();
    EXPECT_EQ(p.Find(-20)->Title, "explosion");
    EXPECT_EQ(p.Find(-21)->Title, "explosion sound");
    EXPECT_EQ(p.Find(-22)->Title, "first 9");
    EXPECT_EQ(p.DebugTama.pResource->Title, "first 9");
    // Where two definitions share a GUID, the earlier one in Resources is returned, both before
    // and after resolving.
    EXPECT_EQ(p.Find(9)->Title, "first 9");
    EXPECT_EQ(p.Resources[1]->Title, "own guid -20");
    EXPECT_NE(p.Find(-20), p.Resources[1]) << "a definition whose own GUID is -20 is never found by it";
}

// References are linked one after another, so an alias works only once its target is linked.
// MAINLAYOUT holds -20 but comes before DEFEXPLOSION and stays null, while DEFSTAGE holds -22,
// comes after DEBUGTAMA and reaches the bullet through GUID 9. Reordering the fields would change
// these results.
TEST(ProjectResolve, OrderOfTheReferences)
{
    ZD_BIN root;
    root.WriteInt("MNGNUM_14", 3);
    Definition(&root, 14, 0, 7, "explosion");
    Definition(&root, 14, 1, 9, "bullet");
    Definition(&root, 14, 2, 10, "sound");
    root.WriteInt("MAINLAYOUT", -20);  // before DEFEXPLOSION in field order: not yet answered
    root.WriteInt("DEFEXPLOSION", 7);
    root.WriteInt("DEBUGTAMA", 9);
    root.WriteInt("DEFSEEXP", 10);
    root.WriteInt("DEFSTAGE", -22);  // after DEBUGTAMA: answered
    root.WriteInt("SEPAUSE", -21);
    root.WriteInt("OVERBGM", 404);
    ZD_BIN* stage = root.CreateChild("STAGE");
    stage->WriteInt("STAGEED", -20);
    stage->WriteInt("STAGENUM", 2);
    stage->WriteInt("STAGE0000", -20);
    stage->WriteInt("STAGE0001", 0);
    ZD_BIN* etc = root.CreateChild("ETC");
    etc->WriteInt("PLAYERNUM", 1);
    etc->WriteInt("PLAYER0000", 9);
    etc->WriteInt("SPRITENUM", 1);
    etc->WriteInt("SPRITE0000", 10);
    ZD_PROJECT p;
    p.Read(&root);

    // Definitions resolve last: they see every project reference already linked, and GUID
    // lookups still answer the first definition of a GUID.
    ZD_MNG* seenSprite = nullptr;
    ZD_MNG* seenDebug = nullptr;
    ZD_MNG* seen9 = nullptr;
    // A final probeOrder of 0 proves exactly one call: it would stay -1 with none and become 1
    // with two.
    int order = 0, probeOrder = -1;
    // The probe repeats the bullet's GUID 9 and is appended last, so Find(9) must still return the
    // earlier definition at position 1.
    PROBE* probe = new PROBE(9);
    probe->OnResolve = [&](PROBE* self) {
        seenSprite = self->pProject->Sprites[0].pResource;
        seenDebug = self->pProject->Find(-22);
        seen9 = self->pProject->Find(9);
        probeOrder = order++;
    };
    probe->pProject = &p;
    // Adding a definition by hand does not set pProject, so it is assigned first; the callback
    // reads the project through it.
    p.Resources.Add(probe);
    p.Resolve();

    EXPECT_EQ(p.MainLayout.pResource, nullptr);
    EXPECT_EQ(p.DefExplosion.pResource->Title, "explosion");
    EXPECT_EQ(p.DefStage.pResource->Title, "bullet");
    EXPECT_EQ(p.StageEd.pResource->Title, "explosion");
    EXPECT_EQ(p.SePause.pResource->Title, "sound");
    EXPECT_EQ(p.OverBgm.pResource, nullptr);
    EXPECT_EQ(p.Stages[0].pResource->Title, "explosion");
    EXPECT_EQ(p.Stages[1].pResource, nullptr);
    EXPECT_EQ(p.Players[0].pResource->Title, "bullet");
    EXPECT_EQ(probeOrder, 0);
    EXPECT_EQ(seenSprite, p.Resources[2]);
    EXPECT_EQ(seenDebug, p.Resources[1]);
    EXPECT_EQ(seen9, p.Resources[1]);
}

TEST(ProjectClear, DeletesEveryDefinitionAndEmptiesTheLists)
{
    // Declared outside the inner block because the last probe raises it from the project's
    // destructor, when that block ends.
    int deleted = 0;
    {
        ZD_PROJECT p;
        ZD_BIN root;
        ZD_BIN* stage = root.CreateChild("STAGE");
        stage->WriteInt("STAGENUM", 1);
        root.WriteInt("MNGNUM_02", 1);
        root.WriteInt("DEFEXPLOSION", 3);
        p.Read(&root);
        for (int g : {3, 4}) {
            PROBE* probe = new PROBE(g, &deleted);
            p.Resources.Add(probe);
        }
        p.Resolve();
        ASSERT_NE(p.DefExplosion.pResource, nullptr);
        // These two pointers refer to definitions that the next Read deletes. They must be reset
        // with the list, or they would point to freed memory.
        p.pSystemScript = static_cast<ZD_SCRIPT*>(p.NewResource(MNG_SCRIPT));
        p.Launch.pStartResource = p.Resources[2];

        p.Read(&ZD_BIN::Empty());  // a read starts with Clear
        EXPECT_EQ(deleted, 2);
        EXPECT_EQ(p.Resources.Count, 0);
        EXPECT_EQ(p.Stages.Count, 0);
        EXPECT_EQ(p.DefExplosion.pResource, nullptr);
        EXPECT_EQ(p.pSystemScript, nullptr);
        EXPECT_EQ(p.Launch.pStartResource, nullptr);

        // Added after the second read, so only the destructor can account for the third deletion.
        p.Resources.Add(new PROBE(5, &deleted));
        // The global is set to this project to check that destruction resets it to null rather
        // than leaving it pointing at a dead object.
        pGameProject = &p;
    }
    EXPECT_EQ(deleted, 3);  // the destructor clears too
    EXPECT_EQ(pGameProject, nullptr);
}

// A fixture with something in every root key, list and child, and definitions of every kind.
void FullFixture(ZD_BIN* root)
{
    root->WriteString("PROJECTPATH", "/games/a");
    // The leading byte 0x83 cannot start a UTF-8 character, so the title survives only if text
    // travels as raw bytes.
    root->WriteString("TITLE", "\x83\x56\x83\x58 title");
    root->WriteString("ICONNAME", "i.ico");
    root->WriteInt("ICONIDX", 1);
    root->WriteInt("PLAYW", 384);
    root->WriteInt("PLAYH", 448);
    root->WriteInt("SCREENW", 640);
    root->WriteInt("SCREENH", 480);
    root->WriteInt("SYSTEMFONT", 3);
    root->WriteInt("DEFEXPLOSION", 4);
    root->WriteInt("OVERBGM", 2);
    ZD_BIN* stage = root->CreateChild("STAGE");
    stage->WriteInt("STAGETITLE", 6);
    stage->WriteInt("STAGENUM", 2);
    stage->WriteInt("STAGE0000", 6);
    stage->WriteInt("STAGE0001", 7);
    ZD_BIN* etc = root->CreateChild("ETC");
    etc->WriteInt("SPRITENUM", 1);
    etc->WriteInt("SPRITE0000", 1);
    etc->WriteInt("PLAYERNUM", 1);
    etc->WriteInt("PLAYER0000", 5);
    etc->WriteInt("PARAM0000", 3);
    etc->WriteInt("PARAM0001", 2);
    etc->WriteInt("PARAM0002", 1);
    etc->WriteInt("BUTTON00", 8);
    ZD_BIN* exec = root->CreateChild("EXEC");
    exec->WriteBool("MUTE", true);
    exec->WriteInt("DEBUGH", 9);
    exec->WriteInt("CHARAGUID", 5);
    ZD_BIN* category = root->CreateChild("CATEGORY");
    category->WriteInt("CATEGORY", 5);
    category->WriteString("C_S0004", "bosses");
    int guid = 1;
    for (int kind = 1; kind <= 14; kind++) {
        root->WriteInt(Fmt("MNGNUM_%02d", kind), 1);
        ZD_BIN* d = root->CreateChild(Fmt("MNG_%02d_%04d", kind, 0));
        d->WriteInt("MNGID", kind);
        d->WriteString("TITLE", Fmt("def %d", kind).c_str());
        // GUIDs run from 1 to 14 in step with the kinds, so the references stored above, such as
        // SYSTEMFONT 3, name definitions that exist.
        d->WriteInt("GUID", guid++);
        d->WriteInt("CATEGORY2", kind % 4);
        d->WriteBool("ENABLED", kind & 1);
        d->WriteInt("WINDOWW", kind * 10);
    }
    // A definition node without MNGID still belongs to its kind's list.
    root->WriteInt("MNGNUM_14", 2);
    root->CreateChild("MNG_14_0001")->WriteString("TITLE", "no mngid");
    root->WriteInt("GUIDCOUNTER", 77);
}

// The project is written, parsed from its image and read into a second object. Selected fields are
// compared first, so a failure points to the part concerned; the final byte comparison then covers
// the written fields not named here.
TEST(ProjectWriter, WrittenProjectReadsBackIdentically)
{
    ZD_BIN fixture;
    FullFixture(&fixture);
    ZD_PROJECT first;
    first.Read(&fixture);

    ZD_BIN written;
    WriteProject(first, &written);
    std::vector<uint8_t> image = TreeImage(written);
    PARSED_TREE parsed(image);
    ASSERT_NE(parsed.Get(), nullptr);
    ZD_PROJECT second;
    second.Read(parsed.Get());

    EXPECT_EQ(second.ProjectPath, "/games/a");
    EXPECT_EQ(second.Title, first.Title);
    EXPECT_EQ(second.IconName, "i.ico");
    EXPECT_EQ(second.PlayRect.H, 448);
    EXPECT_EQ(second.SystemFont.Guid, 3);
    EXPECT_EQ(second.OverBgm.Guid, 2);
    EXPECT_EQ(second.StageTitle.Guid, 6);
    ASSERT_EQ(second.Stages.Count, 2);
    EXPECT_EQ(second.Stages[1].Guid, 7);
    EXPECT_EQ(second.Players[0].Guid, 5);
    EXPECT_EQ(second.Sprites[0].Guid, 1);
    EXPECT_EQ(second.Param[ZD_PROJECT::PARAM_CONTINUES], 1);
    EXPECT_EQ(second.PauseButton, 8);
    EXPECT_TRUE(second.Exec.Mute);
    EXPECT_EQ(second.Exec.DebugH, 9);
    EXPECT_EQ(second.Exec.CharaGuid.Guid, 5);
    EXPECT_EQ(second.CategoryCount, 5);
    EXPECT_EQ(second.Category[4], "bosses");
    EXPECT_EQ(Cp932ToUtf8(second.Category[5]), "ユーザー設定");
    EXPECT_EQ(second.GuidCounter, 77);
    ASSERT_EQ(second.Resources.Count, first.Resources.Count);
    ASSERT_EQ(second.Resources.Count, 15);
    for (int i = 0; i < second.Resources.Count; i++) {
        ZD_MNG* a = first.Resources[i];
        ZD_MNG* b = second.Resources[i];
        EXPECT_EQ(DefinitionKind(a), DefinitionKind(b)) << i;
        EXPECT_EQ(a->MngId, b->MngId) << i;
        EXPECT_EQ(a->Title, b->Title) << i;
        EXPECT_EQ(a->Guid, b->Guid) << i;
        EXPECT_EQ(a->Category2, b->Category2) << i;
        EXPECT_EQ(a->Enabled, b->Enabled) << i;
        EXPECT_EQ(a->WindowW, b->WindowW) << i;
    }
    EXPECT_EQ(second.Resources[14]->Title, "no mngid");
    // With MngId 0 this definition can return only through the count and node name of kind 14. The
    // writer must therefore group by the real kind and not by MngId.
    EXPECT_EQ(second.Resources[14]->MngId, 0);

    // Writing the read-back project gives the same image byte for byte.
    ZD_BIN again;
    WriteProject(second, &again);
    EXPECT_EQ(TreeImage(again), image);
}

TEST(ProjectWriter, RootKeysUseTheLiteralNames)
{
    ZD_PROJECT p;
    p.Title = "t";
    p.PlayRect.W = 320;
    p.PauseButton = 2;
    p.Stages.Add(ZD_GUID{12, nullptr});
    // The new definition takes GUID 1 from the fresh counter, which moves to 2. Both numbers are
    // checked in the written tree.
    p.NewResource(MNG_MUSIC);
    ZD_BIN root;
    WriteProject(p, &root);
    EXPECT_STREQ(root.GetString("TITLE"), "t");
    EXPECT_EQ(root.GetInt("PLAYW", -1), 320);
    EXPECT_EQ(root.GetChild("STAGE")->GetInt("STAGENUM", -1), 1);
    EXPECT_EQ(root.GetChild("STAGE")->GetInt("STAGE0000", -1), 12);
    EXPECT_EQ(root.GetChild("ETC")->GetInt("BUTTON00", -1), 2);
    EXPECT_EQ(root.GetInt("MNGNUM_03", -1), 1);
    // The fallback of -1 tells a missing key from a stored 0: a kind without definitions still has
    // its count written.
    EXPECT_EQ(root.GetInt("MNGNUM_01", -1), 0);
    EXPECT_EQ(root.GetChild("MNG_03_0000")->GetInt("GUID", -1), 1);
    EXPECT_EQ(root.GetInt("GUIDCOUNTER", -1), 2);
    EXPECT_FALSE(root.GetChild("EXEC")->IsEmptyNode());
    EXPECT_FALSE(root.GetChild("CATEGORY")->IsEmptyNode());
}

// The root's plain keys and the STAGE child's references go out in the order the project reads
// them, each under its literal name; the counts of the definitions follow, then GUIDCOUNTER.
TEST(ProjectWriter, RootAndStageKeysInTheirStoredOrder)
{
    ZD_PROJECT p;
    const char* texts[] = {"pp", "pn", "op", "on", "ti", "ex", "ic", "sp"};
    std::string* fields[] = {&p.ProjectPath, &p.ProjectName, &p.OutputPath, &p.OutputName,
                             &p.Title, &p.ExeName, &p.IconName, &p.SplashName};
    // Texts and fields are paired by position, and each text is different, so two swapped keys
    // cannot pass unnoticed.
    for (int i = 0; i < 8; i++) *fields[i] = texts[i];
    p.IconIdx = 9;
    // The corners are nonzero on purpose. Only width and height have keys, so the 1, 2, 3 and 4
    // must not appear in the written data.
    p.PlayRect = ZD_RECTI{1, 2, 300, 400};
    p.ScreenRect = ZD_RECTI{3, 4, 500, 600};
    int32_t guid = 100;
    for (ZD_GUID* g : {&p.SystemFont, &p.MainLayout, &p.DefScript, &p.DebugTama, &p.DefExplosion, &p.DefSeExp,
                       &p.DefStage, &p.SePause, &p.OverBgm, &p.StageTitle, &p.StageRanking, &p.StagePlayer,
                       &p.StageOp, &p.StageEd})
        g->Guid = guid++;
    p.GuidCounter = 55;
    ZD_BIN root;
    WriteProject(p, &root);

    ZD_BIN expected;
    const char* textKeys[] = {"PROJECTPATH", "PROJECTNAME", "OUTPUTPATH", "OUTPUTNAME",
                              "TITLE", "EXENAME", "ICONNAME", "SPLASHNAME"};
    for (int i = 0; i < 8; i++) expected.WriteString(textKeys[i], texts[i]);
    expected.WriteInt("ICONIDX", 9);
    expected.WriteInt("PLAYW", 300);
    expected.WriteInt("PLAYH", 400);
    expected.WriteInt("SCREENW", 500);
    expected.WriteInt("SCREENH", 600);
    guid = 100;
    for (const char* key : {"SYSTEMFONT", "MAINLAYOUT", "DEFSCRIPT", "DEBUGTAMA", "DEFEXPLOSION", "DEFSEEXP",
                            "DEFSTAGE", "SEPAUSE", "OVERBGM"})
        expected.WriteInt(key, guid++);
    for (int kind : {1, 2, 3, 4, 8, 9, 5, 6, 7, 10, 11, 12, 13, 14}) expected.WriteInt(Fmt("MNGNUM_%02d", kind), 0);
    expected.WriteInt("GUIDCOUNTER", 55);
    // The expected tree is built key by key in the required order, so this checks order as well as
    // values. It has no child nodes while the written root does, so the comparison concerns the
    // root's own keys alone.
    EXPECT_EQ(DataArea(root), DataArea(expected));

    ZD_BIN stage;
    // The numbering carries on at 109 from the root keys, matching the order in which the fields
    // were filled.
    for (const char* key : {"STAGETITLE", "STAGERANKING", "STAGEPLAYER", "STAGEOP", "STAGEED"}) stage.WriteInt(key, guid++);
    stage.WriteInt("STAGENUM", 0);
    EXPECT_EQ(DataArea(*root.GetChild("STAGE")), DataArea(stage));

    // Read back, the sizes land in the rectangles and their corners stay 0.
    PARSED_TREE parsed(root);
    ASSERT_NE(parsed.Get(), nullptr);
    ZD_PROJECT back;
    back.Read(parsed.Get());
    EXPECT_EQ(back.PlayRect.X, 0);
    EXPECT_EQ(back.PlayRect.Y, 0);
    EXPECT_EQ(back.PlayRect.W, 300);
    EXPECT_EQ(back.ScreenRect.H, 600);
    EXPECT_EQ(back.StageEd.Guid, 113);
}

}  // namespace
