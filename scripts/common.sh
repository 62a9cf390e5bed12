# Shared by the scripts, which source it: one line for each step, the output of a step shown
# only when it fails, and Debian's source packages.

# step MESSAGE: says on standard error what the script does next.
step() {
  echo "stockrill: $*" >&2
}

# quietly LOG COMMAND...: runs COMMAND with its output kept in LOG; when it fails, prints that
# output and fails too.
quietly() {
  local log=$1
  shift
  mkdir -p "$(dirname "$log")"
  if ! "$@" >"$log" 2>&1; then
    cat "$log" >&2
    echo "stockrill: failed: $* (output above, kept in $log)" >&2
    return 1
  fi
}

# debian_source PACKAGE DIR: unpacks the source of a Debian package into DIR and prints the path
# of its tree. Debian's source archive is reached through the machine's own Debian entries, with
# "deb-src" for "deb", in /etc/apt/sources.list.d/stockrill-deb-src.sources (or .list), which is
# written once.
debian_source() {
  local package=$1 dir=$2
  local list=/etc/apt/sources.list.d/stockrill-deb-src
  if [[ ! -f $list.sources && ! -f $list.list ]]; then
    if [[ -f /etc/apt/sources.list.d/debian.sources ]]; then
      awk 'BEGIN { RS = ""; ORS = "\n\n" }
           /(^|\n)Types: deb(\n| )/ && /debian-archive-keyring/ {
             sub(/Types: deb/, "Types: deb-src"); print }' \
        /etc/apt/sources.list.d/debian.sources >"$list.tmp"
      mv "$list.tmp" "$list.sources"
    else
      sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$list.tmp"
      mv "$list.tmp" "$list.list"
    fi
  fi
  rm -rf "$dir"
  mkdir -p "$dir"
  quietly "$dir/apt-source.log" apt-get update -qq || return
  (cd "$dir" && quietly apt-source.log apt-get source -qq "$package") || return
  find "$dir" -mindepth 1 -maxdepth 1 -type d -name "$package-*"
}

# static_sqlite CC AR DIR: builds SQLite from Debian's source package of the machine's own
# libsqlite3 into DIR/prefix (include/sqlite3.h, lib/libsqlite3.a), where CMake's FindSQLite3
# finds it, compiled by CC and archived by AR. The source package holds SQLite's source tree;
# its own build, configured for the machine, writes the one-file form (sqlite3.c, with tclsh),
# which CC then compiles. Done once per DIR.
static_sqlite() {
  local cc=$1 ar=$2 dir=$3
  local prefix=$PWD/$dir/prefix source_dir
  [[ -f $prefix/lib/libsqlite3.a ]] && return
  source_dir=$(realpath "$(debian_source sqlite3 "$dir")") || return
  mkdir -p "$dir/amalgamation" "$prefix/include" "$prefix/lib"
  (cd "$dir/amalgamation" &&
    quietly build.log "$source_dir/configure" --disable-tcl &&
    quietly build.log make sqlite3.c) || return
  # Threads as the program uses them; no extension loading, which needs the dynamic loader.
  quietly "$dir/build.log" "$cc" -O2 -fPIC -DSQLITE_THREADSAFE=1 -DSQLITE_OMIT_LOAD_EXTENSION \
    -DSQLITE_DQS=0 -c "$dir/amalgamation/sqlite3.c" -o "$dir/sqlite3.o" || return
  rm -f "$prefix/lib/libsqlite3.a"
  quietly "$dir/build.log" "$ar" rcs "$prefix/lib/libsqlite3.a" "$dir/sqlite3.o" || return
  cp "$dir/amalgamation/sqlite3.h" "$prefix/include/"
}
