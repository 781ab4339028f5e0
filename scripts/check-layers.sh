#!/usr/bin/env bash
# Fails when a file includes a layer above its own (see docs/architecture.md): the platform
# layers and data/ know nothing of the program's windows, forms/ nothing of pages/ or app/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

status=0
# forbid <folder> <pattern of includes it must not have>
forbid() {
    local hits
    hits=$(grep -rnE --include='*.h' --include='*.cpp' "^#include \"($2)/" "$1" || true)
    if [[ -n "$hits" ]]; then
        echo "$1 includes a layer above it:" >&2
        echo "$hits" >&2
        status=1
    fi
}

for layer in platform/ini platform/dal platform/security platform/process platform/session; do
    forbid "$layer" 'controls|data|cli|forms|pages|app'
done
forbid platform/controls 'data|cli|forms|pages|app'
forbid data 'controls|session|process|cli|forms|pages|app'
forbid cli 'controls|forms|pages|app'
forbid forms 'pages|app'
forbid pages 'app'
# The data store has no widgets: the command-line tool links it without Qt Widgets.
if grep -rnE --include='*.h' --include='*.cpp' '^#include <Q(Widget|MessageBox|Application)' data; then
    echo "data/ uses widgets" >&2
    status=1
fi
exit $status
