#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// An xlsx workbook of `rows` rows of three cells each: a distinct text (a shared
// string), a number, and a formula with its cached value.
QByteArray GeneratedXlsx(int rows);

// An xlsx workbook zipped from the parts in `folder` (a workbook made by hand, such as
// data/handmade); `edit` may change a part's text first.
QByteArray ZippedFolder(const QString& folder, const std::function<void(const QString& part, QByteArray& bytes)>& edit = {});
