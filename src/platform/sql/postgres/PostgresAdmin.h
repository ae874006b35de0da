#pragma once
// Creating and dropping PostgreSQL databases (tests, demo set-up). Both connect to the
// "postgres" database with the given administrator's host, port, user and password.
#include "platform/sql/Driver.h"

namespace vz::sql::postgres {

// CREATE DATABASE "name" ENCODING '<encoding>' LC_COLLATE 'C' LC_CTYPE 'C' TEMPLATE template0.
// Names and encodings are checked against [A-Za-z0-9_] (SqlError otherwise); the name keeps its
// letter case.
void createDatabase(const ConnectionParams& adminParams, const QString& name,
                    const QString& encoding = QStringLiteral("WIN1252"));
// Drops the database when it exists, closing other sessions on it first.
void dropDatabase(const ConnectionParams& adminParams, const QString& name);
// True when the database exists.
bool databaseExists(const ConnectionParams& adminParams, const QString& name);

} // namespace vz::sql::postgres
