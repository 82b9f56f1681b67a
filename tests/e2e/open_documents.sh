#!/usr/bin/env bash
# Starts Lumora on the demo package on a virtual screen and checks that the spreadsheet
# and PDF parts of the program, with their libraries, are loaded only when the first
# workbook and the first guide are opened, from beside the launcher: a click on the
# "Budget Planner" workbook and on the "Price Watcher" guide loads them, and the
# launcher keeps running.
# Usage (under xvfb-run): open_documents.sh <package folder>
set -euo pipefail
package=$1
source "$(dirname "$0")/launcher.sh"

loaded() { grep -q "$1" "/proc/$pid/maps"; }
for library in liblumora-spreadsheet.so libzip liblumora-pdf.so libQt6Pdf; do
  if loaded "$library"; then
    echo "$library was loaded at start-up" >&2
    exit 1
  fi
done

open_first_item "$package/Bots/Budget Planner" loaded liblumora-spreadsheet.so
loaded libzip || { echo "the spreadsheet part came without libzip" >&2; exit 1; }
open_first_item "$package/Bots/Price Watcher" loaded liblumora-pdf.so
loaded libQt6Pdf || { echo "the PDF part came without Qt Pdf" >&2; exit 1; }
kill -0 "$pid" || { echo "the launcher ended" >&2; exit 1; }
echo "the workbook and the guide loaded their parts of the program on demand"
