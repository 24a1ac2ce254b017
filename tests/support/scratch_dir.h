// A folder that only this test process writes: made by mkdtemp under the system's temporary
// folder, so that two runs of the suite on one machine never meet in it; removed with all it
// holds when the object goes.
#pragma once
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

struct SCRATCH_DIR {
    std::filesystem::path Path;
    explicit SCRATCH_DIR(const std::string& prefix)
    {
        std::string name = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
        if (::mkdtemp(name.data())) Path = name;
    }
    ~SCRATCH_DIR()
    {
        std::error_code ec;
        if (!Path.empty()) std::filesystem::remove_all(Path, ec);
    }
    SCRATCH_DIR(const SCRATCH_DIR&) = delete;
    SCRATCH_DIR& operator=(const SCRATCH_DIR&) = delete;
    bool Made() const { return !Path.empty(); }
};
