-- The catalogue, the released programs and the issued accounts.
CREATE TABLE areas (
    id      INTEGER PRIMARY KEY,
    name    TEXT NOT NULL,
    name_en TEXT NOT NULL DEFAULT '',
    parent  INTEGER NOT NULL DEFAULT 0,
    position INTEGER NOT NULL
);

CREATE TABLE station_types (
    id      INTEGER PRIMARY KEY,
    name    TEXT NOT NULL,
    name_en TEXT NOT NULL DEFAULT ''
);

CREATE TABLE stations (
    id       INTEGER PRIMARY KEY,
    name     TEXT NOT NULL,
    name_en  TEXT NOT NULL DEFAULT '',
    type     INTEGER NOT NULL,
    area     INTEGER NOT NULL,
    url      TEXT NOT NULL,
    type_d   INTEGER NOT NULL DEFAULT 0,
    user_num INTEGER NOT NULL DEFAULT 0,
    coderate INTEGER NOT NULL DEFAULT 0,
    samprate INTEGER NOT NULL DEFAULT 0,
    dyn_area INTEGER NOT NULL,
    position INTEGER NOT NULL
);

CREATE TABLE recommended (
    station_id INTEGER PRIMARY KEY REFERENCES stations(id) ON DELETE CASCADE,
    position   INTEGER NOT NULL
);

CREATE TABLE alt_urls (
    station_id INTEGER NOT NULL REFERENCES stations(id) ON DELETE CASCADE,
    url        TEXT NOT NULL,
    position   INTEGER NOT NULL,
    PRIMARY KEY (station_id, url)
);

CREATE TABLE logos (
    station_id INTEGER PRIMARY KEY,
    gif        BLOB NOT NULL
);

CREATE TABLE releases (
    version   INTEGER PRIMARY KEY,
    file_name TEXT NOT NULL,
    installer BLOB NOT NULL,
    signature BLOB NOT NULL
);

-- The user id is 'k' followed by the row's number, so it is unique for
-- every service that shares the database.
CREATE TABLE accounts (
    number    INTEGER PRIMARY KEY AUTOINCREMENT,
    password  TEXT NOT NULL,
    version   TEXT NOT NULL DEFAULT '',
    channel   TEXT NOT NULL DEFAULT '',
    issued_at TEXT NOT NULL DEFAULT (datetime('now'))
);
