#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "zd_font.h"
#include "zd_math.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_sprite.h"
#include "zd_stage.h"
#include "zd_system.h"
#include "zr_contact.h"
#include "zr_draw.h"
#include "zr_effect.h"
#include "zr_formations.h"
#include "zr_game.h"
#include "zr_joint.h"
#include "zr_layout.h"
#include "zr_object.h"
#include "zr_player.h"
#include "zr_pool.h"
#include "zr_script.h"
#include "zr_scroll.h"

namespace {

enum : int32_t { MARKER_NOSPRITE = 0, MARKER_BADINDEX = 1, MARKER_NOANIM = 2, NO_MARKER = -1 };

constexpr float ZOOM_PRODUCT = 2.3283064e-10f;  // 2^-32: the 16.16 product back to 16.16 with the 65536 below
constexpr float SHADOW_PERCENT = 0.01f;
constexpr float ATTRACT_STEP = 6.0f;
constexpr float GRAZE_HALF = 24.0f;
constexpr int32_t SCREEN_MARGIN = 8;
constexpr int32_t POINT_MARGIN = 32;
constexpr int32_t OFFSCREEN_LIMIT = 60;
constexpr float NO_SHIP_X = 192.0f, NO_SHIP_Y = 400.0f;

void MultiplyColor(float out[4], const float a[4], const float b[4], const float c[4])
{
    for (int32_t i = 0; i < 4; i++) out[i] = a[i] * b[i] * c[i];
}
void AddColor(float out[4], const float a[4], const float b[4], const float c[4])
{
    for (int32_t i = 0; i < 4; i++) out[i] = a[i] + b[i] + c[i];
}

// The entry SpriteIndex of the definition's sprite list, or null outside the list or unresolved.
ZD_SPRITE* CurrentSprite(const ZR_OBJECT& o)
{
    const ZD_OBJECT* def = o.pDef;
    if (!def || o.SpriteIndex < 0 || o.SpriteIndex >= def->SprGuids.Count) return nullptr;
    return def->SprGuids[o.SpriteIndex].As<ZD_SPRITE>();
}

// Draws one sprite with the depth test "greater": a shadow where one of the same depth already
// lies is not drawn again, so overlapping shadows darken once.
void DrawShadowSprite(ZR_SPRITE_DRAW& record)
{
    ZD_GFXDEVICE* device = System.pDevice;
    // The depth test is set on the device itself: the sprites waiting for it go out first.
    System.FlushQuads();
    if (device) device->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_GREATER);
    DrawSprite(record);
    System.FlushQuads();
    if (device) device->SetRenderState(GFX_RS_ZFUNC, GFX_CMP_GREATEREQUAL);
}

}  // namespace

