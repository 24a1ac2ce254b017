/*
 * Checks how a path and its points move between a ZD_BIN key tree and their fields. Two helpers
 * build a tree from literal keys, which the tests read into ZD_PATH and compare with the fields,
 * the written tree or a second read. Sparse and miscounted trees tell apart what an absent key
 * gives from what a constructor sets. The inline scripts are followed through reading, writing,
 * replacement and their link to the project.
 */
#include "zd_path.h"

#include <cstdio>

#include "definition_fixtures.h"
#include "zd_script.h"

namespace {

// A point as the construction tool stores it, every key spelled out; k varies the values.
void WriteFullPoint(ZD_BIN* p, int k)
{
    // Halves and quarters are exact in a float, so the tests can compare with EXPECT_EQ. k shifts
    // some values, so mixed-up points show: POSX is 10.5 for k = 0 and 11.5 for k = 1.
    p->WriteFloat("POSX", 10.5f + k);
    p->WriteFloat("POSY", -20.25f - k);
    p->WriteFloat("SCLX", 2.0f + k);
    p->WriteFloat("SCLY", 0.5f);
    p->WriteInt("ANG", 90 + k);
    p->WriteFloat("RANGEPOS", 1.5f);
    p->WriteFloat("RANGEVEC", 2.5f);
    p->WriteFloat("RANGESCL", 3.5f);
    p->WriteFloat("CTRLBX", -4.0f);
    p->WriteFloat("CTRLBY", -5.0f);
    p->WriteFloat("CTRLFX", 6.0f);
    p->WriteFloat("CTRLFY", 7.0f);
    p->WriteInt("NEXTFRAME", 45 + k);
    p->WriteInt("STOPFRAME", 12);
    // Both flags are the opposite of what the point's constructor sets, so a key that was not read
    // would show.
    p->WriteBool("CTRLLINK", false);
    p->WriteBool("CHECKRANGE", true);
    p->WriteInt("ORIGIN", 3);
    p->WriteInt("VECMODE", 2);
    p->WriteInt("VECUSE", 3);
    p->WriteInt("SCLUSE", 1);
    // The script is a child node of its point. k goes into the title, which lets a test tell whose
    // script it is holding.
    ZD_BIN* script = p->CreateChild("INLINE_SCRIPT");
    script->WriteInt("MNGID", 9);
    script->WriteString("TITLE", "inline " + std::to_string(k));
    script->WriteInt("GUID", 0);
}

void WriteFullPath(ZD_BIN& node)
{
    node.WriteInt("MNGID", 14);
    node.WriteString("TITLE", "Swoop");
    node.WriteInt("GUID", 300);
    node.WriteInt("COMPMODE", 0);
    // The number of points comes from this key, not from the children found, so it has to match
    // the POINT nodes created below.
    node.WriteInt("POINTNUM", 2);
    WriteFullPoint(node.CreateChild("POINT:00000000"), 0);
    WriteFullPoint(node.CreateChild("POINT:00000001"), 1);
}

}  // namespace

TEST(ZdPath, ReadsEveryLiteralKeyIntoItsField)
{
    ZD_BIN node;
    WriteFullPath(node);
    ZD_PATH path;
    path.Read(&node);
    EXPECT_EQ(path.MngId, 14);
    EXPECT_EQ(path.Title, "Swoop");
    EXPECT_EQ(path.Guid, 300);
    EXPECT_EQ(path.CompMode, 0);
    ASSERT_EQ(path.Points.Count, 2);
    for (int k = 0; k < 2; k++) {
        const ZD_PATH_POINT& p = *path.Points[k];
        EXPECT_EQ(p.PosX, 10.5f + k);
        EXPECT_EQ(p.PosY, -20.25f - k);
        EXPECT_EQ(p.SclX, 2.0f + k);
        EXPECT_EQ(p.SclY, 0.5f);
        EXPECT_EQ(p.Ang, 90 + k);
        EXPECT_EQ(p.RangePos, 1.5f);
        EXPECT_EQ(p.RangeVec, 2.5f);
        EXPECT_EQ(p.RangeScl, 3.5f);
        EXPECT_EQ(p.CtrlBX, -4.0f);
        EXPECT_EQ(p.CtrlBY, -5.0f);
        EXPECT_EQ(p.CtrlFX, 6.0f);
        EXPECT_EQ(p.CtrlFY, 7.0f);
        EXPECT_EQ(p.NextFrame, 45 + k);
        EXPECT_EQ(p.StopFrame, 12);
        EXPECT_FALSE(p.CtrlLink);
        EXPECT_TRUE(p.CheckRange);
        EXPECT_EQ(p.Origin, 3);
        EXPECT_EQ(p.VecMode, 2);
        EXPECT_EQ(p.VecUse, 3);
        EXPECT_EQ(p.SclUse, 1);
        // The assertion stops the test before the next line goes through the pointer.
        ASSERT_TRUE(p.pScript);
        EXPECT_EQ(p.pScript->Title, "inline " + std::to_string(k));
    }
}

TEST(ZdPath, ConstructorValues)
{
    ZD_PATH path;
    // A fresh path already carries its kind number, while reading takes MngId from the tree.
    EXPECT_EQ(path.MngId, 14);
    EXPECT_EQ(path.CompMode, 1);
    EXPECT_EQ(path.Points.Count, 0);
    ZD_PATH_POINT p;
    EXPECT_EQ(p.SclX, 1.0f);
    EXPECT_EQ(p.SclY, 1.0f);
    EXPECT_EQ(p.NextFrame, 60);
    EXPECT_TRUE(p.CtrlLink);
    EXPECT_FALSE(p.CheckRange);
    EXPECT_EQ(p.VecUse, 1);
    EXPECT_EQ(p.SclUse, 1);
    EXPECT_EQ(p.pScript, nullptr);
}

