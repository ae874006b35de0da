#!/usr/bin/env bash
# Creates the demo program folder: the ERP database erp.fdb (schema and demo data), the
# configuration database config.fdb (base tables with a configuration released by the program's
# own wizard and the orders four representatives sent back, ready for "Manutenção dos Pedidos"),
# and VZ.ini / Config.ini pointing at both files, opened through the embedded Firebird engine
# (empty "Servidor").
#
#   scripts/demo-setup.sh [--force] [folder]        folder: default <repo>/demo
#
# Run it again and it keeps what exists; --force recreates the databases and the INI files.
# Start the program with VZ_PROGRAM_DIR=<folder> to use the folder.
#
# The release runs the built program's wizard (vzconfig-liberademo, built with the program by
# scripts/build.sh; VZ_DEMO_LIBERA names another one, VZ_BUILD_DIR another build folder).
set -euo pipefail

REPO=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Database user and password of the demo files, written into the INI files. The embedded engine
# does not check the password; a server that later opens the files does.
DB_USER=${VZ_DEMO_DB_USER:-SYSDBA}
DB_PASSWORD=${VZ_DEMO_DB_PASSWORD:-masterkey}

ERP_SCHEMA="$REPO/tests/fixtures/erp/erp_firebird.sql"
ERP_DATA="$REPO/tests/fixtures/erp/erp_demo_data.sql"
# Base tables of the configuration database; loaded when the file exists (the program's own
# upgrade creates the rest at its first start).
CONFIG_BASE="$REPO/tests/fixtures/config/config_base_firebird.sql"
# The representatives' orders waiting to be sent to the ERP, and the demo report's definition
# (both loaded after the base tables); the report's layout.
CONFIG_DEMO="$REPO/tests/fixtures/config/config_demo_orders.sql"
CONFIG_DEMO_REPORTS="$REPO/tests/fixtures/config/config_demo_reports.sql"
# The representatives' downloads of the configuration, recorded once it is released.
CONFIG_DEMO_SYNC="$REPO/tests/fixtures/config/config_demo_sync.sql"
LIBERA=${VZ_DEMO_LIBERA:-$REPO/${VZ_BUILD_DIR:-build}/src/main/vzconfig-liberademo}
LAYOUTS="$REPO/tests/fixtures/config/layout"

usage() {
  echo "uso: $0 [--force] [pasta]   (pasta padrão: $REPO/demo)" >&2
  exit 2
}

FORCE=0
DIR=""
for arg in "$@"; do
  case "$arg" in
    --force) FORCE=1 ;;
    -h|--help) usage ;;
    -*) echo "demo-setup: opção desconhecida: $arg" >&2; usage ;;
    *) [ -z "$DIR" ] || usage; DIR=$arg ;;
  esac
done
DIR=${DIR:-$REPO/demo}

fail() { echo "demo-setup: $*" >&2; exit 1; }

command -v isql-fb >/dev/null || fail "isql-fb não encontrado (pacote firebird3.0-utils; rode scripts/install-deps.sh)"
command -v iconv >/dev/null || fail "iconv não encontrado"
for f in "$ERP_SCHEMA" "$ERP_DATA"; do
  [ -r "$f" ] || fail "script não encontrado: $f"
done

mkdir -p "$DIR" || fail "não foi possível criar a pasta $DIR"
DIR=$(cd "$DIR" && pwd)

# A user other than root needs a lock folder of its own for the embedded engine.
if [ "$(id -u)" -ne 0 ] && [ -z "${FIREBIRD_LOCK:-}" ]; then
  export FIREBIRD_LOCK="/tmp/firebird-$(id -u)"
  mkdir -p "$FIREBIRD_LOCK"
  echo "demo-setup: usando FIREBIRD_LOCK=$FIREBIRD_LOCK (o programa precisa do mesmo valor)"
fi

TMP=$(mktemp -d)
trap 'rm -rf "$TMP"' EXIT

sql_text() { printf "%s" "$1" | sed "s/'/''/g"; }

# create_db <file> [utf-8 scripts...]: creates the database with default character set WIN1252
# and runs the scripts in it (converted to Windows-1252, connection character set WIN1252).
create_db() {
  local file=$1; shift
  local input="$TMP/input.sql"
  {
    printf "SET SQL DIALECT 3;\nSET NAMES WIN1252;\n"
    printf "CREATE DATABASE '%s' USER '%s' PASSWORD '%s' PAGE_SIZE 8192 DEFAULT CHARACTER SET WIN1252;\n" \
      "$(sql_text "$file")" "$(sql_text "$DB_USER")" "$(sql_text "$DB_PASSWORD")"
    local s
    for s in "$@"; do
      iconv -f UTF-8 -t WINDOWS-1252 "$s" || return 1
      printf "\n"
    done
    printf "COMMIT;\n"
  } >"$input" || { echo "demo-setup: não foi possível converter os scripts para WINDOWS-1252" >&2; return 1; }
  if ! isql-fb -q -b -i "$input" >"$TMP/isql.log" 2>&1; then
    cat "$TMP/isql.log" >&2
    rm -f "$file"
    return 1
  fi
}

