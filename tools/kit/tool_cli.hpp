// The command line every asset tool shares: optional paths (each with a default in the source
// tree), an optional `--folder DIR` for the tools that work on a folder of sprites, and `--help`.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/image.hpp"

namespace zelmor::kit {

struct ToolUsage {
    const char* synopsis; // e.g. "bus_front [SPRITE [OUTPUT]]"
    const char* details;  // what the arguments mean and their defaults, one or more lines
    int max_paths = 2;    // positional arguments allowed (-1: any number)
    bool takes_folder = false;
};

struct ToolArgs {
    std::vector<std::string> paths;
    std::string folder;          // from --folder, empty when not given
    std::optional<int> exit_now; // set when --help was asked (0) or the line was wrong (2)

    // The i-th path, or `fallback` when fewer were given.
    std::string path_or(size_t i, const std::string& fallback) const { return i < paths.size() ? paths[i] : fallback; }
};

// Parses the arguments; prints the usage for --help or for a wrong line.
ToolArgs parse_tool_args(int argc, char** argv, const ToolUsage& usage);

// A path under the source tree, where the tools read and write by default.
std::string tree_path(const std::string& relative);

// The default vehicle folder (assets/vehicles of the source tree) unless --folder gave another.
std::string vehicles_folder(const ToolArgs& args);

// One picture in, one picture out: `tool [INPUT [OUTPUT]]`. The input defaults to
// `default_input`; the output to the input itself when `in_place`, else to `default_output`.
// `job` prints its result lines and returns the picture to write, or nothing to write nothing.
// Exit status: 0 when written, 1 when the input was missing or unreadable, the job declined or
// the write failed (the output then is as it was), 2 for a wrong command line.
struct PictureTool {
    const char* synopsis;
    const char* details;
    std::string default_input;
    std::string default_output; // ignored when in_place
    bool in_place = true;
};
int run_picture_tool(int argc, char** argv, const PictureTool& tool,
                     const std::function<std::optional<eng::Image>(eng::Image)>& job);

} // namespace zelmor::kit
