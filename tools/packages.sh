# Sourced by the scripts in tools/: kvrl_need_packages REASON LIST... installs
# the Debian packages named in tools/packages/LIST.txt that are not installed
# yet, through sudo when not run as root, and says in one line which and why.
# Nothing happens when all of them are there.

kvrl_need_packages() {
    local reason=$1
    shift
    local dir list package missing=()
    dir="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/packages"
    for list in "$@"; do
        while read -r package; do
            package=${package%%#*}
            package=${package//[[:space:]]/}
            [ -n "$package" ] || continue
            if [ "$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null)" != "installed" ]; then
                missing+=("$package")
            fi
        done <"$dir/$list.txt"
    done
    [ ${#missing[@]} -eq 0 ] && return 0

    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if ! command -v sudo >/dev/null; then
            echo "Missing Debian packages for $reason: ${missing[*]}; install them as root." >&2
            return 1
        fi
        sudo=(sudo)
    fi
    echo "Installing Debian packages for $reason: ${missing[*]}"
    # The package lists may be stale or absent on a fresh machine: refresh
    # them once when the first attempt cannot find a package.
    if ! "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
        "${missing[@]}" >/dev/null 2>&1; then
        "${sudo[@]}" apt-get update -qq
        "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
            "${missing[@]}" >/dev/null
    fi
}