# write_ini <file> <database path>
write_ini() {
  cat >"$1" <<INI
[Banco]
Banco=FIREBIRD
versao=3.0
Servidor=
Base=$2
usuario=$DB_USER
senha=$DB_PASSWORD
INI
}

ERP_DB="$DIR/erp.fdb"
CONFIG_DB="$DIR/config.fdb"

if [ "$FORCE" -eq 1 ]; then
  rm -f "$ERP_DB" "$CONFIG_DB" "$DIR/VZ.ini" "$DIR/Config.ini"
fi

if [ -e "$ERP_DB" ]; then
  echo "demo-setup: $ERP_DB já existe (use --force para recriar)"
else
  echo "demo-setup: criando $ERP_DB"
  create_db "$ERP_DB" "$ERP_SCHEMA" "$ERP_DATA" || fail "falha ao criar $ERP_DB"
fi

[ -e "$DIR/VZ.ini" ] || write_ini "$DIR/VZ.ini" "$ERP_DB"
[ -e "$DIR/Config.ini" ] || write_ini "$DIR/Config.ini" "$CONFIG_DB"
chmod 600 "$DIR/VZ.ini" "$DIR/Config.ini"

# run_sql <database> <utf-8 script>: the script converted to Windows-1252, on an existing database.
run_sql() {
  local input="$TMP/run.sql"
  { printf "SET NAMES WIN1252;\n"; iconv -f UTF-8 -t WINDOWS-1252 "$2"; } >"$input" || return 1
  if ! isql-fb -q -b -user "$DB_USER" -password "$DB_PASSWORD" -i "$input" "$1" >"$TMP/isql.log" 2>&1; then
    cat "$TMP/isql.log" >&2
    return 1
  fi
}

if [ -e "$CONFIG_DB" ]; then
  echo "demo-setup: $CONFIG_DB já existe (use --force para recriar)"
else
  echo "demo-setup: criando $CONFIG_DB"
  if [ -r "$CONFIG_BASE" ] && [ -r "$CONFIG_DEMO" ] && [ -r "$CONFIG_DEMO_REPORTS" ] && [ -r "$CONFIG_DEMO_SYNC" ]; then
    [ -x "$LIBERA" ] || fail "programa não encontrado: $LIBERA (compile com scripts/build.sh ou use scripts/run.sh)"
    create_db "$CONFIG_DB" "$CONFIG_BASE" "$CONFIG_DEMO" "$CONFIG_DEMO_REPORTS" || fail "falha ao criar $CONFIG_DB"
    # The configuration released as a user releases it, then downloaded by the representatives.
    echo "demo-setup: liberando a configuração de demonstração"
    if ! VZ_PROGRAM_DIR="$DIR" "$LIBERA" >"$TMP/libera.log" 2>&1; then
      cat "$TMP/libera.log" >&2
      rm -f "$CONFIG_DB"
      fail "falha ao liberar a configuração de demonstração"
    fi
    run_sql "$CONFIG_DB" "$CONFIG_DEMO_SYNC" || { rm -f "$CONFIG_DB"; fail "falha ao gravar as sincronizações"; }
  elif [ -r "$CONFIG_BASE" ]; then
    create_db "$CONFIG_DB" "$CONFIG_BASE" || fail "falha ao criar $CONFIG_DB"
  else
    create_db "$CONFIG_DB" || fail "falha ao criar $CONFIG_DB"
  fi
fi

# Report layouts beside the program ("layout/<ARQUIVO>.prt"); --force brings them back as shipped.
mkdir -p "$DIR/layout" || fail "não foi possível criar a pasta $DIR/layout"
for f in "$LAYOUTS"/*.prt; do
  [ -e "$f" ] || continue
  if [ "$FORCE" -eq 1 ] || [ ! -e "$DIR/layout/$(basename "$f")" ]; then
    cp "$f" "$DIR/layout/" || fail "não foi possível copiar $f"
  fi
done

# Run through sudo: the files belong to the calling user, who runs the program.
if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_UID:-}" ]; then
  chown "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$DIR" "$ERP_DB" "$CONFIG_DB" "$DIR/VZ.ini" "$DIR/Config.ini"
  chown -R "$SUDO_UID:${SUDO_GID:-$SUDO_UID}" "$DIR/layout"
fi

tables=$(printf "SET LIST ON;\nSELECT COUNT(*) AS TABELAS FROM RDB\$RELATIONS WHERE RDB\$SYSTEM_FLAG = 0;\n" \
  | isql-fb -q -user "$DB_USER" -password "$DB_PASSWORD" "$ERP_DB" 2>/dev/null | awk '/TABELAS/ {print $2}')
orders=$(printf "SET LIST ON;\nSELECT COUNT(*) AS PEDIDOS FROM PEDIDO WHERE COALESCE(PED_NRLOTEERP, 0) = 0;\n" \
  | isql-fb -q -user "$DB_USER" -password "$DB_PASSWORD" "$CONFIG_DB" 2>/dev/null | awk '/PEDIDOS/ {print $2}')
echo "demo-setup: pronto em $DIR (ERP com ${tables:-?} tabelas, ${orders:-?} pedidos a enviar)"
echo "demo-setup: inicie o programa com VZ_PROGRAM_DIR=$DIR"
