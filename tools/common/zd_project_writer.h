// Writes a project back into the record tree the player reads from archive entry 0.
// The player never writes a project; the sample-game builder and the tests do.
#pragma once
#include <cstdint>
#include <vector>

#include "zd_bin.h"
#include "zd_project.h"

// Every root key and the children STAGE, ETC, EXEC and CATEGORY in read order, then each
// definition as "MNG_%02d_%04d" under its kind's "MNGNUM_%02d", then "GUIDCOUNTER".
void WriteProject(const ZD_PROJECT& project, ZD_BIN* root);

// The kind a definition was created as (its class), whatever MNGID it read; 0 when unknown.
int32_t DefinitionKind(const ZD_MNG* m);

// The image of a node and its subtree, as a project file stores it (empty when it cannot be made).
std::vector<uint8_t> TreeImage(ZD_BIN& node);
