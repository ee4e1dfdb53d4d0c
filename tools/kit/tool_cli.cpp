/*
 * Parses an asset tool's command line and runs the load, job, save sequence of tools that change
 * one picture. The parser does not end the process: it prints and sets exit_now, which a caller
 * must test before using the paths, as run_picture_tool does.
 */
#include "kit/tool_cli.hpp"

#include <cstdio>
#include <string_view>

#include "kit/picture_files.hpp"

namespace zelmor::kit {

namespace {

void print_usage(const ToolUsage& usage) { std::printf("uso: %s\n%s\n", usage.synopsis, usage.details); }

} // namespace

ToolArgs parse_tool_args(int argc, char** argv, const ToolUsage& usage) {
    ToolArgs args;
    bool options_done = false;
    for (int i = 1; i < argc; ++i) {
        const std::string_view a = argv[i];
        if (!options_done && (a == "--help" || a == "-h")) {
            print_usage(usage);
            args.exit_now = 0;
            return args;
        }
        if (!options_done && a == "--") {
            // Later arguments are all taken as paths, so a file named `-h` can still be given.
            options_done = true;
        } else if (!options_done && usage.takes_folder && a == "--folder" && i + 1 < argc) {
            args.folder = argv[++i];
        } else if (!options_done && a.size() > 1 && a[0] == '-') {
            // A `--folder` with no value after it, or given to a tool that takes none, also ends
            // here; a lone `-` counts as a path.
            std::printf("opzione sconosciuta: %s\n", argv[i]);
            print_usage(usage);
            args.exit_now = 2;
            return args;
        } else {
            args.paths.emplace_back(a);
        }
    }
    if (usage.max_paths >= 0 && static_cast<int>(args.paths.size()) > usage.max_paths) {
        std::printf("troppi argomenti\n");
        print_usage(usage);
        args.exit_now = 2;
    }
    return args;
}

std::string tree_path(const std::string& relative) { return std::string(ZELMOR_SOURCE_DIR) + "/" + relative; }

std::string vehicles_folder(const ToolArgs& args) {
    return args.folder.empty() ? tree_path("assets/vehicles") : args.folder;
}

int run_picture_tool(int argc, char** argv, const PictureTool& tool,
                     const std::function<std::optional<eng::Image>(eng::Image)>& job) {
    const ToolArgs args = parse_tool_args(argc, argv, {tool.synopsis, tool.details, 2, false});
    // Tests presence, not value, so the 0 of --help also stops the run.
    if (args.exit_now) return *args.exit_now;
    const std::string input = args.path_or(0, tool.default_input);
    // In place, the fallback is the input chosen above: with only `a.png` given, `a.png` is
    // overwritten, not default_input.
    const std::string output = args.path_or(1, tool.in_place ? input : tool.default_output);
    std::optional<eng::Image> img = load_picture(input);
    if (!img) return 1;
    std::optional<eng::Image> result = job(std::move(*img));
    if (!result) return 1;
    return save_picture(*result, output) ? 0 : 1;
}

} // namespace zelmor::kit
