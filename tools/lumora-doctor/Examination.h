#pragma once

#include "DoctorReport.h"

#include "launcher/package/Catalogue.h"
#include "launcher/package/LanguageSettings.h"

#include <functional>

// One examination of a package: the report being written and what the checks learn on
// the way that later checks need (the folders, the language). Checks are run topic by
// topic; a topic's findings go under its name.
class Examination {
public:
    explicit Examination(DoctorReport& report) : m_report(report) {}

    PackageFolders folders;
    LanguageSettings language;

    bool isPersian() const { return language.languageId == kPersianLanguageId; }
    QString supportFile(const QString& name) const { return folders.FilesFolder + name; }
    QString packageFile(const QString& name) const { return folders.AppFolder + name; }

    // Runs the checks of `topic`. An error that stops them (a folder that cannot be
    // listed, say) is reported as an error of the topic, and the other topics go on.
    void run(const QString& topic, const std::function<void()>& checks);

    // Findings about `path` (absolute; empty for the package as a whole) of the current
    // topic, at `line` when it is not 0.
    void error(const QString& path, int line, const QString& message, const QString& fix);
    void warning(const QString& path, int line, const QString& message, const QString& fix);
    void info(const QString& path, const QString& message);

    // `path` relative to the package folder, as findings name files.
    QString relative(const QString& path) const;

private:
    void add(Severity severity, const QString& path, int line, const QString& message, const QString& fix);

    DoctorReport& m_report;
    QString m_topic;
};

// The topics' checks, each in its own file.
void CheckAppearanceSettings(Examination& examination);
void CheckLanguage(Examination& examination);
void CheckTranslations(Examination& examination);
void CheckFonts(Examination& examination);
