#!/usr/bin/env bash
# Set-up for a Debian 12 machine, as root or as a user who may use sudo.
#   scripts/cinarca.sh run   installs what is missing, builds the program folder (no test), lays down the user's
#                            program folder, starts the program
#   scripts/cinarca.sh test  installs what is missing, builds everything with the tests and runs them headless
# Only the package installation needs root (through sudo for a user); the build and the program run as
# whoever typed the command. Nothing is written outside the source tree, the build and the program folder.
set -euo pipefail

sorgenti="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${CINARCA_BUILD_DIR:-$sorgenti/build}"
pacchetti=(g++ cmake make pkg-config qt6-base-dev qt6-base-dev-tools qt6-translations-l10n qt6-svg-dev libarchive-dev
           zlib1g-dev fonts-liberation2 fonts-dejavu-core fonts-wine fontconfig xdg-utils poppler-utils time)

come_root() {
    if ((EUID == 0)); then
        "$@"
    else
        sudo "$@"
    fi
}

installa() {
    local mancanti=()
    for p in "${pacchetti[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || mancanti+=("$p")
    done
    ((${#mancanti[@]})) || return 0
    echo "cinarca: installo i pacchetti mancanti: ${mancanti[*]}" >&2
    if ((EUID != 0)) && ! command -v sudo >/dev/null 2>&1; then
        echo "cinarca: servono i permessi di root e sudo non c'è. Installa i pacchetti come root, poi riprova:" >&2
        echo "    apt-get install --no-install-recommends ${mancanti[*]}" >&2
        exit 1
    fi
    local apt=(env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${mancanti[@]}")
    if ! come_root "${apt[@]}" && ! { come_root apt-get update && come_root "${apt[@]}"; }; then
        echo "cinarca: installazione dei pacchetti non riuscita (${mancanti[*]})." >&2
        exit 1
    fi
}

# True when the build's cache holds NAME with exactly VALUE.
in_cache() {
    [ -f "$build/CMakeCache.txt" ] &&
        awk -v nome="$1" -v valore="$2" 'index($0, nome ":") == 1 { sub(/^[^=]*=/, ""); trovato = ($0 == valore) }
            END { exit !trovato }' "$build/CMakeCache.txt"
}

# $1: ON builds the tests, the fuzz corpus replays and the benchmarks too (the test command), OFF only the
# program folder (the run command). CINARCA_WERROR=ON makes every warning an error (CI).
compila() {
    if [ -e "$build" ] && [ ! -w "$build" ]; then
        echo "cinarca: la cartella di build $build non è scrivibile da $(id -un)." >&2
        echo "cinarca: cancellala, oppure indica un'altra cartella con CINARCA_BUILD_DIR." >&2
        exit 1
    fi
    local impostazioni=(BUILD_TESTING="$1" CINARCA_WERROR="${CINARCA_WERROR:-OFF}")
    if [ -n "${CINARCA_PASSWORD_INIZIALE:-}" ]; then
        impostazioni+=(CINARCA_PASSWORD_INIZIALE="$CINARCA_PASSWORD_INIZIALE")
    fi
    # Configured once; again only when a setting changes, so a run after a test run builds no test.
    local opzioni=() diverse=0 i
    for i in "${impostazioni[@]}"; do
        opzioni+=("-D$i")
        in_cache "${i%%=*}" "${i#*=}" || diverse=1
    done
    if [ ! -f "$build/CMakeCache.txt" ]; then
        cmake -S "$sorgenti" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${opzioni[@]}"
    elif ((diverse)); then
        cmake -S "$sorgenti" -B "$build" "${opzioni[@]}" >/dev/null
    fi
    cmake --build "$build" -j2
}

case "${1:-}" in
run)
    installa
    compila OFF
    # The user's program folder lives outside the build tree: deleting the build never touches a collection.
    casa="${CINARCA_HOME:-$HOME/Cinarca}"
    # The desktop's application menu: an entry pointing at this program folder and our icon, for this user only.
    menu="${XDG_DATA_HOME:-$HOME/.local/share}"
    icone="$build/Cinarca/icone"
    for n in 48 128 256; do
        install -D -m 644 "$icone/cinarca-$n.png" "$menu/icons/hicolor/${n}x$n/apps/cinarca.png"
    done
    install -D -m 644 "$icone/cinarca.svg" "$menu/icons/hicolor/scalable/apps/cinarca.svg"
    # Exec quotes the path (\ " ` $ escaped, then the string's own \ doubled, % doubled); Path is a plain string.
    esegui=$(printf '%s' "$casa/cinarca" | sed -e 's/[\\"`$]/\\&/g' -e 's/\\/\\\\/g' -e 's/%/%%/g')
    cartella=$(printf '%s' "$casa" | sed -e 's/\\/\\\\/g')
    mkdir -p "$menu/applications"
    { cat "$icone/cinarca.desktop.in"; printf 'Exec="%s"\nPath=%s\n' "$esegui" "$cartella"; } \
        >"$menu/applications/cinarca.desktop.nuovo"
    mv -f "$menu/applications/cinarca.desktop.nuovo" "$menu/applications/cinarca.desktop"
    # The freshly built program, tool and guide copied into the user's folder, the password store only when
    # there is none, by the same launcher the Debian package starts from its menu entry.
    exec bash "$sorgenti/tools/pacchetto/cinarca-avvio" --da "$build/Cinarca"
    ;;
test)
    # The export test opens the spreadsheet export in LibreOffice, headless, as a person's spreadsheet would.
    pacchetti+=(libreoffice-calc-nogui)
    installa
    compila ON
    cd "$build"
    QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2
    ;;
*)
    echo "uso: $0 run|test" >&2
    exit 2
    ;;
esac