bool ZR_OBJECT::Update()
{
    ZR_GAME* game = pGame;
    DrawChildren.Clear();
    Prev = {World.X, World.Y};

    if (pScript && pDef && (game ? pScript->Update(game->ScriptStepsLeft) : pScript->Update())) return false;
    if (HasAttrib(ATTR_SUSPENDED)) return true;

    // Scroll following keeps the object in its place on the map.
    if (HasAttrib(ATTR_SCROLL) && game && game->pMainLayer && game->pMainLayer->pScroll &&
        (!game->TimeStop || game->pMainLayer->IgnoreTimeStop)) {
        Local.X += game->pMainLayer->pScroll->SpeedX;
        Local.Y += game->pMainLayer->pScroll->SpeedY;
    }

    if (Local.VX != 0.0f || Local.VY != 0.0f) {
        Direction = HeadingOf(Local.VX, Local.VY);
        if (HasAttrib(ATTR_FACEMOVE)) Local.Angle = Direction;
    }

    // The firer's movement of this frame as it last computed it; a quarter-turned layout swaps axes.
    if (HasAttrib(ATTR_FOLLOWFIRER) && pPlayer && Firer()) {
        float dx = Firer()->World.X - Firer()->Prev.X;
        float dy = Firer()->World.Y - Firer()->Prev.Y;
        if (pPlayer->Rotated == 0) {
            if (FollowAxes & 1) Local.X += dx;
            if (FollowAxes & 2) Local.Y += dy;
        } else if (pPlayer->Rotated == 1) {
            if (FollowAxes & 1) Local.Y += dy;
            if (FollowAxes & 2) Local.X += dx;
        }
    }

    Local.X += Local.VX;
    Local.Y += Local.VY;

    AttractToPlayer();

    World = Local;
    for (int32_t i = 0; i < 4; i++) {
        World.MulColor0[i] = Local.MulColor0[i] * Local.MulColor1[i];
        World.AddColor0[i] = Local.AddColor0[i] + Local.AddColor1[i];
    }
    SetAttrib(ATTR_PARENTATTACK, true);
    SetAttrib(ATTR_PARENTDEFENCE, true);

    const ZD_STAGE* stage = game ? game->pStage : nullptr;
    ShadowX = World.X + (stage ? static_cast<float>(stage->ShadowPosX) : 0.0f);
    ShadowY = World.Y + (stage ? static_cast<float>(stage->ShadowPosY) : 0.0f);

    if ((Link & LINK_PARENT) && game) ApplyParent(game->FindObject(ParentSerial()));

    if ((Link & LINK_JOINT) && game) {
        ZR_OBJECT* parent = game->FindObject(ParentSerial());
        ZR_JOINTCHAIN* chain = parent ? parent->pChain : nullptr;
        // A joint index outside the chain finds no joint, as a parent without a chain.
        if (chain && JointIndex >= 0 && JointIndex < chain->Joints.Count && chain->Joints[JointIndex]) {
            const ZR_OBJECT_JOINT* joint = chain->Joints[JointIndex];
            World.X = joint->X;
            World.Y = joint->Y;
            MultiplyColor(World.MulColor0, parent->World.MulColor0, Local.MulColor1, Local.MulColor0);
            AddColor(World.AddColor0, parent->World.AddColor0, Local.AddColor0, Local.AddColor1);
        }
    }

    if (HasAttrib(ATTR_SHIP) && game)
        if (ZR_PLAYER* owner = game->FindPlayerByShip(this)) owner->ClampShip();

    if (!pDef) return true;

    if (HasAttrib(ATTR_JOINT) && pChain) {
        float tx = NO_SHIP_X, ty = NO_SHIP_Y;
        ZR_PLAYER* player0 = game ? game->GetPlayer(0) : nullptr;
        if (player0 && player0->pShip) {
            tx = player0->pShip->World.X;
            ty = player0->pShip->World.Y;
        }
        pChain->Update(World.Angle, World.X, World.Y, tx, ty);
    }

    SetAttrib(ATTR_MESH, false);
    for (ZR_OBJECT_EFF* effect : MeshEffects) {
        if (!effect) continue;
        effect->Update(this);
        if (effect->Active) SetAttrib(ATTR_MESH, true);
    }

    // Pattern and animation.
    ZD_SPRITE* sprite = CurrentSprite(*this);
    Pattern = PatternSel;
    if (sprite && PatternSel < 0) {
        if (PatternSel != AnimSel) {
            SetAttrib(ATTR_ANIMATING, true);
            AnimSel = PatternSel;
            int32_t k = WrapSub(WrapNeg(PatternSel), 1);
            ZD_SPRITE_ANIM* anim = k < sprite->AnimList.Count ? sprite->AnimList[k] : nullptr;
            // An animation without frames has nothing to show: it counts as none.
            if (anim && anim->Frames.Count > 0) {
                pAnim = anim;
                AnimFrame = 0;
                AnimCount = anim->Frames[0].Count;
            } else {
                pAnim = nullptr;
            }
        }
        if (pAnim && AnimFrame >= 0 && AnimFrame < pAnim->Frames.Count) {
            CountDown(AnimCount);
            if (AnimCount < 1) {
                AnimFrame++;
                if (AnimFrame >= pAnim->Frames.Count) {
                    // A loop mode other than repeat stays on the last frame, as "stay" does.
                    if (pAnim->Loop == 0) {
                        AnimFrame = 0;
                    } else {
                        AnimFrame = pAnim->Frames.Count - 1;
                        SetAttrib(ATTR_ANIMATING, false);
                    }
                }
                AnimCount = pAnim->Frames[AnimFrame].Count;
            }
            Pattern = pAnim->Frames[AnimFrame].PtnNo;
        }
    }

    SetAttrib(ATTR_WALLTOUCH, false);
    AttackArea.Rects.Count = 0;
    DefenceArea.Rects.Count = 0;
    // Kept: the boxes and the graze square stay as the last build left them, so a ship whose
    // pattern goes out of range keeps its last graze square.

    const ZD_SPRITE_PTN* ptn = sprite && Pattern > 0 && Pattern <= sprite->PtnList.Count ? sprite->PtnList[Pattern - 1] : nullptr;
    const ZD_RECTI play = game ? game->PlayRect : ZD_RECTI{};
    bool onScreen;
    // An area past the frame's ceiling of rectangles is left with none; one not built this frame
    // keeps no more room than a few pieces take.
    auto mayBuild = [game](const ZD_ALIST<ZD_RECTF>& list) { return !game || game->Contacts().TakeHitRects(list.Count); };
    bool attackBuilt = false, defenceBuilt = false;
    if (ptn) {
        if (HasAttrib(ATTR_ATTACK) && HasAttrib(ATTR_PARENTATTACK) && ptn->pAttUse) {
            attackBuilt = mayBuild(*ptn->pAttUse);
            if (attackBuilt) AttackArea.BuildFromRects(*ptn->pAttUse, World.X, World.Y, World.Zoom, World.Angle);
            if (game) game->Contacts().AddAttacker(this);
        }
        bool invincibleShip = HasAttrib(ATTR_SHIP) && game && game->pProject && game->pProject->Launch.Invincible != 0;
        if (IsDefending() && !invincibleShip && ptn->pDefUse) {
            defenceBuilt = mayBuild(*ptn->pDefUse);
            if (defenceBuilt) DefenceArea.BuildFromRects(*ptn->pDefUse, World.X, World.Y, World.Zoom, World.Angle);
            if (game) {
                ZR_CONTACTS& contacts = game->Contacts();
                contacts.AddTarget(this);
                if (pDef->WallHit != 0) contacts.AddWallCheck(this);
            }
        }
        if (HasAttrib(ATTR_SHIP)) GrazeArea.BuildSquare(GRAZE_HALF, World.X, World.Y, World.Zoom, World.Angle);

        float left = World.X - ptn->CX;
        float right = left + ptn->RW;
        float top = World.Y - ptn->CY;
        float bottom = top + ptn->RH;
        onScreen = !(right < static_cast<float>(WrapSub(play.X, SCREEN_MARGIN)) ||
                     left > static_cast<float>(WrapAdd(play.W, SCREEN_MARGIN)) ||
                     bottom < static_cast<float>(WrapSub(play.Y, SCREEN_MARGIN)) ||
                     top > static_cast<float>(WrapAdd(play.H, SCREEN_MARGIN)));
    } else {
        onScreen = !(World.X < static_cast<float>(WrapSub(play.X, POINT_MARGIN)) ||
                     World.X > static_cast<float>(WrapAdd(play.W, POINT_MARGIN)) ||
                     World.Y < static_cast<float>(WrapSub(play.Y, POINT_MARGIN)) ||
                     World.Y > static_cast<float>(WrapAdd(play.H, POINT_MARGIN)));
    }
    if (!attackBuilt && AttackArea.Rects.Capacity > ZR_HITAREA::ROOM_KEPT) AttackArea.Release();
    if (!defenceBuilt && DefenceArea.Rects.Capacity > ZR_HITAREA::ROOM_KEPT) DefenceArea.Release();
    if (onScreen) {
        SetAttrib(ATTR_ONSCREEN, true);
        SetAttrib(ATTR_WASONSCREEN, true);
    } else {
        SetAttrib(ATTR_ONSCREEN, false);
    }

    if (Invincible > 0) SetInvincibleCount(Invincible - 1);

    if (HasAttrib(ATTR_STAYOFFSCREEN) || HasAttrib(ATTR_ONSCREEN)) return true;

    // One that has been seen goes as soon as it leaves; one that never came in gets 60 updates.
    bool gone = HasAttrib(ATTR_WASONSCREEN);
    if (!gone) {
        OffscreenCount = WrapAdd(OffscreenCount, 1);
        gone = OffscreenCount > OFFSCREEN_LIMIT;
    }
    if (!gone) return true;
    if (game) {
        game->Formations().MemberGone(nullptr, this);
        game->DeleteObject(this);
    }
    return false;
}

