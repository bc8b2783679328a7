#!/usr/bin/env bash
# Builds the Debian package from a configured and built tree into a temporary
# folder and checks what a user's machine would get: the file list, the links
# from bin/ into the program's own folder, the dependencies, the desktop entry
# (desktop-file-validate) and the icons.
#
#   check_package.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d "${TMPDIR:-/tmp}/partanex-package.XXXXXX")
trap 'rm -rf "$work"' EXIT

fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# gzip: the check is about the contents, and xz would only cost time.
if ! cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" \
    -D CPACK_DEBIAN_COMPRESSION_TYPE=gzip >"$work/cpack.log" 2>&1; then
    cat "$work/cpack.log" >&2
    fail "cpack did not build the package"
fi
debs=("$work"/out/partanex_*.deb)
[[ ${#debs[@]} -eq 1 && -f "${debs[0]}" ]] || fail "expected one partanex_*.deb, got: ${debs[*]}"
deb=${debs[0]}

# The file list, as paths without the leading "./" (and without a link's target).
dpkg-deb -c "$deb" | sed -E 's/^([^ ]+ +){5}\.\///; s/ -> .*$//' | sort >"$work/files"
expected=(
    usr/bin/partanex
    usr/bin/partanex-catalogue
    usr/lib/partanex/partanex
    usr/lib/partanex/partanex-catalogue
    usr/lib/partanex/Help/BT.pdf
    usr/lib/partanex/Help/UT.pdf
    usr/lib/partanex/Help/OA.pdf
    usr/lib/partanex/Help/CFOA.pdf
    usr/lib/partanex/Help/OTA.pdf
    "usr/lib/partanex/Datasheety/Bipolární tranzistory/"
    "usr/lib/partanex/Datasheety/Unipolární tranzistory/"
    "usr/lib/partanex/Datasheety/Operační zesilovače/"
    usr/lib/partanex/Datasheety/CFOA/
    usr/lib/partanex/Datasheety/OTA/
    usr/share/applications/partanex.desktop
    usr/share/icons/hicolor/scalable/apps/partanex.svg
    usr/share/doc/partanex/copyright
)
for size in 16 24 32 48 64 128 256; do
    expected+=("usr/share/icons/hicolor/${size}x${size}/apps/partanex.png")
done
for path in "${expected[@]}"; do
    grep -qxF -- "$path" "$work/files" || fail "the package lacks $path"
done
# Nothing of the build or the tests goes in.
if grep -E '(^|/)(tst_|bench|e2e_|fuzz_)|\.(a|o|h|cpp)$' "$work/files"; then
    fail "the package holds build or test files"
fi
[[ $(grep -c '^usr/lib/partanex/Datasheety/.*\.pdf$' "$work/files") -gt 0 ]] || fail "no datasheets"

# Control fields.
[[ $(dpkg-deb -f "$deb" Package) == partanex ]] || fail "package name"
depends=$(dpkg-deb -f "$deb" Depends)
for dep in libqt6widgets6 libqt6gui6 libqt6sql6 libqt6sql6-sqlite libqt6sql6-psql \
    qt6-translations-l10n fonts-crosextra-carlito; do
    grep -qE "(^|, )$dep( |,|$)" <<<"$depends" || fail "Depends lacks $dep: $depends"
done

dpkg-deb -x "$deb" "$work/root"
root=$work/root

# The links lead into the program's folder, whatever the prefix.
for program in partanex partanex-catalogue; do
    [[ -L "$root/usr/bin/$program" ]] || fail "usr/bin/$program is not a link"
    [[ $(readlink "$root/usr/bin/$program") == "../lib/partanex/$program" ]] || fail "usr/bin/$program leads elsewhere"
    [[ -x $(readlink -f "$root/usr/bin/$program") ]] || fail "usr/bin/$program leads to no program"
done

desktop=$root/usr/share/applications/partanex.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate refuses the desktop entry"
entry() { sed -n "s/^$1=//p" "$desktop"; }
[[ $(entry Exec) == partanex ]] || fail "Exec is not the linked program"
[[ $(entry Icon) == partanex ]] || fail "Icon"
[[ $(entry Name) == Partanex ]] || fail "Name"
[[ $(entry Comment) == *součástek* ]] || fail "the comment is not Czech"
[[ $(entry Categories) == *Electronics* ]] || fail "not in the Electronics category"

for size in 16 24 32 48 64 128 256; do
    file "$root/usr/share/icons/hicolor/${size}x${size}/apps/partanex.png" | grep -q "PNG image data, $size x $size" ||
        fail "the ${size}px icon is not a ${size}x${size} PNG"
done

# The packaged tool runs through its link and answers in Czech.
"$root/usr/bin/partanex-catalogue" --help >"$work/help" || fail "partanex-catalogue --help"
grep -q "Příkazy:" "$work/help" || fail "partanex-catalogue --help is not the tool's help"

# The program says the package's version: both come from the project's.
version=$(QT_QPA_PLATFORM=offscreen "$root/usr/bin/partanex" --version 2>/dev/null) || fail "partanex --version"
[[ $version == "Partanex $(dpkg-deb -f "$deb" Version)" ]] || fail "partanex --version says '$version'"

echo "package $(basename "$deb"): $(wc -l <"$work/files") entries, checked"
