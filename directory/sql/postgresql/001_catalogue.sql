-- The catalogue, the released programs and the issued accounts.
CREATE TABLE areas (
    id       bigint PRIMARY KEY,
    name     text NOT NULL,
    name_en  text NOT NULL DEFAULT '',
    parent   bigint NOT NULL DEFAULT 0,
    position bigint NOT NULL
);

CREATE TABLE station_types (
    id      bigint PRIMARY KEY,
    name    text NOT NULL,
    name_en text NOT NULL DEFAULT ''
);

CREATE TABLE stations (
    id       bigint PRIMARY KEY,
    name     text NOT NULL,
    name_en  text NOT NULL DEFAULT '',
    type     bigint NOT NULL,
    area     bigint NOT NULL,
    url      text NOT NULL,
    type_d   bigint NOT NULL DEFAULT 0,
    user_num bigint NOT NULL DEFAULT 0,
    coderate bigint NOT NULL DEFAULT 0,
    samprate bigint NOT NULL DEFAULT 0,
    dyn_area bigint NOT NULL,
    position bigint NOT NULL
);

CREATE TABLE recommended (
    station_id bigint PRIMARY KEY REFERENCES stations(id) ON DELETE CASCADE,
    position   bigint NOT NULL
);

CREATE TABLE alt_urls (
    station_id bigint NOT NULL REFERENCES stations(id) ON DELETE CASCADE,
    url        text NOT NULL,
    position   bigint NOT NULL,
    PRIMARY KEY (station_id, url)
);

CREATE TABLE logos (
    station_id bigint PRIMARY KEY,
    gif        bytea NOT NULL
);

CREATE TABLE releases (
    version   bigint PRIMARY KEY,
    file_name text NOT NULL,
    installer bytea NOT NULL,
    signature bytea NOT NULL
);

-- The user id is 'k' followed by the row's number; the identity hands out
-- each number once, whichever service asks.
CREATE TABLE accounts (
    number    bigint GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    password  text NOT NULL,
    version   text NOT NULL DEFAULT '',
    channel   text NOT NULL DEFAULT '',
    issued_at timestamptz NOT NULL DEFAULT now()
);
