// The control file of an update, "update-rules.inf", as the server sends it; what reads
// is written again and must read back the same, and its signature is checked.
#include "FuzzSupport.h"
#include "launcher/update/UpdateRules.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray input = FuzzBytes(data, size);
    QString error;
    const std::optional<UpdateRules> rules = ReadUpdateRules(input, error);
    if (!rules)
        return 0;
    VerifyUpdateRules(*rules, QByteArray(32, 'k'));
    const std::optional<UpdateRules> again = ReadUpdateRules(WriteUpdateRules(*rules), error);
    if (!again || again->release != rules->release || again->files.size() != rules->files.size())
        qFatal("a control file does not read back as written: %s", qPrintable(error));
    for (qsizetype i = 0; i < rules->files.size(); ++i) {
        if (again->files[i].path != rules->files[i].path || again->files[i].sha256 != rules->files[i].sha256)
            qFatal("a file of a control file does not read back as written");
    }
    return 0;
}
