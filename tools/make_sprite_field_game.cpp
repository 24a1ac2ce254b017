// Writes the game whose first stage brings in a field of still sprites (game.dat) and the input
// that plays into its first stage (input.txt) into a directory, for runs of the headless runner or
// the player on it. FIELD is COUNTxSIZE, with "-linear" for sprites filtered linearly: 65536x16
// (the default, the object ceiling's worth), 20000x32, 20000x32-linear.
#include <cstdio>
#include <string>

#include "zd_game_maker.h"
#include "zd_sprite_field_game.h"

int main(int argc, char** argv)
{
    SPRITE_FIELD field;
    ZD_GAME_MAKER maker;
    maker.pName = "make_sprite_field_game";
    maker.pOptional = "[COUNTxSIZE[-linear]]";
    maker.TakeOptional = [&](const char* pArg, std::string* pWhy) {
        if (ParseSpriteField(pArg, &field)) return true;
        *pWhy = std::string("not a field: ") + pArg + " (a count of 1 to 1000000, x, a size of 16 or 32, optionally -linear)";
        return false;
    };
    maker.Write = [&](const std::string& dir) { return WriteSpriteFieldGame(dir, field); };
    maker.Input = SpriteFieldInput;
    maker.Report = [&] {
        std::printf("%ld %dx%d sprites%s come in at frame %ld\n", field.Count, field.Size, field.Size,
                    field.Linear ? ", filtered linearly," : "", SPRITE_FIELD_FIRST_FRAME);
    };
    return RunGameMaker(maker, argc, argv);
}