void ZR_OBJECT::AttractToPlayer()
{
    if (!pDef || !pGame) return;
    // Without either radius nothing draws it in, whoever plays: most objects stop here.
    if (pDef->AspilRange0 == 0 && pDef->AspilRange1 == 0) return;
    ZR_PLAYER* player = pGame->GetPlayer(0);
    if (!player || !player->pShip) return;
    int32_t radius = player->SinceShot < pDef->AspilSpan || pDef->AspilRange1 == 0 ? pDef->AspilRange0 : pDef->AspilRange1;
    if (radius == 0) return;
    float dx = Local.X - player->pShip->World.X;
    float dy = Local.Y - player->pShip->World.Y;
    if (dx == 0.0f && dy == 0.0f) dx = 0.1f;
    float d = sqrtf(dx * dx + dy * dy);
    if (d <= static_cast<float>(radius)) {
        Local.X -= ATTRACT_STEP * dx / d;
        Local.Y -= ATTRACT_STEP * dy / d;
    }
}

void ZR_OBJECT::ApplyParent(ZR_OBJECT* parent)
{
    if (!parent) return;
    const STATE& p = parent->World;
    World.Angle = HasAttrib(ATTR_OWNANGLE) ? Local.Angle : WrapAdd(Local.Angle, p.Angle);
    World.Zoom = TruncToInt(static_cast<float>(Local.Zoom) * static_cast<float>(p.Zoom) * ZOOM_PRODUCT * 65536.0f);

    const COSSIN cs = AngleCosSin(p.Angle);
    float c = cs.C * static_cast<float>(p.Zoom) / 65536.0f;
    float s = cs.S * static_cast<float>(p.Zoom) / 65536.0f;
    World.X = p.X + Local.X * c - Local.Y * s;
    World.Y = p.Y + Local.X * s + Local.Y * c;

    SetAttrib(ATTR_PARENTATTACK, parent->HasAttrib(ATTR_ATTACK));
    SetAttrib(ATTR_PARENTDEFENCE, parent->HasAttrib(ATTR_DEFENCE));

    MultiplyColor(World.MulColor0, p.MulColor0, Local.MulColor1, Local.MulColor0);
    AddColor(World.AddColor0, p.AddColor0, Local.AddColor1, Local.AddColor0);

    const ZD_STAGE* stage = pGame ? pGame->pStage : nullptr;
    if (stage && stage->Shadowed && HasAttrib(ATTR_SHADOW)) {
        float scale = static_cast<float>(stage->ShadowScale);
        float cs = c * scale * SHADOW_PERCENT;
        float ss = s * scale * SHADOW_PERCENT;
        ShadowX = parent->ShadowX + Local.X * cs - Local.Y * ss;
        ShadowY = parent->ShadowY + Local.X * ss + Local.Y * cs;
    }
}

