// A game of about 30 MB as a large project stores it: a thousand scripts with the sheets of two
// threads each (the other fourteen come from the system script at game start), objects using them,
// sprites with their image files in the archive, and stages placing the objects.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "zd_archive_writer.h"
#include "zd_bin.h"
#include "zd_command.h"
#include "zd_commands_flow.h"
#include "zd_commands_motion.h"
#include "zd_commands_shoot.h"
#include "zd_object.h"
#include "zd_project.h"
#include "zd_project_writer.h"
#include "zd_script.h"
#include "zd_sprite.h"
#include "zd_stage.h"

namespace zd_bench {

struct LARGE_GAME {
    enum { SCRIPTS = 1000, OBJECTS = 4000, SPRITES = 400, STAGES = 20, IMAGE_BYTES = 22 * 1024 };
};

// Sprite i: a 256 by 256 image "img\\spriteI.png" cut into 32 by 32 patterns, each with an attack
// rectangle and, when asked, a defence rectangle.
inline ZD_SPRITE* AddGridSprite(ZD_PROJECT& p, int i, int patterns, bool defence)
{
    auto* s = static_cast<ZD_SPRITE*>(p.NewResource(MNG_SPRITE));
    s->BankList[0]->ImageName = "img\\sprite" + std::to_string(i) + ".png";
    s->BankList[0]->SizeX = s->BankList[0]->SizeY = 256;
    for (int k = 0; k < patterns; k++) {
        auto* ptn = new ZD_SPRITE_PTN;
        ptn->RX = static_cast<float>((k % 8) * 32);
        ptn->RY = static_cast<float>((k / 8) * 32);
        ptn->RW = ptn->RH = 32;
        ptn->CX = ptn->CY = 16;
        ptn->AttList.Add(ZD_RECTF{-8, -8, 16, 16});
        if (defence) ptn->DefList.Add(ZD_RECTF{-12, -12, 24, 24});
        s->PtnList.Add(ptn);
    }
    return s;
}

// An object drawn with the sprite and run by the script, its first pattern shown, life 10.
inline ZD_OBJECT* AddObject(ZD_PROJECT& p, const ZD_SPRITE* sprite, const ZD_SCRIPT* script)
{
    auto* o = static_cast<ZD_OBJECT*>(p.NewResource(MNG_OBJECT));
    o->SprGuids.Add(ZD_GUID{sprite->Guid, nullptr});
    o->SctGuids.Add(ZD_GUID{script->Guid, nullptr});
    o->Param[ZD_OBJECT::PARAM_PATTERN] = 1;
    o->Param[ZD_OBJECT::PARAM_LIFE] = 10;
    return o;
}

// Sheet `sheet` gets the entry cell of thread `sheet` and a column of commands under it.
inline void FillThread(ZD_SCRIPT* s, int32_t sheet, int32_t salt)
{
    ZD_SCRIPT_LOGIC* entry = s->GetCell(sheet, 0, 0);
    entry->SetCommand(CMD_ENTRY);
    entry->Param[0] = sheet;
    for (int32_t column = 0; column < 3; column++)
        for (int32_t row = 1; row < 9; row++) {
            ZD_SCRIPT_LOGIC* c = s->GetCell(sheet, column, row);
            c->SetCommand((row + column + salt) % 3 == 0 ? CMD_SHOOT : CMD_MOVE);
            c->Param[0] = salt + row;
            c->Param[1] = column;
        }
}

// The project image (archive entry 0) alone.
inline std::vector<uint8_t> LargeGameProjectImage()
{
    ZD_PROJECT p;
    p.Title = "LARGE";
    p.ScreenRect = {0, 0, 640, 480};
    p.PlayRect = {0, 0, 384, 448};
    auto* system = static_cast<ZD_SCRIPT*>(p.NewResource(MNG_SCRIPT));
    system->Guid = GUID_SYSTEMSCRIPT;
    FillThread(system, 0, 0);
    std::vector<ZD_SPRITE*> sprites;
    for (int i = 0; i < LARGE_GAME::SPRITES; i++) {
        sprites.push_back(AddGridSprite(p, i, 16, false));
    }
    std::vector<ZD_SCRIPT*> scripts;
    for (int i = 0; i < LARGE_GAME::SCRIPTS; i++) {
        auto* s = static_cast<ZD_SCRIPT*>(p.NewResource(MNG_SCRIPT));
        FillThread(s, 0, i);
        FillThread(s, 1, i + 1);
        scripts.push_back(s);
    }
    std::vector<ZD_OBJECT*> objects;
    for (int i = 0; i < LARGE_GAME::OBJECTS; i++) {
        objects.push_back(
            AddObject(p, sprites[static_cast<size_t>(i) % sprites.size()], scripts[static_cast<size_t>(i) % scripts.size()]));
    }
    for (int i = 0; i < LARGE_GAME::STAGES; i++) {
        auto* s = static_cast<ZD_STAGE*>(p.NewResource(MNG_STAGE));
        for (int k = 0; k < 200; k++) {
            auto* place = new ZD_STAGE_PLACE;
            place->Time = k * 30;
            place->ObjectGuid.Guid = objects[static_cast<size_t>(i * 200 + k) % objects.size()]->Guid;
            s->PlaceList.Add(place);
        }
        p.Stages.Add(ZD_GUID{s->Guid, nullptr});
    }
    ZD_BIN root;
    WriteProject(p, &root);
    return TreeImage(root);
}

// The sprites' image files (never opened before a stage needs them, so any bytes serve).
inline void AddLargeGameImages(ZD_ARCHIVE_WRITER& archive)
{
    uint32_t x = 12345;
    for (int i = 0; i < LARGE_GAME::SPRITES; i++) {
        std::vector<uint8_t> bytes(LARGE_GAME::IMAGE_BYTES);
        for (uint8_t& b : bytes) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 24);
        archive.Add("img\\sprite" + std::to_string(i) + ".png", std::move(bytes));
    }
}

// The whole game.dat.
inline std::vector<uint8_t> LargeGameArchive()
{
    ZD_ARCHIVE_WRITER archive;
    archive.SetEntry0(LargeGameProjectImage());
    AddLargeGameImages(archive);
    return archive.Build();
}

}  // namespace zd_bench
