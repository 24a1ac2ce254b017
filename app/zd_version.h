// The player's version, from the build: the project's version and the commit it was built at.
#pragma once

const char* PlayerVersion();
