#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the program and the tests need,
# skipping the network when everything is already there.
set -euo pipefail

packages=(
    cmake ninja-build g++ pkg-config pxlib-dev
    qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql qt6-translations-l10n
    libsqlite3-dev libpq-dev fonts-dejavu-core
    # The table window sorts texts by ICU's Czech collation, as Qt itself does.
    libicu-dev
    # The dialogs' buttons are Calibri; Carlito stands in with its metrics.
    fonts-crosextra-carlito
    # cpack -G DEB: dpkg-shlibdeps finds the package's library dependencies.
    dpkg-dev file
    # A linker several times faster than the default one for the many tests.
    lld
)
if [[ "${1:-}" == "--tests" ]]; then
    # The tests also run against a private PostgreSQL server (scripts/pg-test-server.sh);
    # the package test validates the desktop entry.
    packages+=(xvfb xauth postgresql postgresql-client desktop-file-utils)
elif [[ "${1:-}" == "--fuzz" ]]; then
    # libFuzzer comes with clang's runtime libraries.
    packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi
