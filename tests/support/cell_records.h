// The tools write script cells the same way; the one writer lives with them.
#pragma once
#include "zd_cell_records.h"
