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
