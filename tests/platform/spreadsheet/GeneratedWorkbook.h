#pragma once

#include <QByteArray>

// An xlsx workbook of `rows` rows of three cells each: a distinct text (a shared
// string), a number, and a formula with its cached value.
QByteArray GeneratedXlsx(int rows);
