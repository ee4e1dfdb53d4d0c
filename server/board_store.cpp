// Choosing and opening the store named on the command line.
#include "board_store.hpp"

#include "board_options.hpp"
#include "engine/paths.hpp"
#include "redis_store.hpp"
#include "sqlite_store.hpp"

namespace board {

std::unique_ptr<BoardStore> open_store(const BoardOptions& options, int connections) {
    if (options.redis) {
        RedisAddress address;
        try {
            address = redis_address_with_password(options);
        } catch (const std::runtime_error& e) { throw StoreError(e.what()); }
        return std::make_unique<RedisStore>(address, connections);
    }
    std::string path = options.db;
    if (path.empty()) {
        // Only the default place is made on demand (owner-only); a file named by --db must have its folder.
        path = default_db_path();
        std::string dir = path.substr(0, path.rfind('/'));
        if (!eng::ensure_directory(dir)) throw StoreError("cannot create the folder " + dir);
    }
    return std::make_unique<SqliteStore>(path, connections);
}

} // namespace board