TEST(ZdPath, PointWithOnlyPositionReadsZeroNotConstructorValues)
{
    ZD_BIN node;
    node.WriteInt("POINTNUM", 1);
    ZD_BIN* p0 = node.CreateChild("POINT:00000000");
    // Every other key is left out. The read overwrites the constructor's scale of 1, 60 frames and
    // linked controls with zero and false.
    p0->WriteFloat("POSX", 3.0f);
    p0->WriteFloat("POSY", 4.0f);
    ZD_PATH path;
    path.Read(&node);
    EXPECT_EQ(path.CompMode, 0);
    ASSERT_EQ(path.Points.Count, 1);
    const ZD_PATH_POINT& p = *path.Points[0];
    EXPECT_EQ(p.PosX, 3.0f);
    EXPECT_EQ(p.PosY, 4.0f);
    EXPECT_EQ(p.SclX, 0.0f);
    EXPECT_EQ(p.SclY, 0.0f);
    EXPECT_EQ(p.NextFrame, 0);
    EXPECT_EQ(p.VecUse, 0);
    EXPECT_EQ(p.SclUse, 0);
    EXPECT_FALSE(p.CtrlLink);
    // No inline script is made for a point stored without one, yet the empty script it stands for
    // is written back, as a read script of nothing writes itself.
    EXPECT_EQ(p.pScript, nullptr);
    ZD_BIN out;
    path.Write(&out);
    ZD_SCRIPT empty;
    // Reading the shared empty node gives the script its read defaults, the state whose written
    // form the point must reproduce.
    empty.Read(&ZD_BIN::Empty());
    ZD_BIN point;
    ZD_BIN* want = point.CreateChild("INLINE_SCRIPT");
    empty.Write(want);
    ZD_BIN* written = out.GetChild("POINT:00000000")->GetChild("INLINE_SCRIPT");
    EXPECT_FALSE(written->IsEmptyNode());
    EXPECT_EQ(TreeImage(*written), TreeImage(*want));
}

TEST(ZdPath, PointCountsBeyondTheStoredPointsGiveDefaultPoints)
{
    struct ROW {
        // False leaves POINTNUM out altogether, which must give the same result as a stored 0: no
        // points, although a point node is there.
        bool Store;
        int32_t Count;
        int32_t Want;  // -1: bounded, more than stored
    };
    const ROW rows[] = {{false, 0, 0}, {true, 0, 0}, {true, -4, 0}, {true, 3, 3}, {true, INT32_MAX, -1}};
    for (const ROW& r : rows) {
        ZD_BIN node;
        if (r.Store) node.WriteInt("POINTNUM", r.Count);
        node.CreateChild("POINT:00000000")->WriteInt("NEXTFRAME", 30);
        std::vector<uint8_t> image = TreeImage(node);
        ZD_PATH path;
        ReadImage(path, image);
        if (r.Want >= 0) {
            EXPECT_EQ(path.Points.Count, r.Want) << r.Count;
        } else {
            // INT32_MAX is not taken at its word: the reader makes more than the one stored point
            // but stops at 257 or below.
            EXPECT_GT(path.Points.Count, 1);
            EXPECT_LE(path.Points.Count, 1 + 256);
        }
        for (int32_t i = 0; i < path.Points.Count; i++) {
            // Points past the stored one are read from nothing, so NextFrame is 0 and not the
            // constructor's 60.
            EXPECT_EQ(path.Points[i]->NextFrame, i == 0 ? 30 : 0);
            EXPECT_EQ(path.Points[i]->pScript, nullptr);  // none stored, none made
        }
    }
}

TEST(ZdPath, ReadWriteReadIsIdentical)
{
    ZD_BIN node;
    WriteFullPath(node);
    ZD_PATH first;
    first.Read(&node);
    ZD_PATH second;
    ExpectRoundTrip(first, second);
    ASSERT_EQ(second.Points.Count, 2);
    // The kept-only values survive.
    EXPECT_EQ(second.Points[1]->SclY, 0.5f);
    EXPECT_EQ(second.Points[1]->RangeScl, 3.5f);
    EXPECT_TRUE(second.Points[1]->CheckRange);
    EXPECT_EQ(second.Points[1]->Origin, 3);
    EXPECT_EQ(second.Points[1]->pScript->Title, "inline 1");
}

TEST(ZdPath, ReadingAgainReplacesThePointsAndTheirScripts)
{
    // The sanitizer build catches a point or script left behind.
    ZD_BIN node;
    WriteFullPath(node);
    ZD_PATH path;
    path.Read(&node);
    // Reading straight into an existing point must swap its script, here "inline 0" for "inline
    // 1". Reading the whole path then brings "inline 0" back.
    path.Points[0]->Read(node.GetChild("POINT:00000001"));
    EXPECT_EQ(path.Points[0]->pScript->Title, "inline 1");
    path.Read(&node);
    EXPECT_EQ(path.Points.Count, 2);
    EXPECT_EQ(path.Points[0]->pScript->Title, "inline 0");
    ZD_BIN empty;
    path.Read(&empty);
    EXPECT_EQ(path.Points.Count, 0);
}

TEST(ZdPath, InlineScriptsBelongToTheirProject)
{
    TEST_PROJECT p;
    // The path is the one definition added here, so the resource count must still be 1 after two
    // inline scripts have been read.
    auto* path = p.Add<ZD_PATH>(1);
    ZD_BIN node;
    WriteFullPath(node);
    path->Read(&node);
    ASSERT_EQ(path->Points.Count, 2);
    EXPECT_EQ(path->Points[0]->pScript->pProject, &p.Project);
    // Never entered among the project's definitions, so never found or resolved.
    EXPECT_EQ(p.Project.Resources.Count, 1);
}
