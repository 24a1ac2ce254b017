// The one way past the doors of the live-object index and of the homing candidates: the checked
// build's drift tests change what an index stands for behind its back on purpose (the live list,
// an object's keyed fields, its index record, the homing candidates' counts) and see its check
// stop. Only those tests include this; nothing else may.
#pragma once
#include <cstddef>
#include <cstdint>

#include "zr_game.h"
#include "zr_homing_index.h"
#include "zr_object.h"

struct ZR_LIVE_LIST_DRIFT {
    static void TakeOut(ZR_GAME& game, ZR_OBJECT* object) { game.LiveList.Remove(object); }
    static void Swap(ZR_GAME& game, int32_t a, int32_t b)
    {
        ZR_OBJECT* held = game.LiveList[a];
        game.LiveList[a] = game.LiveList[b];
        game.LiveList[b] = held;
    }
    static int32_t& Serial(ZR_OBJECT& object) { return object.MadeSerial; }
    static uint32_t& Attrib(ZR_OBJECT& object) { return object.AttribBits; }
    static int32_t& ParentSerial(ZR_OBJECT& object) { return object.NamedParent; }
    static ZR_OBJECT*& Firer(ZR_OBJECT& object) { return object.pNamedFirer; }
    static ZR_OBJECT::INDEXLINKS& Index(ZR_OBJECT& object) { return object.Index; }
    // A node of the homing candidates' tree of counts for a kind mask (1 to 3).
    static int32_t& HomingNode(ZR_GAME& game, int32_t mask, int32_t node)
    {
        return game.HomingTargets.Counts.Tree[mask - 1][static_cast<size_t>(node)];
    }
};
