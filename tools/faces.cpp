// Says whether the interface font loads and which face it is (family and style), so a replaced
// font file is checked before the game draws with it. Usage: faces [FONT]
#include <cstdio>
#include <ft2build.h>
#include <string>
#include FT_FREETYPE_H

#include "engine/atomic_file.hpp"
#include "game/art/draw_utils.hpp"
#include "kit/tool_cli.hpp"

int main(int argc, char** argv) {
    using namespace zelmor::kit;
    const std::string fallback = tree_path(std::string("assets/") + zelmor::DrawUtils::UI_FONT_FILE);
    const ToolArgs args = parse_tool_args(
        argc, argv, {"faces [FONT]", "  FONT  default: the game's interface font under assets/fonts/", 1});
    if (args.exit_now) return *args.exit_now;
    const std::string path = args.path_or(0, fallback);
    std::string bytes;
    if (eng::read_whole_file(path, bytes) != eng::ReadStatus::OK) {
        std::printf("missing %s\n", path.c_str());
        return 1;
    }
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        std::printf("FreeType did not start\n");
        return 1;
    }
    FT_Face face = nullptr;
    // Index 0 opens the first face, and num_faces below tells how many the file holds. FreeType
    // reads from this buffer without copying it, so bytes must stay alive and unchanged until
    // FT_Done_Face.
    const FT_Error error = FT_New_Memory_Face(library, reinterpret_cast<const FT_Byte*>(bytes.data()),
                                              static_cast<FT_Long>(bytes.size()), 0, &face);
    // Stays 1 unless the face loads, so both outcomes pass through FT_Done_FreeType and a file
    // that is not a usable font still ends in a failing exit code.
    int status = 1;
    if (error != 0) {
        std::printf("load %s: failed (FreeType error %d)\n", path.c_str(), error);
    } else {
        std::printf("load %s: ok, %ld face(s), %ld glyphs\n", path.c_str(), face->num_faces, face->num_glyphs);
        // FreeType may leave either name null, which %s must not be given. The names belong to the
        // face, so they are printed before it is released.
        std::printf("family %s\nstyle %s\n", face->family_name ? face->family_name : "(none)",
                    face->style_name ? face->style_name : "(none)");
        FT_Done_Face(face);
        status = 0;
    }
    FT_Done_FreeType(library);
    return status;
}