void ZR_OBJECT::Draw()
{
    // Once the pass leaves out its draws they are still asked for, to be counted as left out.
    if (!pDef || HasAttrib(ATTR_HIDDEN)) return;
    ZR_GAME* game = pGame;

    int32_t marker = NO_MARKER;
    int32_t patternIndex = -1;
    ZD_SPRITE* sprite = nullptr;
    const int32_t n = pDef->SprGuids.Count;
    if (n == 0) {
        marker = MARKER_NOSPRITE;
    } else if (SpriteIndex < 0 || SpriteIndex >= n) {
        marker = MARKER_BADINDEX;
    } else {
        sprite = pDef->SprGuids[SpriteIndex].As<ZD_SPRITE>();
        if (!sprite) {
            marker = MARKER_NOSPRITE;
        } else if (PatternSel == 0) {
            patternIndex = -1;
        } else if (PatternSel < 0) {
            if (!pAnim || AnimFrame < 0 || AnimFrame >= pAnim->Frames.Count)
                marker = MARKER_NOANIM;
            else
                patternIndex = WrapSub(pAnim->Frames[AnimFrame].PtnNo, 1);
        } else {
            patternIndex = PatternSel - 1;
        }
    }

    const bool screenFixed = HasAttrib(ATTR_TOPMOST);
    const int32_t viewX = screenFixed || !game ? 0 : TruncToInt(game->ViewX);
    const int32_t viewY = screenFixed || !game ? 0 : TruncToInt(game->ViewY);

    ZR_SPRITE_DRAW record;
    record.pSprite = sprite;
    record.X = WrapSub(TruncToInt(World.X), viewX);
    record.Y = WrapSub(TruncToInt(World.Y), viewY);
    record.Priority = Depth;
    record.Angle = World.Angle;
    record.Zoom = World.Zoom;
    record.Blend = BlendMode;
    record.Filter = FilterMode;
    record.Address = AddressMode;
    record.PatternIndex = patternIndex;
    record.Diffuse = PackColor(World.MulColor0);
    record.Specular = PackColor(World.AddColor0);

    if (marker != NO_MARKER) {
        DrawMarker(record, marker);
    } else {
        const ZD_STAGE* stage = game ? game->pStage : nullptr;
        if (stage && stage->Shadowed && HasAttrib(ATTR_SHADOW)) {
            ZR_SPRITE_DRAW shadow = record;
            shadow.X = WrapSub(TruncToInt(static_cast<float>(stage->ShadowPosX) + ShadowX), viewX);
            shadow.Y = WrapSub(TruncToInt(static_cast<float>(stage->ShadowPosY) + ShadowY), viewY);
            shadow.Priority = ShadowDepth;
            shadow.Diffuse = static_cast<uint32_t>(stage->ShadowAlpha) << 24;
            shadow.Specular = 0;
            shadow.Zoom = WrapMul(stage->ShadowScale, World.Zoom) / 100;
            shadow.Blend = 1;
            DrawShadowSprite(shadow);
        }
        if (HasAttrib(ATTR_MESH)) {
            // A mesh left out is not built: its rows are counted from its grid's size.
            if (!System.DrawsLeftOut())
                for (ZR_OBJECT_EFF* effect : MeshEffects)
                    if (effect) effect->BuildMesh(this, record);
            DrawSpriteMesh(record, *this);
        } else {
            DrawSprite(record);
        }
    }

    if (HasAttrib(ATTR_JOINT) && pChain && sprite) pChain->Draw(record, game ? game->ViewX : 0.0f, game ? game->ViewY : 0.0f);

    if (!pDef->StrEnabled) return;
    ZD_FONT* font = pDef->Font.As<ZD_FONT>();
    if (!font && game) font = game->pFont;
    if (!font) return;
    ZR_TEXT_DRAW text;
    text.pFont = font;
    text.X = World.X - (screenFixed || !game ? 0.0f : game->ViewX);
    text.Y = World.Y - (screenFixed || !game ? 0.0f : game->ViewY);
    text.SpacingX = 0.0f;
    text.SpacingY = 0.0f;
    text.Priority = Depth;
    text.Angle = World.Angle;
    text.Zoom = World.Zoom;
    text.Blend = BlendMode;
    text.Filter = FilterMode;
    text.Address = AddressMode;
    text.Centre = pDef->StrCenter;
    text.Diffuse = record.Diffuse;
    text.Specular = record.Specular;
    DrawDataText(text, pDef->Text);
}

