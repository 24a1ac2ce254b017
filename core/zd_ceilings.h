// The ceilings: the bounds that keep what a damaged or hostile game can make the player do (objects,
// a frame's work, the memory a file asks for) finite and far above what real games need. This is
// the only place each value is written: every gate reads its value from here and keeps its own
// code where it is. docs/ARCHITECTURE.md's table of ceilings and the values the README's limits
// table gives are checked against these rows by scripts/check-ceilings.sh (run by CTest), which
// also refuses a ceiling declared anywhere else.
#pragma once
#include <cstdint>

// One row a ceiling, each on one line (the check reads them): the name, the value (an integer
// expression of decimal numbers, `<<` and `*`), what it counts, and what happens past it.
#define ZD_CEILING_ROWS(X) \
    X(LIVE_OBJECTS_MAX, 1 << 16, "objects alive at once", "no new object is made") \
    X(LIVE_EMITTERS_MAX, 1 << 16, "bullet-pattern emitters running at once", "a pattern started past it makes nothing") \
    X(SCRIPT_STEPS_MAX, 1 << 22, "script steps in one frame, all objects together", "every thread still to run that frame stops there") \
    X(THREAD_STEPS_MAX, 10000, "script steps of one thread in one frame", "the thread stops there until its next frame") \
    X(WALK_FREE_ENTRIES_MAX, 64, "list entries one script step walks free", "each entry past it costs a script step") \
    X(WALL_TESTS_MAX, 1 << 22, "wall tests in one frame (a wall check against a hit layer)", "the frame's later wall tests are left out") \
    X(ATTACK_TESTS_MAX, 1 << 24, "attack tests in one frame (an attacker against a target)", "the attacker whose tests would pass it, and every later one, hit nothing that frame") \
    X(ATTACK_RECT_TESTS_MAX, 1 << 24, "rectangle pairs the attack tests in one frame compare", "the frame's later pairs are left out: areas with none left to compare do not touch") \
    X(HIT_RECTS_MAX, 1 << 23, "rectangles one frame's hit areas are built with, all objects together", "an area that would pass it is left with none that frame: it touches nothing") \
    X(PICKUP_WEAPON_ENTRIES_MAX, 1 << 22, "weapon entries one player's item pickups walk in one frame (levels raised, shot lines looked at)", "the player's later pickups wait: their items stay for a later frame") \
    X(LAYER_ENTRIES_MAX, 1 << 20, "object-layer entries in one frame, all layers together", "an object joins no further layer that frame") \
    X(JOINTS_PER_OBJECT_MAX, 256, "joints in one chain", "the definition's later joints and their children are not made") \
    X(JOINTS_LIVE_MAX, 1 << 16, "joints of all live chains", "a chain made past it gets the joints left, or none") \
    X(JOINT_DEPTH_MAX, 16, "generations of joint children below the chain's first object", "deeper joint children are not made") \
    X(TRACE_HISTORY_MAX, 1 << 22, "trace history entries of all live chains", "a chain made past it has its history cut to what is left, down to one entry") \
    X(TRACE_LENGTH_MAX, 1 << 16, "trace history entries of one chain", "the history is cut to it") \
    X(VOLLEY_BULLETS_MAX, 1 << 16, "bullets of one volley", "the volley is cut to it") \
    X(SPRITE_PIECES_MAX, 1 << 16, "pieces of one list of a sprite pattern", "a rectangle that would pass it adds no pieces") \
    X(SPRITE_RECT_SIDE_MAX, 16384, "pixels a side of a sprite pattern's rectangle", "the rectangle makes no pieces") \
    X(MESH_DIVISIONS_MAX, 256, "cells each way of a mesh effect's grid", "the effect stays off and the object draws as a plain sprite") \
    X(UNBACKED_TIPS_MAX, 1 << 20, "tile-map words the map's record does not store", "the map gets no tips") \
    X(FIELD_TARGET_SIDE_MAX, 16384, "pixels a side of the play-field target", "no target: the play field is drawn into the back buffer") \
    X(DRAW_PASS_UNITS_MAX, 3 << 27, "drawing units of one pass (the field, then the screen)", "the draw that would pass it is left out with every later draw of its pass") \
    X(TEXTURE_PIXELS_MAX, 1 << 24, "pixels of one texture", "no texture: the bank is drawn untextured") \
    X(TEXTURE_SIDE_MAX, 16384, "pixels a side of one texture", "no texture: the bank is drawn untextured") \
    X(EMBEDDED_IMAGE_BYTES_MAX, 256 << 20, "bytes of an image stored in the game", "only the bytes the record stores are taken") \
    X(LOADING_PICTURE_BYTES_MAX, 32 << 20, "bytes of the loading picture GAME.BMP", "never read: the loading window stays black") \
    X(LOADING_PICTURE_PIXELS_MAX, 1 << 22, "pixels of the loading picture GAME.BMP", "never decoded: the loading window stays black") \
    X(PROFILE_BYTES_MAX, 1 << 20, "bytes of CONFIG.INI", "counts as missing, every setting its default") \
    X(SCORE_FILE_BYTES_MAX, 1 << 20, "bytes of score.bin", "gives no table, and is moved aside before the next save") \
    X(ASIDE_NAMES_MAX, 1000, "names tried to move a file aside (name.bad, name.bad.1, ...)", "the file is not moved aside, and a line says every name is taken") \
    X(REPLAY_FILE_BYTES_MAX, 256 << 20, "bytes of a replay file", "refused as an unreadable one") \
    X(AUDIO_CONVERTED_PER_STORED_MAX, 16, "bytes of converted sound for each byte the waves store", "the sound that would pass it is refused") \
    X(AUDIO_CONVERTED_SLACK_BYTES_MAX, 1 << 24, "bytes of converted sound shared beyond the per-byte share", "the sound that would pass it is refused") \
    X(VORBIS_BOOK_ENTRIES_MAX, 1 << 16, "entries of one codebook of a music file", "the music file is refused") \
    X(VORBIS_BOOKS_BYTES_MAX, 1 << 24, "bytes all codebooks of a music file take", "the music file is refused") \
    X(VORBIS_LINKS_MAX, 256, "chained links of a music file", "the music file is refused") \
    X(MUSIC_NAME_CHARS_MAX, 255, "characters of a music file's name", "the music is not opened") \
    X(DECODE_RETRIES_MAX, 64, "reads in a row that bring the music stream no sound", "the stream plays silence") \
    X(DECODE_PASSES_MAX, 16, "times one refill starts the music file again", "the rest of the refill is silence") \
    X(LAYOUT_TEXT_BYTES_MAX, 1023, "bytes of one formatted layout text", "the text is cut to it") \
    X(RECORD_DEPTH_MAX, 256, "levels of the record tree", "the image is taken as damaged") \
    X(DEBUG_REPEATS_SHOWN_MAX, 3, "copies of one diagnostic line shown", "later copies are counted and told at the end") \
    X(DEBUG_TEXTS_COUNTED_MAX, 256, "diagnostic texts counted by name", "a new text's later copies are counted together") \
    X(DEBUG_TEXTS_REMEMBERED_MAX, 16384, "diagnostic fingerprints in each of two generations", "the older generation is forgotten")

namespace ZD_CEILING {
#define ZD_CEILING_VALUE(name, value, unit, past) constexpr int64_t name = (value);
ZD_CEILING_ROWS(ZD_CEILING_VALUE)
#undef ZD_CEILING_VALUE

}  // namespace ZD_CEILING
