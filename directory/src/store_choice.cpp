/*
 * Picks PostgreSQL when a connection string is known, else the SQLite file, and returns the store
 * even when its first Open failed.
 */
#include "store_choice.h"

#include <cstdlib>

#include "postgres_store.h"
#include "sqlite_store.h"

namespace korvale::directory {

StoreChoice WithEnvironment(StoreChoice choice) {
    if (choice.postgresql.empty()) {
        // A --postgresql option wins; the environment is read only when none was given.
        if (const char* conninfo = std::getenv(kPostgresqlVariable))
            choice.postgresql = conninfo;
    }
    return choice;
}

OpenedStore OpenStore(const StoreChoice& choice) {
    OpenedStore opened;
    if (!choice.postgresql.empty()) {
        auto store = std::make_unique<PostgresStore>(choice.postgresql);
        opened.opened = store->Open();
        opened.store = std::move(store);
        // The connection may carry a password: the log names the engine only.
        opened.description = "PostgreSQL";
    } else {
        auto store = std::make_unique<SqliteStore>(choice.sqliteFile);
        opened.opened = store->Open();
        opened.store = std::move(store);
        // Here the file path is logged, since it carries no password.
        opened.description = choice.sqliteFile;
    }
    return opened;
}

}  // namespace korvale::directory
