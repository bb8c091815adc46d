#!/usr/bin/env bash
# Builds what the client needs to run and starts it: the release build of the client with what
# it depends on (the crash reporter, the media-file library, the browser module, the skin
# package) and the local service stand-in (the program QvServiceStandin, from src/service); tests
# and benchmarks are left to scripts/test.sh.
# Unless the user's own service settings name real hosts, the client runs against the local
# service stand-in, which this script starts on loopback and stops again when the client ends;
# the user's settings file is left as it is (the client reads the stand-in's file for this run
# only).
#   QV_STANDIN_PORT=N   the stand-in's port (default: any free port)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

cmake --preset release >/dev/null
cmake --build --preset client -j "$(nproc)"

bin=build/release/bin
client=$bin/Vuzad
standin=$bin/QvServiceStandin
brand=$(sed -n 's/^#define QV_BRAND_KEY_A "\(.*\)"$/\1/p' build/release/generated/BuildConfig.h)
user_ini="${XDG_DATA_HOME:-$HOME/.local/share}/${brand:-qvdx}Vuzad/Config/QvAudioUrl.ini"

# True when the user's settings point a service at a host other than this machine.
names_real_hosts() {
  [ -r "$1" ] || return 1
  local hosts
  hosts=$(tr -d '\r' <"$1" |
    grep -iE '^[[:space:]]*(api_domain|storage_domain|ocr_domain|speech_domain|ssml_domain|download_domain)[[:space:]]*=' |
    sed 's/^[^=]*=[[:space:]]*//' | grep -vE '^$|^https?://(127\.|localhost|\[::1\])' || true)
  [ -n "$hosts" ]
}

if names_real_hosts "$user_ini"; then
  echo "Using the service hosts of $user_ini (no local stand-in)."
  exec "$client" "$@"
fi
if [ ! -x "$standin" ]; then
  echo "The local service stand-in is not part of this build: the client starts with its built-in service hosts." >&2
  exec "$client" "$@"
fi

run=$(mktemp -d)
standin_pid=
cleanup() {
  [ -n "$standin_pid" ] && kill "$standin_pid" 2>/dev/null && wait "$standin_pid" 2>/dev/null
  rm -rf "$run"
}
trap cleanup EXIT
mkfifo "$run/out" "$run/in"
"$standin" --config-dir "$run" --port "${QV_STANDIN_PORT:-0}" <"$run/in" >"$run/out" 2>"$run/err" &
standin_pid=$!
# Holding the stand-in's input open keeps it serving; it ends with this script, however that ends.
exec 4>"$run/in"
exec 3<"$run/out"
line=
read -r -t 60 line <&3 || true
case "$line" in
  READY\ *) ;;
  *)
    status=0
    wait "$standin_pid" || status=$?
    standin_pid=
    echo "The local service stand-in did not start (exit code $status):" >&2
    cat "$run/err" >&2
    if [ "$status" = 2 ]; then
      echo "Its port ${QV_STANDIN_PORT:-} is taken: set QV_STANDIN_PORT to a free port, or unset it to take any." >&2
    fi
    exit 1
    ;;
esac
echo "Local service stand-in on 127.0.0.1:${line#READY }; your own settings in $user_ini stay untouched."
status=0
QV_URL_INI="$run/QvAudioUrl.ini" "$client" "$@" || status=$?
exit $status
