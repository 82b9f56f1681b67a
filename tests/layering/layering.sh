#!/bin/sh
# The layering table (cmake/Layering.cmake) on trees of one file each: every rule refuses
# the include that breaks it, and allows the ones it names.
# Usage: layering.sh <source root>
set -u
layering="$1/cmake/Layering.cmake"
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# check <allowed|refused> <file> <header> [<words the refusal says>]
check() {
  expected=$1 file=$2 header=$3 says=${4:-"includes $3"}
  rm -rf "$tree"/*
  mkdir -p "$tree/$(dirname "$file")"
  printf '#include "%s"\n' "$header" >"$tree/$file"
  if output=$(cmake -DLUMORA_SOURCE_ROOT="$tree" -P "$layering" 2>&1); then actual=allowed; else actual=refused; fi
  if [ "$actual" != "$expected" ]; then
    echo "FAIL: $file including $header is $actual, should be $expected"; echo "$output"
    failures=$((failures + 1))
  elif [ "$actual" = refused ] && ! printf '%s' "$output" | tr -s ' \n' ' ' | grep -q "$says"; then
    echo "FAIL: the refusal of $header in $file does not say \"$says\":"; echo "$output"
    failures=$((failures + 1))
  else
    echo "ok: $file including $header is $actual"
  fi
}

# The launcher's logic knows no window, and the platform knows no launcher.
check refused launcher/BotRows.cpp launcher/window/MainFrmU.h
check refused launcher/package/Catalogue.cpp launcher/window/MainFrmU.h
check refused launcher/update/WebUpdate.cpp launcher/package/Catalogue.h
check refused platform/Shell.cpp launcher/MainFrmUnitState.h
check refused platform/network/HttpClient.cpp launcher/online/News.h
check refused tools/lumora-doctor/PackageDoctor.cpp launcher/window/MainFrmU.h
# The spreadsheet is reached only through its module's face.
check refused launcher/window/MainFrmDocumentPages.cpp spreadsheet/model/Workbook.h
check refused app/main.cpp spreadsheet/window/ExcelFrmU.h
check allowed launcher/window/MainFrmDocumentPages.cpp spreadsheet/window/SpreadsheetModule.h
# The spreadsheet's layers: the model knows neither files, nor calculation, nor what shows
# it; calculation and the file format know only the model; the view knows no window.
check refused spreadsheet/model/Workbook.cpp spreadsheet/xlsx/XlsxFile.h
check refused spreadsheet/model/Workbook.cpp spreadsheet/formula/Evaluator.h
check refused spreadsheet/model/Workbook.cpp spreadsheet/view/SheetGrid.h
check refused spreadsheet/model/Workbook.cpp spreadsheet/window/ExcelFrmU.h
check refused spreadsheet/formula/Calculator.cpp spreadsheet/xlsx/ZipContainer.h
check refused spreadsheet/xlsx/XlsxReader.cpp spreadsheet/formula/Parser.h
check refused spreadsheet/view/SheetGrid.cpp spreadsheet/xlsx/WorkbookFile.h
check refused spreadsheet/view/SheetGrid.cpp spreadsheet/window/ExcelFrmU.h
check refused spreadsheet/window/ExcelFrmU.cpp launcher/window/MainFrmU.h
check allowed spreadsheet/formula/Evaluator.cpp spreadsheet/model/Workbook.h
check allowed spreadsheet/view/FormulaBar.cpp spreadsheet/formula/Calculator.h
check allowed spreadsheet/window/SpreadSheet.cpp spreadsheet/xlsx/WorkbookFile.h
# What the table names, and a file's own folder.
check allowed launcher/window/MainFrmU.cpp launcher/package/Catalogue.h
check allowed platform/network/HttpClient.cpp platform/HttpClient.h
check allowed launcher/online/News.cpp News.h
# A folder of code without a row.
check refused launcher/extra/Thing.cpp platform/Shell.h "has no row in the layering table"

[ "$failures" -eq 0 ]
