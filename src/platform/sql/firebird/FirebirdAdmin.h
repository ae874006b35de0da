#pragma once
// Creating and dropping Firebird databases (embedded files and through a server).
#include "platform/sql/Driver.h"

namespace vz::sql::firebird {

// Creates the database named by params (host empty: a local file through the embedded engine;
// params.forceEmbedded keeps a running server out of it). Default character set WIN1252,
// dialect 3. Failures raise SqlError(Kind::Connection) with the server's text.
void createDatabase(const ConnectionParams& params, int pageSize = 4096);

// Drops (deletes) the database named by params. Nobody else may be attached to it.
void dropDatabase(const ConnectionParams& params);

} // namespace vz::sql::firebird
