#!/usr/bin/env bash
# Installs every Debian package the build, the program and the tests need, then the npm
# packages of the UI and the catalog builder. Safe to run again: it installs only what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build pkg-config git ca-certificates
  clang-format clang-tidy-19
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver xvfb xauth dbus-x11
  fonts-inter hyphen-ru
  libcurl4-openssl-dev nlohmann-json3-dev zlib1g-dev libbrotli-dev libfmt-dev
  libcpp-httplib-dev libboost-dev libsqlite3-dev libsodium-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  nodejs npm
  wrk curl
  libreoffice-writer-nogui libreoffice-calc-nogui poppler-utils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
# A Node.js from another Debian source provides npm itself; do not ask apt for a second one.
if command -v npm >/dev/null 2>&1; then
  missing=("${missing[@]/npm/}")
fi
missing=($(printf '%s\n' "${missing[@]}" | grep -v '^$' || true))
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing Debian packages: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The web engine hands libhyphen UTF-8 text and reads the break points per character, but
# Debian's Russian patterns are KOI8-R, so Russian words broke at the wrong letters. Divert the
# KOI8-R file out of the engine's sight and put a UTF-8 copy where the engine also looks.
koi8_patterns=/usr/share/hyphen/hyph_ru_RU.dic
utf8_patterns=/usr/local/share/hyphen/hyph_ru_RU.dic
if [ ! -f "$utf8_patterns" ]; then
  dpkg-divert --quiet --local --rename --divert "$koi8_patterns.koi8-r" --add "$koi8_patterns"
  mkdir -p "$(dirname "$utf8_patterns")"
  { echo UTF-8; tail -n +2 "$koi8_patterns.koi8-r" | iconv -f KOI8-R -t UTF-8; } >"$utf8_patterns.new"
  mv "$utf8_patterns.new" "$utf8_patterns"
fi

# npm ci only when the lock file changed since the last install: the UI's packages and the
# catalog builder's.
for dir in ui tools/fkko; do
  if [ -f "$dir/package-lock.json" ]; then
    stamp="$dir/node_modules/.ordavin-lock-stamp"
    if [ ! -f "$stamp" ] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
      (cd "$dir" && npm ci --no-audit --no-fund)
      cp "$dir/package-lock.json" "$stamp"
    fi
  fi
done
