#!/usr/bin/env bash
# Set-up for a Debian 12 machine, as root.
#   scripts/cinarca.sh run   installs what is missing, builds, lays down the program folder, starts the program
#   scripts/cinarca.sh test  installs what is missing, builds and runs every test headless
set -euo pipefail

sorgenti="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CINARCA_BUILD_DIR:-$sorgenti/build}"
pacchetti=(g++ cmake make pkg-config qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-svg-dev
           fonts-liberation2 fonts-dejavu-core fonts-wine fontconfig xdg-utils poppler-utils time)

installa() {
    local mancanti=()
    for p in "${pacchetti[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || mancanti+=("$p")
    done
    if ((${#mancanti[@]})); then
        export DEBIAN_FRONTEND=noninteractive
        apt-get install -y --no-install-recommends "${mancanti[@]}" ||
            { apt-get update && apt-get install -y --no-install-recommends "${mancanti[@]}"; }
    fi
    # Tahoma comes with Wine's fonts, outside fontconfig's folders; Verdana falls back to DejaVu Sans.
    local conf=/etc/fonts/conf.d/99-cinarca.conf
    if [ ! -f "$conf" ]; then
        cat > "$conf" <<'XML'
<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>/usr/share/wine/fonts</dir>
  <alias><family>Verdana</family><prefer><family>DejaVu Sans</family></prefer></alias>
  <alias><family>Tahoma</family><prefer><family>Tahoma</family><family>DejaVu Sans</family></prefer></alias>
</fontconfig>
XML
        fc-cache -f >/dev/null 2>&1 || true
    fi
}

compila() {
    if [ -n "${CINARCA_PASSWORD_INIZIALE:-}" ]; then
        cmake -S "$sorgenti" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
            -DCINARCA_PASSWORD_INIZIALE="$CINARCA_PASSWORD_INIZIALE" >/dev/null
    elif [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$sorgenti" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
    fi
    cmake --build "$build" -j2
}

case "${1:-}" in
run)
    installa
    compila
    # The user's program folder lives outside the build tree: deleting the build never touches a collection.
    casa="${CINARCA_HOME:-$HOME/Cinarca}"
    mkdir -p "$casa"
    for f in cinarca cinarca-tool Guida.pdf; do
        if [ -f "$build/Cinarca/$f" ]; then
            cp -f "$build/Cinarca/$f" "$casa/$f.nuovo" && mv -f "$casa/$f.nuovo" "$casa/$f"
        fi
    done
    # The password store is the user's: laid down once, never replaced.
    [ -e "$casa/unins000.dll" ] || cp "$build/Cinarca/unins000.dll" "$casa/unins000.dll"
    exec "$casa/cinarca"
    ;;
test)
    installa
    compila
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
    ;;
*)
    echo "uso: $0 run|test" >&2
    exit 2
    ;;
esac
