#pragma once
// The learning record on a PostgreSQL server, through libpq: the same tables as the SQLite
// file, so that an academy can keep its students' records in one place. Several copies of the
// program may use one database at once: the schema is brought up to date under a lock, and
// a row sent twice is stored once.

#include "learning/LearningStore.h"
#include "learning/SqliteStore.h"

#include <string>
#include <string_view>

namespace vexamo {

// Connects to `uri` ("postgresql://user@host/database", or libpq's "key=value" form) and
// brings the schema up to date. Ok with a store; Newer when the database was laid out by a
// newer version of the program (left untouched); Failed otherwise, with a Spanish message
// that names the server (never its password).
StoreOpenResult OpenPostgresStore(const std::string& uri);

// The server a connection string names, for messages: "user@host:port/database" with what
// the string gives, its password left out.
std::string PostgresServerName(const std::string& uri);

} // namespace vexamo
