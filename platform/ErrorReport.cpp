#include "platform/ErrorReport.h"

#include "platform/LumoraError.h"

#include <QCoreApplication>

QString ErrorReportCaption()
{
    return QCoreApplication::applicationName();
}

bool RunGuarded(MessageBoxes& boxes, QWidget* parent, const std::function<void()>& work)
{
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        boxes.show(parent, ErrorReportCaption(), ErrorText(error), MessageIcon::Error,
                   {MessageButton::Ok});
    }
    return false;
}
