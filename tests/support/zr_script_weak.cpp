// Stand-ins for the script interpreter so the runtime tests link before it lands. They go, with
// every use of ZrScriptWeakAnchor, when zr_script.cpp arrives: once pulled in, these weak
// definitions would keep the real interpreter out of a test binary.
#include "zr_script.h"

// Referenced by a test that needs the stand-ins, which pulls this file into its link.
int ZrScriptWeakAnchor = 0;

__attribute__((weak)) ZR_SCRIPT::ZR_SCRIPT() {}
__attribute__((weak)) ZR_SCRIPT::~ZR_SCRIPT() {}

__attribute__((weak)) void ZR_SCRIPT::Setup(ZR_GAME* game, ZR_OBJECT* owner, ZD_SCRIPT* script)
{
    pGame = game;
    pOwner = owner;
    pScript = script;
}

__attribute__((weak)) bool ZR_SCRIPT::Update()
{
    return false;
}

__attribute__((weak)) void ZR_SCRIPT::StartThread(int32_t, bool) {}
