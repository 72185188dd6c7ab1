#pragma once

// The default pictures in assets/, where every benchmark that plays frames loads them from,
// whatever the working directory.

#include <animation/Frame.h>
#include <animation/PictureSource.h>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <system_error>

namespace bench_support {

inline animation::PictureFolder const assets(VARNHOLM_ASSETS_DIR);

// Skips the benchmark, saying why, when the pictures are not there.
inline bool have_assets(benchmark::State& state)
{
    std::error_code error;
    if (std::filesystem::exists(assets.path_of(animation::statue_file_name), error)
        && std::filesystem::exists(assets.path_of(animation::model_view_file_name), error))
        return true;
    state.SkipWithError("the default pictures are not in " VARNHOLM_ASSETS_DIR);
    return false;
}

}
