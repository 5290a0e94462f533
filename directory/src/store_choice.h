#pragma once

#include <memory>
#include <string>

#include "catalogue_store.h"

namespace korvale::directory {

// Which database the programs use: PostgreSQL when a connection is given
// (--postgresql, or KORVALE_DIRECTORY_POSTGRESQL in the environment), else the
// SQLite file.
struct StoreChoice {
    std::string sqliteFile = "korvale.db";
    std::string postgresql;  // libpq conninfo; empty: SQLite
};

inline constexpr const char* kPostgresqlVariable = "KORVALE_DIRECTORY_POSTGRESQL";

// The choice with the environment's connection filled in where no option
// named one.
[[nodiscard]] StoreChoice WithEnvironment(StoreChoice choice);

struct OpenedStore {
    std::unique_ptr<CatalogueStore> store;
    Status opened;            // why the first opening failed; the store tries again on every call
    std::string description;  // for the log: the file or the PostgreSQL connection
};

[[nodiscard]] OpenedStore OpenStore(const StoreChoice& choice);

}  // namespace korvale::directory
