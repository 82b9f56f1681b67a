// Saving the list of sheets: sheets added since loading become worksheet parts, deleted
// ones go with the parts only they used, and the workbook part lists the sheets in the
// model's order with their states.
#include "spreadsheet/xlsx/XlsxFile.h"

#include "spreadsheet/xlsx/XlsxPackage.h"
#include "spreadsheet/xlsx/XmlPart.h"
#include "spreadsheet/xlsx/ZipContainer.h"

#include <algorithm>
#include <cstring>
#include <set>

namespace spreadsheet {

namespace {

// Content type registered for the worksheet part of each sheet added since loading.
const QString kWorksheetContentType =
    QStringLiteral("application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml");

// The parts of the file reached from `from` through relationships, without passing
// through `avoided`.
void CollectReachable(const ZipReader& zip, const QString& from, const std::set<QString>& avoided, std::set<QString>& reached)
{
    // Walks depth first. External targets and parts in `avoided` are never entered or added. The
    // insert check stops relationship cycles and parts shared by several sources from being walked
    // twice.
    for (const Relationship& relationship : ReadRelationships(zip, from)) {
        if (relationship.external || avoided.count(relationship.target) || !reached.insert(relationship.target).second)
            continue;
        CollectReachable(zip, relationship.target, avoided, reached);
    }
}

// The prefix the workbook part gives to the relationships namespace, declared on its
// root when it has none.
std::string RelationshipsPrefix(pugi::xml_node root)
{
    // Only an "xmlns:" declaration matches, so a default namespace does not: with xmlns:rel bound
    // to the namespace the result is "rel:".
    for (const pugi::xml_attribute attribute : root.attributes()) {
        const std::string_view name = attribute.name();
        if (name.starts_with("xmlns:") && std::strcmp(attribute.value(), kRelationshipsNamespace) == 0)
            return std::string(name.substr(6)) + ':';
    }
    // `root` is a handle into the document, so the declaration is added to the saved part.
    root.append_attribute("xmlns:r") = kRelationshipsNamespace;
    return "r:";
}

// Called only for sheets that are not visible; every state other than Hidden is written as
// veryHidden.
const char* StateName(SheetState state)
{
    return state == SheetState::Hidden ? "hidden" : "veryHidden";
}

} // namespace

QByteArray BlankWorksheet()
{
    // Read once from the blank package and reused on every later call.
    static const QByteArray blank = ZipReader(BlankXlsx()).read(QStringLiteral("xl/worksheets/sheet1.xml"));
    return blank;
}

void XlsxWriter::writeSheetList(const Workbook& workbook, const ZipReader& zip, PackageEdit& edit)
{
    const Workbook::Content& content = workbook.m_content;
    const QString& workbookPart = content.workbookPart;
    std::set<QString> kept;
    for (const auto& sheet : content.sheets)
        kept.insert(sheet->m_partName);

    // The sheets the file lists that the model no longer has, with what only they reach.
    const std::vector<Relationship> fileSheets = ReadRelationships(zip, workbookPart);
    std::set<QString> deleted;
    for (const Relationship& relationship : fileSheets) {
        if (!relationship.external && (relationship.type == u"worksheet" || relationship.type == u"chartsheet")
            && !kept.count(relationship.target))
            deleted.insert(relationship.target);
    }
    if (!deleted.empty()) {
        // A part survives when something can reach it from the workbook part without passing
        // through a deleted sheet. If a deleted sheet and a kept sheet both use drawing1, drawing1
        // and whatever it reaches stay; what only deleted sheets reach is removed.
        std::set<QString> reachedFromKept;
        CollectReachable(zip, workbookPart, deleted, reachedFromKept);
        std::set<QString> dropped = deleted;
        for (const QString& part : deleted)
            CollectReachable(zip, part, {}, dropped);
        edit.removeRelationships(workbookPart, [&](const Relationship& r) { return !r.external && deleted.count(r.target); });
        for (const QString& part : dropped) {
            // The workbook part is left in place even when a deleted sheet's relationships lead
            // back to it.
            if (!reachedFromKept.count(part) && part != workbookPart)
                edit.removePart(part);
        }
    }

    // Reads the part as the edit holds it now, after the deleted sheets' relationships were
    // removed.
    XmlPart xml(edit.part(workbookPart), workbookPart, XmlPart::KeepOptions);
    const pugi::xml_node root = xml.root();
    const std::string prefix = RelationshipsPrefix(root);
    pugi::xml_node list = Child(root, "sheets");
    // The file's entries by their parts, which keep their ids and other attributes.
    std::map<QString, pugi::xml_node> entries;
    // lastId is taken over every entry in the file, deleted sheets' entries included, so new ids
    // never reuse one: ids 1, 2 and 5 lead to 6 and 7 for two new sheets.
    int lastId = 0;
    for (const Relationship& relationship : fileSheets) {
        const pugi::xml_node entry = list.find_child([&](const pugi::xml_node& node) {
            return Is(node, "sheet") && ToQString(Attribute(node, "id").value()) == relationship.id;
        });
        if (entry)
            entries[relationship.target] = entry;
    }
    for (const pugi::xml_node node : list.children())
        lastId = std::max(lastId, node.attribute("sheetId").as_int());
    // The new list is built in a scratch document in the model's order, because copies of the
    // file's entries must be taken before the list is emptied.
    pugi::xml_document listed;
    const std::string sheetElement = std::string(list.name(), std::size_t(LocalName(list.name()) - list.name())) + "sheet";
    for (const auto& sheet : content.sheets) {
        pugi::xml_node entry;
        if (const auto found = entries.find(sheet->m_partName); found != entries.end()) {
            entry = listed.append_copy(found->second);
        } else {
            // A part the edit already holds for a new sheet, for example one the sheet patcher
            // wrote, is kept; otherwise the sheet starts from the blank worksheet.
            const QByteArray part = edit.contains(sheet->m_partName) ? edit.part(sheet->m_partName) : BlankWorksheet();
            edit.setPart(sheet->m_partName, part, kWorksheetContentType);
            const QString id = edit.addRelationship(workbookPart, QStringLiteral("worksheet"), sheet->m_partName);
            entry = listed.append_child(sheetElement.c_str());
            entry.append_attribute("name") = sheet->name().toUtf8().constData();
            entry.append_attribute("sheetId") = ++lastId;
            entry.append_attribute((prefix + "id").c_str()) = id.toUtf8().constData();
        }
        // The state is reset on every entry, so a sheet made visible again loses the attribute the
        // file had.
        entry.remove_attribute("state");
        if (sheet->state() != SheetState::Visible)
            entry.append_attribute("state") = StateName(sheet->state());
    }
    while (list.first_child())
        list.remove_child(list.first_child());
    for (const pugi::xml_node entry : listed.children())
        list.append_copy(entry);

    // The tab shown on opening must be a visible sheet of the list.
    const int count = int(content.sheets.size());
    const auto firstVisible = std::find_if(content.sheets.begin(), content.sheets.end(),
                                           [](const auto& sheet) { return sheet->state() == SheetState::Visible; });
    // Falls back to 0 when no sheet is visible.
    const int visible = firstVisible != content.sheets.end() ? int(firstVisible - content.sheets.begin()) : 0;
    for (pugi::xml_node view : Child(root, "bookViews").children()) {
        const int active = view.attribute("activeTab").as_int();
        // A missing activeTab reads as 0 and is checked like any other. For example, with 3
        // sheets, sheet 0 hidden and activeTab="5", the tab becomes 1.
        if (active < 0 || active >= count || content.sheets[std::size_t(active)]->state() != SheetState::Visible) {
            if (!view.attribute("activeTab"))
                view.append_attribute("activeTab");
            view.attribute("activeTab") = visible;
        }
        // A firstSheet that no longer exists after deletions is removed.
        if (view.attribute("firstSheet").as_int() >= count)
            view.remove_attribute("firstSheet");
    }
    edit.setPart(workbookPart, xml.save());
}

} // namespace spreadsheet
