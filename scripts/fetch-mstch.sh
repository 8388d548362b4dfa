#!/usr/bin/env bash
# Downloads Debian's mstch source tarball into the given folder and checks it.
#
# Debian's binary mstch package pins the Boost 1.74 metapackage and ships a
# static archive that is not position-independent, so the templating library
# builds mstch itself from Debian's own source package. The source list is
# derived from the machine's apt configuration (its Debian entries, with the
# type changed to deb-src) in a private apt state folder, so nothing under
# /etc/apt is changed.
set -euo pipefail

dest=${1:?usage: fetch-mstch.sh <destination folder>}
tarball=mstch_1.0.2.orig.tar.gz
sha256=811ed61400d4e9d4f9ae0f7679a2ffd590f0b3c06b16f2798e1f89ab917cba6c

fail() { echo "fetch-mstch: $*" >&2; exit 1; }

mkdir -p "$dest"
dest=$(cd "$dest" && pwd)
if [ -f "$dest/$tarball" ] && echo "$sha256  $dest/$tarball" | sha256sum -c --status; then
  exit 0
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/lists/partial" "$work/parts" "$work/archives/partial"
: > "$work/sources.list"

# One-line entries: keep the Debian ones, as deb-src.
for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
  [ -f "$f" ] || continue
  grep -E '^[[:space:]]*deb[[:space:]]' "$f" | grep -i debian |
    sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >> "$work/sources.list" || true
done
# deb822 stanzas: keep the Debian ones, with Types set to deb-src.
for f in /etc/apt/sources.list.d/*.sources; do
  [ -f "$f" ] || continue
  awk 'BEGIN { RS = ""; ORS = "\n\n" }
       tolower($0) ~ /uris:[^\n]*debian/ {
         gsub(/(^|\n)Types:[^\n]*/, "\nTypes: deb-src"); sub(/^\n/, ""); print }' \
    "$f" > "$work/parts/$(basename "$f")"
  [ -s "$work/parts/$(basename "$f")" ] || rm -f "$work/parts/$(basename "$f")"
done
if [ ! -s "$work/sources.list" ] && [ -z "$(ls -A "$work/parts")" ]; then
  fail "no Debian entry found under /etc/apt to derive a source list from"
fi

apt_opts=(
  -o "Dir::Etc::SourceList=$work/sources.list"
  -o "Dir::Etc::SourceParts=$work/parts"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache::Archives=$work/archives"
  -o "Debug::NoLocking=1"
)
apt-get "${apt_opts[@]}" -q update > "$work/update.log" 2>&1 ||
  { cat "$work/update.log" >&2; fail "apt-get update of the source list failed"; }
(cd "$work" && apt-get "${apt_opts[@]}" -q source --download-only mstch) > "$work/source.log" 2>&1 ||
  true  # the Debian diff may be missing; only the orig tarball matters
[ -f "$work/$tarball" ] || { cat "$work/source.log" >&2; fail "$tarball was not downloaded"; }
echo "$sha256  $work/$tarball" | sha256sum -c --status ||
  fail "$tarball does not have the expected SHA-256 $sha256"
mv "$work/$tarball" "$dest/$tarball"
echo "fetch-mstch: $dest/$tarball"
