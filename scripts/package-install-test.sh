#!/usr/bin/env bash
# Installs the Debian package into this machine for real, as a lab would:
# builds it (Release), `apt-get install ./partanex_*.deb`, starts the
# installed program from a terminal and as the desktop entry says (on the
# offscreen platform: it opens its catalogue and main window and quits),
# then `apt-get remove`, and checks that nothing of it is left.
#
# Needs root and changes the system, so it is meant for CI (a fresh machine,
# run as root); it refuses to run where partanex is installed already.
set -euo pipefail
cd "$(dirname "$0")/.."

say() { echo "package-install-test: $*"; }
fail() {
    echo "package-install-test: FAIL: $*" >&2
    exit 1
}

[[ $(id -u) -eq 0 ]] || fail "run as root (it installs and removes the package)"
if dpkg-query -W -f='${Status}' partanex 2>/dev/null | grep -q 'install ok installed'; then
    fail "partanex is installed already; remove it first"
fi

scripts/install-deps.sh
build=build/package
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >/dev/null
# Only what the package holds.
cmake --build "$build" --target partanex partanex-catalogue partanex_documents
rm -f "$build"/partanex_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$PWD/$build"/partanex_*.deb)
deb=${debs[0]}
say "built $(basename "$deb")"

installed=""
cleanup() {
    if [[ -n "$installed" ]]; then
        DEBIAN_FRONTEND=noninteractive apt-get remove -y partanex >/dev/null 2>&1 || true
    fi
    rm -rf "${home:-}"
}
trap cleanup EXIT

install_package() {
    DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "$deb"
}
# A stale package list can miss a dependency's current version: refresh once.
install_package || { apt-get update && install_package; } || fail "apt-get install $deb"
installed=1

[[ $(command -v partanex) == /usr/bin/partanex ]] || fail "partanex is not on the PATH as /usr/bin/partanex"
[[ $(readlink -f /usr/bin/partanex) == /usr/lib/partanex/partanex ]] || fail "/usr/bin/partanex leads elsewhere"
[[ -f /usr/lib/partanex/Help/BT.pdf ]] || fail "no help documents beside the program"
[[ -f /usr/share/applications/partanex.desktop ]] || fail "no desktop entry"
fc-match Calibri | grep -q Carlito || fail "Calibri is not Carlito"

# A user with nothing set up yet.
home=$(mktemp -d)
run_as_user() {
    env -i PATH=/usr/bin:/bin HOME="$home" LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$home" \
        timeout 120 "$@"
}
chmod 700 "$home"

# Without a catalogue an unattended start says so and fails; the real first
# start asks in its dialog, which nobody answers here.
if run_as_user partanex --check 2>"$home/first.err"; then
    fail "partanex --check started without a catalogue"
fi
grep -q "Katalog není založen" "$home/first.err" || fail "the missing catalogue was not reported: $(cat "$home/first.err")"

run_as_user partanex-catalogue create --demo >/dev/null || fail "partanex-catalogue create --demo"
run_as_user partanex --check || fail "the installed program did not start (terminal)"
# As the desktop menu starts it: the entry's Exec line.
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/partanex.desktop)
# shellcheck disable=SC2086 # the Exec line is a command line
run_as_user $exec_line --check || fail "the installed program did not start (desktop entry: $exec_line)"
[[ -f "$home/.config/Partanex/Partanex.conf" ]] || fail "the main window's place was not kept"
say "installed program started and quit"

DEBIAN_FRONTEND=noninteractive apt-get remove -y partanex >/dev/null || fail "apt-get remove partanex"
installed=""
for path in /usr/bin/partanex /usr/bin/partanex-catalogue /usr/lib/partanex /usr/share/applications/partanex.desktop \
    /usr/share/icons/hicolor/scalable/apps/partanex.svg; do
    [[ ! -e "$path" && ! -L "$path" ]] || fail "$path is left after apt-get remove"
done
say "partanex $(dpkg-deb -f "$deb" Version) installed from the package, started from a terminal and from its desktop entry, and removed"