namespace {

using DRAWNODE = ZD_LLIST<ZR_OBJECT*>::NODE;

// One object of a drawing walk: the next of its children to look at, and whether the object itself
// is drawn already (the walk is among the children over it).
struct DRAWSTEP {
    ZR_OBJECT* pObject;
    const DRAWNODE* pNode;
    bool Over;
};

// A family drawn as the object's own walk over its children would draw it: children of Z 0 and
// below (each with its family) under the object, the object, then children of Z 0 and above. The
// generations wait on a work list, not the stack, so no depth of family can overflow it; enter
// tells whether a child's family is drawn. A family as deep as the live list is no tree: a cycle
// left by a stale child list, cut there.
template <class ENTER, class SELF>
void DrawFamily(ZR_OBJECT* root, ENTER enter, SELF self)
{
    static thread_local std::vector<DRAWSTEP> steps;
    const size_t base = steps.size();
    const size_t depthMax = root->pGame ? static_cast<size_t>(root->pGame->LiveObjects().Count) + 1 : SIZE_MAX;
    steps.push_back(DRAWSTEP{root, root->DrawChildren.First(), false});
    while (steps.size() > base) {
        DRAWSTEP& step = steps.back();
        ZR_OBJECT* o = step.pObject;
        if (step.pNode == o->DrawChildren.End()) {
            if (step.Over) {
                steps.pop_back();
                continue;
            }
            self(o);
            step.Over = true;
            step.pNode = o->DrawChildren.First();
            continue;
        }
        ZR_OBJECT* child = step.pNode->Value;
        const bool over = step.Over;
        step.pNode = step.pNode->pNext;
        if (!child || (over ? child->Z < 0 : child->Z > 0)) continue;
        if (!enter(*o, *child) || steps.size() - base >= depthMax) continue;
        steps.push_back(DRAWSTEP{child, child->DrawChildren.First(), false});
    }
}

}  // namespace

void ZR_OBJECT::DrawTree()
{
    if (HasAttrib(ATTR_SUSPENDED)) return;
    if (DrawChildren.First() == DrawChildren.End()) {
        Draw();
        return;
    }
    // Kept: a child of Z 0 is drawn both under and over its parent.
    DrawFamily(
        this,
        [](const ZR_OBJECT& parent, ZR_OBJECT& child) {
            child.Depth = parent.Depth;
            child.ShadowDepth = parent.ShadowDepth;
            return !child.HasAttrib(ATTR_SUSPENDED);
        },
        [](ZR_OBJECT* o) { o->Draw(); });
}

void ZR_OBJECT::PrefetchForDraw() const
{
    // The three lines at most from the attributes to the world's colours (ZR_OBJECT_LAYOUT).
    const char* begin = reinterpret_cast<const char*>(&AttribBits);
    __builtin_prefetch(begin);
    __builtin_prefetch(begin + 64);
    __builtin_prefetch(&World.AddColor0[3]);
    __builtin_prefetch(&DrawChildren);
}

void ZR_OBJECT::PrefetchForUpdate() const
{
    const char* begin = reinterpret_cast<const char*>(this);
    const char* end = reinterpret_cast<const char*>(&DrawChildren.Head.pNext + 1);
    for (const char* p = begin; p < end; p += 64) __builtin_prefetch(p);
    __builtin_prefetch(end - 1);
    // A scripted object carries its script right behind it: the head is asked for now, not once
    // the object has come to say where it is. Behind an object made without one the asks are lost.
    ZR_SCRIPT::PrefetchHeadAt(begin + PAIR_OFFSET<ZR_OBJECT, ZR_SCRIPT>);
}

void ZR_OBJECT::PrefetchParts() const
{
    if (pScript) pScript->PrefetchHead();
    if (AttackArea.Rects.pItems) __builtin_prefetch(AttackArea.Rects.pItems, 1);
    if (DefenceArea.Rects.pItems) __builtin_prefetch(DefenceArea.Rects.pItems, 1);
}

void ZR_OBJECT::DrawHitAreas()
{
    DrawFamily(
        this, [](const ZR_OBJECT&, const ZR_OBJECT&) { return true; },
        [](ZR_OBJECT* o) {
            const float ox = o->pGame ? -o->pGame->ViewX : 0.0f;
            const float oy = o->pGame ? -o->pGame->ViewY : 0.0f;
            o->AttackArea.DrawDebug(ox, oy, 0xFFFF0000u, 0xFF800060u);
            o->DefenceArea.DrawDebug(ox, oy, 0xFF00FFFFu, 0xFF0030A0u);
        });
}
